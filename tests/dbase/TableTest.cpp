// The cursor of the teacher data dialog: navigation, editing and posting, what another process
// wrote seen at the first row, the index kept in step with a post, and its messages.
#include "dbase/Table.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <thread>

#include "TableTestSupport.h"
#include "WriteTable.h"
#include "dbase/TableReader.h"
#include "platform/Error.h"

namespace qv {
namespace {

using prueba::CarpetaTemporal;

// Returns the message of any std::exception the action throws, or "(no error)" when it returns
// normally; other exception types pass through.
std::string messageOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(no error)";
}

// Walks the whole table from first() until eof(), so the cursor is left at the end.
std::vector<std::string> column(Table& table, const std::string& field) {
    std::vector<std::string> values;
    for (table.first(); !table.eof(); table.next()) {
        values.push_back(table.asString(field));
    }
    return values;
}

// Six fields, only two of which writeTeachers fills; the rest stay blank.
const std::vector<FieldDef> kProft{textField("ABREV", 4),       textField("NOMBRE", 40),
                                   textField("DEPART", 40),     integerField("DNI"),
                                   textField("X_EMPLEADO", 10), textField("F_TOMAPOS", 10)};

// Both ABREV and NOMBRE get the abbreviation; writing again over PROFT.DBF replaces the earlier
// table, which the navigation test relies on.
void writeTeachers(const CarpetaTemporal& folder, const std::vector<std::string>& abrevs) {
    std::vector<test::TextRow> rows;
    for (const std::string& a : abrevs) {
        rows.push_back({{"ABREV", a}, {"NOMBRE", a}});
    }
    test::writeTable(folder.path(), "PROFT.DBF", kProft, rows);
}

TEST(TableErrors, MessagesOfTheCursor) {
    CarpetaTemporal folder;
    writeTeachers(folder, {"X1"});
    const std::string path = (folder / "PROFT.DBF").string();
    // Constructing a Table does not open it; any cursor call before open() throws.
    Table closed(folder.path(), "PROFT.DBF");
    EXPECT_EQ(messageOf([&] { closed.first(); }), "La tabla " + path + " no está abierta");

    // The third argument prefixes field-lookup errors; the other messages still show the path
    // found on disk, PROFT.DBF, even though it was asked for in lower case.
    Table named(folder.path(), "proft.dbf", "wwTableProft");
    named.open(OpenMode::Shared);
    EXPECT_EQ(messageOf([&] { named.asString("XYZ"); }),
              "wwTableProft: No se encuentra el campo 'XYZ'");
    EXPECT_EQ(messageOf([&] { named.open(OpenMode::Shared); }),
              "La tabla " + path + " ya está abierta");
    EXPECT_EQ(
        messageOf([&] { named.setString("ABREV", "Y"); }),
        "La tabla " + path + " no está en modo de edición: no se puede cambiar el campo ABREV");
    named.edit();
    // DNI is a numeric field of width 11, so text that is not a number is refused while the row is
    // in edit mode.
    EXPECT_EQ(messageOf([&] { named.setString("DNI", "doce"); }),
              "El valor 'doce' no cabe en el campo DNI (N 11) de la tabla " + path);
}

TEST(TableNavigation, FirstNextPriorLastAndRowNumbers) {
    CarpetaTemporal folder;
    // An empty table: eof and bof are both true, recNo is 0, and reading a field gives an empty
    // string instead of throwing.
    writeTeachers(folder, {});
    {
        Table empty(folder.path(), "PROFT.DBF");
        empty.open(OpenMode::Exclusive);
        EXPECT_TRUE(empty.eof());
        EXPECT_TRUE(empty.bof());
        EXPECT_EQ(empty.recNo(), 0);
        EXPECT_EQ(empty.asString("ABREV"), "");
        EXPECT_EQ(messageOf([&] { empty.edit(); }), "La tabla " + (folder / "PROFT.DBF").string() +
                                                        " no tiene ninguna fila que modificar");
    }
    writeTeachers(folder, {"A", "B", "C"});
    Table table(folder.path(), "PROFT.DBF");
    table.open(OpenMode::Exclusive);
    EXPECT_EQ(table.recordCount(), 3);
    table.first();
    EXPECT_TRUE(table.bof());
    EXPECT_FALSE(table.eof());
    EXPECT_EQ(table.recNo(), 1);
    table.next();
    table.next();
    EXPECT_EQ(table.asString("ABREV"), "C");
    EXPECT_FALSE(table.eof());
    // Stepping past the last row sets eof but keeps C as the current row.
    table.next();
    EXPECT_TRUE(table.eof());
    EXPECT_EQ(table.asString("ABREV"), "C");
    table.prior();
    EXPECT_EQ(table.asString("ABREV"), "B");
    // last() also sets eof, while recNo stays 3.
    table.last();
    EXPECT_TRUE(table.eof());
    EXPECT_EQ(table.recNo(), 3);
    table.setRecNo(2);
    EXPECT_EQ(table.asString("ABREV"), "B");
    EXPECT_EQ(messageOf([&] { table.setRecNo(4); }),
              "La tabla " + (folder / "PROFT.DBF").string() + " no tiene la fila 4");
    table.first();
    // Stepping back from the first row sets bof and stays on A.
    table.prior();
    EXPECT_TRUE(table.bof());
    EXPECT_EQ(table.asString("ABREV"), "A");
}

TEST(TableEditing, CancelEditPostAndLeavingARowPostsIt) {
    CarpetaTemporal folder;
    writeTeachers(folder, {"A", "B"});
    // The file size is taken before editing, so a posted edit can be shown to rewrite its row in
    // place rather than append one.
    const auto size = [&] { return std::filesystem::file_size(folder / "PROFT.DBF"); };
    const auto twoRows = size();
    Table table(folder.path(), "PROFT.DBF");
    table.open(OpenMode::Shared);
    EXPECT_EQ(table.state(), TableState::Browse);

    table.edit();
    EXPECT_EQ(table.state(), TableState::Edit);
    table.setString("ABREV", "Z");
    EXPECT_EQ(table.asString("ABREV"), "Z");
    table.cancel();
    EXPECT_EQ(table.state(), TableState::Browse);
    // cancel() brings back the stored value and returns to Browse.
    EXPECT_EQ(table.asString("ABREV"), "A");

    table.first();
    table.edit();
    table.setString("X_EMPLEADO", "777");
    table.next();  // moving on posts, as a grid does
    EXPECT_EQ(table.state(), TableState::Browse);
    EXPECT_EQ(table.asString("ABREV"), "B");
    EXPECT_EQ(size(), twoRows);

    table.edit();
    table.setString("X_EMPLEADO", "888");
    // Closing while in Edit drops the pending change, so on reopening only the posted 777 is
    // there.
    table.close();  // an edit not posted is dropped
    table.open(OpenMode::Shared);
    EXPECT_EQ(column(table, "X_EMPLEADO"), (std::vector<std::string>{"777", ""}));

    table.setRecNo(2);
    table.edit();
    table.setString("F_TOMAPOS", "01/09/2020");
    table.post();
    EXPECT_EQ(table.recNo(), 2);
    // The reader counts rows from 0, so row 2 of the cursor is index 1.
    const TableReader reader(folder.path(), "PROFT.DBF", OpenMode::Shared);
    EXPECT_EQ(reader.asString(1, "F_TOMAPOS"), "01/09/2020");
}

TEST(TableVisibility, AnEditByAnotherProcessIsSeenAtTheFirstRow) {
    CarpetaTemporal folder;
    writeTeachers(folder, {"ANA"});
    Table table(folder.path(), "PROFT.DBF");
    table.open(OpenMode::Shared);
    // Let the file's clock move on, so the other process's write gets a later time stamp.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    // The second writer is a separate process, not a second Table in this one, so the change
    // reaches this cursor only through the file.
    pid_t pid = ::fork();
    if (pid == 0) {
        // Stays 1 unless the whole edit and post succeed; _exit ends the child without running the
        // parent's exit handlers or test framework teardown.
        int code = 1;
        try {
            Table other(folder.path(), "PROFT.DBF");
            other.open(OpenMode::Shared);
            other.edit();
            other.setString("F_TOMAPOS", "01/09/2020");
            other.post();
            code = 0;
        } catch (...) {
        }
        ::_exit(code);
    }
    int status = -1;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // The open cursor keeps showing the row it has in memory until first() reads it again.
    EXPECT_EQ(table.asString("F_TOMAPOS"), "");  // held in memory until the first row
    table.first();
    EXPECT_EQ(table.asString("F_TOMAPOS"), "01/09/2020");
}

TEST(TableIndexFile, APostKeepsTheIndexOrRefusesAForeignOne) {
    CarpetaTemporal folder;
    const std::vector<FieldDef> fields{textField("NOMBRE", 6), integerField("ORDEN")};
    // Rows with ORDEN 20 and 10 and one tag on ORDEN; the post below changes the first row to 5.
    test::writeTable(folder.path(), "T.DBF", fields,
                     {{{"NOMBRE", "a"}, {"ORDEN", "20"}}, {{"NOMBRE", "b"}, {"ORDEN", "10"}}},
                     {{"ORDEN", "ORDEN"}});
    const std::string mdx = (folder / "T.MDX").string();
    // The index is kept before the edit, so the copy with the unknown key expression is made from
    // the file as it was first written.
    const std::string pristine = prueba::leerArchivo(folder / "T.MDX");
    {
        Table table(folder.path(), "T.DBF");
        table.open(OpenMode::Shared);
        table.edit();
        table.setString("ORDEN", "5");
        table.post();
    }
    // The index now says what a new table with those rows would.
    {
        const TableReader reader(folder.path(), "T.DBF", OpenMode::Shared);
        EXPECT_EQ(reader.asString(0, "ORDEN"), "5");
    }
    CarpetaTemporal fresh;
    test::writeTable(fresh.path(), "T.DBF", fields,
                     {{{"NOMBRE", "a"}, {"ORDEN", "5"}}, {{"NOMBRE", "b"}, {"ORDEN", "10"}}},
                     {{"ORDEN", "ORDEN"}});
    const std::string kept = prueba::leerArchivo(folder / "T.MDX");
    const std::string expected = prueba::leerArchivo(fresh / "T.MDX");
    // The header's dates differ (today against the fixed day); the trees must not.
    ASSERT_EQ(kept.size(), expected.size());
    // The first 512 bytes hold the dated header; from there on, the kept index must match byte for
    // byte one written fresh from rows 5 and 10.
    EXPECT_EQ(kept.substr(512), expected.substr(512)) << test::firstDifference(kept, expected);

    // A tag whose key is an expression we cannot evaluate: reading works, editing is refused
    // rather than leaving the index out of step with the rows.
    std::string foreign = pristine;
    // Overwrites 13 bytes at 2072 (4*512+24) with "UPPER(NOMBRE)"; the refusal below names tag
    // ORDEN, which shows the engine reads those bytes as that tag's key.
    foreign.replace(4 * 512 + 24, 13, std::string("UPPER(NOMBRE)"));
    prueba::escribirArchivo(folder / "T.MDX", foreign);
    Table table(folder.path(), "T.DBF");
    table.open(OpenMode::Shared);
    // Reading still works with the unknown tag; only edit() is refused.
    EXPECT_EQ(table.recordCount(), 2);
    EXPECT_EQ(messageOf([&] { table.edit(); }),
              "No se puede escribir en la tabla " + (folder / "T.DBF").string() + ": su índice " +
                  mdx + " tiene la etiqueta ORDEN, que este programa no sabe mantener");
    table.close();

    // Flagged in the table but gone: rows are edited all the same.
    std::filesystem::remove(folder / "T.MDX");
    table.open(OpenMode::Shared);
    table.edit();
    table.setString("NOMBRE", "x");
    table.post();
    EXPECT_EQ(column(table, "NOMBRE"), (std::vector<std::string>{"x", "b"}));
}

}  // namespace
}  // namespace qv
