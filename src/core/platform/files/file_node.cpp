/*
 * Finds the device and inode a path leads to, and asks whether a name shows inside a folder.
 */
#include "platform/files/file_node.hpp"

#include <cerrno>
#include <sys/stat.h>

namespace sorvin {

// Same lookup as the overload below, with the reason discarded.
std::optional<FileNode> FileNode::of(const std::filesystem::path& path) {
    std::error_code ignored;
    return of(path, ignored);
}

std::optional<FileNode> FileNode::of(const std::filesystem::path& path, std::error_code& error) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        error = std::error_code(errno, std::generic_category());
        return std::nullopt;
    }
    error.clear();
    return FileNode{info.st_dev, info.st_ino};
}

std::optional<bool> FileNode::showsIn(const std::filesystem::path& file, const std::filesystem::path& folder) {
    struct stat info {};
    // lstat, so a link under that name counts as showing even when it leads nowhere.
    if (::lstat((folder / file.filename()).c_str(), &info) == 0) return true;
    if (errno == ENOENT || errno == ENOTDIR) return false;
    return std::nullopt;
}

} // namespace sorvin
