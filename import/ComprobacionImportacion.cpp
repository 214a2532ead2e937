/*
 * Collects what an import loses or merges and turns it into an Informe, changing no table. The
 * constructor keeps a reference to the open tables. While the timetables are written, anotar adds
 * up the missing items of each incomplete activity, per PROFT row, in the ordered map m_faltas.
 * informe() then fills three sections in a fixed order: SOLUC rows of unknown teachers or with day
 * 0, PROFT teachers that share an abbreviation, and the activities noted so far. Teachers are
 * shown by their PROFT NOMBRE and X_EMPLEADO, converted from ANSI to UTF-8.
 */
#include "import/ComprobacionImportacion.h"

#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/Text.h"
#include "run/ClavesCompartidas.h"

namespace qv {

namespace {

// A row whose day cannot be read is no row without a day: the run itself fails on it when it is
// a known teacher's.
bool sinDia(const TableReader& soluc, int fila, int campoDia) {
    try {
        return soluc.asInteger(fila, campoDia) == 0;
    } catch (const std::exception&) {
        // Returning false sends the row on to the teacher check, where it counts as an unknown
        // teacher's row or passes as a known one.
        return false;
    }
}

std::string abreviatura(const TableReader& tabla, int fila, int campo) {
    // Pad blanks are dropped on both sides of the comparison, so PROFT and SOLUC fields of
    // different widths still give equal keys for the same abbreviation.
    return std::string(withoutTrailingPad(tabla.asString(fila, campo)));
}

}  // namespace

ComprobacionImportacion::ComprobacionImportacion(const TablasImportacion& tablas)
    : m_tablas(tablas) {}

void ComprobacionImportacion::anotar(int fila, const ActividadIncompleta& falta) {
    // operator[] creates a zeroed Faltas on a row's first note. Each flag adds one, so two notes
    // without materia give "2 sin materia".
    Faltas& f = m_faltas[fila];
    f.materia += falta.materia ? 1 : 0;
    f.unidad += falta.unidad ? 1 : 0;
    f.curso += falta.curso ? 1 : 0;
    f.tramo += falta.tramo ? 1 : 0;
}

Informe ComprobacionImportacion::informe() const {
    Informe informe;
    filasDeSoluc(informe);
    abreviaturasCompartidas(informe);
    actividadesIncompletas(informe);
    return informe;
}

// Rows without a day are counted apart: those of an unknown teacher count only once, there.
void ComprobacionImportacion::filasDeSoluc(Informe& informe) const {
    const TableReader& proft = m_tablas.profesores;
    const TableReader& soluc = m_tablas.soluc;
    // Duplicate PROFT abbreviations fall into one entry here; they are reported apart by
    // abreviaturasCompartidas.
    std::unordered_set<std::string> conocidos;
    const int campoAbrev = proft.field("ABREV");
    for (int fila = 0; fila < proft.rowCount(); ++fila) {
        conocidos.insert(abreviatura(proft, fila, campoAbrev));
    }
    const int campoProf = soluc.field("PROF");
    const int campoDia = soluc.field("DIA");
    // desconocidos keeps unknown teachers in order of first appearance in SOLUC, and lugar maps
    // each one to its index. For example, rows X, Y, X give [("X",2),("Y",1)].
    std::vector<std::pair<std::string, int>> desconocidos;
    std::unordered_map<std::string, std::size_t> lugar;
    std::size_t sinDiaNinguno = 0;
    for (int fila = 0; fila < soluc.rowCount(); ++fila) {
        if (sinDia(soluc, fila, campoDia)) {
            ++sinDiaNinguno;
            continue;
        }
        const std::string prof = abreviatura(soluc, fila, campoProf);
        if (conocidos.contains(prof)) {
            continue;
        }
        // emplace leaves an existing entry alone, so nuevo is true only on a teacher's first row.
        const auto [it, nuevo] = lugar.emplace(prof, desconocidos.size());
        if (nuevo) {
            desconocidos.emplace_back(prof, 0);
        }
        ++desconocidos[it->second].second;
    }
    for (const auto& [prof, filas] : desconocidos) {
        std::string caso = "'";
        caso += ansiToUtf8(prof);
        // Gives, for example, "'XY': 1 fila" or "'XY': 3 filas".
        caso += "': " + std::to_string(filas) + (filas == 1 ? " fila" : " filas");
        informe.anotar("profesores de SOLUC que PROFT no tiene", "sus clases no pasan al resultado",
                       std::move(caso));
    }
    informe.contar("filas de SOLUC sin día, con DIA 0", "no pasan al resultado", sinDiaNinguno);
}

void ComprobacionImportacion::abreviaturasCompartidas(Informe& informe) const {
    const TableReader& proft = m_tablas.profesores;
    const int campoAbrev = proft.field("ABREV");
    ClavesCompartidas claves;
    for (int fila = 0; fila < proft.rowCount(); ++fila) {
        // The PROFT row number is what is stored under each key, so a shared key can be turned
        // back into teacher names through profesor().
        claves.agregar(abreviatura(proft, fila, campoAbrev), static_cast<std::size_t>(fila));
    }
    for (const ClavesCompartidas::Compartida& c : claves.compartidas()) {
        std::vector<std::string> quienes;
        for (const std::size_t fila : c.cosas) {
            quienes.push_back(profesor(static_cast<int>(fila)));
        }
        informe.anotar("profesores que comparten abreviatura en PROFT",
                       "el resultado da a cada uno las clases de todos",
                       ClavesCompartidas::caso(ansiToUtf8(c.clave), quienes));
    }
}

void ComprobacionImportacion::actividadesIncompletas(Informe& informe) const {
    // m_faltas is a std::map, so teachers come out in PROFT row order, whatever order the notes
    // arrived in.
    for (const auto& [fila, f] : m_faltas) {
        std::string partes;
        for (const auto& [n, que] : {std::pair(f.materia, "materia"), std::pair(f.unidad, "unidad"),
                                     std::pair(f.curso, "curso"), std::pair(f.tramo, "tramo")}) {
            if (n > 0) {
                // The comma goes only between parts, and items with a zero count are left out. For
                // example, materia 2 and tramo 1 give "2 sin materia, 1 sin tramo".
                partes += (partes.empty() ? "" : ", ") + std::to_string(n) + " sin " + que;
            }
        }
        informe.anotar("profesores con actividades incompletas en el resultado",
                       "el sistema de gestión las recibirá con datos vacíos",
                       profesor(fila) + ": " + partes);
    }
}

// "Name (empleado N)", as PROFT holds them.
std::string ComprobacionImportacion::profesor(int fila) const {
    const TableReader& proft = m_tablas.profesores;
    // FILA must be a valid PROFT row. Both fields are trimmed before conversion, so pad blanks do
    // not reach the report.
    return ansiToUtf8(trimmed(proft.asString(fila, "NOMBRE"))) + " (empleado " +
           ansiToUtf8(trimmed(proft.asString(fila, "X_EMPLEADO"))) + ")";
}

}  // namespace qv
