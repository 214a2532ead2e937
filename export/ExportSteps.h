#pragma once

#include "export/TablasDeExportacion.h"
#include "run/Session.h"
#include "run/UserPort.h"

// The seven steps of an export, in the order the run calls them. Each reads its record groups
// from session.DocumentoXML and makes its tables anew in NUEVAS; a step that needs an earlier
// step's table reads it from there.
namespace qv {

void TraspasarMaterias(Session& session, TablasDeExportacion& nuevas);
void TraspasarActividades(Session& session, TablasDeExportacion& nuevas);
void TraspasarProfesores(Session& session, TablasDeExportacion& nuevas);
void TraspasarAulas(Session& session, TablasDeExportacion& nuevas);
void TraspasarCursosYGrupos(Session& session, TablasDeExportacion& nuevas);
void TraspasarAsignaciones(Session& session, TablasDeExportacion& nuevas);
// Asks PORT for the hour template when the document holds more than one school day.
void TraspasarJornadasYTramos(Session& session, TablasDeExportacion& nuevas, UserPort& port);

// The seven steps above, in that order.
void TraspasarLosSietePasos(Session& session, TablasDeExportacion& nuevas, UserPort& port);

}  // namespace qv
