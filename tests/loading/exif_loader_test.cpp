/*
 * Drives ExifLoader by hand: a manual executor holds the background reads and a manual main queue
 * holds their delivery, so each test decides when a read runs and when its result lands. The
 * fixture injects a reader that logs every photo path and source it is asked for and returns
 * metadata whose fileName is that path, so a test can tell which request a published result came
 * from. The cases cover publishing, reading a photo and source once, a newer request beating a
 * late older read, the source chosen for raw files, clearing, and destroying the loader while a
 * read is pending. The last test uses the loader's own reader on a sample file.
 */
#include "loading/exif_loader.hpp"
#include "support/manual_main_queue.hpp"
#include "support/test_support.hpp"

#include <gtest/gtest.h>

namespace sorvin {
namespace {

// The url only matters to the real reader in the last test, which points it at a sample; the
// injected reader never opens it.
Photo photo(const std::string& path, PhotoFileFormat format = PhotoFileFormat::jpeg) {
    Photo p;
    p.url = "/photos/" + path;
    p.relativePath = path;
    p.fileFormat = format;
    return p;
}

// Members are built in declaration order, so mainQueue, executor and reads already exist when the
// loader's constructor captures them.
struct ExifLoaderTest : ::testing::Test {
    test::ManualMainQueue mainQueue;
    test::ManualExecutor executor;
    std::vector<std::pair<std::string, PhotoSource>> reads;
    // The reader runs only when the executor runs its job, never inside load, so reads stays empty
    // until runAll or runAt.
    ExifLoader loader{mainQueue, executor, [this](const Photo& p, PhotoSource source) {
                          reads.emplace_back(p.relativePath, source);
                          ExifMetadata m;
                          m.fileName = p.relativePath;
                          return m;
                      }};

    // Running the executor only queues each result on the main queue; runPending then delivers it,
    // so swapping the two steps would leave nothing published.
    void finishAll() {
        executor.runAll();
        mainQueue.runPending();
    }
};

TEST_F(ExifLoaderTest, PublishesTheValuesOfTheRequestedPhoto) {
    int changes = 0;
    // The expected count of 2 is one notification when the request is set and one when its result
    // arrives.
    auto connection = loader.changed.connect([&] { ++changes; });
    loader.load(photo("a.jpg"), std::nullopt);
    EXPECT_EQ(loader.currentPath(), "a.jpg");
    EXPECT_EQ(loader.currentSource(), PhotoSource::jpeg);
    EXPECT_FALSE(loader.metadata());
    // Job 0 is the first job the load queued; a displayed photo's read runs at userInitiated
    // priority.
    EXPECT_EQ(executor.job(0).priority, TaskPriority::userInitiated);
    finishAll();
    ASSERT_TRUE(loader.metadata());
    EXPECT_EQ(loader.metadata()->fileName, "a.jpg");
    EXPECT_EQ(changes, 2);
}

TEST_F(ExifLoaderTest, TheSamePhotoAndSourceIsReadOnce) {
    loader.load(photo("a.jpg"), PhotoSource::jpeg);
    finishAll();
    // With no source given, a jpeg photo resolves to the jpeg source, as the first test shows, so
    // it matches the finished read and no new job starts.
    loader.load(photo("a.jpg"), std::nullopt);
    EXPECT_EQ(executor.started(), 1u);
    EXPECT_TRUE(loader.metadata());
    // The other source of the same photo is a new read.
    loader.load(photo("a.jpg"), PhotoSource::raw);
    EXPECT_EQ(executor.started(), 2u);
    // The raw request clears the metadata at once, before its read has run.
    EXPECT_FALSE(loader.metadata());
}

TEST_F(ExifLoaderTest, ANewerRequestWinsEvenWhenTheOlderReadEndsLast) {
    loader.load(photo("a.jpg"), std::nullopt);
    loader.load(photo("b.jpg"), std::nullopt);
    // runAt takes the job's queue index, so b's read finishes before a's.
    executor.runAt(1); // b
    mainQueue.runPending();
    // a's result arrives after b's, but b is the current request, so a's result must not replace
    // it.
    executor.runAt(0); // a, late
    mainQueue.runPending();
    ASSERT_TRUE(loader.metadata());
    EXPECT_EQ(loader.metadata()->fileName, "b.jpg");
    EXPECT_EQ(loader.currentPath(), "b.jpg");
}

TEST_F(ExifLoaderTest, ARawFileWithoutSourceIsReadAsRaw) {
    loader.load(photo("r.nef", PhotoFileFormat::raw), std::nullopt);
    EXPECT_EQ(loader.currentSource(), PhotoSource::raw);
    finishAll();
    EXPECT_EQ(reads.back().second, PhotoSource::raw);
}

// Cleared (the folder closed) before its read started, the photo is not read at all: a share that
// stopped answering would hold a thread for it.
TEST_F(ExifLoaderTest, NothingIsReadNorArrivesAfterClear) {
    loader.load(photo("a.jpg"), std::nullopt);
    // clear comes before the executor runs anything, so the queued job must end without calling
    // the reader.
    loader.clear();
    finishAll();
    EXPECT_TRUE(reads.empty());
    EXPECT_FALSE(loader.metadata());
    EXPECT_FALSE(loader.currentPath());
    EXPECT_FALSE(loader.currentSource());
}

TEST_F(ExifLoaderTest, AReadThatOutlivesTheLoaderIsDropped) {
    auto shortLived = std::make_unique<ExifLoader>(mainQueue, executor,
                                                   [](const Photo&, PhotoSource) { return ExifMetadata(); });
    shortLived->load(photo("a.jpg"), std::nullopt);
    // The loader is gone while its job still waits in the executor, so neither running the job nor
    // delivering its result may reach it.
    shortLived.reset();
    executor.runAll();
    mainQueue.runPending(); // must not touch the destroyed loader
    SUCCEED();
}

TEST(ExifLoaderRealReaderTest, ReadsASampleOnTheExecutor) {
    test::ManualMainQueue mainQueue;
    test::ManualExecutor executor;
    // No reader is passed, so the loader reads the file at the photo's url with its own reader.
    ExifLoader loader(mainQueue, executor);
    Photo nikon = photo("nikon_d40_orient6.jpg");
    // relativePath keeps the bare name while url points at the real file.
    nikon.url = test::sample("jpeg/nikon_d40_orient6.jpg");
    loader.load(nikon, std::nullopt);
    executor.runAll();
    mainQueue.runPending();
    ASSERT_TRUE(loader.metadata());
    // The orientation comes from the sample file's metadata, so this checks the real read on the
    // executor end to end.
    EXPECT_EQ(loader.metadata()->orientation, 6);
}

} // namespace
} // namespace sorvin
