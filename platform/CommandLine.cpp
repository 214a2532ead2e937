/*
 * Interprets the stored arguments; embedding itself is decided in the header by the count.
 */
#include "platform/CommandLine.h"

#include "platform/Text.h"

namespace qv {

CommandLine::CommandLine(std::vector<std::string> arguments) : m_arguments(std::move(arguments)) {}

std::string CommandLine::directionWord() const {
    return asksForEmbedding() ? lowerAZ(m_arguments[0]) : std::string();
}

std::int32_t CommandLine::hostWindow() const {
    // The "$" prefix makes toInteger read the handle as hexadecimal: "1A2B" becomes "$1A2B".
    return toInteger("$" + (count() >= 2 ? m_arguments[1] : std::string()));
}

}  // namespace qv
