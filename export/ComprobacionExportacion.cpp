#include "export/ComprobacionExportacion.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "export/ApoyoPasos.h"
#include "export/CodigosPorNombre.h"
#include "formats/WorkTables.h"
#include "platform/Text.h"
#include "run/ClavesCompartidas.h"

namespace qv {

namespace {

// The record groups the export reads.
const char* const kGrupos[] = {"MATERIAS",        "ACTIVIDADES",       "EMPLEADOS",
                               "DEPENDENCIAS",    "CURSOS_DEL_CENTRO", "UNIDADES",
                               "TRAMOS_HORARIOS", "JORNADAS_ESCOLARES"};

std::vector<Registro> leibles(const Session& session, std::string_view seq) {
    std::vector<Registro> registros;
    for (const Registro& r : registrosDelDocumento(session, seq)) {
        if (r.leible()) {
            registros.push_back(r);
        }
    }
    return registros;
}

// "'A', 'B' y 'C'".
std::string enumerar(const std::vector<std::string>& textos) {
    std::string lista;
    for (std::size_t i = 0; i < textos.size(); ++i) {
        lista += (i == 0 ? "" : i + 1 == textos.size() ? " y " : ", ") + ("'" + textos[i] + "'");
    }
    return lista;
}

// The teacher's name as the teachers step builds it, in UTF-8.
std::string nombreDeEmpleado(const Registro& r) {
    return r.texto(3) + " " + r.texto(4) + ", " + r.texto(5);
}

class Comprobador {
public:
    Comprobador(const Session& session, const TablasDeExportacion& tablas)
        : m_session(session),
          m_tablas(tablas),
          m_materias(leibles(session, "MATERIAS")),
          m_actividades(leibles(session, "ACTIVIDADES")),
          m_empleados(leibles(session, "EMPLEADOS")),
          m_dependencias(leibles(session, "DEPENDENCIAS")),
          m_cursos(leibles(session, "CURSOS_DEL_CENTRO")),
          m_unidades(leibles(session, "UNIDADES")),
          m_tramos(leibles(session, "TRAMOS_HORARIOS")),
          m_jornadas(registrosDelDocumento(session, "JORNADAS_ESCOLARES")) {}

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

    // Rows of a table made one per readable record of a group, each key by its record.
    template <typename Quien>
    void compartidas(const TableSchema& esquema, const char* campo,
                     const std::vector<Registro>& registros, const char* titulo,
                     const char* consecuencia, Quien quien) {
        ClavesCompartidas claves;
        const std::size_t filas = std::min(tabla(esquema).rowCount(), registros.size());
        for (std::size_t fila = 0; fila < filas; ++fila) {
            claves.agregar(texto(esquema, fila, campo), quien(registros[fila]));
        }
        for (std::string& caso : claves.casos()) {
            m_informe.anotar(titulo, consecuencia, std::move(caso));
        }
    }

    void profesoresQueCompartenAbreviatura() {
        compartidas(
            tablas::PROFT, "ABREV", m_empleados, "profesores que comparten abreviatura en PROFT",
            "la importación dará a cada uno las clases de los otros", [](const Registro& r) {
                return nombreDeEmpleado(r) + " (empleado " + r.texto(0) + ")";
            });
    }

    void dependenciasQueCompartenCodigo() {
        compartidas(tablas::AULAT, "ABREV", m_dependencias,
                    "dependencias que comparten código en AULAT", "Velkorin no las distingue",
                    [](const Registro& r) { return r.texto(1); });
    }

    void unidadesQueCompartenAbreviatura() {
        compartidas(tablas::GRUPOST, "ABREV", m_unidades,
                    "unidades que comparten abreviatura en GRUPOST",
                    "Velkorin no las distingue y sus horarios se mezclan",
                    [](const Registro& r) { return r.texto(1) + " (unidad " + r.texto(0) + ")"; });
    }

