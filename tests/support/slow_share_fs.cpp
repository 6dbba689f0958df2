// A folder shown again through FUSE, as a share shows it, whose every call can be made to take a
// while or to wait until let go: a cloud drive, a NAS over a slow link, a server gone away.
//
//     sorvin_slow_share SOURCE MOUNTPOINT CONTROL
//
// Runs in the foreground until unmounted or killed. CONTROL is a file read before every call, of
// lines `key=value`:
//     delay_ms=N     every call answers N ms late (0 when absent)
//     stopped=1      every call waits until this line says 0 again (or goes)
//     link_error=N   link() answers errno N without linking (0: links are made)
//     dead=1         every call answers ENOTCONN, as a share whose process ended does (calls held
//                    by stopped=1 answer so too once this line comes)
//     die_after_placing=NAME
//                    the first rename or link that gives a file this name (the last part of its
//                    path) is made, then answered ENOTCONN, and every call after it too, as a share
//                    whose process ended right after it placed the file (until the line goes)
//     die_after_calls=N
//                    the first N calls from the moment this line came are answered, and every call
//                    after them answers ENOTCONN (until the line goes)
//     failing_suffix=SUFFIX
//     failing_error=N
//                    a look at any path ending with SUFFIX (getattr) answers errno N
//     log=PATH       every call appends "<op> <path> <thread>" to PATH, the thread being the
//                    caller's (its id as gettid gives it)
// The kernel caches nothing (attributes, entries and pages), so that every call of a program
// reaches this file system. Renames with flags (exchange, no replacing) are refused with EINVAL by
// the kernel, as many shares refuse them.

#define FUSE_USE_VERSION 26

#include <fuse.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <atomic>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <mutex>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/time.h>
#include <thread>
#include <unistd.h>

namespace {

std::string source;
std::string control;
std::mutex logMutex;

struct Settings {
    long delayMs = 0;
    bool stopped = false;
    int linkError = 0;
    bool dead = false;
    std::string dieAfterPlacing;
    long dieAfterCalls = 0;
    std::string failingSuffix;
    int failingError = 0;
    std::string log;
};

// Set once a file took the name of die_after_placing, or die_after_calls calls were made; cleared
// when that line goes.
std::atomic<bool> diedAfterPlacing = false;
std::atomic<bool> diedAfterCalls = false;
std::atomic<long> callsToDeath = 0;

Settings readSettings() {
    Settings settings;
    std::ifstream in(control);
    for (std::string line; std::getline(in, line);) {
        const auto equals = line.find('=');
        if (equals == std::string::npos) continue;
        const std::string key = line.substr(0, equals), value = line.substr(equals + 1);
        if (key == "delay_ms") settings.delayMs = std::strtol(value.c_str(), nullptr, 10);
        else if (key == "stopped") settings.stopped = value == "1";
        else if (key == "link_error") settings.linkError = static_cast<int>(std::strtol(value.c_str(), nullptr, 10));
        else if (key == "dead") settings.dead = value == "1";
        else if (key == "die_after_placing") settings.dieAfterPlacing = value;
        else if (key == "die_after_calls") settings.dieAfterCalls = std::strtol(value.c_str(), nullptr, 10);
        else if (key == "failing_suffix") settings.failingSuffix = value;
        else if (key == "failing_error") settings.failingError = static_cast<int>(std::strtol(value.c_str(), nullptr, 10));
        else if (key == "log") settings.log = value;
    }
    if (settings.dieAfterPlacing.empty()) diedAfterPlacing = false;
    if (settings.dieAfterCalls <= 0) {
        diedAfterCalls = false;
        callsToDeath = 0;
    }
    if (diedAfterPlacing || diedAfterCalls) settings.dead = true;
    return settings;
}

// Holds the call as the share would, and gives what the call is to follow: `refused` is the error
// it answers instead of making the call (0 when it is made).
Settings gate(const char* op, const char* path, int& refused) {
    Settings settings = readSettings();
    while (settings.stopped && !settings.dead) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        settings = readSettings();
    }
    if (settings.delayMs > 0 && !settings.dead) std::this_thread::sleep_for(std::chrono::milliseconds(settings.delayMs));
    if (!settings.log.empty()) {
        const std::lock_guard lock(logMutex);
        if (FILE* log = std::fopen(settings.log.c_str(), "a")) {
            std::fprintf(log, "%s %s %d\n", op, path, static_cast<int>(fuse_get_context()->pid));
            std::fclose(log);
        }
    }
    refused = settings.dead ? ENOTCONN : 0;
    if (!settings.dead && settings.dieAfterCalls > 0 && ++callsToDeath >= settings.dieAfterCalls)
        diedAfterCalls = true;
    return settings;
}

