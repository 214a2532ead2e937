/*
 * Finds what the export's tables lose or merge and adds one case per finding to a report, writing
 * nothing. comprobarExportacion makes a Comprobador, which keeps the built tables and the records
 * of eight groups (every school day record, only the readable records of the others). comprobar
 * runs twelve checks in a fixed order and then moves its report out. Lookups over ASIGNOMT,
 * ASIGNOMT2 and GRUPOST are built on first use and shared by later checks. asignaciones() is
 * shared by clavesRecortadas and materiasEnAsignaciones, so both agree on which subjects reach
 * ASIGT. Sets of what was already reported keep each case to a single entry.
 */
#include "export/ComprobacionExportacion.h"

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "export/CodigosPorNombre.h"
#include "formats/WorkTables.h"
#include "platform/Text.h"
#include "run/ClavesCompartidas.h"

namespace qv {

namespace {

// The records of group SEQ the steps read; only those they take unless TODOS.
using Registros = std::vector<std::reference_wrapper<const Registro>>;
// Each entry refers into the vector TABLAS returns, so the list stays valid only as long as that
// vector does; the Comprobador's members rely on TABLAS outliving it.
Registros leidos(const TablasDeExportacion& tablas, std::string_view seq, bool todos = false) {
    const std::vector<Registro>& registros = tablas.registrosLeidos(seq);
    Registros leidos;
    leidos.reserve(registros.size());
    for (const Registro& r : registros) {
        // Dropping unreadable records keeps index i of the list in step with row i of a table made
        // one row per readable record, and the checks that name rows by index depend on that.
        if (todos || r.leible()) {
            leidos.emplace_back(r);
        }
    }
    return leidos;
}

// 'TEXT' in quotes.
std::string entreComillas(const std::string& texto) {
    std::string citado;
    citado.reserve(texto.size() + 2);
    citado += '\'';
    citado += texto;
    citado += '\'';
    return citado;
}

// "'A', 'B' y 'C'".
std::string enumerar(const std::vector<std::string>& textos) {
    std::string lista;
    for (std::size_t i = 0; i < textos.size(); ++i) {
        // Separator before item i: none for the first, ' y ' before the last, ', ' otherwise. Two
        // items give 'A' y 'B', one gives just 'A', and none gives an empty string.
        lista += i == 0 ? "" : i + 1 == textos.size() ? " y " : ", ";
        lista += entreComillas(textos[i]);
    }
    return lista;
}

// The teacher's name as the teachers step builds it, in UTF-8.
std::string nombreDeEmpleado(const Registro& r) {
    // Fields 3, 4 and 5 joined as '3 4, 5'; nombresRecortados builds the same shape from the ANSI
    // values to measure it against PROFT.NOMBRE.
    return r.texto(3) + " " + r.texto(4) + ", " + r.texto(5);
}

class Comprobador {
public:
    // Every group except the school days keeps only its readable records; the school days keep all
    // of theirs, as m_jornadas notes.
    Comprobador(const Session& session, const TablasDeExportacion& tablas)
        : m_session(session),
          m_tablas(tablas),
          m_materias(leidos(tablas, "MATERIAS")),
          m_actividades(leidos(tablas, "ACTIVIDADES")),
          m_empleados(leidos(tablas, "EMPLEADOS")),
          m_dependencias(leidos(tablas, "DEPENDENCIAS")),
          m_cursos(leidos(tablas, "CURSOS_DEL_CENTRO")),
          m_unidades(leidos(tablas, "UNIDADES")),
          m_tramos(leidos(tablas, "TRAMOS_HORARIOS")),
          m_jornadas(leidos(tablas, "JORNADAS_ESCOLARES", true)) {}

