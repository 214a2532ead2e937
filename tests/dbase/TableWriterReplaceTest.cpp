// Replacing a table: any earlier table of that name goes whatever its letter case, no temporary
// file is left, an index of an earlier table goes with it, and bad schemas are refused.
#include "dbase/TableWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "TableTestSupport.h"
#include "WriteTable.h"
#include "dbase/TableReader.h"
#include "platform/Error.h"

namespace qv {
namespace {

using prueba::CarpetaTemporal;

// Returns the message of any std::exception the action throws, or "(no error)" if it returns
// normally.
std::string messageOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(no error)";
}

// Names are sorted, so comparisons do not depend on directory order, and any leftover temporary
// file shows up as an extra entry.
std::vector<std::string> folderListing(const CarpetaTemporal& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

const std::vector<FieldDef> kProft{textField("ABREV", 4), textField("NOMBRE", 40)};

TEST(TableWriterReplace, ReplacesAnEarlierTableOfThatNameWhateverItsCaseAndLeavesNoTemporaryFile) {
    CarpetaTemporal folder;
    // A lower-case table with one row, replaced next by an empty one written under the upper-case
    // name.
    test::writeTable(folder.path(), "proft.dbf", kProft, {{{"ABREV", "OLD"}}});
    test::writeTable(folder.path(), "PROFT.DBF", kProft);
    EXPECT_EQ(folderListing(folder), (std::vector<std::string>{"PROFT.DBF"}));
    // Opening by the lower-case name finds the upper-case file, which now has no rows.
    const TableReader table(folder.path(), "proft.dbf", OpenMode::Shared);
    EXPECT_EQ(table.rowCount(), 0);
    EXPECT_EQ(table.path(), folder / "PROFT.DBF");

    test::writeTable(folder.path(), "T.DBF", {integerField("N")}, {}, {{"N", "N"}});
    // Renaming the table and its index to lower case checks that the earlier index is also
    // replaced whatever its case.
    std::filesystem::rename(folder / "T.DBF", folder / "t.dbf");
    std::filesystem::rename(folder / "T.MDX", folder / "t.mdx");
    test::writeTable(folder.path(), "T.DBF", {integerField("N")}, {}, {{"N", "N"}});
    EXPECT_EQ(folderListing(folder), (std::vector<std::string>{"PROFT.DBF", "T.DBF", "T.MDX"}));
}

TEST(TableWriterReplace, WithoutIndexDropsTheIndexOfAnEarlierTable) {
    CarpetaTemporal folder;
    test::writeTable(folder.path(), "T.DBF", {integerField("ORDEN")}, {}, {{"ORDEN", "ORDEN"}});
    EXPECT_EQ(folderListing(folder), (std::vector<std::string>{"T.DBF", "T.MDX"}));
    // Written again with no index definitions, so the earlier T.MDX must be removed and not left
    // describing a table it no longer matches.
    test::writeTable(folder.path(), "T.DBF", {integerField("ORDEN")});
    EXPECT_EQ(folderListing(folder), (std::vector<std::string>{"T.DBF"}));
}

TEST(TableWriterReplace, BadSchemasAreRefusedWithTheReason) {
    CarpetaTemporal folder;
    const std::string path = (folder / "T.DBF").string();
    struct Case {
        std::vector<FieldDef> fields;
        std::vector<IndexDef> indexes;
        std::string reason;
    };
    // Lengths must be 1 to 254; "A B" has a space and the other name is 32 letters long; A and a
    // clash because names ignore case, and the second spelling is the one reported; a text field
    // of 101 is too long to index; the index name has 14 letters.
    const Case cases[] = {
        {{}, {}, "no tiene campos"},
        {{textField("A", 0)}, {}, "el campo A tiene una longitud de 0 (de 1 a 254)"},
        {{textField("A", 255)}, {}, "el campo A tiene una longitud de 255 (de 1 a 254)"},
        {{textField("A B", 1)}, {}, "el nombre de campo 'A B' no es válido"},
        {{textField(std::string(32, 'A'), 1)},
         {},
         "el nombre de campo '" + std::string(32, 'A') + "' no es válido"},
        {{textField("A", 1), textField("a", 1)}, {}, "el campo a está repetido"},
        {{textField("A", 1)}, {{"I", "B"}}, "el índice I usa el campo B, que la tabla no tiene"},
        {{textField("A", 101)}, {{"I", "A"}}, "el campo A es demasiado largo para un índice"},
        {{textField("A", 1)},
         {{"DEMASIADOLARGO", "A"}},
         "el nombre de índice 'DEMASIADOLARGO' no es válido"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(
            messageOf([&] { test::writeTable(folder.path(), "T.DBF", c.fields, {}, c.indexes); }),
            "No se puede crear la tabla " + path + ": " + c.reason);
    }
    // After every refusal, nothing is left in the folder, not even a temporary file.
    EXPECT_TRUE(folderListing(folder).empty());
}

TEST(TableWriterReplace, MissingFolderIsReported) {
    CarpetaTemporal folder;
    // The folder does not exist, so writing fails with the full path and the reason for it.
    std::string message =
        messageOf([&] { test::writeTable(folder / "nope", "T.DBF", {textField("A", 1)}); });
    EXPECT_EQ(message, "No se puede crear la tabla " + (folder / "nope" / "T.DBF").string() +
                           ": no existe la carpeta o el archivo");
}

}  // namespace
}  // namespace qv
