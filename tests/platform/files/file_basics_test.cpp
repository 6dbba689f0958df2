/*
 * Tests how paths are put in standard form and checked for containment, how whole files are saved
 * and read through AtomicFile, how RegularFile reads whole files into reused large blocks, and how
 * XDG folders are chosen from environment variables. Each file test works in a temporary folder of
 * its own. An atomic save is judged by what it leaves on disk: the target's content and the names
 * of the folder's entries.
 */
#include "platform/files/atomic_file.hpp"
#include "platform/files/file_path.hpp"
#include "platform/files/regular_file.hpp"
#include "platform/files/xdg_folders.hpp"
#include "platform/memory/large_allocation.hpp"
#include "support/scoped_environment.hpp"
#include "support/test_support.hpp"

#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace sorvin {
namespace {

// A path is standard without ".", "..", doubled or trailing slashes, whether it was so already or
// not; a path lies inside a folder by whole names, never inside itself.
TEST(FilePath, StandardPathsAndWhatLiesInsideAFolder) {
    // Each pair is a spelling and its standard form; for example "/a/x/../b" loses "x" along with
    // the "..", giving "/a/b", and "/.." stops at the root. Names such as ".b", "c." and "..." are
    // ordinary names and stay as they are.
    const std::pair<const char*, const char*> spellings[] = {
        {"/", "/"},           {"/a/b", "/a/b"},   {"/a/b/", "/a/b"},   {"/a//b", "/a/b"}, {"/a/./b", "/a/b"},
        {"/a/x/../b", "/a/b"}, {"/..", "/"},       {"a/b", "a/b"},      {"a/../b", "b"},   {"./a", "a"},
        {"", ""},             {"/a/.b/c.", "/a/.b/c."}, {"/a/...", "/a/..."}};
    for (const auto& [given, standard] : spellings) EXPECT_EQ(FilePath::standardized(given).native(), standard) << given;
    EXPECT_TRUE(FilePath::isInside("/mnt/x", "/mnt"));
    EXPECT_TRUE(FilePath::isInside("/mnt/x/", "/mnt/"));
    EXPECT_TRUE(FilePath::isInside("/mnt", "/"));
    // "/mnt2" begins with the text "/mnt" but not with the whole name, so it is not inside; "/mn"
    // is shorter than the folder and is not inside either.
    EXPECT_FALSE(FilePath::isInside("/mnt2", "/mnt"));
    EXPECT_FALSE(FilePath::isInside("/mnt", "/mnt"));
    EXPECT_FALSE(FilePath::isInside("/", "/"));
    EXPECT_FALSE(FilePath::isInside("/mn", "/mnt"));
}

TEST(AtomicFile, ReplacesTheTargetAndLeavesNoTemporaryFile) {
    test::TemporaryFolder folder;
    const auto target = folder / "record.json";
    AtomicFile::write(target, "first");
    AtomicFile::write(target, "second, longer");
    EXPECT_EQ(AtomicFile::read(target), "second, longer");
    // Exactly one entry means the second save left no temporary file beside the target.
    int entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.path()))
        ++entries;
    EXPECT_EQ(entries, 1);
}

TEST(AtomicFile, FailureInAReadOnlyFolderKeepsTheOldFileAndThrows) {
    if (::geteuid() == 0) GTEST_SKIP() << "root ignores folder permissions";
    test::TemporaryFolder folder;
    const auto target = folder / "record.json";
    AtomicFile::write(target, "kept");
    ::chmod(folder.path().c_str(), 0555);
    EXPECT_THROW(AtomicFile::write(target, "lost"), std::system_error);
    ::chmod(folder.path().c_str(), 0755);
    EXPECT_EQ(AtomicFile::read(target), "kept");
}

TEST(AtomicFile, ReadRefusesOversizedFilesAndAnythingButAFileWithoutWaiting) {
    test::TemporaryFolder folder;
    AtomicFile::write(folder / "big", std::string(100, 'x'));
    // The second argument is a size limit in bytes. A 100-byte file throws against 99 and reads
    // against 100, so a file exactly at the limit is allowed.
    EXPECT_THROW(AtomicFile::read(folder / "big", 99), std::system_error);
    EXPECT_EQ(AtomicFile::read(folder / "big", 100).size(), 100u);
    EXPECT_THROW(AtomicFile::read(folder.path()), std::system_error);
    EXPECT_THROW(AtomicFile::read(folder / "missing"), std::system_error);
    ASSERT_EQ(::mkfifo((folder / "fifo").c_str(), 0644), 0); // nobody writes: a read would wait for ever
    std::filesystem::create_symlink(folder / "fifo", folder / "fifo link");
    std::filesystem::create_symlink("/dev/zero", folder / "endless");
    std::filesystem::create_symlink("/dev/null", folder / "empty device");
    // With no writer, opening the fifo plainly would block, and /dev/zero never ends. Each call
    // throws, links included, so the file's kind is checked after links are followed.
    for (const char* name : {"fifo", "fifo link", "endless", "empty device"})
        EXPECT_THROW(AtomicFile::read(folder / name), std::system_error) << name;
}