    // The checks run in this order, so their cases reach m_informe in this order; after the move,
    // a second call would start from a moved-from report.
    Informe comprobar() {
        profesoresQueCompartenAbreviatura();
        dependenciasQueCompartenCodigo();
        unidadesQueCompartenAbreviatura();
        materiasQueCompartenCodigo();
        clavesRecortadas();
        materiasEnAsignaciones();
        cursosSinNivel();
        unidadesSinCurso();
        textosSinCodigo();
        nombresRecortados();
        jornadaSinTramos();
        tramosALaMismaHora();
        return std::move(m_informe);
    }

private:
    const TableWriter& tabla(const TableSchema& esquema) const { return m_tablas.tabla(esquema); }
    std::string texto(const TableSchema& esquema, std::size_t fila, const char* campo) const {
        return ansiToUtf8(tabla(esquema).text(fila, campo));
    }

    // The rows of a table whose FIELD holds the same text; QUIEN names row N.
    template <typename Quien>
    void compartidas(const TableWriter& tabla, std::size_t filas, const char* campo,
                     const char* titulo, const char* consecuencia, Quien quien) {
        // Each row's FIELD text goes in as raw ANSI with its row number, so keys compare as
        // stored; only the key shown in a case is converted to UTF-8.
        ClavesCompartidas claves;
        for (std::size_t fila = 0; fila < filas; ++fila) {
            claves.agregar(tabla.text(fila, campo), fila);
        }
        // For every key that several rows share, QUIEN names each of those rows, and one case
        // lists them all under the shared key.
        for (const ClavesCompartidas::Compartida& c : claves.compartidas()) {
            std::vector<std::string> quienes;
            for (const std::size_t fila : c.cosas) {
                quienes.push_back(quien(fila));
            }
            m_informe.anotar(titulo, consecuencia,
                             ClavesCompartidas::caso(ansiToUtf8(c.clave), quienes));
        }
    }

    // A table made one row per readable record of a group.
    std::size_t filasPorRegistro(const TableSchema& esquema, const Registros& registros) const {
        // Only indexes present in both are checked, so QUIEN never reads past the last record: 10
        // readable employees and 8 PROFT rows compare rows 0 to 7.
        return std::min(tabla(esquema).rowCount(), registros.size());
    }

    // PROFT row i belongs to the i-th readable employee, named as the teachers step names it, plus
    // the record's field 0.
    void profesoresQueCompartenAbreviatura() {
        compartidas(tabla(tablas::PROFT), filasPorRegistro(tablas::PROFT, m_empleados), "ABREV",
                    "profesores que comparten abreviatura en PROFT",
                    "la importación dará a cada uno las clases de los otros", [&](std::size_t i) {
                        const Registro& r = m_empleados[i];
                        return nombreDeEmpleado(r) + " (empleado " + r.texto(0) + ")";
                    });
    }

    void dependenciasQueCompartenCodigo() {
        // AULAT rows are named by the dependency record's field 1.
        compartidas(tabla(tablas::AULAT), filasPorRegistro(tablas::AULAT, m_dependencias), "ABREV",
                    "dependencias que comparten código en AULAT", "Velkorin no las distingue",
                    [&](std::size_t i) { return m_dependencias[i].get().texto(1); });
    }

    void unidadesQueCompartenAbreviatura() {
        compartidas(tabla(tablas::GRUPOST), filasPorRegistro(tablas::GRUPOST, m_unidades), "ABREV",
                    "unidades que comparten abreviatura en GRUPOST",
                    "Velkorin no las distingue y sus horarios se mezclan", [&](std::size_t i) {
                        const Registro& r = m_unidades[i];
                        return r.texto(1) + " (unidad " + r.texto(0) + ")";
                    });
    }

    void materiasQueCompartenCodigo() {
        const TableWriter& asignomt = tabla(tablas::ASIGNOMT);
        // ASIGNOMT mixes subjects and activities, so its rows are not matched to records by index:
        // every row is scanned and named by its own NOMBRE.
        compartidas(asignomt, asignomt.rowCount(), "COD",
                    "materias y actividades que comparten código en ASIGNOMT",
                    "Velkorin no las distingue y sus horarios se mezclan",
                    [&](std::size_t fila) { return ansiToUtf8(asignomt.text(fila, "NOMBRE")); });
    }

