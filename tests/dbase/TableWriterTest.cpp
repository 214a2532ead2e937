// The writer of new tables: what it hands its sink, and what it does when the sink fails.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dbase/TableWriter.h"
#include "platform/ByteSink.h"
#include "platform/Error.h"
#include "support/SumideroQueFalla.h"

namespace qv::prueba {
namespace {

// One text, one integer and one logical field, and a tag on ORDEN.
const TableSchema kEsquema{"TRAMOS",
                           {textField("CLAVE", 4), integerField("ORDEN"), logicalField("FIJO")},
                           {{"ORDEN", "ORDEN"}}};

// Rows go in out of key order (30, 10, 20), and each CLAVE is 8 characters for a field of 4. The
// path is never opened: the tests write only to sinks.
TableWriter tablaDeTres() {
    TableWriter t("/nowhere/TRAMOS.DBF", kEsquema, {2027, 3, 5});
    for (int i : {30, 10, 20}) {
        t.append();
        t.setString("CLAVE", "T" + std::to_string(i) + "LARGA");
        t.setInteger("ORDEN", i);
        t.setBoolean("FIJO", i == 10);
    }
    return t;
}

TEST(TableWriter, RowsReadBackAsTheFileWouldGiveThem) {
    // Rows read back as the file would give them: text cut to width, and logicals as True or
    // False.
    const TableWriter t = tablaDeTres();
    ASSERT_EQ(t.rowCount(), 3u);
    EXPECT_EQ(t.text(0, "CLAVE"), "T30L");  // cut to the field's width
    EXPECT_EQ(t.text(1, "orden"), "10");    // names whatever their letter case
    EXPECT_EQ(t.text(1, "FIJO"), "True");
    EXPECT_EQ(t.width("CLAVE"), 4u);
    try {
        (void)t.text(0, "NADA");
        ADD_FAILURE() << "no error";
    } catch (const TableError& e) {
        EXPECT_STREQ(e.what(), "No se encuentra el campo 'NADA'");
    }
}

TEST(TableWriter, TheTableFileIsHeaderRowsAndEndMarker) {
    const TableWriter t = tablaDeTres();
    MemorySink sink;
    t.writeTable(sink);
    const std::string& b = sink.bytes();
    // Header of 32 bytes, three fields of 32, the terminator; rows of 1 + 4 + 11 + 1 bytes.
    const std::size_t cabecera = 32 + 3 * 32 + 1;
    // 32 + 96 + 1 = 129 header bytes, then 3 rows of 17, then one end byte: 181 in all.
    ASSERT_EQ(b.size(), cabecera + 3 * 17 + 1);
    // The year is stored as 2027 - 1900 = 127, then month and day.
    EXPECT_EQ(b[1], 127);  // 2027
    EXPECT_EQ(b[2], 3);
    EXPECT_EQ(b[3], 5);
    EXPECT_EQ(static_cast<unsigned char>(b[4]), 3u);  // rows
    // Each row starts with a space before its fields, so the first row reads " T30L".
    EXPECT_EQ(b.substr(cabecera, 5), " T30L");
    EXPECT_EQ(b.back(), '\x1A');
}

// Wherever the sink fails, its own error comes out unchanged and nothing is written past it.
TEST(TableWriter, ASinkThatFailsEndsTheWriteWithItsError) {
    // Complete table and index images, whose prefixes are what each failing sink should hold.
    const TableWriter t = tablaDeTres();
    MemorySink entera;
    t.writeTable(entera);
    MemorySink indice;
    t.writeIndex(indice);
    struct Caso {
        const char* que;
        bool tabla;
        std::size_t limite;
    };
    const std::size_t total = entera.bytes().size();
    // The limits fall at 0, inside the 129-byte header, exactly at its end, 3 bytes into the
    // second row (which starts at 146), one byte short of the end marker, and halfway through the
    // index.
    const Caso casos[] = {
        {"nothing fits", true, 0},
        {"inside the header", true, 40},
        {"the header, not the rows", true, 32 + 3 * 32 + 1},
        {"inside the second row", true, 32 + 3 * 32 + 1 + 17 + 3},
        {"all but the end marker", true, total - 1},
        {"inside the index", false, indice.bytes().size() / 2},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.que);
        // Each case gets a new sink that fails once its limit is reached.
        SumideroQueFalla sumidero(caso.limite);
        try {
            if (caso.tabla) {
                t.writeTable(sumidero);
            } else {
                t.writeIndex(sumidero);
            }
            ADD_FAILURE() << "no error";
        } catch (const TableError& e) {
            // The sink's own message must come through unchanged, not wrapped by the writer.
            EXPECT_STREQ(e.what(), "No se puede escribir en SUMIDERO: disco lleno");
        }
        const std::string& completo = caso.tabla ? entera.bytes() : indice.bytes();
        // The sink must hold exactly the first limit bytes of the full image: nothing past the
        // failure point, and nothing different before it.
        EXPECT_EQ(sumidero.bytes(), completo.substr(0, caso.limite));
    }
}

}  // namespace
}  // namespace qv::prueba