// A photo's file read whole takes the block of the one read before it: it must come back with its
// own bytes and nothing of the other's.
TEST(RegularFile, ReadsWholeFilesIntoReusedBlocksAndRefusesOneThatGrew) {
    test::TemporaryFolder folder;
    // Writes the content, opens it with a 1 GiB limit (1u << 30), and yields readAll's result, or
    // nothing if the open failed.
    const auto read = [&](const std::string& name, const std::string& content) {
        AtomicFile::write(folder / name, content);
        const auto file = RegularFile::open(folder / name, 1u << 30);
        return file ? file->readAll() : std::nullopt;
    };
    releaseKeptLargeBytes();
    const std::uint8_t* first = nullptr;
    {
        const auto bytes = read("a.jpg", std::string(1'600'000, 'a'));
        ASSERT_TRUE(bytes);
        // Only the address is kept. The bytes go out of scope at the closing brace, which leaves
        // their block free for the next read.
        first = bytes->bytes.get();
    }
    // The 1,500,003 bytes fit in the 1,600,000-byte block. The next check looks for exactly those
    // bytes, with no trailing 'a' from the earlier file.
    const auto second = read("b.jpg", std::string(1'500'000, 'b') + "end");
    ASSERT_TRUE(second);
    EXPECT_EQ(second->bytes.get(), first);
    EXPECT_EQ(std::string(second->span().begin(), second->span().end()), std::string(1'500'000, 'b') + "end");
    const auto empty = read("empty.jpg", "");
    ASSERT_TRUE(empty);
    // An empty file reads as a value of size zero, not as a failure.
    EXPECT_EQ(empty->size, 0u);

    AtomicFile::write(folder / "growing.jpg", "short");
    const auto growing = RegularFile::open(folder / "growing.jpg", 1u << 30);
    ASSERT_TRUE(growing);
    std::ofstream(folder / "growing.jpg", std::ios::app) << " and more"; // after it was measured
    // The file is now longer than it was when opened, so readAll gives nothing rather than a read
    // of either length.
    EXPECT_FALSE(growing->readAll());
    releaseKeptLargeBytes();
}

// Killed processes leave their temporary files behind; the first save of the same file in a run
// removes them, but never one that a running process is writing, nor one of another file, nor a
// fresh one of another computer.
TEST(AtomicFile, ASaveRemovesTheTemporariesOfProcessesThatNoLongerRun) {
    test::TemporaryFolder folder;
    const std::string gone = std::to_string(test::endedProcessId());
    const std::string running = std::to_string(::getppid());
    const std::string self = std::to_string(::getpid());
    // A plain temporary carrying this process's own id counts as left behind. One carrying
    // writerTag() stays, as shown below.
    const std::vector<std::string> stale = {"record.json.tmp-" + gone, ".record.json.tmp-" + gone + "-A1",
                                            "record.json.tmp-" + self};
    const std::vector<std::string> kept = {".record.json.tmp-" + running + "-B2",
                                           "record.json.tmp-" + running,
                                           ".record.json.tmp-" + AtomicFile::writerTag() + "-C3",
                                           "other.json.tmp-" + gone,
                                           "record.json.tmp-notes",
                                           "record.json.tmp-" + gone + "@0123456789ab", // another computer's
                                           "record.json"};
    for (const auto& name : kept)
        std::ofstream(folder / name) << "in use";
    for (const auto& name : stale)
        std::ofstream(folder / name) << "left behind";
    // A folder whose name looks like a stale temporary is expected to remain, so only files are
    // removed.
    std::filesystem::create_directory(folder / ("record.json.tmp-" + gone + "-folder"));

    AtomicFile::write(folder / "record.json", "new");
    std::set<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
        left.insert(entry.path().filename().string());
    std::set<std::string> expected(kept.begin(), kept.end());
    expected.insert("record.json.tmp-" + gone + "-folder");
    // Comparing whole sets catches both a kept name that was deleted and a stale one that stayed.
    EXPECT_EQ(left, expected);
    EXPECT_EQ(AtomicFile::read(folder / "record.json"), "new");
}

TEST(XdgFolders, VariablesMustBeAbsoluteToCount) {
    test::ScopedEnvironment environment;
    environment.set("HOME", "/home/tester")
        .set("XDG_CONFIG_HOME", "/custom/config")
        .set("XDG_CACHE_HOME", "relative/cache")
        .clear("XDG_DATA_HOME");
    EXPECT_EQ(XdgFolders::configHome(), "/custom/config");
    // The relative XDG_CACHE_HOME does not count, so HOME's ".cache" is used. The unset
    // XDG_DATA_HOME falls back the same way to ".local/share".
    EXPECT_EQ(XdgFolders::cacheHome(), "/home/tester/.cache");
    EXPECT_EQ(XdgFolders::dataHome(), "/home/tester/.local/share");
}

} // namespace
} // namespace sorvin
