#include "import/TablasImportacion.h"

#include <array>
#include <filesystem>
#include <vector>

#include "formats/WorkTables.h"
#include "import/TablasEnUso.h"
#include "platform/Paths.h"

namespace qv {

namespace {

struct Apertura {
    Table Session::*tabla;
    OpenMode modo;
};

constexpr std::array<Apertura, 9> kOrden{{
    {&Session::wwTableSoluc, OpenMode::Exclusive},
    {&Session::wwTableGrupos, OpenMode::Exclusive},
    {&Session::wwTableCursos, OpenMode::Exclusive},
    {&Session::wwTableProfesor, OpenMode::Shared},
    {&Session::wwTableAulas, OpenMode::Exclusive},
    {&Session::wwTableNomAsg, OpenMode::Exclusive},
    {&Session::wwTableNomAsg_2, OpenMode::Exclusive},
    {&Session::wwTableTramos, OpenMode::Exclusive},
    {&Session::wwTableAsig, OpenMode::Exclusive},
}};

// The nine tables as opened and PERIODOS.DBF, which the run reads next.
std::vector<std::filesystem::path> archivosDeLaImportacion(const Session& session) {
    std::vector<std::filesystem::path> archivos;
    for (const Apertura& a : kOrden) {
        archivos.push_back((session.*a.tabla).path());
    }
    archivos.push_back(findFile(session.carpetaTrabajo, tablas::PERIODOS.fileName()));
    return archivos;
}

}  // namespace

TablasImportacion::TablasImportacion(Session& session) : m_session(session) {
    m_abiertas = true;
    try {
        for (const Apertura& a : kOrden) {
            Table& tabla = m_session.*a.tabla;
            if (!tabla.active()) {
                tabla.open(a.modo);
            }
        }
        rechazarTablasEnUso(archivosDeLaImportacion(m_session));
    } catch (...) {
        cerrar();
        throw;
    }
}

TablasImportacion::~TablasImportacion() {
    cerrar();
}

void TablasImportacion::cerrar() noexcept {
    if (!m_abiertas) {
        return;
    }
    m_abiertas = false;
    for (const Apertura& a : kOrden) {
        try {
            (m_session.*a.tabla).close();
        } catch (...) {
            // Closing drops nothing that matters here; the next table must still be closed.
        }
    }
}

}  // namespace qv
