#pragma once

#include <string>
#include <vector>

#include "formats/ExchangeDocument.h"
#include "platform/Error.h"
#include "run/Session.h"

// What every export step does around its own rules: reading the loaded document's record groups.
namespace qv {

// The records of group SEQ of the session's loaded document, every one (callers skip the ones
// that are not leible()).
inline std::vector<Registro> registrosDelDocumento(const Session& session, std::string_view seq) {
    if (!session.DocumentoXML) {
        throw Error("No hay ningún documento XML cargado");
    }
    return registrosDe(*session.DocumentoXML, seq);
}

}  // namespace qv
