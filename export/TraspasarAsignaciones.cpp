/*
 * Builds ASIGT with one row for each readable MATERIAS record and each group of that record's
 * course, taking the subject's code by name from ASIGNOMT and the course's groups from GRUPOST.
 * Both tables must already be in NUEVAS, so this step runs after the subjects step and the
 * courses-and-groups step. A subject whose name has no code, or whose course has no group, gets no
 * row.
 */
#include <cmath>
#include <map>

#include "export/ApoyoPasos.h"
#include "export/CodigosPorNombre.h"
#include "export/ExportSteps.h"
#include "formats/WorkTables.h"
#include "platform/Text.h"

namespace qv {

namespace {

struct Grupo {
    std::string abreviatura;
    std::string nivel;
    std::string curso;
    std::string grupo;
};

// GRUPOST's groups by course key, each course's in table order.
std::map<std::string, std::vector<Grupo>> leerGrupos(const TableWriter& grupost) {
    std::map<std::string, std::vector<Grupo>> grupos;
    for (std::size_t fila = 0; fila < grupost.rowCount(); ++fila) {
        // operator[] opens a course's list at its first group, so only courses with groups have an
        // entry.
        grupos[grupost.text(fila, "CLAVECURSO")].push_back(
            Grupo{grupost.text(fila, "ABREV"), grupost.text(fila, "NIVEL"),
                  grupost.text(fila, "CURSO"), grupost.text(fila, "GRUPO")});
    }
    return grupos;
}

struct Carga {
    double horas = 0;
    std::string sesiones;
};

// Weekly hours from the subject's minutes (blank: 240), rounded up, at least 1; one-hour
// lessons, with the surplus over thirteen written first as a number.
Carga cargaSemanal(const std::string& minutos) {
    // For example, 90 minutes gives 1.5, rounded up to 2 hours and sessions "11". A blank value
    // gives 240, which is 4 hours.
    const int total = toInteger(minutos.empty() ? std::string("240") : minutos);
    Carga carga;
    carga.horas = std::ceil(static_cast<double>(total) / 60.0);
    // Zero or negative minutes still give one hour and session "1".
    if (carga.horas < 1) {
        carga.horas = 1;
    }
    auto lecciones = static_cast<long long>(std::ceil(carga.horas));
    // For example, 900 minutes gives 15 hours: "2" followed by thirteen '1's.
    if (lecciones > 13) {
        carga.sesiones = std::to_string(lecciones - 13);
        lecciones = 13;
    }
    carga.sesiones.append(static_cast<std::size_t>(lecciones), '1');
    return carga;
}

}  // namespace

void TraspasarAsignaciones(Session& session, TablasDeExportacion& nuevas) {
    TableWriter& asigt = nuevas.crear(tablas::ASIGT);
    const CodigosPorNombre codigos(nuevas.tabla(tablas::ASIGNOMT));
    const std::map<std::string, std::vector<Grupo>> grupos =
        leerGrupos(nuevas.tabla(tablas::GRUPOST));

    for (const Registro& registro : registrosDelDocumento(session, nuevas, "MATERIAS")) {
        if (!registro.leible()) {
            continue;
        }
        // Field 3 of the record is not used by this step.
        const std::string claveCurso = registro.valor(0);
        const std::string clave = registro.valor(1);
        const std::string nombre = registro.valor(2);
        const std::string minutos = registro.valor(4);

        const std::string* codigo = codigos.buscar(nombre);
        // An empty code found in ASIGNOMT counts as no code.
        if (!codigo || codigo->empty()) {
            continue;
        }
        const auto delCurso = grupos.find(claveCurso);
        if (delCurso == grupos.end()) {
            continue;
        }
        // Converted only once the subject has a group: a subject without rows raises nothing.
        const Carga carga = cargaSemanal(minutos);
        // Every group of the course gets the same code, hours and sessions.
        for (const Grupo& g : delCurso->second) {
            asigt.append();
            asigt.setString("CASIG", *codigo);
            asigt.setString("CGRUP", g.abreviatura);
            asigt.setString("CAULA", "");
            asigt.setString("TURNO", "");
            asigt.setString("NIVEL", g.nivel);
            asigt.setString("CURSO", g.curso);
            asigt.setString("GRUPO", g.grupo);
            asigt.setFloat("HORAS", carga.horas);
            asigt.setString("SESIONES", carga.sesiones);
            asigt.setString("CLAVE", clave);
            asigt.setString("CLAVECURSO", claveCurso);
            asigt.setString("CTAREA", "513");
        }
    }
}

}  // namespace qv
