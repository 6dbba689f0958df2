#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace sorvin {

// Ends the process with an exit code once a time has passed, unless it goes first: the end of the
// program waits for writes that a disk may hold for good, and ends within that time all the same.
// The process then ends as std::_Exit ends it (after flushing what was written to the standard
// streams): nothing more of it runs, and whatever a disk still holds is cut short.
class ExitDeadline {
public:
    ExitDeadline(std::chrono::steady_clock::duration after, int code);
    // Before the time: the process goes on.
    ~ExitDeadline();
    ExitDeadline(const ExitDeadline&) = delete;
    ExitDeadline& operator=(const ExitDeadline&) = delete;

private:
    std::mutex mutex_;
    std::condition_variable wake_;
    bool gone_ = false;
    std::thread thread_;
};

} // namespace sorvin