    // A field as a check of widths needs it: its width and its name for a case.
    struct Campo {
        // Measured in bytes, like the ANSI values it is compared with.
        std::size_t ancho;
        std::string donde;  // "TABLE.FIELD"
    };
    Campo campo(const TableSchema& esquema, const char* nombre) const {
        return {tabla(esquema).width(nombre), esquema.name + "." + nombre};
    }

    // A document key (ANSI) written into a field narrower than it; each (what, value, field) once.
    void recortada(const char* que, const std::string& valor, const Campo& c) {
        // A value within the width never enters the seen set. A value that is too long is noted
        // once, with the part that is kept: width 6 and value '1234567' show '123456'.
        if (valor.size() <= c.ancho ||
            !m_clavesVistas.insert(que + valor + '\0' + c.donde).second) {
            return;
        }
        m_informe.anotar("claves recortadas al ancho de su campo",
                         "la importación devolverá la clave recortada, que el sistema de gestión "
                         "no conoce",
                         std::string(que) + " " + entreComillas(ansiToUtf8(valor)) + " queda " +
                             entreComillas(ansiToUtf8(valor.substr(0, c.ancho))) + " (" + c.donde +
                             ", " + std::to_string(c.ancho) + " caracteres)");
    }

    void clavesRecortadas() {
        // Each key is measured against every field it is written into: a unit's own key and its
        // course's key, a subject's key and course in ASIGNOMT2, and so on.
        const Campo claveCurso = campo(tablas::CURSOST, "CLAVE");
        for (const Registro& r : m_cursos) {
            recortada("curso", r.valor(0), claveCurso);
        }
        const Campo claveUnidad = campo(tablas::GRUPOST, "CLAVE");
        const Campo cursoUnidad = campo(tablas::GRUPOST, "CLAVECURSO");
        for (const Registro& r : m_unidades) {
            recortada("unidad", r.valor(0), claveUnidad);
            recortada("curso", r.valor(2), cursoUnidad);
        }
        const Campo materia2 = campo(tablas::ASIGNOMT2, "MATERIA");
        const Campo oferta2 = campo(tablas::ASIGNOMT2, "OFERTAMATRI");
        const Campo materiaAsig = campo(tablas::ASIGT, "CLAVE");
        const Campo cursoAsig = campo(tablas::ASIGT, "CLAVECURSO");
        for (std::size_t i = 0; i < m_materias.size(); ++i) {
            const Registro& r = m_materias[i];
            recortada("materia", r.valor(1), materia2);
            recortada("curso", r.valor(0), oferta2);
            // Only subjects that get ASIGT rows are measured against ASIGT's fields. The first
            // call here builds asignaciones() in m_materias order, so index i matches.
            if (asignaciones()[i].motivo == nullptr) {
                recortada("materia", r.valor(1), materiaAsig);
                recortada("curso", r.valor(0), cursoAsig);
            }
        }
        const Campo empleado = campo(tablas::PROFT, "X_EMPLEADO");
        const Campo tomaPosesion = campo(tablas::PROFT, "F_TOMAPOS");
        for (const Registro& r : m_empleados) {
            recortada("empleado", r.valor(0), empleado);
            recortada("toma de posesión", r.valor(1), tomaPosesion);
        }
        const Campo tramo = campo(tablas::DIASHORAST, "CODDIHO");
        for (const Registro& r : m_tramos) {
            // Slots of other school days are never written to DIASHORAST, so their codes cannot be
            // cut there.
            if (deLaJornadaElegida(r)) {
                recortada("tramo", r.valor(0), tramo);
            }
        }
    }

    // Slots reach the tables only from the chosen school day, and only when it has any.
    bool deLaJornadaElegida(const Registro& tramo) const {
        // An empty DIASHORAST means no slot was written, so no slot counts; the day key compares
        // as raw ANSI with the session's choice.
        return tabla(tablas::DIASHORAST).rowCount() > 0 &&
               tramo.valor(4) == m_session.JornadaPlantilla;
    }

