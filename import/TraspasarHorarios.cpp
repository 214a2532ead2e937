/*
 * Writes the HORARIOS_REGULARES group of the exchange document from the import's tables: one group
 * per PROFT row, holding that teacher's SOLUC lessons with a nonzero day as numbered ACTIVIDAD
 * groups. EscritorHorarios does the work. It looks up each activity's subject, course, unit, task
 * and slot in ASIGT, GRUPOST, ASIGNOMT, ASIGNOMT2 and DIASHORAST through maps built once per call.
 * The optional AvisosHorarios callbacks run when the group exists, after each teacher's group is
 * complete, and for activities written with empty items, so a caller can stream teachers out and
 * collect findings.
 */
#include "import/TraspasarHorarios.h"

#include "formats/ExchangeDocument.h"
#include "import/HoraAMinutos.h"
#include "import/PrimeraFilaPorClave.h"
#include "platform/Text.h"

namespace qv {

namespace {

// The task code the export gives every subject assignment.
constexpr const char* kTareaPorDefecto = "513";

// The DIASHORAST values of one day-and-hour slot: its day, its code, and its start and end times
// as text.
struct Tramo {
    std::string dia;
    std::string codigo;
    std::string desde;
    std::string hasta;
};

class EscritorHorarios {
public:
    EscritorHorarios(XmlDocument& doc, const TablasImportacion& tablas, const Periodo& periodo,
                     const AvisosHorarios& avisos)
        : m_doc(doc),
          m_t(tablas),
          m_periodo(periodo),
          m_avisos(avisos),
          m_solucPorProfesor(tablas.soluc),
          m_asignaciones(tablas.asignaciones, {"CASIG", "CGRUP"}),
          m_tareas(tablas.nombres, {"COD"}),
          m_tramos(tablas.tramos, {"DIHO"}),
          m_grupos(tablas.grupos, {"ABREV"}),
          m_materias(tablas.nombres2, {"COD", "OFERTAMATRI"}) {}

    void escribir(XmlNode bloqueDatos) {
        const TableReader& proft = m_t.profesores;
        XmlNode horarios = nuevoGrupo(m_doc, "HORARIOS_REGULARES");
        bloqueDatos.appendChild(horarios);
        // The record count is the number of PROFT rows, set before any teacher is written; each
        // row yields one group.
        ponerRegistros(horarios, proft.rowCount());
        if (m_avisos.grupoCreado) {
            // Runs once the group is in the document and before any teacher, so the caller can
            // start its output there.
            m_avisos.grupoCreado(horarios);
        }
        for (int fila = 0; fila < proft.rowCount(); ++fila) {
            const XmlNode profesor = escribirProfesor(horarios, fila);
            if (m_avisos.profesorCompleto) {
                // Runs once per teacher, after all of that teacher's activities are in place.
                m_avisos.profesorCompleto(profesor);
            }
        }
    }

private:
    XmlNode escribirProfesor(XmlNode horarios, int fila) {
        const TableReader& proft = m_t.profesores;
        const TableReader& soluc = m_t.soluc;
        const std::string xEmpleado = proft.asString(fila, "X_EMPLEADO");
        const std::string fTomapos = proft.asString(fila, "F_TOMAPOS");
        XmlNode profesor =
            nuevoGrupo(m_doc, "HORARIO_REGULAR_PROFESOR_" + std::to_string(fila + 1));

        // The reference is valid until the next seleccionar, which comes only with the next
        // teacher, after both loops here.
        const std::vector<int>& lecciones =
            m_solucPorProfesor.seleccionar(proft.asString(fila, "ABREV"));

        // Lessons with DIA 0 are counted out first, so the record count is set before the
        // activities are added. The second loop skips the same rows, so the count matches the
        // ACTIVIDAD groups. For example, DIA values 1, 0, 3 give 2, with ACTIVIDAD_1 and
        // ACTIVIDAD_2.
        long long actividades = 0;
        for (int leccion : lecciones) {
            if (soluc.asInteger(leccion, "DIA") != 0) {
                ++actividades;
            }
        }
        ponerRegistros(profesor, actividades);
        horarios.appendChild(profesor);
        agregarDato(m_doc, profesor, "X_EMPLEADO", xEmpleado);
        agregarDato(m_doc, profesor, "F_TOMAPOS", fTomapos);

        int m = 1;
        for (int leccion : lecciones) {
            if (soluc.asInteger(leccion, "DIA") != 0) {
                escribirActividad(profesor, m++, leccion, fila);
            }
        }
        return profesor;
    }

