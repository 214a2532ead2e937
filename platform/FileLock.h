#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace qv {

enum class LockKind { Shared, Exclusive };

// Which file an open descriptor refers to, whatever name reached it.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator<(const FileIdentity& other) const {
        return device != other.device ? device < other.device : inode < other.inode;
    }
    bool operator==(const FileIdentity& other) const = default;
};

// An open file holding a whole-file open-file-description lock (fcntl F_OFD_SETLK), so that
// two objects of one process conflict exactly as two processes do, and so that classic POSIX
// locks of other programs are honoured. Move-only; closing the descriptor releases the lock.
class LockedFile {
public:
    enum class Result { Locked, Missing, Held, Failed };

    LockedFile() = default;
    ~LockedFile();
    LockedFile(LockedFile&& other) noexcept;
    LockedFile& operator=(LockedFile&& other) noexcept;
    LockedFile(const LockedFile&) = delete;
    LockedFile& operator=(const LockedFile&) = delete;

    // Opens PATH (read-write when allowed) and locks it without waiting. On Failed, errorNumber
    // holds the errno.
    Result open(const std::filesystem::path& path, LockKind kind, int& errorNumber);
    void close();

    bool isOpen() const { return m_fd >= 0; }
    bool writable() const { return m_writable; }
    int fd() const { return m_fd; }
    // Device and inode of the open file (read at open); empty when closed.
    FileIdentity identity() const;

private:
    int m_fd = -1;
    bool m_writable = false;
    FileIdentity m_identity{};  // of the open descriptor, which never changes while it is open
};

// True when a lock is held on the file at PATH through another open file description: fcntl or
// OFD (another object of this process included) or flock(2). Cheap, so fit for every table
// create; a missing file is not locked.
bool isFileLocked(const std::filesystem::path& path);

// For each of PATHS (same order), whether another program holds it: another process has it open
// or mapped into memory, whatever its locks (a Windows program under Wine shows no lock), or it
// is locked (as isFileLocked) and this process does not have it open itself. This process's own
// descriptors and locks never count. A missing file is not held. Costs one walk of /proc for all
// the paths: meant for the moment a run replaces or reads another program's tables.
std::vector<bool> filesHeld(const std::vector<std::filesystem::path>& paths);
bool isFileHeld(const std::filesystem::path& path);  // filesHeld({path})[0]

// Why a table cannot be used while another program holds it: "está en uso por otro programa",
// or, when the file held is its INDEX, "su índice INDEX está en uso por otro programa".
std::string inUseText(const std::filesystem::path& index = {});

// The errno as a short Spanish phrase for messages ("permiso denegado").
std::string systemErrorText(int errorNumber);

}  // namespace qv
