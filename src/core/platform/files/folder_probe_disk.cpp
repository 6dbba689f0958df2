#include "platform/files/folder_probe_disk.hpp"

#include "platform/files/mount_table.hpp"
#include "platform/text/localized_text_order.hpp"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace sorvin {

namespace {

std::error_code lastError() {
    return {errno, std::generic_category()};
}

// How often a long listing says that the disk goes on answering.
constexpr auto kAnsweringEvery = std::chrono::milliseconds(100);

} // namespace

// The mount table as it is now, for every caller at once, none waiting while another reads it:
// /proc/self/mountinfo answers poll() with an exceptional condition once for each change of the
// table since it was last polled. The caller that finds a change reads the table again and hands
// the new one over whole; a caller that comes while another looks uses the table handed over
// last, as it would have a moment earlier (a walk asks again at each of its names): a worker
// reading the table again holds no other up.
struct FolderProbeDisk::Mounts {
    int watch = ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
    // Held by the caller that looks for a change and reads the table again; only ever tried.
    std::mutex looking;
    // The table handed over last, and a lock held only to copy or replace that pointer. Not
    // std::atomic<std::shared_ptr>: the standard library's of GCC 12 lets go of its own lock after a
    // load without ordering the load before it, and a replacement may then race with it.
    mutable std::mutex handing;
    std::shared_ptr<const MountTable> table = std::make_shared<const MountTable>(MountTable::read());

    ~Mounts() {
        if (watch >= 0) ::close(watch);
    }

    DiskId diskOf(const std::filesystem::path& resolved) {
        if (const std::unique_lock lock(looking, std::try_to_lock); lock && changed()) {
            auto read = std::make_shared<const MountTable>(MountTable::read());
            const std::lock_guard hand(handing);
            table.swap(read);
        }
        const std::shared_ptr<const MountTable> now = current();
        const MountTable::Mount* mount = now->mountAbove(resolved);
        return mount ? static_cast<DiskId>(mount->device) : kAnyDisk;
    }

    std::shared_ptr<const MountTable> current() const {
        const std::lock_guard hand(handing);
        return table;
    }

    // Without a watch, the table may have changed at any time.
    bool changed() const {
        pollfd changes{watch, POLLPRI, 0};
        return watch < 0 || (::poll(&changes, 1, 0) > 0 && (changes.revents & (POLLPRI | POLLERR)));
    }
};

FolderProbeDisk::FolderProbeDisk() : mounts_(std::make_unique<Mounts>()) {}

FolderProbeDisk::~FolderProbeDisk() = default;

DiskId FolderProbeDisk::diskOf(const std::filesystem::path& resolved) const {
    return mounts_->diskOf(resolved);
}

FolderProbeNode FolderProbeDisk::node(const std::filesystem::path& path) const {
    return readNode(path);
}

FolderProbeListing FolderProbeDisk::listing(const std::filesystem::path& folder,
                                            const std::function<void()>& answering) const {
    return readListing(folder, answering);
}

FolderProbeNode FolderProbeDisk::readNode(const std::filesystem::path& path) {
    FolderProbeNode node;
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) {
        node.error = lastError();
        return node;
    }
    if (S_ISLNK(status.st_mode)) {
        std::string target(std::max<std::size_t>(static_cast<std::size_t>(status.st_size), 255) + 1, '\0');
        for (;;) {
            const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
            if (length < 0) {
                node.error = lastError();
                return node;
            }
            if (static_cast<std::size_t>(length) < target.size()) {
                target.resize(static_cast<std::size_t>(length));
                break;
            }
            target.resize(target.size() * 2); // the link changed meanwhile
        }
        node.linkTarget = std::move(target);
        return node;
    }
    node.kind = S_ISDIR(status.st_mode) ? FolderProbePathKind::folder : FolderProbePathKind::other;
    return node;
}

FolderProbeListing FolderProbeDisk::readListing(const std::filesystem::path& folder,
                                                const std::function<void()>& answering) {
    FolderProbeListing listing;
    DIR* directory = ::opendir(folder.c_str());
    if (!directory) {
        listing.error = lastError();
        return listing;
    }
    auto lastSaid = std::chrono::steady_clock::now();
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(directory);
        if (!entry) {
            if (errno != 0) listing.error = lastError();
            break;
        }
        if (answering && std::chrono::steady_clock::now() - lastSaid >= kAnsweringEvery) {
            answering();
            lastSaid = std::chrono::steady_clock::now();
        }
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        if (entry->d_type == DT_DIR) listing.entries.push_back({name, true, false});
        else if (entry->d_type == DT_REG) listing.entries.push_back({name, false, true});
        else if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) listing.entries.push_back({name, false, false});
    }
    ::closedir(directory);
    std::vector<std::pair<LocalizedTextOrder::Key, FolderProbeEntry>> keyed;
    keyed.reserve(listing.entries.size());
    for (FolderProbeEntry& entry : listing.entries) {
        LocalizedTextOrder::Key key = LocalizedTextOrder::key(entry.name);
        keyed.emplace_back(std::move(key), std::move(entry));
    }
    std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    listing.entries.clear();
    for (auto& [key, entry] : keyed) listing.entries.push_back(std::move(entry));
    return listing;
}

} // namespace sorvin
