// Photos opened through a view of their folder whose mount entry does not name the folder (a FUSE
// pass-through standing in for sshfs of this machine), exported overwriting, with their originals,
// into the folder the view shows: the view stops answering as the check looks for its check file
// through it, or answers every question later than the check waits. The originals stay byte for
// byte, in the batch export and in the one-photo save; the same exports into another local folder
// still write.

#include "app/single_photo_export.hpp"
#include "export/export_sheet_model.hpp"
#include "export/exporter_destination.hpp"
#include "exporter_fixture.hpp"
#include "support/held_view_questions.hpp"
#include "support/slow_share.hpp"

#include <future>
#include <map>

namespace sorvin {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Held = test::HeldViewQuestions;

// Every file under the folder, with its bytes.
std::map<fs::path, std::string> everythingUnder(const fs::path& folder) {
    std::map<fs::path, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        files[entry.path().lexically_relative(folder)] = entry.is_regular_file() ? test::bytesOf(entry.path()) : "";
    return files;
}

class PhotoFolderViewTest : public test::ExporterTest {
protected:
    void SetUp() override {
        ExporterTest::SetUp();
        share_ = std::make_unique<test::SlowShare>(source(), root / "view");
        if (!share_->skipReason().empty()) GTEST_SKIP() << share_->skipReason();
        addJpeg("a.jpg");
        addJpeg("b.jpg", "jpeg/canon_6d_adobergb_gps_lens.jpg");
        // Read through the view, turned: each output is a new encoding, not a copy of its photo.
        for (Photo& photo : request.photos) {
            photo.url = view() / photo.relativePath;
            request.protectedSourceURLs.push_back(photo.url);
            request.rotations[photo.relativePath] = 90;
        }
        request.sourceFolder = view();
        request.conflictMode = ExportConflictMode::overwrite;
        request.saveOriginals = true;
        before_ = everythingUnder(source());
    }

    fs::path view() const { return root / "view"; }

    // The export as the sheet gives it: the destination checked first (its check passes, saying
    // that the photo folder itself did not answer), then the export with what the check found.
    ExportResult checkedAndExported(const fs::path& destination) {
        request.destination = destination;
        auto check = ExportSheetModel::checkDestination(request);
        EXPECT_EQ(check.refusal, std::nullopt);
        EXPECT_EQ(check.unansweredMounts, Exporter::UnansweredMounts{""});
        request.destinationChecked.emplace(std::move(check.mounts), check.unansweredMounts);
        return run();
    }

    void expectOriginalsAsTheyWere() const {
        EXPECT_TRUE(everythingUnder(source()) == before_) << "the folder the view shows changed";
    }

    // Both photos written into the folder, with their originals.
    void expectBothWritten(const ExportResult& result, const fs::path& folder) const {
        EXPECT_TRUE(result.failures.empty()) << (result.failures.empty() ? "" : result.failures[0].reason);
        EXPECT_EQ(result.copiedCount, 2);
        EXPECT_EQ(result.originalCopiedCount, 2);
        EXPECT_EQ(test::bytesOf(folder / "originals" / "a.jpg"), before_.at("a.jpg"));
        EXPECT_NE(test::bytesOf(folder / "a.jpg"), before_.at("a.jpg"));
    }

    // Refused as the photo folder before anything was written.
    void expectRefused(const ExportResult& result) const {
        ASSERT_EQ(result.failures.size(), 1u);
        EXPECT_EQ(result.failures[0].reason, "書き出し先に元のフォルダは指定できません");
        EXPECT_EQ(result.copiedCount, 0);
        expectOriginalsAsTheyWere();
    }