    void materiasQueCompartenCodigo() {
        ClavesCompartidas claves;
        const TableWriter& asignomt = tabla(tablas::ASIGNOMT);
        for (std::size_t fila = 0; fila < asignomt.rowCount(); ++fila) {
            claves.agregar(texto(tablas::ASIGNOMT, fila, "COD"),
                           texto(tablas::ASIGNOMT, fila, "NOMBRE"));
        }
        for (std::string& caso : claves.casos()) {
            m_informe.anotar("materias y actividades que comparten código en ASIGNOMT",
                             "Velkorin no las distingue y sus horarios se mezclan",
                             std::move(caso));
        }
    }

    // A document key (ANSI) written into a field narrower than it; each (what, value, field) once.
    void recortada(const char* que, const std::string& valor, const TableSchema& esquema,
                   const char* campo) {
        const std::size_t ancho = tabla(esquema).width(campo);
        const std::string donde = esquema.name + "." + campo;
        if (valor.size() <= ancho || !m_clavesVistas.insert(que + valor + '\0' + donde).second) {
            return;
        }
        m_informe.anotar("claves recortadas al ancho de su campo",
                         "la importación devolverá la clave recortada, que el sistema de gestión "
                         "no conoce",
                         std::string(que) + " '" + ansiToUtf8(valor) + "' queda '" +
                             ansiToUtf8(valor.substr(0, ancho)) + "' (" + donde + ", " +
                             std::to_string(ancho) + " caracteres)");
    }

    void clavesRecortadas() {
        for (const Registro& r : m_cursos) {
            recortada("curso", r.valor(0), tablas::CURSOST, "CLAVE");
        }
        for (const Registro& r : m_unidades) {
            recortada("unidad", r.valor(0), tablas::GRUPOST, "CLAVE");
            recortada("curso", r.valor(2), tablas::GRUPOST, "CLAVECURSO");
        }
        for (const Registro& r : m_materias) {
            recortada("materia", r.valor(1), tablas::ASIGNOMT2, "MATERIA");
            recortada("curso", r.valor(0), tablas::ASIGNOMT2, "OFERTAMATRI");
            if (llegaAAsignaciones(r)) {
                recortada("materia", r.valor(1), tablas::ASIGT, "CLAVE");
                recortada("curso", r.valor(0), tablas::ASIGT, "CLAVECURSO");
            }
        }
        for (const Registro& r : m_empleados) {
            recortada("empleado", r.valor(0), tablas::PROFT, "X_EMPLEADO");
            recortada("toma de posesión", r.valor(1), tablas::PROFT, "F_TOMAPOS");
        }
        for (const Registro& r : m_tramos) {
            if (deLaJornadaElegida(r)) {
                recortada("tramo", r.valor(0), tablas::DIASHORAST, "CODDIHO");
            }
        }
    }

    // Slots reach the tables only from the chosen school day, and only when it has any.
    bool deLaJornadaElegida(const Registro& tramo) const {
        return tabla(tablas::DIASHORAST).rowCount() > 0 &&
               tramo.valor(4) == m_session.JornadaPlantilla;
    }

    // Why subject R gets no ASIGT rows, or "" when it gets them.
    std::string sinAsignaciones(const Registro& r) {
        const std::string* codigo = codigos().buscar(r.valor(2));
        if (!codigo) {
            return "su nombre no está en ASIGNOMT";
        }
        if (codigo->empty()) {
            return "su nombre tiene un código vacío en ASIGNOMT";
        }
        if (!cursosConUnidades().contains(r.valor(0))) {
            return "su curso no tiene unidades";
        }
        return "";
    }

    bool llegaAAsignaciones(const Registro& r) { return sinAsignaciones(r).empty(); }

    void materiasEnAsignaciones() {
        for (const Registro& r : m_materias) {
            const std::string motivo = sinAsignaciones(r);
            const std::string quien =
                "'" + r.texto(2) + "' (materia " + r.texto(1) + ", curso " + r.texto(0) + ")";
            if (!motivo.empty()) {
                m_informe.anotar("materias que no llegan a ASIGT", "Velkorin no las planificará",
                                 quien + ": " + motivo);
                continue;
            }
            conCodigoDeOtra(r);
        }
    }

