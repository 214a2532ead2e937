/*
 * Flushes the whole file system holding a path through syncfs on a read-only descriptor.
 */
#include "services/Durability.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace qv {

int syncFileSystemOf(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return errno;
    }
    // errno is taken before close, so close cannot overwrite it.
    const int result = ::syncfs(fd) == 0 ? 0 : errno;
    ::close(fd);
    return result;
}

}  // namespace qv
