// The real program, its photo folder on a share that stops answering as the export of every photo
// into a local folder writes the third: キャンセル shows the cancelled export at once, Ctrl+Q quits,
// and the program's end does not wait for the export the share holds, however long the share stays
// stopped. Once the share answers again, the export has written nothing more.

#include "program_session.hpp"
#include "platform/files/output_file.hpp"
#include "support/share_calls.hpp"
#include "support/slow_share.hpp"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <atomic>
#include <chrono>
#include <fstream>
#include <map>
#include <sstream>

namespace sorvin::test {
namespace {

using namespace std::chrono_literals;

// The folder chooser answers with the folder the test set, as a user picking it would.
class AnsweringFolderPanel final : public FolderPanel {
public:
    std::optional<fs::path> chooseFolder(const fs::path&, const std::string&) override { return answer; }
    std::optional<fs::path> answer;
};

// The names and sizes of the files under a folder.
std::map<fs::path, std::uintmax_t> filesUnder(const fs::path& folder) {
    std::map<fs::path, std::uintmax_t> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        files[entry.path().lexically_relative(folder)] = entry.is_regular_file() ? entry.file_size() : 0;
    return files;
}

class ExportCancelAtTheProgram : public ProgramSession {
protected:
    ExportCancelAtTheProgram()
        : ProgramSession(&folderPanel), share_(root / "server", root / "share"), home_(root / "home") {
        if (!share_.skipReason().empty()) return;
        fs::create_directories(photos());
        fs::create_directories(out());
        const char* samples[] = {"jpeg/canon_6d_adobergb_gps_lens.jpg", "jpeg/iceland_srgb_untagged_nikon_d800e.jpg"};
        for (int i = 0; i < kPhotos; ++i)
            fs::copy_file(sample(samples[i % 2]), photos() / ("p" + std::to_string(10 + i) + ".jpg"));
        folderPanel.answer = photos();
    }
    ~ExportCancelAtTheProgram() override { OutputFile::setBeforePublishHookForTesting({}); }

    static constexpr int kPhotos = 6;
    fs::path photos() const { return root / "share" / "photos"; }
    fs::path out() const { return root / "out"; }

    AnsweringFolderPanel folderPanel;
    SlowShare share_;
    TemporaryHome home_;
};

TEST_F(ExportCancelAtTheProgram, TheCancelledExportTheShareHoldsHoldsNeitherTheSheetNorTheQuit) {
    if (!share_.skipReason().empty()) GTEST_SKIP() << share_.skipReason();
    std::shared_ptr<ExportCancellationToken> token;
    std::map<fs::path, std::uintmax_t> writtenAtTheCancel;
    std::chrono::steady_clock::time_point quitting;
    runProgram([&] {
        key(Qt::Key_O, Qt::ControlModifier);
        ASSERT_TRUE(waitFor([&] { return state().screen() == AppScreen::select; }));
        ASSERT_TRUE(shown());
        for (int i = 0; i < kPhotos; ++i) {
            key(Qt::Key_Space);
            if (i + 1 < kPhotos) {
                ASSERT_TRUE(step(Qt::Key_Down));
            }
        }
        // The hearts are on the share, and no photo is read any more, before the share stops.
        ASSERT_TRUE(waitFor([&] {
            std::ifstream in(root / "server" / "photos" / "sorvin.json");
            std::stringstream record;
            record << in.rdbuf();
            return record.str().find("p" + std::to_string(10 + kPhotos - 1) + ".jpg") != std::string::npos &&
                   state().imageLoader().displayDecodeCount() == 0;
        }));

        ExportSheet* sheet = exportSheetInto(out());
        ASSERT_NE(sheet, nullptr);
        std::atomic<int> named = 0;
        // Far longer than the test waits: only a program that waits for the share fails.
        OutputFile::setBeforePublishHookForTesting([&](const fs::path&) {
            if (++named == 3) share_.stop(std::chrono::seconds(3 * kPatience / 1000));
        });
        click(sheet->exportButton());
        ASSERT_TRUE(waitFor([&] {
            return sheet->progressLabel()->text() == QStringLiteral("3 / %1").arg(kPhotos) && aThreadWaitsOnAShare();
        })) << "the export was not held by the share after its third photo";
        token = state().activeExportCancellation();
        writtenAtTheCancel = filesUnder(out());

        click(sheet->stopButton());
        OutputFile::setBeforePublishHookForTesting({});
        EXPECT_EQ(sheet->model().stage, ExportSheetModel::Stage::result) << "the sheet waited for the export";
        const QStringList texts = sheet->resultTexts();
        ASSERT_FALSE(texts.isEmpty());
        EXPECT_EQ(texts.first(), QStringLiteral("書き出しを中断しました"));
        EXPECT_TRUE(texts.contains(QStringLiteral("書き出し   3枚"))) << texts.join(u'|').toStdString();
        quitting = std::chrono::steady_clock::now();
        quit();
    });
    const auto ended = std::chrono::steady_clock::now() - quitting;
    std::cout << "[ figure ] from Ctrl+Q to the program's end: "
              << std::chrono::duration_cast<std::chrono::milliseconds>(ended).count() << " ms\n";
    EXPECT_LT(ended, std::chrono::milliseconds(kPatience)) << "the program's end waited for the export";
    EXPECT_FALSE(share_.resumedByWatchdog()) << "something waited on the share all along";

    ASSERT_NE(token, nullptr);
    share_.resume();
    // The export holds the token until it has returned.
    ASSERT_TRUE(waitFor([&] { return token.use_count() == 1; })) << "the export did not return";
    EXPECT_EQ(filesUnder(out()), writtenAtTheCancel) << "the export wrote after キャンセル";
}

} // namespace
} // namespace sorvin::test
