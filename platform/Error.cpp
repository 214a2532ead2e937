/*
 * Builds the shown message from the text in UTF-8, keeping the text as given.
 */
#include "platform/Error.h"

#include "platform/Text.h"

namespace qv {

ConversionError::ConversionError(const std::string& text)
    : Error("'" + ansiToUtf8(text) + "' no es un valor entero válido"), m_text(text) {}

}  // namespace qv