    // The code ASIGT takes is looked up by name; the subject's own is that of its ASIGNOMT2 row.
    void conCodigoDeOtra(const Registro& r) {
        const std::string& codigo = *codigos().buscar(r.valor(2));
        const auto propio = codigoPropio().find({r.valor(1), r.valor(0)});
        if (propio == codigoPropio().end() || propio->second == codigo) {
            return;
        }
        const auto otra = materiaDelCodigo().find(codigo);
        const std::string deQuien = otra != materiaDelCodigo().end()
                                        ? "de la materia " + ansiToUtf8(otra->second)
                                        : "de una actividad";
        m_informe.anotar("materias que van a ASIGT con el código de otra",
                         "sus clases volverán como de la otra materia",
                         "'" + r.texto(2) + "' (materia " + r.texto(1) + ", código '" +
                             ansiToUtf8(propio->second) + "') va con el código '" +
                             ansiToUtf8(codigo) + "' " + deQuien);
    }

    void cursosSinNivel() {
        const TableWriter& cursost = tabla(tablas::CURSOST);
        const std::size_t filas = std::min(cursost.rowCount(), m_cursos.size());
        for (std::size_t fila = 0; fila < filas; ++fila) {
            if (cursost.text(fila, "NIVEL") == "Niv") {
                m_informe.anotar("cursos que NIVELCAN.DBF no tiene",
                                 "se escriben con el nivel 'Niv'",
                                 "curso " + m_cursos[fila].texto(0));
            }
        }
    }

    void unidadesSinCurso() {
        std::unordered_set<std::string> claves;
        const TableWriter& cursost = tabla(tablas::CURSOST);
        for (std::size_t fila = 0; fila < cursost.rowCount(); ++fila) {
            claves.insert(cursost.text(fila, "CLAVE"));
        }
        for (const Registro& r : m_unidades) {
            if (!claves.contains(r.valor(2))) {
                m_informe.anotar(
                    "unidades cuyo curso no está en el documento", "se escriben sin nivel ni curso",
                    "'" + r.texto(1) + "' (unidad " + r.texto(0) + ", curso " + r.texto(2) + ")");
            }
        }
    }

    void textosSinCodigo() {
        std::unordered_set<std::string> vistos;
        for (const char* seq : kGrupos) {
            for (const Registro& r : registrosDelDocumento(m_session, seq)) {
                for (int i = 0; i < r.numDatos(); ++i) {
                    const std::string utf8 = r.texto(i);
                    const std::string ansi = utf8ToAnsi(utf8);
                    if (ansiToUtf8(ansi) == utf8 || !vistos.insert(utf8).second) {
                        continue;
                    }
                    m_informe.anotar("textos con caracteres que Windows-1252 no tiene",
                                     "se escriben con '?' en su lugar",
                                     "'" + utf8 + "' queda '" + ansiToUtf8(ansi) + "'");
                }
            }
        }
    }

    // A name (ANSI) that, with the EXTRA characters written around it, is longer than its
    // field; each (name, field) once.
    void nombreRecortado(const std::string& nombre, const TableSchema& esquema, const char* campo,
                         std::size_t extra = 0) {
        const std::size_t ancho = tabla(esquema).width(campo);
        const std::string donde = esquema.name + "." + campo;
        if (nombre.size() + extra <= ancho ||
            !m_nombresVistos.insert(nombre + '\0' + donde).second) {
            return;
        }
        m_informe.anotar("nombres recortados al ancho de su campo",
                         "Velkorin los muestra incompletos",
                         "'" + ansiToUtf8(nombre) + "' (" + donde + ", " + std::to_string(ancho) +
                             " caracteres)");
    }

