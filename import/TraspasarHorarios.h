#pragma once

#include <functional>
#include <string>

#include "import/TablasImportacion.h"
#include "xml/XmlDocument.h"

namespace qv {

// FECINI and FECFIN of the first PERIODOS row, as stored (ANSI).
struct Periodo {
    std::string fecIni;
    std::string fecFin;
};

// Which of an activity's items are empty because their lookups found nothing; a duty (no group)
// lacks only a slot.
struct ActividadIncompleta {
    bool materia = false;
    bool unidad = false;
    bool curso = false;
    bool tramo = false;

    bool alguna() const { return materia || unidad || curso || tramo; }
};

// What the caller hears while the timetables are written, so that it can save them as they come:
// once the HORARIOS_REGULARES group is in place with its count, and after each teacher's record
// is complete (the record is not touched again).
struct AvisosHorarios {
    std::function<void(XmlNode horarios)> grupoCreado;
    std::function<void(XmlNode profesor)> profesorCompleto;
    // After an activity record written with an empty subject, unit, course or slot, for the
    // integrity report: FILA is the teacher's PROFT row.
    std::function<void(int fila, const ActividadIncompleta& falta)> actividadIncompleta;
};

// Appends HORARIOS_REGULARES to BLOQUEDATOS: one record per PROFT row, with one nested record
// per SOLUC row of that teacher whose DIA is not 0, its keys looked up in ASIGT, ASIGNOMT,
// DIASHORAST, GRUPOST and ASIGNOMT2. Table, XML and conversion errors propagate.
void TraspasarHorarios(XmlDocument& doc, XmlNode bloqueDatos, const TablasImportacion& tablas,
                       const Periodo& periodo, const AvisosHorarios& avisos = {});

}  // namespace qv
