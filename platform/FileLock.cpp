#include "platform/FileLock.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <utility>

#include "platform/FileDescriptor.h"

namespace qv {

namespace {

// Whole-file lock description: start 0, length 0 means "to the end, however it grows".
struct flock wholeFile(short type) {
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = 0;
    fl.l_len = 0;
    fl.l_pid = 0;  // required by the OFD variants
    return fl;
}

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};
using ScopedDir = std::unique_ptr<DIR, DirCloser>;

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using ScopedFile = std::unique_ptr<std::FILE, FileCloser>;

std::optional<FileIdentity> identityOf(const std::filesystem::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        return std::nullopt;
    }
    return FileIdentity{info.st_dev, info.st_ino};
}

// The process ids under /proc, this process's included.
std::vector<std::string> processIds() {
    std::vector<std::string> ids;
    ScopedDir proc(::opendir("/proc"));
    if (!proc) {
        return ids;
    }
    while (const dirent* entry = ::readdir(proc.get())) {
        const std::string name = entry->d_name;
        if (!name.empty() &&
            std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            ids.push_back(name);
        }
    }
    return ids;
}

// Calls FOUND with the file behind each descriptor of the process whose folder is PROCESS;
// a process that ended or that we may not look into gives nothing.
template <typename Found>
void forEachOpenFile(const std::string& process, Found found) {
    const std::string folder = process + "/fd";
    ScopedDir fds(::opendir(folder.c_str()));
    if (!fds) {
        return;
    }
    while (const dirent* entry = ::readdir(fds.get())) {
        if (entry->d_name[0] == '.') {
            continue;
        }
        // stat follows the link to the open file itself, whatever its name now.
        struct stat info {};
        if (::stat((folder + "/" + entry->d_name).c_str(), &info) == 0) {
            found(FileIdentity{info.st_dev, info.st_ino});
        }
    }
}

// The same for each file the process has mapped into memory: a mapping keeps a file in use after
// its descriptor is closed. Read from maps (device and inode per line), which, unlike map_files,
// needs no privilege.
template <typename Found>
void forEachMappedFile(const std::string& process, Found found) {
    ScopedFile maps(std::fopen((process + "/maps").c_str(), "re"));
    if (!maps) {
        return;
    }
    char line[512];
    FileIdentity last{};
    while (std::fgets(line, sizeof line, maps.get()) != nullptr) {
        unsigned major = 0;
        unsigned minor = 0;
        unsigned long long inode = 0;
        if (std::sscanf(line, "%*s %*s %*s %x:%x %llu", &major, &minor, &inode) == 3 &&
            inode != 0) {
            const FileIdentity mapped{makedev(major, minor), static_cast<ino_t>(inode)};
            if (!(mapped == last)) {  // a file maps in several pieces, one after another
                found(mapped);
                last = mapped;
            }
        }
        // A line longer than the buffer: skip its rest.
        while (std::strchr(line, '\n') == nullptr &&
               std::fgets(line, sizeof line, maps.get()) != nullptr) {
        }
    }
}

// Whether a lock is held on the open file FD, through another open file description: fcntl and
// OFD locks (asking for a write lock reports any of them, shared or exclusive), or flock, tried
// and at once released.
bool lockedThroughOthers(int fd) {
    struct flock fl = wholeFile(F_WRLCK);
    if (::fcntl(fd, F_OFD_GETLK, &fl) == 0 && fl.l_type != F_UNLCK) {
        return true;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        return errno == EWOULDBLOCK;
    }
    ::flock(fd, LOCK_UN);
    return false;
}

}  // namespace

LockedFile::~LockedFile() {
    close();
}

LockedFile::LockedFile(LockedFile&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)),
      m_writable(other.m_writable),
      m_identity(std::exchange(other.m_identity, FileIdentity{})) {}

LockedFile& LockedFile::operator=(LockedFile&& other) noexcept {
    if (this != &other) {
        close();
        m_fd = std::exchange(other.m_fd, -1);
        m_writable = other.m_writable;
        m_identity = std::exchange(other.m_identity, FileIdentity{});
    }
    return *this;
}

