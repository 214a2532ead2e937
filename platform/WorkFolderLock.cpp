/*
 * Takes an exclusive flock on the work folder's own descriptor, retrying without blocking every
 * kPollInterval until PATIENCE runs out. The descriptor stays open in m_folder for the object's
 * lifetime, and that keeps the lock held.
 */
#include "platform/WorkFolderLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "platform/Error.h"
#include "platform/FileLock.h"

namespace qv {

namespace {

constexpr std::chrono::milliseconds kPollInterval{50};

}  // namespace

WorkFolderLock::WorkFolderLock(const std::filesystem::path& folder,
                               std::chrono::milliseconds patience) {
    // O_CLOEXEC stops child processes from inheriting the descriptor, and with it the lock.
    m_folder = FileDescriptor(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!m_folder) {
        throw Error("No se puede usar la carpeta de trabajo '" + folder.string() +
                    "': " + systemErrorText(errno));
    }
    const auto giveUp = std::chrono::steady_clock::now() + patience;
    while (::flock(m_folder.get(), LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        // An interrupted flock is retried at once, without sleeping.
        if (error == EINTR) {
            continue;
        }
        // Only EWOULDBLOCK means another holder. With five seconds of patience that is about a
        // hundred tries; a patience of zero tries once.
        if (error != EWOULDBLOCK || std::chrono::steady_clock::now() >= giveUp) {
            if (error != EWOULDBLOCK) {
                throw Error("No se puede bloquear la carpeta de trabajo '" + folder.string() +
                            "': " + systemErrorText(error));
            }
            throw Error("Ya hay otro traspaso en curso en la carpeta de trabajo '" +
                        folder.string() + "': espere a que termine y vuelva a intentarlo");
        }
        std::this_thread::sleep_for(kPollInterval);
    }
}

}  // namespace qv
