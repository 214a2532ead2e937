#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "TableTestSupport.h"
#include "dbase/TableWriter.h"

// Tables written for the table engine tests.
namespace qv::test {

// Field name and value (as text) of one row to write.
using TextRow = std::vector<std::pair<std::string, std::string>>;

// Writes FILENAME into FOLDER through TableWriter, replacing any table of that name, dated
// fixedDay(): one row per entry of ROWS, each value set as text.
inline void writeTable(const std::filesystem::path& folder, const std::string& fileName,
                       const std::vector<FieldDef>& fields, const std::vector<TextRow>& rows = {},
                       const std::vector<IndexDef>& indexes = {}) {
    const TableSchema schema{std::filesystem::path(fileName).stem().string(), fields, indexes};
    TableWriter writer(folder / fileName, schema, fixedDay());
    for (const TextRow& row : rows) {
        writer.append();
        for (const auto& [field, value] : row) {
            writer.setString(field, value);
        }
    }
    writer.replace();
}

}  // namespace qv::test
