#include "platform/files/compose_file.hpp"

#include "platform/concurrency/timed_call.hpp"
#include "platform/files/atomic_file.hpp"
#include "platform/files/xdg_folders.hpp"

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace sorvin::ComposeFile {

namespace fs = std::filesystem;

namespace {

// More than any compose file holds (the largest locale's is about 600 KiB).
constexpr std::size_t kMaxBytes = 8 * 1024 * 1024;

// True when a file is there, false when nothing is; throws for a disk that does not answer.
bool present(const fs::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0) return true;
    if (errno == ENOENT || errno == ENOTDIR) return false;
    throw std::system_error(errno, std::generic_category(), "look at " + path.string());
}

} // namespace

std::optional<std::string> userFileText() {
    std::vector<fs::path> candidates{XdgFolders::configHome() / "XCompose"};
    if (const char* home = std::getenv("HOME"); home && *home == '/') candidates.push_back(fs::path(home) / ".XCompose");
    for (const auto& candidate : candidates)
        if (present(candidate)) return AtomicFile::read(candidate, kMaxBytes);
    return std::nullopt;
}

std::optional<fs::path> pinLocally(const fs::path& localFolder, std::chrono::steady_clock::duration wait) {
    if (std::getenv("XCOMPOSEFILE")) return std::nullopt;
    // A user's file that does not answer in time is left out for this run: the locale's sequences
    // still work, and the window never waits for that folder.
    const auto userText = TimedCall<std::optional<std::string>>::run("compose file", wait, userFileText);
    const std::string text =
        userText && *userText ? **userText : std::string("include \"%L\"\n");
    const fs::path copy = localFolder / ("sorvin-" + std::to_string(::getuid()) + "-XCompose");
    try {
        AtomicFile::write(copy, text, AtomicFile::TemporaryName::hidden, AtomicFile::FolderFlush::skipped);
    } catch (const std::system_error&) {
        return std::nullopt;
    }
    ::setenv("XCOMPOSEFILE", copy.c_str(), 1);
    return copy;
}

} // namespace sorvin::ComposeFile