    // What a subject's ASIGT rows take: the code found by its name, or why it gets none.
    struct EnAsignaciones {
        const std::string* codigo = nullptr;
        const char* motivo = nullptr;  // null when it gets rows
    };
    EnAsignaciones enAsignaciones(const Registro& r) {
        // The reasons are tried in order, and the first one found is the subject's only reason: a
        // name missing from ASIGNOMT hides a course without units.
        const std::string* codigo = codigos().buscar(r.valor(2));
        if (!codigo) {
            return {nullptr, "su nombre no está en ASIGNOMT"};
        }
        if (codigo->empty()) {
            return {codigo, "su nombre tiene un código vacío en ASIGNOMT"};
        }
        // The course key, field 0, is compared with GRUPOST.CLAVECURSO as it is written there.
        if (!cursosConUnidades().contains(r.valor(0))) {
            return {codigo, "su curso no tiene unidades"};
        }
        return {codigo, nullptr};
    }

    // Each subject's answer, worked out once.
    const std::vector<EnAsignaciones>& asignaciones() {
        // Built on the first call and kept, so later checks read the same answers; entries are
        // pushed in m_materias order.
        if (!m_asignaciones) {
            m_asignaciones.emplace();
            m_asignaciones->reserve(m_materias.size());
            for (const Registro& r : m_materias) {
                m_asignaciones->push_back(enAsignaciones(r));
            }
        }
        return *m_asignaciones;
    }

    void materiasEnAsignaciones() {
        for (std::size_t i = 0; i < m_materias.size(); ++i) {
            const Registro& r = m_materias[i];
            const EnAsignaciones& a = asignaciones()[i];
            if (a.motivo == nullptr) {
                // A subject that gets rows is still checked for taking a code that ASIGNOMT2 gives
                // to another subject.
                conCodigoDeOtra(r, *a.codigo);
                continue;
            }
            // One case for each subject without rows, naming it by its UTF-8 name, subject key and
            // course, with its reason.
            m_informe.anotar("materias que no llegan a ASIGT", "Velkorin no las planificará",
                             entreComillas(r.texto(2)) + " (materia " + r.texto(1) + ", curso " +
                                 r.texto(0) + "): " + a.motivo);
        }
    }

    // CODIGO, the one ASIGT takes, was looked up by name; the subject's own is that of its
    // ASIGNOMT2 row.
    void conCodigoDeOtra(const Registro& r, const std::string& codigo) {
        // Since C++17 the call codigoPropio() is evaluated before the argument. On first use the
        // map is therefore built, which also writes m_claveDeMateria, before the buffer takes this
        // subject's key.
        const auto propio =
            codigoPropio().find(claveDeMateria(r.valor(1), r.valor(0), m_claveDeMateria));
        // No ASIGNOMT2 row for the subject, or the same code, leaves nothing to report.
        if (propio == codigoPropio().end() || propio->second == codigo) {
            return;
        }
        // A code that ASIGNOMT2 gives to no subject is worded as an activity's.
        const auto otra = materiaDelCodigo().find(codigo);
        const std::string deQuien = otra != materiaDelCodigo().end()
                                        ? "de la materia " + ansiToUtf8(otra->second)
                                        : "de una actividad";
        m_informe.anotar("materias que van a ASIGT con el código de otra",
                         "sus clases volverán como de la otra materia",
                         entreComillas(r.texto(2)) + " (materia " + r.texto(1) + ", código '" +
                             ansiToUtf8(propio->second) + "') va con el código '" +
                             ansiToUtf8(codigo) + "' " + deQuien);
    }

    void cursosSinNivel() {
        const TableWriter& cursost = tabla(tablas::CURSOST);
        // CURSOST row i is the i-th readable course, so only indexes present in both are read.
        const std::size_t filas = std::min(cursost.rowCount(), m_cursos.size());
        for (std::size_t fila = 0; fila < filas; ++fila) {
            // The case's own text says courses missing from NIVELCAN.DBF are written with level
            // 'Niv', so that value marks them.
            if (cursost.text(fila, "NIVEL") == "Niv") {
                m_informe.anotar("cursos que NIVELCAN.DBF no tiene",
                                 "se escriben con el nivel 'Niv'",
                                 "curso " + m_cursos[fila].get().texto(0));
            }
        }
    }

