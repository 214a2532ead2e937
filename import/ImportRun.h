#pragma once

#include "run/Session.h"
#include "run/UserPort.h"

namespace qv {

// The import run: from SOLUC and the export's tables to ResultadoVelkor<name>.xml beside the
// chosen document. Errors propagate to the caller.
void BImportarClick(Session& session, UserPort& port);

}  // namespace qv
