#pragma once

#include <string>
#include <vector>

// Exchange documents for tests, written from their record groups.
namespace qv::prueba {

// One record group: its seq and, for each record, the text of each data item in order (UTF-8).
struct GrupoDatos {
    std::string seq;
    std::vector<std::vector<std::string>> registros;
};

// An exchange document (UTF-8, with its declaration) holding GROUPS in this order, one line per
// record; the items, read by position, have no names and their texts are escaped.
std::string documentoXml(const std::vector<GrupoDatos>& grupos);

// The smallest document every export step goes through: school day 7 ("Mañana", 15/09/2026 to
// 22/06/2027) and its first TRAMOS time slots (71 "1ª" 8:00-9:00, 72 "2ª" 9:00-10:00).
std::string documentoDeUnaJornada(int tramos);

}  // namespace qv::prueba
