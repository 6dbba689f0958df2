// キャンセル of an export whose photo folder is on a share that stopped answering, clicked at the
// window while the export waits on the share: once in resolving the folder, opened through a link
// into the share, before anything is written; once in the next photo, after some were written.
// The sheet shows the cancelled export's result at once, with what was written by then, and lets
// the window go (Ctrl+Q reaches the quit); nothing waits for the export any more. When the share
// answers again, the export writes nothing more, neither a file nor its record of them.

#include "platform/files/output_file.hpp"
#include "support/scoped_environment.hpp"
#include "support/share_calls.hpp"
#include "support/slow_share.hpp"
#include "ui/app/root_view.hpp"
#include "ui/browsing/select_view.hpp"
#include "ui/export/export_sheet.hpp"
#include "ui_test_fixture.hpp"

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <map>
#include <thread>
#include <unistd.h>

namespace sorvin::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Every file under the folder with its bytes; none when there is no folder.
std::map<fs::path, std::string> everythingUnder(const fs::path& folder) {
    std::map<fs::path, std::string> files;
    std::error_code error;
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        std::string bytes;
        if (it->is_regular_file()) {
            std::ifstream in(it->path(), std::ios::binary);
            bytes.assign(std::istreambuf_iterator<char>(in), {});
        }
        files[it->path().lexically_relative(folder)] = bytes;
    }
    return files;
}

class ExportCancelWindowTest : public MainWindowTest {
protected:
    // The export manifests go under the data folder: a temporary one here.
    ExportCancelWindowTest() : share(root / "server", root / "share") {
        environment.set("XDG_DATA_HOME", data());
        fs::create_directories(root / "server" / "photos");
        fs::create_directories(out());
    }
    ~ExportCancelWindowTest() override {
        OutputFile::setBeforePublishHookForTesting({});
        share.resume();
        if (exporting.joinable()) exporting.join();
    }

    fs::path onTheShare() const { return root / "share" / "photos"; }
    fs::path out() const { return root / "out"; }
    fs::path data() const { return root / "data"; }

    // `count` photos on the share, the folder opened by Ctrl+O at `opened` and every photo hearted;
    // then Ctrl+E into a local folder, 書き出す and its check: the export waits on the executor.
    ExportSheet& startExport(int count, const fs::path& opened) {
        const char* samples[] = {"jpeg/canon_6d_adobergb_gps_lens.jpg", "jpeg/iceland_srgb_untagged_nikon_d800e.jpg"};
        for (int i = 0; i < count; ++i)
            fs::copy_file(sample(samples[i % 2]), root / "server" / "photos" / ("p" + std::to_string(10 + i) + ".jpg"));
        window().resize(1400, 900);
        window().show();
        activate();
        folderPanel.answer = opened;
        typeAndSettle(Qt::Key_O, Qt::ControlModifier);
        EXPECT_EQ(state().screen(), AppScreen::select);
        for (int i = 0; i < count; ++i) {
            typeAndSettle(Qt::Key_Space);
            typeAndSettle(Qt::Key_Down);
        }
        typeAndSettle(Qt::Key_E, Qt::ControlModifier);
        ExportSheet* sheet = window().rootView()->selectView()->exportSheet();
        EXPECT_NE(sheet, nullptr);
        QLineEdit* field = sheet->destinationField();
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, QString::fromStdString(out().string()));
        QTest::mouseClick(sheet->exportButton(), Qt::LeftButton);
        EXPECT_GE(executor.waiting(), 1u) << "the destination's check";
        executor.runAll();
        redraw();
        EXPECT_EQ(sheet->model().stage, ExportSheetModel::Stage::copying);
        // The folder's record is saved as the export starts; the export waits last.
        while (executor.waiting() > 1) executor.runAt(0);
        EXPECT_EQ(executor.waiting(), 1u) << "the export";
        return *sheet;
    }

    // The export runs on a thread of its own, as on the program's thread pool, until the share
    // holds it: once the share stopped (`stopped`), the export's thread waits for its answer.
    void runTheExportUntilTheShareHoldsIt(const std::function<bool()>& stopped = [] { return true; }) {
        exportJob = executor.take(0);
        std::atomic<pid_t> thread = 0;
        exporting = std::thread([&thread, task = exportJob.task] {
            thread = ::gettid();
            task();
        });
        bool held = false;
        for (int look = 0; look < 30'000 && !held; ++look) {
            std::this_thread::sleep_for(1ms);
            held = thread != 0 && stopped() && waitsOnAShare(thread);
        }
        ASSERT_TRUE(held) << "the export never waited on the share";
    }

    // キャンセル clicked: the sheet ends within a second (it needs no turn of the event loop), says
    // so with `written` photos written, and lets the window go; nothing waits for the export. Once
    // the share answers again and the export has returned, nothing more is written.
    void expectTheCancelEndsTheSheetAtOnce(ExportSheet& sheet, int written) {
        const auto token = state().activeExportCancellation();
        ASSERT_NE(token, nullptr);
        const auto writtenAtTheCancel = everythingUnder(out());
        const auto recordsAtTheCancel = everythingUnder(data());
        int asked = 0;
        delegate().confirmQuit = [&asked](QWidget*, const QuitConfirmation&) {
            ++asked;
            return false;
        };

        const auto clicked = std::chrono::steady_clock::now();
        QTest::mouseClick(sheet.stopButton(), Qt::LeftButton);
        int turns = 0;
        const bool ended = turnEventsUntil(
            [&] {
                queue.runPending();
                if (sheet.model().stage == ExportSheetModel::Stage::result) return true;
                ++turns;
                return false;
            },
            1000);
        const auto stayed = std::chrono::steady_clock::now() - clicked;
        EXPECT_TRUE(ended) << "the sheet still waited for the export a second after キャンセル";
        EXPECT_EQ(turns, 0) << "the sheet ended only after turns of the event loop";
        std::cout << "[ figure ] the sheet stayed "
                  << std::chrono::duration_cast<std::chrono::milliseconds>(stayed).count()
                  << " ms after キャンセル, " << turns << " turns\n";
        if (!ended) {
            // How long it stays: until the share answers again.
            share.resume();
            turnEventsUntil(
                [&] {
                    queue.runPending();
                    return sheet.model().stage == ExportSheetModel::Stage::result;
                },
                testMilliseconds());
            std::cout << "[ figure ] with the share answering again after "
                      << std::chrono::duration_cast<std::chrono::milliseconds>(stayed).count()
                      << " ms, the sheet ended after "
                      << std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                                clicked)
                             .count()
                      << " ms\n";
        }
        EXPECT_TRUE(share.resumedByWatchdog() == false) << "something waited on the share all along";
        const QStringList texts = sheet.resultTexts();
        ASSERT_FALSE(texts.isEmpty());
        EXPECT_EQ(texts.first(), QStringLiteral("書き出しを中断しました"));
        EXPECT_TRUE(texts.contains(QStringLiteral("書き出し   %1枚").arg(written))) << texts.join(u'|').toStdString();
        EXPECT_TRUE(texts.contains(QStringLiteral("出力ファイル   %1個").arg(written))) << texts.join(u'|').toStdString();
        EXPECT_TRUE(sheet.failureTexts().isEmpty()) << sheet.failureTexts().join(u'|').toStdString();
        int files = 0;
        for (const auto& [name, bytes] : writtenAtTheCancel)
            files += name.extension() == ".jpg";
        EXPECT_EQ(files, written);
        EXPECT_EQ(state().activeExportCancellation(), nullptr);
        EXPECT_TRUE(token->isCancelled());
        EXPECT_TRUE(exportJob.letGo && *exportJob.letGo) << "the end of the program would wait for the export";
        // The window answers: Ctrl+Q reaches the quit, which asks.
        MainWindowTest::type(&sheet, Qt::Key_Q, Qt::ControlModifier);
        EXPECT_EQ(asked, 1) << "Ctrl+Q did not reach the quit";

        share.resume();
        exporting.join();
        settle();
        redraw();
        EXPECT_TRUE(everythingUnder(out()) == writtenAtTheCancel) << "the export wrote into the folder after キャンセル";
        EXPECT_TRUE(everythingUnder(data()) == recordsAtTheCancel) << "the export noted files after キャンセル";
        EXPECT_EQ(sheet.resultTexts(), texts);
    }

    ScopedEnvironment environment;
    SlowShare share;
    ManualExecutor::Job exportJob;
    std::thread exporting;
};

