#pragma once

#include "export/TablasDeExportacion.h"
#include "run/Informe.h"
#include "run/Session.h"

namespace qv {

// What the export's rules lose or merge, found once the seven steps are done, from the session's
// loaded document and the tables in memory. It changes nothing: the report only tells.
Informe comprobarExportacion(const Session& session, const TablasDeExportacion& tablas);

}  // namespace qv
