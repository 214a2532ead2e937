/*
 * Keeps one process-wide registry of private folders keyed by device and inode, counting the
 * PrivateFolder objects that hold each folder and keeping the first write loss reported for it.
 * noteLostWrites records such a loss, privateFolderIdentity tells table code whether a folder is
 * registered, and writePending writes the folder's pending tables before raising the recorded
 * loss.
 */
#include "dbase/PrivateFolder.h"

#include <sys/stat.h>

#include <cerrno>
#include <map>

#include "dbase/FileChanges.h"

namespace qv {

namespace {

// Two objects on one folder share this entry; it is erased when the last of them is destroyed.
struct Registration {
    int holders = 0;
    std::optional<TableError> lost;
};

std::map<FileIdentity, Registration>& registry() {
    static std::map<FileIdentity, Registration> folders;
    return folders;
}

// Device and inode, so two paths naming one folder give one key; on nullopt errno is left as stat
// or the directory test found it, for the caller's message.
std::optional<FileIdentity> identityOf(const std::filesystem::path& folder) {
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        return std::nullopt;
    }
    return FileIdentity{info.st_dev, info.st_ino};
}

}  // namespace

PrivateFolder::PrivateFolder(const std::filesystem::path& folder) {
    const std::optional<FileIdentity> identity = identityOf(folder);
    if (!identity) {
        throw Error("No se puede usar la carpeta '" + folder.string() +
                    "': " + systemErrorText(errno));
    }
    m_identity = *identity;
    ++registry()[m_identity].holders;
}

PrivateFolder::~PrivateFolder() {
    auto found = registry().find(m_identity);
    if (found != registry().end() && --found->second.holders <= 0) {
        registry().erase(found);
    }
}

void PrivateFolder::writePending() {
    writePendingIn(m_identity);
    auto found = registry().find(m_identity);
    if (found != registry().end() && found->second.lost) {
        // The loss is not cleared here, so every later call raises it again.
        throw *found->second.lost;
    }
}

std::optional<FileIdentity> privateFolderIdentity(const std::filesystem::path& folder) {
    if (registry().empty()) {
        return std::nullopt;
    }
    const std::optional<FileIdentity> identity = identityOf(folder);
    if (!identity || registry().count(*identity) == 0) {
        return std::nullopt;
    }
    return identity;
}

void noteLostWrites(const FileIdentity& folder, const TableError& error) {
    auto found = registry().find(folder);
    // Only the first loss is kept; later ones for the same folder are ignored.
    if (found != registry().end() && !found->second.lost) {
        found->second.lost = error;
    }
}

}  // namespace qv
