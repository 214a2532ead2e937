#pragma once

#include <filesystem>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>

#include "run/UserPort.h"
#include "xml/XmlDocument.h"

namespace qv::cli {

// The runs' port without a window: the document and the hour template come from the command
// line, messages go to OUT.
class CliPort : public UserPort {
public:
    // DOCUMENT is made absolute (an empty one stays empty: no document); PLANTILLA (UTF-8)
    // answers the hour template dialog when given. CARGADO, when given, is where the run keeps
    // the document it loaded (the session's), so the default key is read without parsing the
    // file a second time.
    CliPort(const std::filesystem::path& document, std::optional<std::string> plantilla,
            std::filesystem::path carpetaTrabajo, std::ostream& out,
            const std::unique_ptr<XmlDocument>* cargado = nullptr);

    std::optional<std::filesystem::path> chooseExchangeDocument() override;
    void showMessage(const std::string& text) override;
    void setWaitCursor(bool) override {}
    // --plantilla KEY trimmed, or the key the dialog would show first (item 0 of the first
    // school-day record, trimmed); says which it used.
    std::string chooseHourTemplate(const std::filesystem::path& documentPath) override;
    // Lists the teachers whose data is incomplete, "ABREV NOMBRE" a line.
    void completeTeacherData() override;
    void closeMainWindow() override { m_closed = true; }
    // The report's summary, after a line "ATENCIÓN", on OUT.
    void showReport(const Informe& informe) override;

    // The last message the run showed ("" when none).
    const std::string& lastMessage() const { return m_lastMessage; }
    bool closedMainWindow() const { return m_closed; }

private:
    std::filesystem::path m_document;
    std::optional<std::string> m_plantilla;
    std::filesystem::path m_carpetaTrabajo;
    std::ostream& m_out;
    const std::unique_ptr<XmlDocument>* m_cargado;
    std::string m_lastMessage;
    bool m_closed = false;
};

}  // namespace qv::cli
