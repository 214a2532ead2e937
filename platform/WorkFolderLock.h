#pragma once

#include <chrono>
#include <filesystem>

#include "platform/FileDescriptor.h"

namespace qv {

// One run at a time per work folder, across processes: an exclusive flock(2) on the folder
// itself, held for as long as the object lives, so nothing is left behind when a process dies.
// Other programs' tables are not affected (flock does not interact with fcntl locks).
class WorkFolderLock {
public:
    // Waits up to PATIENCE for another run to end; Error when it does not, or when the folder
    // cannot be locked at all.
    explicit WorkFolderLock(const std::filesystem::path& folder,
                            std::chrono::milliseconds patience = std::chrono::seconds(5));

private:
    FileDescriptor m_folder;  // closing it releases the lock
};

}  // namespace qv
