#include "services/Durability.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace qv {

namespace {

int syncPath(const std::filesystem::path& path, int flags, int (*sync)(int)) {
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0) {
        return errno;
    }
    const int result = sync(fd) == 0 ? 0 : errno;
    ::close(fd);
    return result;
}

}  // namespace

int syncFile(const std::filesystem::path& file) {
    return syncPath(file, O_RDONLY, ::fsync);
}

int syncFolder(const std::filesystem::path& folder) {
    return syncPath(folder, O_RDONLY | O_DIRECTORY, ::fsync);
}

int syncFileSystemOf(const std::filesystem::path& path) {
    return syncPath(path, O_RDONLY, ::syncfs);
}

}  // namespace qv