    void unidadesSinCurso() {
        // CURSOST's keys as written, compared raw with each unit's course key in field 2.
        std::unordered_set<std::string> claves;
        const TableWriter& cursost = tabla(tablas::CURSOST);
        for (std::size_t fila = 0; fila < cursost.rowCount(); ++fila) {
            claves.insert(cursost.text(fila, "CLAVE"));
        }
        for (const Registro& r : m_unidades) {
            if (!claves.contains(r.valor(2))) {
                m_informe.anotar("unidades cuyo curso no está en el documento",
                                 "se escriben sin nivel ni curso",
                                 entreComillas(r.texto(1)) + " (unidad " + r.texto(0) + ", curso " +
                                     r.texto(2) + ")");
            }
        }
    }

    // Every item of every record the steps read.
    void textosSinCodigo() {
        // Shared across all groups, so a text repeated in many records is reported once.
        std::unordered_set<std::string> vistos;
        for (const Registros* grupo : {&m_materias, &m_actividades, &m_empleados, &m_dependencias,
                                       &m_cursos, &m_unidades, &m_tramos, &m_jornadas}) {
            for (const Registro& r : *grupo) {
                if (r.tieneCaracteresSinCodigo()) {
                    textosSinCodigoDe(r, vistos);
                }
            }
        }
    }

    void textosSinCodigoDe(const Registro& r, std::unordered_set<std::string>& vistos) {
        for (int i = 0; i < r.numDatos(); ++i) {
            const std::string utf8 = r.texto(i);
            // If the ANSI value converted back to UTF-8 differs from the original, some character
            // was replaced; a text already reported is skipped.
            if (ansiToUtf8(r.valor(i)) == utf8 || !vistos.insert(utf8).second) {
                continue;
            }
            m_informe.anotar(
                "textos con caracteres que Windows-1252 no tiene",
                "se escriben con '?' en su lugar",
                entreComillas(utf8) + " queda " + entreComillas(ansiToUtf8(r.valor(i))));
        }
    }

    // A name (ANSI) that, with the EXTRA characters written around it, is longer than its
    // field; each (name, field) once.
    void nombreRecortado(const std::string& nombre, const TableSchema& esquema, const char* campo,
                         std::size_t extra = 0) {
        // EXTRA counts the characters the field holds besides the name: with DESCRIP 30 wide and
        // extra 2, a 29-byte name needs 31 and is reported.
        const std::size_t ancho = tabla(esquema).width(campo);
        if (nombre.size() + extra <= ancho) {
            return;
        }
        const std::string donde = esquema.name + "." + campo;
        // The NUL keeps name and field apart in the seen key, so each pair is reported once
        // however many records carry it.
        if (!m_nombresVistos.insert(nombre + '\0' + donde).second) {
            return;
        }
        m_informe.anotar("nombres recortados al ancho de su campo",
                         "Velkorin los muestra incompletos",
                         entreComillas(ansiToUtf8(nombre)) + " (" + donde + ", " +
                             std::to_string(ancho) + " caracteres)");
    }

    void nombresRecortados() {
        for (const Registro& r : m_empleados) {
            // Measured in ANSI, the bytes the field stores, not in the UTF-8 used for display.
            nombreRecortado(r.valor(3) + " " + r.valor(4) + ", " + r.valor(5), tablas::PROFT,
                            "NOMBRE");
        }
        for (const Registro& r : m_dependencias) {
            nombreRecortado(r.valor(1), tablas::AULAT, "NOMBRE");
        }
        for (const Registros* grupo : {&m_materias, &m_actividades}) {
            for (const Registro& r : *grupo) {
                // Subjects and activities both write their name, field 2, into ASIGNOMT.NOMBRE.
                nombreRecortado(r.valor(2), tablas::ASIGNOMT, "NOMBRE");
            }
        }
        descripcionesRecortadas();
        for (const Registro& r : m_tramos) {
            if (deLaJornadaElegida(r)) {
                nombreRecortado(r.valor(1), tablas::DIASHORAST, "TEXTOHOR");
            }
        }
        for (const Registro& r : m_jornadas) {
            // Only the chosen day's name reaches PERIODOS.JORNADA; with no day chosen, nothing is
            // checked here.
            if (!m_session.JornadaPlantilla.empty() && r.valor(0) == m_session.JornadaPlantilla) {
                nombreRecortado(r.valor(1), tablas::PERIODOS, "JORNADA");
            }
        }
    }

