// A table never grows past what a dBase engine opens. The limits are lowered here so that a few
// rows reach them; the rule is the same at 2 GB.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TableTestSupport.h"
#include "dbase/TableWriter.h"
#include "platform/Error.h"
#include "platform/LittleEndian.h"

namespace qv {
namespace {

using prueba::CarpetaTemporal;

// 32 + 2 * 32 + 1 bytes of header, 1 + 6 + 11 bytes a row.
const std::vector<FieldDef> kFields{textField("CLAVE", 6), integerField("ORDEN")};
constexpr std::uint64_t kHeader = 97;
constexpr std::uint64_t kRow = 18;

void addRow(TableWriter& table, int i) {
    table.append();
    table.setString("CLAVE", "K" + std::to_string(i));
    table.setInteger("ORDEN", i);
}

TEST(TableLimits, TheRowThatWouldPassALimitIsRefusedBeforeItIsWrittenOrKept) {
    struct Caso {
        const char* nombre;
        TableLimits limits;
        std::string motivo;
    };
    // Three rows fit exactly: header, three rows and the end marker; or three rows at most.
    const Caso casos[] = {
        {"size",
         {kHeader + 3 * kRow + 1, 1000},
         "superaría los 152 bytes, el tamaño máximo de una tabla dBase"},
        {"size, a byte short of three rows",
         {kHeader + 3 * kRow, 1000},
         "superaría los 151 bytes, el tamaño máximo de una tabla dBase"},
        {"rows", {1000000, 3}, "superaría las 3 filas, el máximo de una tabla dBase"},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        CarpetaTemporal folder;
        TableWriter table(folder / "TABLA.DBF", {"TABLA", kFields, {}}, test::fixedDay(),
                          caso.limits);
        const int fit = caso.limits.maxFileBytes < kHeader + 3 * kRow + 1 ? 2 : 3;
        for (int i = 0; i < fit; ++i) {
            addRow(table, i);
        }
        try {
            addRow(table, fit);
            ADD_FAILURE() << "no error";
        } catch (const TableError& e) {
            EXPECT_EQ(std::string(e.what()), "No se puede escribir la tabla " +
                                                 (folder / "TABLA.DBF").string() + ": " +
                                                 caso.motivo);
        }
        EXPECT_EQ(table.rowCount(), static_cast<size_t>(fit));
        table.replace();

        const std::string bytes = prueba::leerArchivo(folder / "TABLA.DBF");
        EXPECT_EQ(dbf::readU32(bytes, 4), static_cast<std::uint32_t>(fit));
        EXPECT_EQ(bytes.size(), kHeader + static_cast<std::uint64_t>(fit) * kRow + 1);
    }
}

}  // namespace
}  // namespace qv
