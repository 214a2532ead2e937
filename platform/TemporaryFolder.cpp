/*
 * Creates an empty folder with a unique name under the system temporary folder by calling mkdtemp,
 * which fills in the template's six trailing X's in place. The destructor removes that folder with
 * everything in it.
 */
#include "platform/TemporaryFolder.h"

#include <cerrno>
#include <cstdlib>
#include <system_error>

#include "platform/Error.h"
#include "platform/FileLock.h"

namespace qv {

TemporaryFolder::TemporaryFolder(const std::string& prefix) {
    std::error_code ec;
    const std::filesystem::path base = std::filesystem::temp_directory_path(ec);
    std::string plantilla = (base / (prefix + "XXXXXX")).string();
    // When temp_directory_path fails, mkdtemp is not called, and the message reports the
    // filesystem error instead of errno.
    if (ec || ::mkdtemp(plantilla.data()) == nullptr) {
        throw Error("No se puede crear una carpeta temporal en '" + base.string() +
                    "': " + (ec ? ec.message() : systemErrorText(errno)));
    }
    m_path = plantilla;
}

TemporaryFolder::~TemporaryFolder() {
    std::error_code ignorado;
    // Removal errors are ignored, so the destructor never throws.
    std::filesystem::remove_all(m_path, ignorado);
}

}  // namespace qv
