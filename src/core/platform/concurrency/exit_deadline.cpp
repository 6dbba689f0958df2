#include "platform/concurrency/exit_deadline.hpp"

#include <cstdio>
#include <cstdlib>
#include <system_error>
#include <thread>

namespace sorvin {

namespace {

// What was written to a stream reaches it, unless another thread holds the stream: that thread
// may be waiting on a disk, and the end of the process waits for nobody.
void flushUnlessHeld(std::FILE* stream) {
    if (::ftrylockfile(stream) != 0) return;
    ::fflush_unlocked(stream);
    ::funlockfile(stream);
}

} // namespace

void ExitDeadline::arm(std::chrono::steady_clock::duration after, int code) {
    try {
        std::thread([deadline = std::chrono::steady_clock::now() + after, code] {
            std::this_thread::sleep_until(deadline);
            endNow(code);
        }).detach();
    } catch (const std::system_error&) {
        // No thread to keep the time: the end waits as long as it takes.
    }
}

void ExitDeadline::endNow(int code) {
    flushUnlessHeld(stdout);
    flushUnlessHeld(stderr);
    std::_Exit(code);
}

} // namespace sorvin
