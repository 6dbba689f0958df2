#pragma once

#include <chrono>

namespace sorvin {

// Ends the process with an exit code once a time has passed, unless it has ended by then: the end
// of the program waits for writes that a disk may hold for good, and ends within that time all the
// same. The process then ends as std::_Exit ends it: nothing more of it runs, and whatever a disk
// still holds is cut short. Nothing a disk can hold stands in the way: only the standard output
// and error are flushed, and only when no other thread holds them (a thread reading a stream on a
// share that stopped answering holds that stream's lock for as long).
class ExitDeadline {
public:
    // From now on the process ends at the latest `after` from now, with `code`. A thread of its own
    // keeps the time, and nothing takes the deadline back: whatever runs to the end of the process
    // is covered, the destructors and exit handlers after main included. Without a thread to keep
    // the time, the end waits as long as it takes.
    static void arm(std::chrono::steady_clock::duration after, int code);
    // Ends the process now with `code`, as the deadline does.
    [[noreturn]] static void endNow(int code);
};

} // namespace sorvin