    // A unit's description holds its name when its course has studies, "(name) studies": the
    // studies come from the level table and may be cut, the school's name should not be.
    void descripcionesRecortadas() {
        // The first CURSOST row for each key wins; a course has studies when its ESTUD field is
        // not empty.
        std::unordered_map<std::string, bool> conEstudios;
        const TableWriter& cursost = tabla(tablas::CURSOST);
        for (std::size_t fila = 0; fila < cursost.rowCount(); ++fila) {
            conEstudios.emplace(cursost.text(fila, "CLAVE"), !cursost.text(fila, "ESTUD").empty());
        }
        for (const Registro& r : m_unidades) {
            const auto it = conEstudios.find(r.valor(2));
            if (it != conEstudios.end() && it->second) {
                // Extra 2 makes room for the parentheses around the name.
                nombreRecortado(r.valor(1), tablas::GRUPOST, "DESCRIP", 2);
            }
        }
    }

    void jornadaSinTramos() {
        // Reported only when the document has school days yet DIASHORAST got no rows.
        if (m_jornadas.empty() || tabla(tablas::DIASHORAST).rowCount() > 0) {
            return;
        }
        const std::string& clave = m_session.JornadaPlantilla;
        std::string caso = "jornada " + entreComillas(ansiToUtf8(clave));
        for (const Registro& r : m_jornadas) {
            // The case adds the name of the first school day whose key matches; numDatos guards
            // against a record with no items before valor(0).
            if (r.numDatos() > 0 && r.valor(0) == clave) {
                caso += " (" + r.texto(1) + ")";
                break;
            }
        }
        m_informe.anotar("jornadas elegidas sin tramos horarios", "el horario no tendrá horas",
                         std::move(caso));
    }

    // The first day's rows stand for the week: every slot has one row per day.
    void tramosALaMismaHora() {
        const TableWriter& tramos = tabla(tablas::DIASHORAST2);
        // Keyed by ORDEN, so entries come sorted by position. Each entry holds the HORADESDE of
        // the last row with that position and the codes of all such rows.
        std::map<long long, std::pair<std::string, std::vector<std::string>>> porInicio;
        for (std::size_t fila = 0; fila < tramos.rowCount(); ++fila) {
            if (tramos.text(fila, "DIA") != "1") {
                continue;
            }
            // std::stoll throws when ORDEN holds no number, and that exception ends the whole
            // check.
            auto& [desde, codigos] = porInicio[std::stoll(tramos.text(fila, "ORDEN"))];
            desde = tramos.text(fila, "HORADESDE");
            codigos.push_back(ansiToUtf8(tramos.text(fila, "CODDIHO")));
        }
        // HORA counts distinct positions from 1: ORDEN values 10, 20, 20 give hour 1 for 10 and
        // hour 2 for the two slots at 20, which form one case.
        int hora = 0;
        for (const auto& [inicio, tramo] : porInicio) {
            ++hora;
            if (tramo.second.size() > 1) {
                m_informe.anotar("tramos horarios que empiezan a la misma hora",
                                 "Velkorin les da la misma hora",
                                 enumerar(tramo.second) + " a las " + ansiToUtf8(tramo.first) +
                                     " (hora " + std::to_string(hora) + ")");
            }
        }
    }

