#include "platform/concurrency/thread_state.hpp"

#include <array>
#include <cstdio>
#include <fcntl.h>
#include <string_view>
#include <unistd.h>

namespace sorvin {

std::optional<bool> isThreadRunnable(pid_t thread) {
    std::array<char, 40> path{};
    std::snprintf(path.data(), path.size(), "/proc/self/task/%d/stat", static_cast<int>(thread));
    const int fd = ::open(path.data(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    // "tid (name) S …": the name may hold spaces and parentheses, so the state follows the last ')'.
    std::array<char, 512> text{};
    const ssize_t got = ::read(fd, text.data(), text.size());
    ::close(fd);
    if (got <= 0) return std::nullopt;
    const std::string_view stat(text.data(), static_cast<std::size_t>(got));
    const auto nameEnd = stat.rfind(')');
    if (nameEnd == std::string_view::npos || nameEnd + 2 >= stat.size()) return std::nullopt;
    return stat[nameEnd + 2] == 'R';
}

} // namespace sorvin
