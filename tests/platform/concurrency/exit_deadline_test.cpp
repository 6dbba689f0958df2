// The deadline that bounds the end of the program, in a process of its own: whatever the process
// waits for, and whatever its other threads hold, it ends at the deadline with the deadline's code.

#include "platform/concurrency/exit_deadline.hpp"
#include "support/child_program.hpp"
#include "support/slow_share.hpp"
#include "support/test_support.hpp"

#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <thread>

namespace sorvin::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* kHeldStream = "held-stream";
constexpr const char* kFileSetting = "SORVIN_TEST_FILE";
constexpr int kDeadlineCode = 42;
constexpr auto kChildTime = 60s;      // for a start, ample under sanitizers
constexpr auto kDeadline = 200ms;
constexpr auto kEndTime = 20s;        // from the deadline's arming, on a loaded machine
constexpr auto kStopped = 120s;       // ends by itself only long after the process must have ended

// This program started by the test below: it opens a file on the share, and once told that the
// share stopped, a thread reads it through the stream and so holds the stream's lock for as long
// as the share holds the read. The deadline is armed, and the process then waits for the reader.
class HeldStreamProgram : public ::testing::Environment {
public:
    void SetUp() override {
        if (childRole() != kHeldStream) return;
        std::FILE* stream = std::fopen(childSetting(kFileSetting).c_str(), "rb");
        if (!stream) ::_exit(3);
        reportToParent();
        if (!awaitParent(kChildTime)) ::_exit(4); // the share stopped
        std::thread reader([stream] {
            char bytes[4096];
            (void)!std::fread(bytes, 1, sizeof bytes, stream);
        });
        const auto giveUp = std::chrono::steady_clock::now() + kChildTime;
        while (::ftrylockfile(stream) == 0) {
            ::funlockfile(stream);
            if (std::chrono::steady_clock::now() > giveUp) ::_exit(5);
            std::this_thread::sleep_for(1ms);
        }
        ExitDeadline::arm(kDeadline, kDeadlineCode);
        reportToParent();
        reader.join();
        ::_exit(6);
    }
};

[[maybe_unused]] const auto* const childEnvironment = ::testing::AddGlobalTestEnvironment(new HeldStreamProgram);

// A stream held by a thread whose read a stopped share does not answer: the deadline ends the
// process all the same, with its code, long before the share answers.
TEST(ExitDeadline, EndsAProcessWhoseStreamAStoppedShareHolds) {
    TemporaryFolder root;
    SlowShare share(root / "server", root / "share");
    if (!share.skipReason().empty()) GTEST_SKIP() << share.skipReason();
    std::ofstream(root / "server" / "photo.jpg") << std::string(100'000, 'x');
    ChildProgram program(kHeldStream, {std::string(kFileSetting) + "=" + (share.path() / "photo.jpg").string()});
    ASSERT_TRUE(program.awaitReport(kChildTime)) << "the file was never opened";
    share.stop(kStopped);
    program.tell();
    ASSERT_TRUE(program.awaitReport(kChildTime)) << "the reader never held the stream";
    const bool ended = program.endedWithin(kEndTime);
    share.resume();
    EXPECT_TRUE(ended) << "the process stayed past its deadline";
    ASSERT_TRUE(program.awaitExit(kChildTime)) << "the process did not end once the share answered";
    EXPECT_TRUE(WIFEXITED(program.exitStatus()) && WEXITSTATUS(program.exitStatus()) == kDeadlineCode);
    EXPECT_FALSE(share.resumedByWatchdog());
}

} // namespace
} // namespace sorvin::test
