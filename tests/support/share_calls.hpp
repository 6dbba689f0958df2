#pragma once

#include "support/slow_share.hpp"

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace sorvin::test {

// How many files the share was asked to make (create, mknod) with `part` in their path, since its
// call log was last cleared.
inline int filesMadeOn(const SlowShare& share, std::string_view part) {
    int made = 0;
    for (const auto& call : share.calls())
        made += (call.op == "create" || call.op == "mknod") && call.path.find(part) != std::string::npos;
    return made;
}

// Whether a thread of this process waits in the kernel for a FUSE mount's answer (a share's).
inline bool waitsOnAShare(pid_t thread) {
    std::ifstream in("/proc/self/task/" + std::to_string(thread) + "/wchan");
    std::string where;
    std::getline(in, where);
    return where == "request_wait_answer";
}
// Whether any thread of this process does.
inline bool aThreadWaitsOnAShare() {
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task"))
        if (waitsOnAShare(static_cast<pid_t>(std::stol(task.path().filename().string())))) return true;
    return false;
}

} // namespace sorvin::test
