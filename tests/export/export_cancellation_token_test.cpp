/*
 * Tests a cancellation token that an export and its canceller share. The export announces each
 * output file with beginWriting and confirms it with completeWriting. A cancel sets the flag and
 * deletes only a file that was announced but not yet completed. After a cancel, beginWriting and
 * beginNaming refuse and completeWriting reports false. The token also keeps the last result
 * recorded before the cancel.
 */
#include "export/export_cancellation_token.hpp"
#include "support/test_support.hpp"

#include <fstream>
#include <gtest/gtest.h>
#include <thread>

namespace sorvin {
namespace {

namespace fs = std::filesystem;

TEST(ExportCancellationTokenTest, CancelBeforeAnyWriteOnlySetsTheFlag) {
    test::TemporaryFolder folder;
    std::ofstream(folder / "kept.jpg") << "x";
    ExportCancellationToken token;
    EXPECT_FALSE(token.isCancelled());
    token.cancel();
    EXPECT_TRUE(token.isCancelled());
    EXPECT_TRUE(fs::exists(folder / "kept.jpg"));
    // Once cancelled, a new write is refused and no path becomes the current output.
    EXPECT_FALSE(token.beginWriting(folder / "new.jpg"));
    EXPECT_FALSE(token.currentOutput());
}

TEST(ExportCancellationTokenTest, CancelDuringAWriteRemovesTheFileAndTheWriteIsRefused) {
    test::TemporaryFolder folder;
    const fs::path file = folder / "out.jpg";
    ExportCancellationToken token;
    ASSERT_TRUE(token.beginWriting(file));
    std::ofstream(file) << "partial";
    token.cancel();
    EXPECT_FALSE(fs::exists(file));
    token.cancel(); // the file is gone already: nothing to report
    // The cancel cleared the current output, so completing the deleted file reports false and the
    // writer must treat it as not kept.
    EXPECT_FALSE(token.completeWriting(file));
    EXPECT_FALSE(token.currentOutput());
}

TEST(ExportCancellationTokenTest, CompletingAnotherFileChangesNothing) {
    ExportCancellationToken token;
    ASSERT_TRUE(token.beginWriting("/out/a.jpg"));
    // A path other than the current output completes nothing and leaves the current output in
    // place; completing the right path clears it, so a second completion of a.jpg reports false.
    EXPECT_FALSE(token.completeWriting("/out/b.jpg"));
    EXPECT_EQ(token.currentOutput(), fs::path("/out/a.jpg"));
    EXPECT_TRUE(token.completeWriting("/out/a.jpg"));
    EXPECT_FALSE(token.completeWriting("/out/a.jpg"));
}

TEST(ExportCancellationTokenTest, AFinishedWriteIsKeptWhateverComesAfter) {
    test::TemporaryFolder folder;
    const fs::path file = folder / "out.jpg";
    ExportCancellationToken token;
    ASSERT_TRUE(token.beginWriting(file));
    std::ofstream(file) << "whole";
    ASSERT_TRUE(token.completeWriting(file));
    // Completion cleared the current output, so this cancel has no file to delete.
    token.cancel();
    EXPECT_TRUE(fs::exists(file));
}

TEST(ExportCancellationTokenTest, ACancelRacingAWriteNeverLeavesTheFileBehind) {
    test::TemporaryFolder folder;
    // With 200 rounds, the canceller thread has many chances to land before beginWriting, between
    // the two calls, or after completion.
    for (int round = 0; round < 200; ++round) {
        const fs::path file = folder / ("out" + std::to_string(round) + ".jpg");
        ExportCancellationToken token;
        std::thread canceller([&] { token.cancel(); });
        bool kept = false;
        if (token.beginWriting(file)) {
            std::ofstream(file) << "bytes";
            kept = token.completeWriting(file);
            // A refused completion may follow a cancel that ran before the bytes existed and so
            // deleted nothing; the writer deletes the file itself, so the file exists exactly when
            // it was kept.
            if (!kept) fs::remove(file);
        }
        canceller.join();
        EXPECT_EQ(fs::exists(file), kept) << round;
    }
}

// Sets both counts to the same number, so resultOf(1) and resultOf(2) compare unequal.
ExportResult resultOf(int copied) {
    ExportResult result;
    result.copiedCount = copied;
    result.outputFileCount = copied;
    return result;
}

// A cancel keeps the result recorded last before it, whatever is recorded after it.
TEST(ExportCancellationTokenTest, ACancelKeepsTheResultTheExportHadThen) {
    ExportCancellationToken token;
    token.record(resultOf(1));
    EXPECT_FALSE(token.resultAtCancel()) << "not cancelled";
    token.cancel();
    token.record(resultOf(2));
    EXPECT_EQ(token.resultAtCancel(), resultOf(1));
    token.cancel();
    EXPECT_EQ(token.resultAtCancel(), resultOf(1));
}

// A name given before the cancel counts, one refused does not, and none is given after it. One
// being given at the cancel counts when it replaces a file (nothing takes that back), and not when
// it is new: the export takes it back.
TEST(ExportCancellationTokenTest, ANameCountsOnceGivenBeforeTheCancel) {
    for (const bool given : {true, false}) {
        ExportCancellationToken token;
        token.record(resultOf(1));
        // beginNaming carries the result the export would have once the name is given; endNaming
        // then says whether the name was given.
        ASSERT_TRUE(token.beginNaming(resultOf(2), false));
        EXPECT_TRUE(token.endNaming(given));
        token.cancel();
        EXPECT_EQ(token.resultAtCancel(), resultOf(given ? 2 : 1)) << given;
        EXPECT_FALSE(token.beginNaming(resultOf(3), false));
    }
    for (const bool replaces : {true, false}) {
        ExportCancellationToken token;
        token.record(resultOf(1));
        ASSERT_TRUE(token.beginNaming(resultOf(2), replaces));
        token.cancel();
        EXPECT_FALSE(token.endNaming(true));
        EXPECT_EQ(token.resultAtCancel(), resultOf(replaces ? 2 : 1)) << replaces;
    }
}

} // namespace
} // namespace sorvin