    // Maps read once, at their first use.
    const CodigosPorNombre& codigos() {
        // Built from ASIGNOMT at the first lookup and kept for every later one.
        if (!m_codigos) {
            m_codigos.emplace(tabla(tablas::ASIGNOMT));
        }
        return *m_codigos;
    }

    const std::unordered_set<std::string>& cursosConUnidades() {
        if (!m_cursosConUnidades) {
            m_cursosConUnidades.emplace();
            const TableWriter& grupost = tabla(tablas::GRUPOST);
            for (std::size_t fila = 0; fila < grupost.rowCount(); ++fila) {
                // Every course key that any GRUPOST row carries, as written in CLAVECURSO.
                m_cursosConUnidades->insert(grupost.text(fila, "CLAVECURSO"));
            }
        }
        return *m_cursosConUnidades;
    }

    // ASIGNOMT2's code by subject and course key, and its first subject by code; first row wins.
    // MATERIA and OFERTA as one key, in BUFFER (reused: one key per subject).
    static const std::string& claveDeMateria(const std::string& materia, const std::string& oferta,
                                             std::string& buffer) {
        // The NUL keeps ('AB', 'C') and ('A', 'BC') apart.
        buffer.assign(materia);
        buffer += '\0';
        buffer += oferta;
        return buffer;
    }
    const std::unordered_map<std::string, std::string>& codigoPropio() {
        if (!m_codigoPropio) {
            m_codigoPropio.emplace();
            const TableWriter& asignomt2 = tabla(tablas::ASIGNOMT2);
            m_codigoPropio->reserve(asignomt2.rowCount());
            for (std::size_t fila = 0; fila < asignomt2.rowCount(); ++fila) {
                // emplace leaves an existing key alone, so the first row of each subject and
                // course keeps its code.
                m_codigoPropio->emplace(
                    claveDeMateria(asignomt2.text(fila, "MATERIA"),
                                   asignomt2.text(fila, "OFERTAMATRI"), m_claveDeMateria),
                    asignomt2.text(fila, "COD"));
            }
        }
        return *m_codigoPropio;
    }
    // Needed only for a case, so read at the first one.
    const std::unordered_map<std::string, std::string>& materiaDelCodigo() {
        if (!m_materiaDelCodigo) {
            m_materiaDelCodigo.emplace();
            const TableWriter& asignomt2 = tabla(tablas::ASIGNOMT2);
            for (std::size_t fila = 0; fila < asignomt2.rowCount(); ++fila) {
                // Here too the first subject for each code wins.
                m_materiaDelCodigo->emplace(asignomt2.text(fila, "COD"),
                                            asignomt2.text(fila, "MATERIA"));
            }
        }
        return *m_materiaDelCodigo;
    }

    const Session& m_session;
    const TablasDeExportacion& m_tablas;
    const Registros m_materias;
    const Registros m_actividades;
    const Registros m_empleados;
    const Registros m_dependencias;
    const Registros m_cursos;
    const Registros m_unidades;
    const Registros m_tramos;
    const Registros m_jornadas;  // every record: the step reads them all

    // Unset until first use; each accessor fills its own.
    std::optional<CodigosPorNombre> m_codigos;
    std::optional<std::vector<EnAsignaciones>> m_asignaciones;
    std::optional<std::unordered_set<std::string>> m_cursosConUnidades;
    std::optional<std::unordered_map<std::string, std::string>> m_codigoPropio;
    // Scratch buffer for claveDeMateria, shared by codigoPropio's build and by conCodigoDeOtra's
    // lookups.
    std::string m_claveDeMateria;
    std::optional<std::unordered_map<std::string, std::string>> m_materiaDelCodigo;
    // What recortada and nombreRecortado have already reported.
    std::unordered_set<std::string> m_clavesVistas;
    std::unordered_set<std::string> m_nombresVistos;
    Informe m_informe;
};

}  // namespace

// A fresh Comprobador for each call, since comprobar moves its report out.
Informe comprobarExportacion(const Session& session, const TablasDeExportacion& tablas) {
    return Comprobador(session, tablas).comprobar();
}

}  // namespace qv