    std::unique_ptr<test::SlowShare> share_;
    std::map<fs::path, std::string> before_;
};

TEST_F(PhotoFolderViewTest, AViewStoppedAtTheCheckIsAskedAgainBeforeTheExportWrites) {
    {
        SCOPED_TRACE("into the folder the view shows");
        const Held held(view(), Held::Kind::stoppedUntilCheckedAgain);
        ASSERT_NO_FATAL_FAILURE(expectRefused(checkedAndExported(source())));
    }
    {
        SCOPED_TRACE("into another local folder");
        const Held held(view(), Held::Kind::stoppedUntilCheckedAgain);
        expectBothWritten(checkedAndExported(destination()), destination());
    }
}

TEST_F(PhotoFolderViewTest, AViewAnsweringLaterThanTheCheckWaitsIsWaitedForBeforeTheExportWrites) {
    {
        SCOPED_TRACE("into the folder the view shows");
        const Held held(view(), Held::Kind::late);
        ASSERT_NO_FATAL_FAILURE(expectRefused(checkedAndExported(source())));
        EXPECT_GE(held.held(), 2);
    }
    {
        SCOPED_TRACE("into another local folder");
        const Held held(view(), Held::Kind::late);
        expectBothWritten(checkedAndExported(destination()), destination());
    }
}

// The view never answers again: the export waits for it until the user cancels, and writes
// nothing, not even its folders.
TEST_F(PhotoFolderViewTest, AnExportWaitingForAStoppedViewIsCancelledWithNothingWritten) {
    Held held(view(), Held::Kind::stopped);
    auto exported = std::async(std::launch::async, [&] { return checkedAndExported(source()); });
    while (held.checkFilesMade() < 2 && exported.wait_for(10ms) != std::future_status::ready) {
    }
    request.cancellation->cancel();
    ASSERT_EQ(exported.wait_for(10s), std::future_status::ready) << "the cancel was not taken";
    const ExportResult result = exported.get();
    EXPECT_TRUE(result.cancelled);
    EXPECT_TRUE(result.failures.empty());
    EXPECT_EQ(held.checkFilesMade(), 2) << "the export asked the view again";
    expectOriginalsAsTheyWere();
}

// Ctrl+S over an original, through the view: refused whether the view answers late or stops and
// answers again, refused as not answering when it stops for longer than the save waits, and the
// same save into another local folder writes.
TEST_F(PhotoFolderViewTest, TheOnePhotoSaveOverAnOriginalThroughAViewIsRefused) {
    SinglePhotoExport::Request save;
    save.photo = request.photos[0];
    save.rotation = 90;
    save.sourceFolder = view();
    save.destination = source() / "a.jpg";
    const Exporter::ExportRenderer render = request.render;
    {
        SCOPED_TRACE("late");
        Held held(view(), Held::Kind::late);
        EXPECT_EQ(SinglePhotoExport::run(save, render), "元の写真フォルダの中には書き出せません");
        expectOriginalsAsTheyWere();
    }
    {
        SCOPED_TRACE("stopped, then answering again past the check's wait");
        Held held(view(), Held::Kind::stopped);
        auto saved = std::async(std::launch::async, [&] { return SinglePhotoExport::run(save, render); });
        EXPECT_EQ(saved.wait_for(Held::kDiskWait * 2), std::future_status::timeout);
        held.answerAgain();
        EXPECT_EQ(saved.get(), "元の写真フォルダの中には書き出せません");
        expectOriginalsAsTheyWere();
    }
    {
        SCOPED_TRACE("stopped for longer than the save waits");
        Held held(view(), Held::Kind::stopped, Held::kDiskWait * 2, 3s);
        EXPECT_EQ(SinglePhotoExport::run(save, render),
                  "元の写真フォルダが応答しないため、書き出し先がその中でないことを確かめられませんでした");
        expectOriginalsAsTheyWere();
    }
    {
        SCOPED_TRACE("late, into another local folder");
        Held held(view(), Held::Kind::late);
        save.destination = destination() / "a.jpg";
        EXPECT_EQ(SinglePhotoExport::run(save, render), std::nullopt);
        EXPECT_TRUE(fs::exists(destination() / "a.jpg"));
    }
}

} // namespace
} // namespace sorvin
