#include "platform/concurrency/exit_deadline.hpp"

#include <cstdio>
#include <cstdlib>
#include <system_error>

namespace sorvin {

ExitDeadline::ExitDeadline(std::chrono::steady_clock::duration after, int code) {
    try {
        thread_ = std::thread([this, deadline = std::chrono::steady_clock::now() + after, code] {
            std::unique_lock lock(mutex_);
            if (wake_.wait_until(lock, deadline, [this] { return gone_; })) return;
            std::fflush(nullptr);
            std::_Exit(code);
        });
    } catch (const std::system_error&) {
        // No thread to keep the time: the end waits as long as it takes.
    }
}

ExitDeadline::~ExitDeadline() {
    {
        const std::lock_guard lock(mutex_);
        gone_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
}

} // namespace sorvin
