#include "import/TablasEnUso.h"

#include "platform/Error.h"
#include "platform/FileLock.h"
#include "platform/Paths.h"

namespace qv {

void rechazarTablasEnUso(const std::vector<std::filesystem::path>& tablas) {
    // Each table followed by its index, so the first held file is the first one the run needs.
    std::vector<std::filesystem::path> archivos;
    for (const std::filesystem::path& tabla : tablas) {
        archivos.push_back(tabla);
        archivos.push_back(indexPathFor(tabla));
    }
    const std::vector<bool> retenidos = filesHeld(archivos);
    for (std::size_t i = 0; i < archivos.size(); ++i) {
        if (!retenidos[i]) {
            continue;
        }
        const std::filesystem::path& tabla = tablas[i / 2];
        const std::string motivo = i % 2 == 0 ? inUseText() : inUseText(archivos[i]);
        throw TableError("No se puede abrir la tabla " + tabla.string() + ": " + motivo,
                         tabla.string());
    }
}

}  // namespace qv
