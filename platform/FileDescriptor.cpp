/*
 * Owns a descriptor, closing it when destroyed, moved onto or closed explicitly, and writes whole
 * buffers at a fixed offset with pwrite.
 */
#include "platform/FileDescriptor.h"

#include <unistd.h>

#include <cerrno>
#include <utility>

namespace qv {

FileDescriptor::~FileDescriptor() {
    close();
}

FileDescriptor::FileDescriptor(FileDescriptor&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)) {}

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
    // Without this check a self-move would close the descriptor it then keeps.
    if (this != &other) {
        close();
        m_fd = std::exchange(other.m_fd, -1);
    }
    return *this;
}

bool FileDescriptor::close() {
    // The field is reset first, so a second close or the destructor does nothing; no descriptor
    // counts as success.
    const int fd = std::exchange(m_fd, -1);
    return fd < 0 || ::close(fd) == 0;
}

bool writeAll(int fd, std::string_view data, off_t offset, int& errorNumber) {
    size_t done = 0;
    while (done < data.size()) {
        // pwrite leaves the file position alone, so each retry's offset is OFFSET plus what is
        // done.
        ssize_t n =
            ::pwrite(fd, data.data() + done, data.size() - done, offset + static_cast<off_t>(done));
        if (n < 0) {
            // An interrupted call is retried; a short write loops for the rest.
            if (errno == EINTR) {
                continue;
            }
            errorNumber = errno;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace qv
