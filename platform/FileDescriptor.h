#pragma once

#include <sys/types.h>

#include <string_view>

namespace qv {

// An open POSIX file descriptor, closed when the object goes. Move-only.
class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor();
    FileDescriptor(FileDescriptor&& other) noexcept;
    FileDescriptor& operator=(FileDescriptor&& other) noexcept;
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const { return m_fd; }
    explicit operator bool() const { return m_fd >= 0; }
    // Closes now; false, with errno, when the system reports an error on closing.
    bool close();

private:
    int m_fd = -1;
};

// Writes all of DATA at OFFSET, resuming after interruptions and short writes. On failure
// errorNumber holds the errno.
bool writeAll(int fd, std::string_view data, off_t offset, int& errorNumber);

}  // namespace qv
