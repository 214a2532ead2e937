#include "export/CarpetaProvisional.h"

#include <stdlib.h>

#include <cerrno>
#include <cstdio>
#include <map>
#include <set>
#include <system_error>

#include "platform/Error.h"
#include "platform/FileLock.h"
#include "platform/StagedCommit.h"
#include "platform/Text.h"

namespace qv {

namespace fs = std::filesystem;

namespace {

// Undoes a commit that failed with FALLO. When even that fails, the earlier files stay in the
// staging folder (which is then kept) and the person is told where they are.
[[noreturn]] void deshacerTrasFallo(const fs::path& provisional, const fs::path& trabajo,
                                    const TableError& fallo) {
    try {
        staged::rollBack(provisional, trabajo);
    } catch (const Error& e) {
        throw TableError(std::string(fallo.what()) +
                             ". Tampoco se han podido devolver a su sitio las tablas anteriores (" +
                             e.what() + "): se conservan en '" + provisional.string() +
                             "' y el próximo traspaso las repondrá",
                         fallo.file());
    }
    throw fallo;
}

}  // namespace

CarpetaProvisional::CarpetaProvisional(fs::path carpetaTrabajo)
    : m_carpetaTrabajo(std::move(carpetaTrabajo)) {
    std::string plantilla = (m_carpetaTrabajo / (std::string(staged::kPrefix) + "XXXXXX")).string();
    if (::mkdtemp(plantilla.data()) == nullptr) {
        throw Error("No se puede crear una carpeta provisional en '" + m_carpetaTrabajo.string() +
                    "': " + systemErrorText(errno));
    }
    m_ruta = plantilla;
}

CarpetaProvisional::~CarpetaProvisional() {
    if (staged::safeToDiscard(m_ruta)) {
        std::error_code ignorado;
        fs::remove_all(m_ruta, ignorado);
    }
}

void CarpetaProvisional::confirmar(const std::vector<std::string>& retirados) {
    const std::vector<fs::path> nuevos = staged::filesIn(m_ruta);
    std::map<std::string, fs::path> destinoDe;  // comparable name -> its place in the work folder
    for (const fs::path& nuevo : nuevos) {
        destinoDe[staged::comparableName(nuevo)] = m_carpetaTrabajo / nuevo.filename();
    }
    std::set<std::string> buscados;
    for (const auto& [nombre, destino] : destinoDe) {
        buscados.insert(nombre);
    }
    for (const std::string& retirado : retirados) {
        buscados.insert(lowerAZ(retirado));
    }

    // The error an earlier file of the work folder causes, worded as creating its table would
    // word it; a file of no table we write (JORNADAS.DBF) is one we could not delete.
    auto errorDe = [&](const fs::path& archivo, const std::string& motivo, bool enUso) {
        const std::string tabla = lowerAZ(archivo.stem().string() + ".DBF");
        const auto nuevaTabla = destinoDe.find(tabla);
        if (nuevaTabla == destinoDe.end()) {
            return TableError("No se puede borrar el archivo " + archivo.string() + ": " + motivo,
                              archivo.string());
        }
        const fs::path& destino = nuevaTabla->second;
        const bool esIndice = enUso && staged::comparableName(archivo) != tabla;
        return TableError("No se puede crear la tabla " + destino.string() + ": " +
                              (esIndice ? inUseText(archivo) : motivo),
                          destino.string());
    };

    std::vector<fs::path> anteriores;
    for (const fs::path& archivo : staged::filesIn(m_carpetaTrabajo)) {
        if (buscados.count(staged::comparableName(archivo)) != 0) {
            anteriores.push_back(archivo);
        }
    }
    const std::vector<bool> retenidos = filesHeld(anteriores);
    for (size_t i = 0; i < anteriores.size(); ++i) {
        if (retenidos[i]) {
            throw errorDe(anteriores[i], inUseText(), true);
        }
    }

    // 2. The earlier files aside.
    const fs::path aparte = m_ruta / staged::kSetAside;
    std::error_code ec;
    fs::create_directory(aparte, ec);
    if (ec) {
        throw Error("No se puede crear la carpeta '" + aparte.string() +
                    "': " + systemErrorText(ec.value()));
    }
    for (const fs::path& archivo : anteriores) {
        if (std::rename(archivo.c_str(), (aparte / archivo.filename()).c_str()) != 0) {
            deshacerTrasFallo(m_ruta, m_carpetaTrabajo,
                              errorDe(archivo, systemErrorText(errno), false));
        }
    }
    try {
        // The new files and the earlier ones set aside, on the disk.
        staged::makeDurable(m_carpetaTrabajo);
        // 3. From here on the commit goes forward, whatever happens to this process.
        std::vector<std::string> nombres;
        for (const fs::path& nuevo : nuevos) {
            nombres.push_back(nuevo.filename().string());
        }
        staged::markForward(m_ruta, nombres);
    } catch (const Error& e) {
        deshacerTrasFallo(m_ruta, m_carpetaTrabajo, TableError(e.what()));
    }

    // 4. The new files into place.
    for (const fs::path& nuevo : nuevos) {
        const fs::path& destino = destinoDe.at(staged::comparableName(nuevo));
        if (std::rename(nuevo.c_str(), destino.c_str()) != 0) {
            const TableError fallo = errorDe(destino, systemErrorText(errno), false);
            try {
                staged::markBack(m_ruta);
            } catch (const Error& e) {
                throw TableError(std::string(fallo.what()) +
                                     ". Tampoco se puede deshacer lo hecho (" + e.what() +
                                     "): las tablas se conservan en '" + m_ruta.string() +
                                     "' y el próximo traspaso terminará de colocarlas",
                                 fallo.file());
            }
            deshacerTrasFallo(m_ruta, m_carpetaTrabajo, fallo);
        }
    }
    // 5. Once they are on the disk the earlier files may go, and the folder with them.
    staged::rollForward(m_ruta, m_carpetaTrabajo);
}

}  // namespace qv