    void nombresRecortados() {
        for (const Registro& r : m_empleados) {
            nombreRecortado(r.valor(3) + " " + r.valor(4) + ", " + r.valor(5), tablas::PROFT,
                            "NOMBRE");
        }
        for (const Registro& r : m_dependencias) {
            nombreRecortado(r.valor(1), tablas::AULAT, "NOMBRE");
        }
        for (const std::vector<Registro>* grupo : {&m_materias, &m_actividades}) {
            for (const Registro& r : *grupo) {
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
            if (!m_session.JornadaPlantilla.empty() && r.valor(0) == m_session.JornadaPlantilla) {
                nombreRecortado(r.valor(1), tablas::PERIODOS, "JORNADA");
            }
        }
    }

    // A unit's description holds its name when its course has studies, "(name) studies": the
    // studies come from the level table and may be cut, the school's name should not be.
    void descripcionesRecortadas() {
        std::unordered_map<std::string, bool> conEstudios;
        const TableWriter& cursost = tabla(tablas::CURSOST);
        for (std::size_t fila = 0; fila < cursost.rowCount(); ++fila) {
            conEstudios.emplace(cursost.text(fila, "CLAVE"), !cursost.text(fila, "ESTUD").empty());
        }
        for (const Registro& r : m_unidades) {
            const auto it = conEstudios.find(r.valor(2));
            if (it != conEstudios.end() && it->second) {
                nombreRecortado(r.valor(1), tablas::GRUPOST, "DESCRIP", 2);
            }
        }
    }

    void jornadaSinTramos() {
        if (m_jornadas.empty() || tabla(tablas::DIASHORAST).rowCount() > 0) {
            return;
        }
        const std::string& clave = m_session.JornadaPlantilla;
        std::string caso = "jornada '" + ansiToUtf8(clave) + "'";
        for (const Registro& r : m_jornadas) {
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
        std::map<long long, std::pair<std::string, std::vector<std::string>>> porInicio;
        for (std::size_t fila = 0; fila < tramos.rowCount(); ++fila) {
            if (tramos.text(fila, "DIA") != "1") {
                continue;
            }
            auto& [desde, codigos] = porInicio[std::stoll(tramos.text(fila, "ORDEN"))];
            desde = tramos.text(fila, "HORADESDE");
            codigos.push_back(ansiToUtf8(tramos.text(fila, "CODDIHO")));
        }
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
                m_cursosConUnidades->insert(grupost.text(fila, "CLAVECURSO"));
            }
        }
        return *m_cursosConUnidades;
    }

    // ASIGNOMT2's code by subject and course key, and its first subject by code; first row wins.
    const std::map<std::pair<std::string, std::string>, std::string>& codigoPropio() {
        leerAsignomt2();
        return *m_codigoPropio;
    }
    const std::unordered_map<std::string, std::string>& materiaDelCodigo() {
        leerAsignomt2();
        return m_materiaDelCodigo;
    }
    void leerAsignomt2() {
        if (m_codigoPropio) {
            return;
        }
        m_codigoPropio.emplace();
        const TableWriter& asignomt2 = tabla(tablas::ASIGNOMT2);
        for (std::size_t fila = 0; fila < asignomt2.rowCount(); ++fila) {
            const std::string cod = asignomt2.text(fila, "COD");
            m_codigoPropio->emplace(
                std::pair(asignomt2.text(fila, "MATERIA"), asignomt2.text(fila, "OFERTAMATRI")),
                cod);
            m_materiaDelCodigo.emplace(cod, asignomt2.text(fila, "MATERIA"));
        }
    }

    const Session& m_session;
    const TablasDeExportacion& m_tablas;
    const std::vector<Registro> m_materias;
    const std::vector<Registro> m_actividades;
    const std::vector<Registro> m_empleados;
    const std::vector<Registro> m_dependencias;
    const std::vector<Registro> m_cursos;
    const std::vector<Registro> m_unidades;
    const std::vector<Registro> m_tramos;
    const std::vector<Registro> m_jornadas;  // every record: the step reads them all

    std::optional<CodigosPorNombre> m_codigos;
    std::optional<std::unordered_set<std::string>> m_cursosConUnidades;
    std::optional<std::map<std::pair<std::string, std::string>, std::string>> m_codigoPropio;
    std::unordered_map<std::string, std::string> m_materiaDelCodigo;
    std::unordered_set<std::string> m_clavesVistas;
    std::unordered_set<std::string> m_nombresVistos;
    Informe m_informe;
};

}  // namespace

Informe comprobarExportacion(const Session& session, const TablasDeExportacion& tablas) {
    return Comprobador(session, tablas).comprobar();
}

}  // namespace qv
