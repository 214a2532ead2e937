/*
 * Opens PATH only for a descriptor on its file system, then flushes that whole file system with
 * syncfs.
 */
#include "platform/Durability.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/FileDescriptor.h"

namespace qv {

int syncFileSystemOf(const std::filesystem::path& path) {
    const FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd) {
        return errno;
    }
    return ::syncfs(fd.get()) == 0 ? 0 : errno;
}

}  // namespace qv
