/*
 * Builds exchange documents as plain text. documentoXml wraps each GrupoDatos in a grupo_datos
 * element that carries its seq. Inside it, each record gets an inner grupo_datos, and each item
 * becomes a dato whose text passes through escapar. documentoDeUnaJornada feeds it one fixed
 * school day and the first one or two of two fixed time slots.
 */
#include "support/DocumentoIntercambio.h"

#include <stdexcept>

namespace qv::prueba {

namespace {

// Only &, < and > are replaced; every other byte, UTF-8 sequences included, is copied as it is, so
// "a<b" becomes "a&lt;b".
std::string escapar(const std::string& texto) {
    std::string r;
    for (char c : texto) {
        switch (c) {
            case '&':
                r += "&amp;";
                break;
            case '<':
                r += "&lt;";
                break;
            case '>':
                r += "&gt;";
                break;
            default:
                r += c;
        }
    }
    return r;
}

}  // namespace

std::string documentoXml(const std::vector<GrupoDatos>& grupos) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<SERVICIO><BLOQUE_DATOS>\n";
    for (const GrupoDatos& g : grupos) {
        // The group's element carries seq; the records inside it reuse the element name without
        // one.
        xml += "<grupo_datos seq=\"" + g.seq + "\">\n";
        for (const std::vector<std::string>& registro : g.registros) {
            xml += "<grupo_datos>";
            for (const std::string& dato : registro) {
                xml += "<dato>" + escapar(dato) + "</dato>";
            }
            xml += "</grupo_datos>\n";
        }
        xml += "</grupo_datos>\n";
    }
    return xml + "</BLOQUE_DATOS></SERVICIO>\n";
}

std::string documentoDeUnaJornada(int tramos) {
    const std::vector<std::vector<std::string>> todos = {{"71", "1ª", "480", "540", "7"},
                                                         {"72", "2ª", "540", "600", "7"}};
    // Keeps the slice in range: 0 would give no slots, and 3 would run the end iterator past the
    // two rows.
    if (tramos < 1 || tramos > static_cast<int>(todos.size())) {
        throw std::invalid_argument("documentoDeUnaJornada: 1 or 2 time slots");
    }
    // The time-slot group takes the first TRAMOS rows, so 1 keeps only slot 71.
    return documentoXml({{"JORNADAS_ESCOLARES", {{"7", "Mañana", "15/09/2026", "22/06/2027"}}},
                         {"TRAMOS_HORARIOS", {todos.begin(), todos.begin() + tramos}}});
}

}  // namespace qv::prueba