    void escribirActividad(XmlNode profesor, int m, int leccion, int filaProfesor) {
        const TableReader& soluc = m_t.soluc;
        XmlNode actividad = nuevoGrupo(m_doc, "ACTIVIDAD_" + std::to_string(m));
        profesor.appendChild(actividad);

        std::string materia;
        std::string curso;
        const std::string asig = soluc.asString(leccion, "ASIG");
        std::string tarea = soluc.asString(leccion, "TAREA");

        const TableReader& asigt = m_t.asignaciones;
        // Without an ASIGT row for this subject and group code, materia and curso stay empty for
        // the fallbacks below.
        if (const auto fila = m_asignaciones.buscar({asig, soluc.asString(leccion, "CODGRUPO")})) {
            materia = asigt.asString(*fila, "CLAVE");
            curso = asigt.asString(*fila, "CLAVECURSO");
        }

        // ASIGNOMT is asked only when SOLUC leaves the task blank.
        if (isBlank(tarea)) {
            if (const auto fila = m_tareas.buscar({asig})) {
                tarea = m_t.nombres.asString(*fila, "CODTAREA");
            }
        }

        // The slot key is DIA's text as asString returns it, followed by HORA as an integer. For
        // example, "2" and 3 give "23".
        const Tramo tramo = buscarTramo(soluc.asString(leccion, "DIA") +
                                        std::to_string(soluc.asInteger(leccion, "HORA")));
        agregarDato(m_doc, actividad, "N_DIASEMANA", tramo.dia);
        agregarDato(m_doc, actividad, "X_TRAMO", tramo.codigo);

        const std::string aula = soluc.asString(leccion, "AULA");
        agregarDato(m_doc, actividad, "X_DEPENDENCIA", isBlank(aula) ? std::string() : aula);

        std::string unidad;
        const TableReader& grupos = m_t.grupos;
        if (const auto fila = m_grupos.buscar({soluc.asString(leccion, "CODGRUPO")})) {
            unidad = grupos.asString(*fila, "CLAVE");
            // The group's course is used only when ASIGT gave none.
            if (isBlank(curso)) {
                curso = grupos.asString(*fila, "CLAVECURSO");
            }
        }

        if (isBlank(materia)) {
            // This runs after the group lookup because the course may come from there. localizar
            // drops pad blanks, so a course shorter than OFERTAMATRI still matches.
            if (const auto fila = m_materias.localizar({asig, curso})) {
                materia = m_t.nombres2.asString(*fila, "MATERIA");
            }
        }

        agregarDato(m_doc, actividad, "X_UNIDAD", unidad);
        agregarDato(m_doc, actividad, "X_OFERTAMATRIG", curso);
        agregarDato(m_doc, actividad, "X_MATERIAOMG", materia);
        agregarDato(m_doc, actividad, "F_INICIO", m_periodo.fecIni);
        agregarDato(m_doc, actividad, "F_FIN", m_periodo.fecFin);
        agregarDato(m_doc, actividad, "N_HORINI", HoraAMinutos(tramo.desde));
        agregarDato(m_doc, actividad, "N_HORFIN", HoraAMinutos(tramo.hasta));

        if (isBlank(tarea)) {
            // The default applies only when neither SOLUC nor ASIGNOMT gave a task.
            tarea = kTareaPorDefecto;
        }
        agregarDato(m_doc, actividad, "X_ACTIVIDAD", tarea);

        // A duty has no group, and so no subject, unit or course: only its slot can be missing.
        const bool esClase = !isBlank(soluc.asString(leccion, "CODGRUPO"));
        // The slot is checked for every lesson; the other three items are checked only for lessons
        // with a group.
        const ActividadIncompleta falta{esClase && isBlank(materia), esClase && isBlank(unidad),
                                        esClase && isBlank(curso), isBlank(tramo.codigo)};
        if (falta.alguna() && m_avisos.actividadIncompleta) {
            // The teacher's PROFT row is passed, which is the key ComprobacionImportacion groups
            // by.
            m_avisos.actividadIncompleta(filaProfesor, falta);
        }
    }

    // Every value stays empty when no DIASHORAST row carries the slot key.
    Tramo buscarTramo(const std::string& diho) {
        Tramo tramo;
        const TableReader& tramos = m_t.tramos;
        if (const auto fila = m_tramos.buscar({diho})) {
            tramo.dia = tramos.asString(*fila, "DIA");
            tramo.codigo = tramos.asString(*fila, "CODDIHO");
            tramo.desde = tramos.asString(*fila, "HORADESDE");
            tramo.hasta = tramos.asString(*fila, "HORAHASTA");
        }
        return tramo;
    }

    XmlDocument& m_doc;
    const TablasImportacion& m_t;
    const Periodo& m_periodo;
    const AvisosHorarios& m_avisos;
    // Each lookup takes the first matching row in natural order, from maps read once per run.
    FilasPorProfesor m_solucPorProfesor;
    PrimeraFilaPorClave m_asignaciones;
    PrimeraFilaPorClave m_tareas;
    PrimeraFilaPorClave m_tramos;
    PrimeraFilaPorClave m_grupos;
    PrimeraFilaPorClave m_materias;
};

}  // namespace

void TraspasarHorarios(XmlDocument& doc, XmlNode bloqueDatos, const TablasImportacion& tablas,
                       const Periodo& periodo, const AvisosHorarios& avisos) {
    // The writer and its lookup maps live only for this call, so each run reads the tables afresh.
    EscritorHorarios(doc, tablas, periodo, avisos).escribir(bloqueDatos);
}

}  // namespace qv
