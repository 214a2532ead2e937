#pragma once

#include "export/TablasDeExportacion.h"
#include "run/Informe.h"
#include "run/Session.h"

namespace qv {

// What the export's rules lose or merge, found once the seven steps are done, from the document's
// records as the steps read them and the tables they made, both kept in TABLAS, and the school
// day the session chose. It changes nothing: the report only tells.
Informe comprobarExportacion(const Session& session, const TablasDeExportacion& tablas);

}  // namespace qv
