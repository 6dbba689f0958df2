#pragma once

#include <optional>
#include <sys/types.h>

namespace sorvin {

// Whether a thread of this process runs or waits for a processor (state R in
// /proc/self/task/<tid>/stat), rather than sleeping on a disk, a lock or work (S, D). A thread
// that merely gets little of a loaded machine still runs; one held by a disk does not. None when
// the system does not say (the thread ended). Asks no disk.
std::optional<bool> isThreadRunnable(pid_t thread);

} // namespace sorvin