// The folder opened through a link into the share; the share stops once the destination was
// checked: the export waits on it in finding the folder the link leads to, before it writes.
TEST_F(ExportCancelWindowTest, ACancelWhileTheExportResolvesTheFolderThroughAStoppedShareEndsTheSheetAtOnce) {
    if (!share.skipReason().empty()) GTEST_SKIP() << share.skipReason();
    const fs::path view = root / "view";
    fs::create_directory_symlink(onTheShare(), view);
    ExportSheet& sheet = startExport(3, view);
    ASSERT_EQ(sheet.model().stage, ExportSheetModel::Stage::copying);
    // Far longer than the test waits: a test that waits for the share fails.
    share.stop(std::chrono::seconds(testMilliseconds() / 1000));
    ASSERT_NO_FATAL_FAILURE(runTheExportUntilTheShareHoldsIt());
    redraw();
    EXPECT_EQ(sheet.progressLabel()->text(), QStringLiteral("0 / 3"));
    expectTheCancelEndsTheSheetAtOnce(sheet, 0);
    EXPECT_TRUE(everythingUnder(out()).empty());
}

// The folder on the share; the share stops as the third photo is written: the export waits on it
// in the fourth photo.
TEST_F(ExportCancelWindowTest, ACancelWhileAStoppedShareHoldsTheNextPhotoEndsTheSheetWithWhatWasWritten) {
    if (!share.skipReason().empty()) GTEST_SKIP() << share.skipReason();
    ExportSheet& sheet = startExport(8, onTheShare());
    ASSERT_EQ(sheet.model().stage, ExportSheetModel::Stage::copying);
    std::atomic<int> named = 0;
    OutputFile::setBeforePublishHookForTesting([&](const fs::path&) {
        if (++named == 3) share.stop(std::chrono::seconds(testMilliseconds() / 1000));
    });
    ASSERT_NO_FATAL_FAILURE(runTheExportUntilTheShareHoldsIt([&] { return named >= 3; }));
    redraw();
    EXPECT_EQ(sheet.progressLabel()->text(), QStringLiteral("3 / 8"));
    expectTheCancelEndsTheSheetAtOnce(sheet, 3);
}

} // namespace
} // namespace sorvin::test
