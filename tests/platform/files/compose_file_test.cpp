// The compose sequences are read at start into a local copy, so that the first key typed never
// makes the input method ask the settings or home folder.

#include "platform/files/compose_file.hpp"

#include "support/scoped_environment.hpp"
#include "support/slow_share.hpp"
#include "support/test_support.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>

namespace sorvin::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string contentOf(const fs::path& file) {
    std::ifstream in(file);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

constexpr const char* kLocaleOnly = "include \"%L\"\n";

TEST(ComposeFile, TheUserFileOrTheLocaleOnesIsCopiedLocallyAndNamedForTheInputMethod) {
    const TemporaryFolder root;
    fs::create_directories(root / "config");
    fs::create_directories(root / "home");
    fs::create_directories(root / "runtime");
    ScopedEnvironment environment;
    environment.set("XDG_CONFIG_HOME", (root / "config").string())
        .set("HOME", (root / "home").string())
        .clear("XCOMPOSEFILE");

    // None of the user's: the locale's own sequences, from a local file.
    auto copy = ComposeFile::pinLocally(root / "runtime", 5s);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->parent_path(), root / "runtime");
    EXPECT_EQ(contentOf(*copy), kLocaleOnly);
    ASSERT_NE(std::getenv("XCOMPOSEFILE"), nullptr);
    EXPECT_EQ(fs::path(std::getenv("XCOMPOSEFILE")), *copy);

    // ~/.XCompose, then the configuration folder's, which the input method reads first.
    const std::string home = "<Multi_key> <a> <a> : \"å\"\n";
    const std::string config = "include \"%L\"\n<Multi_key> <e> <e> : \"ə\"\n";
    std::ofstream(root / "home" / ".XCompose") << home;
    environment.clear("XCOMPOSEFILE");
    copy = ComposeFile::pinLocally(root / "runtime", 5s);
    ASSERT_TRUE(copy);
    EXPECT_EQ(contentOf(*copy), home);
    std::ofstream(root / "config" / "XCompose") << config;
    environment.clear("XCOMPOSEFILE");
    copy = ComposeFile::pinLocally(root / "runtime", 5s);
    ASSERT_TRUE(copy);
    EXPECT_EQ(contentOf(*copy), config);

    // A file the user names is theirs to keep.
    environment.set("XCOMPOSEFILE", (root / "home" / ".XCompose").string());
    EXPECT_FALSE(ComposeFile::pinLocally(root / "runtime", 5s));
    EXPECT_EQ(fs::path(std::getenv("XCOMPOSEFILE")), root / "home" / ".XCompose");
}

TEST(ComposeFile, ASettingsFolderThatDoesNotAnswerLeavesTheLocaleOnesAndHoldsTheStartNoLonger) {
    const TemporaryFolder root;
    fs::create_directories(root / "server" / "config");
    std::ofstream(root / "server" / "config" / "XCompose") << "<Multi_key> <a> <a> : \"å\"\n";
    SlowShare share(root / "server", root / "share");
    if (!share.skipReason().empty()) GTEST_SKIP() << share.skipReason();
    fs::create_directories(root / "runtime");
    ScopedEnvironment environment;
    environment.set("XDG_CONFIG_HOME", (share.path() / "config").string())
        .set("HOME", (root / "runtime").string())
        .clear("XCOMPOSEFILE");

    share.stop();
    const auto copy = ComposeFile::pinLocally(root / "runtime", 300ms);
    share.resume();
    ASSERT_TRUE(copy);
    EXPECT_EQ(contentOf(*copy), kLocaleOnly);

    // A share that died answers at once, and is no answer either.
    share.die();
    environment.clear("XCOMPOSEFILE");
    const auto after = ComposeFile::pinLocally(root / "runtime", 5s);
    share.revive();
    ASSERT_TRUE(after);
    EXPECT_EQ(contentOf(*after), kLocaleOnly);
}

} // namespace
} // namespace sorvin::test
