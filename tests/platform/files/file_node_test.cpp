// Whether a fresh file shows in a folder is what tells two paths of one folder apart where their
// nodes differ: only "no such file" says it does not show, and a disk's error says nothing.

#include "platform/files/file_node.hpp"

#include "support/slow_share.hpp"
#include "support/test_support.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace sorvin::test {
namespace {

namespace fs = std::filesystem;

TEST(FileNodeTest, AFileShowsInAFolderThatAnswersAndADeadShareSaysNothing) {
    const TemporaryFolder root;
    fs::create_directories(root / "photos");
    std::ofstream(root / "photos" / ".fresh") << "probe";
    std::ofstream(root / "a file") << "not a folder";
    SlowShare share(root / "photos", root / "share");
    if (!share.skipReason().empty()) GTEST_SKIP() << share.skipReason();
    const fs::path fresh = root / "photos" / ".fresh";

    // The share shows the folder under another node: the file shows there and in the folder itself.
    EXPECT_NE(FileNode::of(share.path()), FileNode::of(root / "photos"));
    EXPECT_EQ(FileNode::showsIn(fresh, share.path()), true);
    EXPECT_EQ(FileNode::showsIn(fresh, root / "photos"), true);
    // Elsewhere, or where a file stands for the folder, it does not show.
    EXPECT_EQ(FileNode::showsIn(fresh, root.path()), false);
    EXPECT_EQ(FileNode::showsIn(fresh, root / "a file"), false);

    // Dead, the share answers ENOTCONN: neither shown nor not shown.
    share.die();
    EXPECT_EQ(FileNode::showsIn(fresh, share.path()), std::nullopt);
    share.revive();
    EXPECT_EQ(FileNode::showsIn(fresh, share.path()), true);
}

} // namespace
} // namespace sorvin::test