// The call goes on unless the share refuses it.
#define GATE(op, path)                                                                                             \
    do {                                                                                                           \
        int refused = 0;                                                                                           \
        gate(op, path, refused);                                                                                   \
        if (refused) return -refused;                                                                              \
    } while (false)

std::string real(const char* path) {
    return source + path;
}

int answer(int result) {
    return result < 0 ? -errno : result;
}

int doGetattr(const char* path, struct stat* info) {
    int refused = 0;
    const Settings settings = gate("getattr", path, refused);
    if (refused) return -refused;
    if (!settings.failingSuffix.empty() && std::string_view(path).ends_with(settings.failingSuffix))
        return -settings.failingError;
    return answer(::lstat(real(path).c_str(), info));
}

int doFgetattr(const char* path, struct stat* info, fuse_file_info* file) {
    GATE("fgetattr", path);
    return answer(::fstat(static_cast<int>(file->fh), info));
}

int doAccess(const char* path, int mode) {
    GATE("access", path);
    return answer(::access(real(path).c_str(), mode));
}

int doReadlink(const char* path, char* buffer, size_t size) {
    GATE("readlink", path);
    const ssize_t length = ::readlink(real(path).c_str(), buffer, size - 1);
    if (length < 0) return -errno;
    buffer[length] = '\0';
    return 0;
}

int doOpendir(const char* path, fuse_file_info* file) {
    GATE("opendir", path);
    DIR* directory = ::opendir(real(path).c_str());
    if (!directory) return -errno;
    file->fh = reinterpret_cast<uintptr_t>(directory);
    return 0;
}

int doReaddir(const char* path, void* buffer, fuse_fill_dir_t fill, off_t, fuse_file_info* file) {
    GATE("readdir", path);
    DIR* directory = reinterpret_cast<DIR*>(file->fh);
    ::rewinddir(directory);
    while (const dirent* entry = ::readdir(directory)) {
        struct stat info {};
        info.st_ino = entry->d_ino;
        info.st_mode = static_cast<mode_t>(DTTOIF(entry->d_type));
        if (fill(buffer, entry->d_name, &info, 0) != 0) break;
    }
    return 0;
}

int doReleasedir(const char* path, fuse_file_info* file) {
    int refused = 0;
    gate("releasedir", path, refused);
    ::closedir(reinterpret_cast<DIR*>(file->fh)); // what the share held goes all the same
    return -refused;
}

int doFsyncdir(const char* path, int, fuse_file_info* file) {
    GATE("fsyncdir", path);
    return answer(::fsync(::dirfd(reinterpret_cast<DIR*>(file->fh))));
}

int doMknod(const char* path, mode_t mode, dev_t device) {
    GATE("mknod", path);
    return answer(::mknod(real(path).c_str(), mode, device));
}

int doMkdir(const char* path, mode_t mode) {
    GATE("mkdir", path);
    return answer(::mkdir(real(path).c_str(), mode));
}

int doUnlink(const char* path) {
    GATE("unlink", path);
    return answer(::unlink(real(path).c_str()));
}

int doRmdir(const char* path) {
    GATE("rmdir", path);
    return answer(::rmdir(real(path).c_str()));
}

int doSymlink(const char* target, const char* path) {
    GATE("symlink", path);
    return answer(::symlink(target, real(path).c_str()));
}

// The answer of a call that placed a file at `to`: ENOTCONN from the share that dies right then.
int placed(int result, const Settings& settings, const char* to) {
    const std::string_view name = std::string_view(to).substr(std::string_view(to).rfind('/') + 1);
    if (result == 0 && !settings.dieAfterPlacing.empty() && name == settings.dieAfterPlacing) {
        diedAfterPlacing = true;
        return -ENOTCONN;
    }
    return answer(result);
}

int doRename(const char* from, const char* to) {
    int refused = 0;
    const Settings settings = gate("rename", from, refused);
    if (refused) return -refused;
    return placed(::rename(real(from).c_str(), real(to).c_str()), settings, to);
}

int doLink(const char* from, const char* to) {
    int refused = 0;
    const Settings settings = gate("link", from, refused);
    if (refused) return -refused;
    if (settings.linkError != 0) return -settings.linkError;
    return placed(::link(real(from).c_str(), real(to).c_str()), settings, to);
}

