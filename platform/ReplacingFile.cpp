/*
 * Implements ReplacingFile. open takes a descriptor on the target's folder, removes abandoned
 * temporaries of the same target, then creates the temporary either unnamed (O_TMPFILE) or under a
 * random hidden name; in both cases it is flock-locked before anyone can see it under a name.
 * write collects up to 64 KiB before handing bytes to writeAll, passing the count m_written
 * already on the file. commit flushes and fsyncs, gives an unnamed file a name through
 * /proc/self/fd, renames it over the target and fsyncs the folder. Each failure goes through fail,
 * which keeps the first errno and discards everything, so later calls fail with EBADF.
 */
#include "platform/ReplacingFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <random>
#include <vector>

namespace qv {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kBufferSize = 64 * 1024;
constexpr std::size_t kRandomDigits = 16;
constexpr int kNameAttempts = 100;
constexpr std::string_view kSuffix = ".tmp";

fs::path folderOf(const fs::path& target) {
    return target.has_parent_path() ? target.parent_path() : fs::path(".");
}

std::string temporaryName(const std::string& targetName) {
    std::random_device random;
    // std::random_device yields unsigned int, so two draws fill 64 bits; printed as 16 zero-padded
    // hex digits, value 0x1f for target "DATA.DBF" gives ".DATA.DBF.000000000000001f.tmp".
    const unsigned long long value = (static_cast<unsigned long long>(random()) << 32) | random();
    char digits[kRandomDigits + 1];
    std::snprintf(digits, sizeof digits, "%016llx", value);
    return "." + targetName + "." + digits + std::string(kSuffix);
}

// ".TARGET.RANDOM.tmp" with RANDOM in hexadecimal digits; earlier versions wrote it in decimal,
// and their leftovers are just as dead.
bool isTemporaryOf(std::string_view name, std::string_view targetName) {
    const std::string_view head = name.substr(0, targetName.size() + 2);
    // The size test comes first, so head is never empty when front() runs, and it requires at
    // least one character between the dots and ".tmp". For target "T", ".T.123.tmp" has head ".T."
    // and random part "123"; up to 16 lowercase hex digits match, so decimal names match too.
    if (name.size() <= targetName.size() + 2 + kSuffix.size() || head.front() != '.' ||
        head.substr(1, targetName.size()) != targetName || head.back() != '.' ||
        !name.ends_with(kSuffix)) {
        return false;
    }
    const std::string_view random =
        name.substr(head.size(), name.size() - head.size() - kSuffix.size());
    return random.size() <= kRandomDigits && std::all_of(random.begin(), random.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

// True while NAME in FOLDER is the file open at FD.
bool stillNamed(int folder, const std::string& name, int fd) {
    struct stat byName {};
    struct stat open {};
    // AT_SYMLINK_NOFOLLOW compares the entry itself, so a symlink put under the name never matches
    // the open file.
    return ::fstatat(folder, name.c_str(), &byName, AT_SYMLINK_NOFOLLOW) == 0 &&
           ::fstat(fd, &open) == 0 && byName.st_dev == open.st_dev && byName.st_ino == open.st_ino;
}

// A writer holds the lock of its temporary for as long as it lives: one nobody holds is a
// leftover of a writer that was killed or lost its machine.
void removeIfAbandoned(int folder, const std::string& name) {
    FileDescriptor file(
        ::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat info {};
    if (!file || ::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode) ||
        ::flock(file.get(), LOCK_EX | LOCK_NB) != 0) {
        return;
    }
    // Between listing and locking, the name may have been removed and reused by a new writer;
    // unlinking only while it still names the locked file spares that writer.
    if (stillNamed(folder, name, file.get())) {
        ::unlinkat(folder, name.c_str(), 0);
    }
}

void removeAbandonedTemporaries(const fs::path& folderPath, int folder,
                                const std::string& targetName) {
    // Names are gathered first so that the folder is not changed while it is being listed.
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(folderPath, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (isTemporaryOf(name, targetName)) {
            names.push_back(std::move(name));
        }
    }
    for (const std::string& name : names) {
        removeIfAbandoned(folder, name);
    }
}

}  // namespace

// No I/O happens here; open must succeed before write and commit.
ReplacingFile::ReplacingFile(fs::path target, Temporary temporary)
    : m_target(std::move(target)), m_temporary(temporary) {}

ReplacingFile::~ReplacingFile() {
    discard();
}

bool ReplacingFile::open() {
    const fs::path folder = folderOf(m_target);
    // All later steps work relative to this descriptor, so the temporary and the rename stay in
    // the same folder.
    m_folder = FileDescriptor(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!m_folder) {
        return fail(errno);
    }
    // Clean-up failures are ignored; they never stop the write.
    removeAbandonedTemporaries(folder, m_folder.get(), m_target.filename().string());
    m_buffer.reserve(kBufferSize);
    if (m_temporary == Temporary::UnnamedWherePossible) {
        bool supported = true;
        if (openUnnamed(supported)) {
            return true;
        }
        // Unnamed files are supported but opening one failed: the error is already recorded, so
        // there is no fall back to a named file.
        if (supported) {
            return false;
        }
    }
    return openNamed();
}

bool ReplacingFile::openUnnamed(bool& supported) {
#ifdef O_TMPFILE
    // Naming it later goes through /proc.
    if (::access("/proc/self/fd", X_OK) != 0) {
        supported = false;
        return false;
    }
    m_file = FileDescriptor(::openat(m_folder.get(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666));
    if (!m_file) {
        const int error = errno;
        // These errors mean the kernel or file system cannot make unnamed files, so open falls
        // back to a named one; any other error is a real failure.
        supported = !(error == EOPNOTSUPP || error == EISDIR || error == EINVAL);
        if (supported) {
            fail(error);
        }
        return false;
    }
    // Locked before it has a name, so that its name is never seen unlocked.
    if (::flock(m_file.get(), LOCK_EX | LOCK_NB) != 0) {
        return fail(errno);
    }
    return true;
#else
    supported = false;
    return false;
#endif
}

bool ReplacingFile::openNamed() {
    const std::string targetName = m_target.filename().string();
    // Up to 100 names are tried; a name taken by another file, or one whose file was taken for a
    // leftover, just moves on to a fresh name.
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        std::string name = temporaryName(targetName);
        FileDescriptor file(
            ::openat(m_folder.get(), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
        if (!file) {
            if (errno == EEXIST) {
                continue;
            }
            return fail(errno);
        }
        // Until it is locked, another writer's clean-up may take it for a leftover and remove
        // it: then it is given up for another name.
        if (::flock(file.get(), LOCK_EX | LOCK_NB) != 0) {
            if (errno == EWOULDBLOCK) {
                continue;
            }
            const int error = errno;
            ::unlinkat(m_folder.get(), name.c_str(), 0);
            return fail(error);
        }
        if (!stillNamed(m_folder.get(), name, file.get())) {
            continue;
        }
        m_file = std::move(file);
        m_name = std::move(name);
        return true;
    }
    return fail(EEXIST);
}

bool ReplacingFile::write(std::string_view bytes) {
    if (!m_file) {
        return fail(EBADF);
    }
    // With 60 KiB buffered, a 10 KiB write flushes the 60 KiB and starts the buffer over with the
    // 10 KiB; a write of 64 KiB or more after the flush goes straight to the file.
    if (m_buffer.size() + bytes.size() <= kBufferSize) {
        m_buffer.append(bytes);
        return true;
    }
    if (!flush()) {
        return false;
    }
    if (bytes.size() < kBufferSize) {
        m_buffer.assign(bytes);
        return true;
    }
    int error = 0;
    if (!writeAll(m_file.get(), bytes, m_written, error)) {
        return fail(error);
    }
    // m_written counts the bytes already on the file, so the next writeAll continues after them.
    m_written += static_cast<off_t>(bytes.size());
    return true;
}

bool ReplacingFile::flush() {
    int error = 0;
    if (!writeAll(m_file.get(), m_buffer, m_written, error)) {
        return fail(error);
    }
    m_written += static_cast<off_t>(m_buffer.size());
    m_buffer.clear();
    return true;
}

// The name comes only now, when the bytes are on the disk and the rename follows at once.
bool ReplacingFile::giveName() {
    // linkat with AT_SYMLINK_FOLLOW on /proc/self/fd/N links the unnamed file itself into the
    // folder; a name already in use is retried with a new one.
    const std::string self = "/proc/self/fd/" + std::to_string(m_file.get());
    const std::string targetName = m_target.filename().string();
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        std::string name = temporaryName(targetName);
        if (::linkat(AT_FDCWD, self.c_str(), m_folder.get(), name.c_str(), AT_SYMLINK_FOLLOW) ==
            0) {
            m_name = std::move(name);
            return true;
        }
        if (errno != EEXIST) {
            return fail(errno);
        }
    }
    return fail(EEXIST);
}

bool ReplacingFile::commit() {
    if (!m_file) {
        return fail(EBADF);
    }
    if (!flush()) {
        return false;
    }
    // The bytes are on the disk before any name points at them, so the target never names a
    // half-written file.
    if (::fsync(m_file.get()) != 0) {
        return fail(errno);
    }
    if (m_name.empty() && !giveName()) {
        return false;
    }
    if (::renameat(m_folder.get(), m_name.c_str(), m_folder.get(), m_target.filename().c_str()) !=
        0) {
        return fail(errno);
    }
    // Cleared before later steps can fail, so that discard never unlinks what is now the target.
    m_name.clear();  // the name is the target's now
    // Errors from close are reported, since they may tell of a write that did not reach the file.
    if (!m_file.close()) {
        return fail(errno);
    }
    // The folder fsync makes the rename itself durable; a failure here leaves the target already
    // replaced.
    if (::fsync(m_folder.get()) != 0) {
        return fail(errno);
    }
    m_folder.close();
    return true;
}

bool ReplacingFile::fail(int errorNumber) {
    if (m_error == 0) {  // the first failure is the one that tells why
        // A zero errno becomes EIO, so errorNumber is never 0 after a failure.
        m_error = errorNumber != 0 ? errorNumber : EIO;
    }
    discard();
    return false;
}

// Also run by the destructor: after a commit everything is already closed and empty, and an
// unnamed temporary simply vanishes when closed.
void ReplacingFile::discard() {
    if (!m_name.empty()) {
        ::unlinkat(m_folder.get(), m_name.c_str(), 0);  // while still locked
        m_name.clear();
    }
    m_file.close();
    m_folder.close();
    m_buffer.clear();
}

}  // namespace qv
