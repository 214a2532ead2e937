/*
 * Implements the command-line port: it answers the run's questions from the constructor's
 * arguments and writes messages, reports and the list of incomplete teachers to the given stream,
 * flushing after each.
 */
#include "cli/CliPort.h"

#include <ostream>

#include "formats/ExchangeDocument.h"
#include "import/ProfesoresCompletos.h"
#include "platform/Text.h"
#include "xml/XmlDocument.h"

namespace qv::cli {

namespace {

// The key the hour template dialog shows first: item 0 of the first school-day record.
std::string primeraJornada(const XmlDocument& document) {
    // Gives an empty key when the document has no JORNADAS_ESCOLARES records.
    const std::vector<Registro> jornadas = registrosDe(document, "JORNADAS_ESCOLARES");
    return jornadas.empty() ? std::string() : jornadas.front().valor(0);
}

}  // namespace

// An empty document path stays empty, so chooseExchangeDocument reports no document; any other
// path is resolved against the current directory here, at construction.
CliPort::CliPort(const std::filesystem::path& document, std::optional<std::string> plantilla,
                 std::filesystem::path carpetaTrabajo, std::ostream& out,
                 const std::unique_ptr<XmlDocument>* cargado)
    : m_document(document.empty() ? document
                                  : std::filesystem::absolute(document).lexically_normal()),
      m_plantilla(std::move(plantilla)),
      m_carpetaTrabajo(std::move(carpetaTrabajo)),
      m_out(out),
      m_cargado(cargado) {}

std::optional<std::filesystem::path> CliPort::chooseExchangeDocument() {
    return m_document;
}

// Records the text for lastMessage before writing it out.
void CliPort::showMessage(const std::string& text) {
    m_lastMessage = text;
    m_out << text << '\n' << std::flush;
}

void CliPort::showReport(const Informe& informe) {
    m_out << "ATENCIÓN\n" << informe.resumen() << std::flush;
}

// Tries the sources in order: the --plantilla value (converted to ANSI and trimmed), then the
// document the run already loaded when CARGADO points to a non-null one, and only then parses
// DOCUMENTPATH itself. The key is converted back to UTF-8 for printing.
std::string CliPort::chooseHourTemplate(const std::filesystem::path& documentPath) {
    std::string key;
    if (m_plantilla) {
        key = trimmed(utf8ToAnsi(*m_plantilla));
    } else if (m_cargado != nullptr && *m_cargado) {
        key = primeraJornada(**m_cargado);
    } else {
        XmlDocument document;
        document.load(documentPath);
        key = primeraJornada(document);
    }
    m_out << "Plantilla horaria: '" << ansiToUtf8(key) << "'"
          << (m_plantilla ? "" : " (la primera jornada del documento)") << '\n'
          << std::flush;
    return key;
}

void CliPort::completeTeacherData() {
    m_out << "Profesores sin todos los datos en PROFT:\n";
    // Reads the work folder's tables afresh on each call.
    for (const ProfesorIncompleto& p : profesoresIncompletos(m_carpetaTrabajo)) {
        m_out << ansiToUtf8(p.abrev) << ' ' << ansiToUtf8(p.nombre) << '\n';
    }
    m_out << std::flush;
}

}  // namespace qv::cli
