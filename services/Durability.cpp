#include "services/Durability.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace qv {

namespace {

int syncPath(const std::filesystem::path& path, int flags) {
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0) {
        return errno;
    }
    const int result = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    return result;
}

}  // namespace

int syncFile(const std::filesystem::path& file) {
    return syncPath(file, O_RDONLY);
}

int syncFolder(const std::filesystem::path& folder) {
    return syncPath(folder, O_RDONLY | O_DIRECTORY);
}

}  // namespace qv