int doChmod(const char* path, mode_t mode) {
    GATE("chmod", path);
    return answer(::chmod(real(path).c_str(), mode));
}

int doChown(const char* path, uid_t user, gid_t group) {
    GATE("chown", path);
    return answer(::lchown(real(path).c_str(), user, group));
}

int doTruncate(const char* path, off_t size) {
    GATE("truncate", path);
    return answer(::truncate(real(path).c_str(), size));
}

int doFtruncate(const char* path, off_t size, fuse_file_info* file) {
    GATE("ftruncate", path);
    return answer(::ftruncate(static_cast<int>(file->fh), size));
}

int doUtimens(const char* path, const struct timespec times[2]) {
    GATE("utimens", path);
    return answer(::utimensat(AT_FDCWD, real(path).c_str(), times, AT_SYMLINK_NOFOLLOW));
}

int doCreate(const char* path, mode_t mode, fuse_file_info* file) {
    GATE("create", path);
    const int fd = ::open(real(path).c_str(), file->flags, mode);
    if (fd < 0) return -errno;
    file->fh = static_cast<uint64_t>(fd);
    return 0;
}

int doOpen(const char* path, fuse_file_info* file) {
    GATE("open", path);
    const int fd = ::open(real(path).c_str(), file->flags);
    if (fd < 0) return -errno;
    file->fh = static_cast<uint64_t>(fd);
    return 0;
}

int doRead(const char* path, char* buffer, size_t size, off_t offset, fuse_file_info* file) {
    GATE("read", path);
    const ssize_t n = ::pread(static_cast<int>(file->fh), buffer, size, offset);
    return n < 0 ? -errno : static_cast<int>(n);
}

int doWrite(const char* path, const char* buffer, size_t size, off_t offset, fuse_file_info* file) {
    GATE("write", path);
    const ssize_t n = ::pwrite(static_cast<int>(file->fh), buffer, size, offset);
    return n < 0 ? -errno : static_cast<int>(n);
}

int doStatfs(const char* path, struct statvfs* info) {
    GATE("statfs", path);
    return answer(::statvfs(real(path).c_str(), info));
}

int doFlush(const char* path, fuse_file_info*) {
    GATE("flush", path);
    return 0;
}

int doRelease(const char* path, fuse_file_info* file) {
    int refused = 0;
    gate("release", path, refused);
    ::close(static_cast<int>(file->fh)); // what the share held goes all the same
    return -refused;
}

int doFsync(const char* path, int dataOnly, fuse_file_info* file) {
    GATE("fsync", path);
    const int fd = static_cast<int>(file->fh);
    return answer(dataOnly ? ::fdatasync(fd) : ::fsync(fd));
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s SOURCE MOUNTPOINT CONTROL\n", argv[0]);
        return 2;
    }
    char* resolved = ::realpath(argv[1], nullptr);
    if (!resolved) {
        std::perror(argv[1]);
        return 2;
    }
    source = resolved;
    std::free(resolved);
    if (source == "/") source.clear();
    control = argv[3];

    fuse_operations operations{};
    operations.getattr = doGetattr;
    operations.fgetattr = doFgetattr;
    operations.access = doAccess;
    operations.readlink = doReadlink;
    operations.opendir = doOpendir;
    operations.readdir = doReaddir;
    operations.releasedir = doReleasedir;
    operations.fsyncdir = doFsyncdir;
    operations.mknod = doMknod;
    operations.mkdir = doMkdir;
    operations.unlink = doUnlink;
    operations.rmdir = doRmdir;
    operations.symlink = doSymlink;
    operations.rename = doRename;
    operations.link = doLink;
    operations.chmod = doChmod;
    operations.chown = doChown;
    operations.truncate = doTruncate;
    operations.ftruncate = doFtruncate;
    operations.utimens = doUtimens;
    operations.create = doCreate;
    operations.open = doOpen;
    operations.read = doRead;
    operations.write = doWrite;
    operations.statfs = doStatfs;
    operations.flush = doFlush;
    operations.release = doRelease;
    operations.fsync = doFsync;
    operations.flag_nullpath_ok = 0;

    std::string program = argv[0], foreground = "-f", options = "-o",
                settings = "use_ino,attr_timeout=0,entry_timeout=0,negative_timeout=0,direct_io,"
                           "default_permissions,fsname=slowshare,subtype=slowshare";
    std::string mountPoint = argv[2];
    char* fuseArguments[] = {program.data(), foreground.data(), options.data(), settings.data(),
                             mountPoint.data(), nullptr};
    return fuse_main(5, fuseArguments, &operations, nullptr);
}