LockedFile::Result LockedFile::open(const std::filesystem::path& path, LockKind kind,
                                    int& errorNumber) {
    close();
    errorNumber = 0;
    int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    bool writable = true;
    if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM)) {
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        writable = false;
    }
    if (fd < 0) {
        errorNumber = errno;
        return errno == ENOENT || errno == ENOTDIR ? Result::Missing : Result::Failed;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        errorNumber = S_ISDIR(info.st_mode) ? EISDIR : errno;
        ::close(fd);
        return Result::Failed;
    }
    // A write lock needs a descriptor open for writing; a read-only file can only be shared.
    if (kind == LockKind::Exclusive && !writable) {
        errorNumber = EACCES;
        ::close(fd);
        return Result::Failed;
    }
    struct flock fl = wholeFile(kind == LockKind::Exclusive ? F_WRLCK : F_RDLCK);
    if (::fcntl(fd, F_OFD_SETLK, &fl) != 0) {
        int lockError = errno;
        ::close(fd);
        if (lockError == EAGAIN || lockError == EACCES) {
            return Result::Held;
        }
        errorNumber = lockError;
        return Result::Failed;
    }
    m_fd = fd;
    m_writable = writable;
    m_identity = {info.st_dev, info.st_ino};
    return Result::Locked;
}

void LockedFile::close() {
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    m_identity = {};
}

FileIdentity LockedFile::identity() const {
    // Asked at every post: a descriptor's device and inode are fixed, so no fstat each time.
    return m_identity;
}

bool isFileLocked(const std::filesystem::path& path) {
    const FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    return fd && lockedThroughOthers(fd.get());
}

std::vector<bool> filesHeld(const std::vector<std::filesystem::path>& paths) {
    std::vector<bool> held(paths.size(), false);
    std::map<FileIdentity, std::vector<std::size_t>> wanted;  // by file, whatever its name
    for (std::size_t i = 0; i < paths.size(); ++i) {
        if (const std::optional<FileIdentity> identity = identityOf(paths[i])) {
            wanted[*identity].push_back(i);
        }
    }
    if (wanted.empty()) {
        return held;
    }
    const auto mark = [&](const FileIdentity& identity) {
        if (const auto found = wanted.find(identity); found != wanted.end()) {
            for (const std::size_t i : found->second) {
                held[i] = true;
            }
        }
    };
    std::set<FileIdentity> ours;
    const std::string self = std::to_string(::getpid());
    for (const std::string& pid : processIds()) {
        const std::string process = "/proc/" + pid;
        if (pid == self) {
            forEachOpenFile(process, [&](const FileIdentity& identity) {
                if (wanted.count(identity) != 0) {
                    ours.insert(identity);
                }
            });
            continue;
        }
        forEachOpenFile(process, mark);
        forEachMappedFile(process, mark);
    }
    // Locks then tell of holders the walk could not see. Our own locks cannot be told apart from
    // theirs, so a file we have open is left to the walk: any other holder has it open too.
    for (const auto& [identity, indexes] : wanted) {
        if (held[indexes.front()] || ours.count(identity) != 0) {
            continue;
        }
        if (isFileLocked(paths[indexes.front()])) {
            mark(identity);
        }
    }
    return held;
}

bool isFileHeld(const std::filesystem::path& path) {
    return filesHeld({path}).front();
}

std::string inUseText(const std::filesystem::path& index) {
    const std::string held = "está en uso por otro programa";
    return index.empty() ? held : "su índice " + index.string() + " " + held;
}

std::string systemErrorText(int errorNumber) {
    switch (errorNumber) {
        case ENOENT:
        case ENOTDIR:
            return "no existe la carpeta o el archivo";
        case EACCES:
        case EPERM:
            return "permiso denegado";
        case EROFS:
            return "el disco es de solo lectura";
        case ENOSPC:
            return "no queda espacio en el disco";
        case EDQUOT:
            return "se ha superado la cuota de disco";
        case EFBIG:
            return "el archivo supera el tamaño máximo permitido";
        case EISDIR:
            return "es una carpeta, no un archivo";
        case EIO:
            return "error de entrada/salida";
        default:
            return std::strerror(errorNumber);
    }
}

}  // namespace qv
