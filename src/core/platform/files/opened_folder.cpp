/*
 * Opens a folder by walking its absolute path from the root one name at a time with openat, each
 * step run inside the caller's Ask, and splices the target of each symbolic link it meets back
 * into the queue of names still to walk. The resulting object owns a path-only descriptor and the
 * path walked by name. Later questions (identity, writability, placement under a root) go through
 * that descriptor or its /proc/self/fd path, never the name. A move hands the descriptor over and
 * leaves -1 behind, which the destructor and move assignment skip.
 */
#include "platform/files/opened_folder.hpp"

#include <cerrno>
#include <climits>
#include <deque>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace sorvin {

namespace fs = std::filesystem;

namespace {

// As many links as the system follows in one path.
constexpr int kMostLinks = 40;

// O_PATH opens without needing read permission and allows only path-level use; O_DIRECTORY makes
// anything but a folder fail.
constexpr int kFolderFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;

// The names of a path, in order, into the front of `names`.
void prependNames(std::deque<std::string>& names, const fs::path& path) {
    // Collected apart and inserted as one block so the names keep their order ahead of those still
    // queued: queue {c} plus link "a/b" gives {a, b, c}. relative_path drops the root, and the
    // empty name a trailing slash yields is skipped.
    std::deque<std::string> inserted;
    for (const auto& name : path.relative_path())
        if (!name.empty()) inserted.push_back(name.string());
    names.insert(names.begin(), inserted.begin(), inserted.end());
}

} // namespace

void OpenedFolder::askAtOnce(const fs::path&, const std::function<void()>& call) {
    call();
}

std::optional<OpenedFolder> OpenedFolder::open(const fs::path& path, const Ask& ask, std::error_code& error) {
    std::error_code ignored;
    // A relative path is taken against the working directory.
    const fs::path absolute = path.is_absolute() ? path : fs::absolute(path, ignored);
    const auto fail = [&](int code) {
        error = std::error_code(code, std::generic_category());
        return std::nullopt;
    };
    // The walk always starts at "/", so every path is resolved step by step in the same way.
    OpenedFolder current(::open("/", kFolderFlags), "/");
    if (current.fd_ < 0) return fail(errno);
    std::deque<std::string> names;
    prependNames(names, absolute);
    int links = 0;
    while (!names.empty()) {
        const std::string name = std::move(names.front());
        names.pop_front();
        if (name == ".") continue;
        // ".." is left for openat to follow as the system does; the walked path only drops its
        // last name.
        const fs::path place = name == ".." ? current.walked_.parent_path() : current.walked_ / name;
        int next = -1;
        int failure = 0;
        ask(place, [&] {
            // O_NOFOLLOW keeps a link at this name from being followed, so the call fails and the
            // link is read below. errno is saved inside the call because Ask may make other calls
            // afterwards.
            next = ::openat(current.fd_, name.c_str(), kFolderFlags | O_NOFOLLOW);
            failure = errno;
        });
        if (next >= 0) {
            current = OpenedFolder(next, place);
            continue;
        }
        // Not a folder: a link to follow, or a file.
        if (failure != ENOTDIR && failure != ELOOP) return fail(failure);
        std::string target(PATH_MAX, '\0');
        ssize_t length = -1;
        ask(place, [&] {
            length = ::readlinkat(current.fd_, name.c_str(), target.data(), target.size());
            failure = errno;
        });
        // readlinkat gives EINVAL when the name is no link, which here means a plain file,
        // reported as ENOTDIR.
        if (length < 0) return fail(failure == EINVAL ? ENOTDIR : failure);
        // Counts links over the whole walk, so the 41st link met fails with ELOOP.
        if (++links > kMostLinks) return fail(ELOOP);
        target.resize(static_cast<std::size_t>(length));
        const fs::path link(target);
        // An absolute target restarts at the root; a relative one is walked from the link's own
        // folder, which is still current.
        if (link.is_absolute()) {
            current = OpenedFolder(::open("/", kFolderFlags), "/");
            if (current.fd_ < 0) return fail(errno);
        }
        prependNames(names, link);
    }
    // Success clears whatever the caller's error held.
    error.clear();
    return current;
}

// The descriptor held before is closed first so it does not leak.
OpenedFolder& OpenedFolder::operator=(OpenedFolder&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
        walked_ = std::move(other.walked_);
    }
    return *this;
}

OpenedFolder::~OpenedFolder() {
    if (fd_ >= 0) ::close(fd_);
}

fs::path OpenedFolder::handlePath() const {
    return "/proc/self/fd/" + std::to_string(fd_);
}

// Reads the link /proc keeps for the descriptor, which gives the kernel's current path and so
// follows renames since opening.
fs::path OpenedFolder::resolved() const {
    std::error_code error;
    const fs::path shown = fs::read_symlink(handlePath(), error);
    // Without /proc: the path walked.
    if (error || !shown.is_absolute()) return walked_.lexically_normal();
    return shown;
}

std::optional<OpenedFolder::Identity> OpenedFolder::identity(const Ask& ask) const {
    struct statx info {};
    int result = -1;
    // An empty name with AT_EMPTY_PATH asks about the descriptor itself, which works on an O_PATH
    // descriptor.
    ask(resolved(), [&] { result = ::statx(fd_, "", AT_EMPTY_PATH, STATX_INO | STATX_MNT_ID, &info); });
    if (result != 0) return std::nullopt;
    Identity identity{FileNode{makedev(info.stx_dev_major, info.stx_dev_minor), info.stx_ino}, std::nullopt};
    // The mount id is kept only when the kernel marks it as filled in.
    if (info.stx_mask & STATX_MNT_ID) identity.mountId = info.stx_mnt_id;
    return identity;
}

bool OpenedFolder::isWritable(const Ask& ask) const {
    int result = -1;
    // access checks through the /proc path, so the name is not walked again.
    ask(resolved(), [&] { result = ::access(handlePath().c_str(), W_OK); });
    return result == 0;
}

FileNode::Placement OpenedFolder::placementAgainst(const FileNode& root, const Identity& own, const Ask& ask) const {
    using Placement = FileNode::Placement;
    if (own.node == root) return Placement::same;
    FileNode below = own.node;
    int fd = fd_;
    // Holds each parent's descriptor so it stays open while the next ".." is opened from it; each
    // reassignment closes the one before.
    OpenedFolder above(-1, walked_);
    // Bounded by the depth of the resolved path: "/a/b" allows two steps, to "/a" and then "/".
    for (fs::path place = resolved(); place.has_relative_path();) {
        place = place.parent_path();
        int next = -1;
        // ".." is opened without O_NOFOLLOW, so it climbs to the system's parent, not the parent
        // by name.
        ask(place, [&] { next = ::openat(fd, "..", kFolderFlags); });
        if (next < 0) return Placement::elsewhere;
        above = OpenedFolder(next, place);
        fd = next;
        const auto parent = above.identity(ask);
        // The top: ".." of the root folder is itself.
        if (!parent || parent->node == below) return Placement::elsewhere;
        if (parent->node == root) return Placement::inside;
        below = parent->node;
    }
    return Placement::elsewhere;
}

} // namespace sorvin
