#pragma once

#include <string>
#include <vector>

#include "export/TablasDeExportacion.h"
#include "formats/ExchangeDocument.h"
#include "platform/Error.h"
#include "run/Session.h"

// What every export step does around its own rules: reading the loaded document's record groups.
namespace qv {

// The records of group SEQ of the session's loaded document, every one (callers skip the ones
// that are not leible()), read now and kept in NUEVAS for the run's report.
inline const std::vector<Registro>& registrosDelDocumento(const Session& session,
                                                          TablasDeExportacion& nuevas,
                                                          std::string_view seq) {
    if (!session.DocumentoXML) {
        throw Error("No hay ningún documento XML cargado");
    }
    return nuevas.leerRegistros(*session.DocumentoXML, seq);
}

}  // namespace qv
