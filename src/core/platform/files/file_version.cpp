/*
 * Builds a file version from a stat result, or from a path.
 */
#include "platform/files/file_version.hpp"

#include <cerrno>
#include <sys/stat.h>
#include <system_error>

namespace sorvin {

FileVersion FileVersion::of(const struct stat& info) {
    // The time in whole nanoseconds: 2 s and 5 ns give 2000000005.
    return FileVersion{FileNode{info.st_dev, info.st_ino}, static_cast<std::uint64_t>(info.st_size),
                       static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec,
                       S_ISREG(info.st_mode)};
}

std::optional<FileVersion> FileVersion::at(const std::filesystem::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0) return of(info);
    // A missing name, or a part of the path that is not a folder, means nothing is there; any
    // other error throws.
    if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
    throw std::system_error(errno, std::generic_category(), "look at file");
}

} // namespace sorvin
