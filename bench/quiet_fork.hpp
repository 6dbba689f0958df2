#pragma once

#include "platform/concurrency/thread_state.hpp"

#include <chrono>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace sorvin::bench {

// fork(), once no other thread of this process runs. The child is a copy of the forking thread
// alone, so a lock another thread held at that moment stays held in the child for ever: a child
// of the sanitizers' build spun for twenty minutes on a lock of the sanitizer's allocator, and of
// forty children forked while four threads allocated, eight to thirteen never ended. A thread that
// sleeps (on work, a futex, a disk) holds no such lock; one that runs, or waits for a processor,
// may. After `patience` it forks all the same.
inline pid_t forkOnceOtherThreadsSleep(std::chrono::seconds patience = std::chrono::seconds(20)) {
    const pid_t self = ::gettid();
    const auto deadline = std::chrono::steady_clock::now() + patience;
    for (int quietLooks = 0; quietLooks < 3 && std::chrono::steady_clock::now() < deadline;) {
        bool quiet = true;
        std::error_code error;
        for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
            const pid_t thread = static_cast<pid_t>(std::stol(task.path().filename().string()));
            if (thread != self && isThreadRunnable(thread).value_or(false)) {
                quiet = false;
                break;
            }
        }
        quietLooks = quiet ? quietLooks + 1 : 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return ::fork();
}

} // namespace sorvin::bench
