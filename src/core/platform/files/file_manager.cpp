/*
 * Implements the standard file manager that the stores use: each virtual operation passes straight
 * to a system call, to std::filesystem, or to AtomicFile and FileVersion, and standard() hands out
 * the one shared instance that works on the real file system.
 */
#include "platform/files/file_manager.hpp"

#include "platform/files/atomic_file.hpp"

#include <cerrno>
#include <dirent.h>
#include <sys/stat.h>
#include <system_error>

namespace sorvin {

namespace fs = std::filesystem;

bool FileManager::entryExists(const fs::path& path) const {
    struct stat info {};
    // lstat rather than stat, so a link that leads nowhere still counts as an entry.
    if (::lstat(path.c_str(), &info) == 0) return true;
    if (errno == ENOENT || errno == ENOTDIR) return false;
    throw std::system_error(errno, std::generic_category(), "look at " + path.string());
}

std::optional<FileVersion> FileManager::version(const fs::path& path) const {
    return FileVersion::at(path);
}

std::string FileManager::contents(const fs::path& path, std::size_t maxBytes, FileVersion* version) const {
    return AtomicFile::read(path, maxBytes, version);
}

bool FileManager::listed(const fs::path& path) const {
    // A bare name is looked for in the working folder.
    const fs::path folder = path.parent_path().empty() ? fs::path(".") : path.parent_path();
    DIR* directory = ::opendir(folder.c_str());
    // No folder there holds no name either.
    if (!directory && (errno == ENOENT || errno == ENOTDIR)) return false;
    if (!directory) throw std::system_error(errno, std::generic_category(), "list folder");
    const std::string name = path.filename().string();
    bool found = false;
    // readdir returns null both at the end and on an error; only errno set during the loop tells
    // them apart.
    errno = 0;
    while (const dirent* entry = ::readdir(directory)) {
        if (name == entry->d_name) {
            found = true;
            break;
        }
    }
    // Kept before closedir, which may change errno.
    const int error = errno;
    ::closedir(directory);
    if (!found && error != 0) throw std::system_error(error, std::generic_category(), "list folder");
    return found;
}

AtomicFile::Replacement FileManager::replace(const fs::path& path, std::string_view bytes,
                                             const AtomicFile::Expected& expected) {
    // The temporary file is named after this process.
    return AtomicFile::replace(path, bytes, AtomicFile::TemporaryName::perProcess, expected);
}

void FileManager::removeItem(const fs::path& path) {
    fs::remove(path);
}

void FileManager::moveItem(const fs::path& from, const fs::path& to) {
    fs::rename(from, to);
}

void FileManager::createDirectories(const fs::path& folder) {
    fs::create_directories(folder);
}

void FileManager::removeAbandonedTemporaries(const fs::path& path) {
    AtomicFile::removeAbandonedTemporaries(path);
}

FileManager& FileManager::standard() {
    // Built once, on the first call; later calls return the same object.
    static FileManager manager;
    return manager;
}

} // namespace sorvin
