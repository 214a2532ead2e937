/*
 * Locks regular files with Linux open-file-description locks. These belong to the descriptor
 * rather than to the process, so two opens in one process conflict like two programs do.
 * LockedFile owns one descriptor, whether it is writable, and the device and inode recorded when
 * the lock was taken; a move hands these over and leaves the source at -1. isFileHeld only asks,
 * taking no lock, and systemErrorText turns errno values into the Spanish texts the messages show.
 */
#include "services/FileLock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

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

}  // namespace

LockedFile::~LockedFile() {
    close();
}

// The source is left with descriptor -1 and an empty identity, so its destructor closes nothing.
LockedFile::LockedFile(LockedFile&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)),
      m_writable(other.m_writable),
      m_identity(std::exchange(other.m_identity, FileIdentity{})) {}

LockedFile& LockedFile::operator=(LockedFile&& other) noexcept {
    if (this != &other) {
        // The descriptor being replaced, and its lock, are released before the other's are taken.
        close();
        m_fd = std::exchange(other.m_fd, -1);
        m_writable = other.m_writable;
        m_identity = std::exchange(other.m_identity, FileIdentity{});
    }
    return *this;
}

LockedFile::Result LockedFile::open(const std::filesystem::path& path, LockKind kind,
                                    int& errorNumber) {
    // Reopening drops any file and lock this object held before.
    close();
    errorNumber = 0;
    int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    bool writable = true;
    // When writing is denied, the file is still opened for reading; it can then take only a shared
    // lock.
    if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM)) {
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        writable = false;
    }
    if (fd < 0) {
        errorNumber = errno;
        return errno == ENOENT || errno == ENOTDIR ? Result::Missing : Result::Failed;
    }
    struct stat info {};
    // If fstat fails, info stays zeroed, so S_ISDIR is false and fstat's own errno is reported.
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
    // SETLK does not wait: a conflicting lock makes it fail at once.
    if (::fcntl(fd, F_OFD_SETLK, &fl) != 0) {
        int lockError = errno;
        ::close(fd);
        // Both values mean another description holds a conflicting lock, reported as Held rather
        // than as an error.
        if (lockError == EAGAIN || lockError == EACCES) {
            return Result::Held;
        }
        errorNumber = lockError;
        return Result::Failed;
    }
    m_fd = fd;
    m_writable = writable;
    // Recorded once here; identity() returns it without asking the kernel again.
    m_identity = {info.st_dev, info.st_ino};
    return Result::Locked;
}

void LockedFile::close() {
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    // A closed object identifies no file.
    m_identity = {};
}

FileIdentity LockedFile::identity() const {
    // Asked at every post: a descriptor's device and inode are fixed, so no fstat each time.
    return m_identity;
}

bool isFileHeld(const std::filesystem::path& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // A missing or unreadable file counts as not held.
        return false;
    }
    // Asking for a write lock reports any lock, shared or exclusive, held through another
    // open file description, in this process or another.
    struct flock fl = wholeFile(F_WRLCK);
    // GETLK leaves l_type F_UNLCK when nothing conflicts; the fresh descriptor holds no lock of
    // its own.
    bool held = ::fcntl(fd, F_OFD_GETLK, &fl) == 0 && fl.l_type != F_UNLCK;
    ::close(fd);
    return held;
}

// One answer per path, in the same order.
std::vector<bool> filesHeld(const std::vector<std::filesystem::path>& paths) {
    std::vector<bool> held;
    for (const std::filesystem::path& path : paths) {
        held.push_back(isFileHeld(path));
    }
    return held;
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
            // Any other value falls back to the C library's text.
            return std::strerror(errorNumber);
    }
}

}  // namespace qv
