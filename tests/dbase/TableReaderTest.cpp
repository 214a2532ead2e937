// The reader: values read back as written, rows by number, messages, locking (between objects
// and against other processes), damaged indexes and the comparison rule of a search.
#include "dbase/TableReader.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "TableTestSupport.h"
#include "WriteTable.h"
#include "platform/Error.h"

namespace qv {
namespace {

using prueba::CarpetaTemporal;

// Returns the text of any std::exception the action throws, or "(no error)". A missing throw then
// fails the comparison with a readable value instead of ending the test.
std::string messageOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(no error)";
}

// X_EMPLEADO and F_TOMAPOS are text fields; the error test reads them as integers to get
// conversion errors.
const std::vector<FieldDef> kProft{textField("ABREV", 4),       textField("NOMBRE", 40),
                                   textField("DEPART", 40),     integerField("DNI"),
                                   textField("X_EMPLEADO", 10), textField("F_TOMAPOS", 10)};

// Both rounds write the same rows; the dBase 7 round only adds a field whose name has eleven
// characters.
TEST(TableReaderValues, EveryKindAtBothLevelsReadsBackAsWritten) {
    for (bool level7 : {false, true}) {
        SCOPED_TRACE(level7 ? "dBase 7" : "dBase IV");
        CarpetaTemporal folder;
        std::vector<FieldDef> fields{textField("T", 8), integerField("I"), floatField("F"),
                                     logicalField("L")};
        if (level7) {
            fields.push_back(textField("OFERTAMATRI", 20));
        }
        {
            TableWriter writer(folder / "R.DBF", {"R", fields, {}}, test::fixedDay());
            writer.append();
            writer.setString("T", "Matem\xE1ticas avanzadas");
            writer.setInteger("I", -123456);
            writer.setFloat("F", 12.75);
            writer.setBoolean("L", true);
            // The second append sets nothing, so row 1 shows how blank values read.
            writer.append();
            writer.replace();
        }
        const TableReader table(folder.path(), "R.DBF", OpenMode::Shared);
        ASSERT_EQ(table.rowCount(), 2);
        // Text is cut to the field's width of 8 bytes, and the accented character stays a single
        // byte.
        EXPECT_EQ(table.asString(0, "T"), "Matem\xE1ti");
        EXPECT_EQ(table.asInteger(0, "I"), -123456);
        EXPECT_EQ(table.asString(0, "I"), "-123456");
        EXPECT_DOUBLE_EQ(table.asFloat(0, "F"), 12.75);
        EXPECT_EQ(table.asString(0, "F"), "12.75");
        EXPECT_TRUE(table.asBoolean(0, "L"));
        EXPECT_EQ(table.asString(0, "L"), "True");
        // A blank integer reads as 0. A blank float reads as an empty string but as 0.0. A blank
        // logical reads false and still reports null.
        EXPECT_EQ(table.asString(1, "T"), "");
        EXPECT_EQ(table.asInteger(1, "I"), 0);
        EXPECT_EQ(table.asString(1, "F"), "");
        EXPECT_DOUBLE_EQ(table.asFloat(1, "F"), 0.0);
        EXPECT_FALSE(table.asBoolean(1, "L"));
        EXPECT_TRUE(table.isNull(1, "L"));
        ASSERT_EQ(table.fields().size(), fields.size());
        EXPECT_EQ(table.fields()[1].kind, FieldKind::Integer);
        EXPECT_EQ(table.fields()[2].kind, FieldKind::Float);
        EXPECT_EQ(table.fields()[3].kind, FieldKind::Logical);
        EXPECT_EQ(table.fields()[0].width, 8);
    }
}

TEST(TableReaderRows, DeletedRowsAreNoRowsAndTheRestKeepTheirOrder) {
    CarpetaTemporal folder;
    test::writeTable(folder.path(), "T.DBF", {textField("A", 2)},
                     {{{"A", "r0"}}, {{"A", "r1"}}, {{"A", "r2"}}, {{"A", "r3"}}});
    std::string bytes = prueba::leerArchivo(folder / "T.DBF");
    // One text field of width 2 gives a 32 + 32 + 1 = 65-byte header and 3-byte rows whose first
    // byte is the deletion mark. Bytes 65 and 71 therefore mark rows 0 and 2.
    const size_t header = 32 + 32 + 1;
    bytes[header + 0 * 3] = '*';
    bytes[header + 2 * 3] = '*';
    prueba::escribirArchivo(folder / "T.DBF", bytes);
    // The lower-case name still finds T.DBF, and path() reports the name as it is on disk.
    const TableReader table(folder.path(), "t.dbf", OpenMode::Shared);
    ASSERT_EQ(table.rowCount(), 2);
    EXPECT_EQ(table.asString(0, "A"), "r1");
    EXPECT_EQ(table.asString(1, "A"), "r3");
    // Reader row 1 is record 3 of the file, because records count from 1 and include deleted ones.
    EXPECT_EQ(table.recordOf(1), 3u);
    EXPECT_EQ(table.path(), folder / "T.DBF");
}

TEST(TableReaderErrors, MessagesNameTheFileOrTheObject) {
    CarpetaTemporal folder;
    const std::string soluc = (folder / "SOLUC.DBF").string();
    // Opening a file that does not exist gives a message with its full path.
    EXPECT_EQ(messageOf([&] { TableReader(folder.path(), "SOLUC.DBF", OpenMode::Exclusive); }),
              "No existe la tabla " + soluc);

    test::writeTable(folder.path(), "PROFT.DBF", kProft,
                     {{{"abrev", "X1"}, {"X_EMPLEADO", "12a"}}});
    // The fourth argument names the object, and field errors are then prefixed with that name.
    const TableReader named(folder.path(), "proft.dbf", OpenMode::Shared, "wwTableProft");
    EXPECT_EQ(messageOf([&] { named.asString(0, "XYZ"); }),
              "wwTableProft: No se encuentra el campo 'XYZ'");
    const TableReader unnamed(folder.path(), "PROFT.DBF", OpenMode::Shared);
    EXPECT_EQ(messageOf([&] { unnamed.asInteger(0, "DIA"); }), "No se encuentra el campo 'DIA'");
    // findField returns -1 for an unknown name instead of throwing.
    EXPECT_GE(unnamed.findField("abrev"), 0);
    EXPECT_EQ(unnamed.findField("ABREVIATURA"), -1);

    EXPECT_EQ(named.asString(0, "ABREV"), "X1");  // field names match whatever their case
    // The message quotes the raw text, and the exception is a ConversionError. Unlike a blank
    // integer field, a blank text field read as an integer throws.
    EXPECT_EQ(messageOf([&] { named.asInteger(0, "X_EMPLEADO"); }),
              "'12a' no es un valor entero válido");
    EXPECT_THROW(named.asInteger(0, "X_EMPLEADO"), ConversionError);
    // A blank text is no whole number either, as the system's own conversion has it.
    EXPECT_EQ(messageOf([&] { named.asInteger(0, "F_TOMAPOS"); }),
              "'' no es un valor entero válido");
}

// --- locking --------------------------------------------------------------------------------

TEST(TableReaderLocking, SharedOpensCoexistAndExclusiveIsRefusedWhileAnotherObjectHoldsTheFile) {
    CarpetaTemporal folder;
    test::writeTable(folder.path(), "PROFT.DBF", kProft);
    // Every open refused because of a lock gives this same message, whichever holder caused it.
    const std::string inUse = "No se puede abrir la tabla " + (folder / "PROFT.DBF").string() +
                              ": está en uso por otro programa";
    const auto open = [&](OpenMode mode) { return TableReader(folder.path(), "PROFT.DBF", mode); };
    {
        // Two shared readers coexist in one process. While they exist, both an exclusive open and
        // a rewrite of the table are refused.
        const TableReader a = open(OpenMode::Shared);
        const TableReader b = open(OpenMode::Shared);
        EXPECT_EQ(messageOf([&] { open(OpenMode::Exclusive); }), inUse);
        EXPECT_EQ(messageOf([&] { test::writeTable(folder.path(), "PROFT.DBF", kProft); }),
                  "No se puede crear la tabla " + (folder / "PROFT.DBF").string() +
                      ": está en uso por otro programa");
    }
    {
        // An exclusive reader refuses both a shared and an exclusive open.
        const TableReader c = open(OpenMode::Exclusive);
        EXPECT_EQ(messageOf([&] { open(OpenMode::Shared); }), inUse);
        EXPECT_EQ(messageOf([&] { open(OpenMode::Exclusive); }), inUse);
    }
    // Once every reader has left scope an exclusive open succeeds, so destroying a reader releases
    // its hold.
    const TableReader a = open(OpenMode::Exclusive);
}

TEST(TableReaderLocking, TheIndexIsHeldWithItsTable) {
    CarpetaTemporal folder;
    test::writeTable(folder.path(), "T.DBF", {integerField("ORDEN")}, {}, {{"ORDEN", "ORDEN"}});
    // The exclusive open also holds T.MDX, as the create below shows after the table itself has
    // been renamed away.
    const TableReader a(folder.path(), "T.DBF", OpenMode::Exclusive);
    EXPECT_TRUE(a.hasIndex());
    EXPECT_EQ(messageOf([&] { TableReader(folder.path(), "T.DBF", OpenMode::Shared); }),
              "No se puede abrir la tabla " + (folder / "T.DBF").string() +
                  ": está en uso por otro programa");
    // Only the index stays behind once the table is gone: someone still holds it.
    std::filesystem::rename(folder / "T.DBF", folder / "OTHER.DBF");
    EXPECT_EQ(
        messageOf([&] {
            test::writeTable(folder.path(), "T.DBF", {integerField("N")}, {}, {{"ORDEN", "N"}});
        }),
        "No se puede crear la tabla " + (folder / "T.DBF").string() + ": su índice " +
            (folder / "T.MDX").string() + " está en uso por otro programa");
    // The refused create leaves no T.DBF behind.
    EXPECT_FALSE(std::filesystem::exists(folder / "T.DBF"));
}

// A child process that holds a classic POSIX lock until told to go.
class LockingChild {
public:
    // Uses two pipes: the child reports through ready whether it took the lock, then waits on
    // release until the parent closes its end.
    LockingChild(const std::filesystem::path& file, short type) {
        int ready[2];
        int release[2];
        EXPECT_EQ(::pipe(ready), 0);
        EXPECT_EQ(::pipe(release), 0);
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(ready[0]);
            ::close(release[1]);
            // A write lock needs the file open for writing; a read lock needs it open only for
            // reading.
            int fd = ::open(file.c_str(), type == F_WRLCK ? O_RDWR : O_RDONLY);
            // The struct is value-initialized, so l_start and l_len are 0, which covers the whole
            // file. F_SETLK fails at once instead of waiting when a conflicting lock is held.
            struct flock fl {};
            fl.l_type = type;
            fl.l_whence = SEEK_SET;
            char ok = (fd >= 0 && ::fcntl(fd, F_SETLK, &fl) == 0) ? 'y' : 'n';
            (void)!::write(ready[1], &ok, 1);
            // The read returns when the parent closes release[1]. _exit then ends the child
            // without running the exit handlers copied from the parent.
            char go;
            (void)!::read(release[0], &go, 1);
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(release[0]);
        m_release = release[1];
        char ok = 'n';
        // This read blocks until the child has tried its lock, so the constructor returns only
        // once the lock is held or known to be refused.
        EXPECT_EQ(::read(ready[0], &ok, 1), 1);
        ::close(ready[0]);
        m_locked = ok == 'y';
    }
    // Closing the release end wakes the child; waitpid reaps it, so its lock is gone before the
    // test goes on.
    ~LockingChild() {
        ::close(m_release);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
    }
    bool locked() const { return m_locked; }

private:
    pid_t m_pid = -1;
    int m_release = -1;
    bool m_locked = false;
};

// fcntl locks belong to a process, so a child's lock stands in for another program.
TEST(TableReaderLocking, AnotherProcessHoldingTheFileIsRespected) {
    CarpetaTemporal folder;
    test::writeTable(folder.path(), "SOLUC.DBF", {textField("PROF", 4)});
    const std::filesystem::path file = folder / "SOLUC.DBF";
    const std::string inUse =
        "No se puede abrir la tabla " + file.string() + ": está en uso por otro programa";
    {
        // A read lock held elsewhere blocks an exclusive open but lets a shared one through.
        LockingChild reader(file, F_RDLCK);
        ASSERT_TRUE(reader.locked());
        EXPECT_EQ(messageOf([&] { TableReader(folder.path(), "SOLUC.DBF", OpenMode::Exclusive); }),
                  inUse);
        TableReader(folder.path(), "SOLUC.DBF", OpenMode::Shared);  // readers coexist
    }
    {
        // A write lock held elsewhere blocks even a shared open and any rewrite of the table.
        LockingChild writer(file, F_WRLCK);
        ASSERT_TRUE(writer.locked());
        EXPECT_EQ(messageOf([&] { TableReader(folder.path(), "SOLUC.DBF", OpenMode::Shared); }),
                  inUse);
        EXPECT_NE(messageOf([&] {
                      test::writeTable(folder.path(), "SOLUC.DBF", {textField("A", 1)});
                  }).find("está en uso por otro programa"),
                  std::string::npos);
    }
    const TableReader table(folder.path(), "SOLUC.DBF", OpenMode::Exclusive);
    {
        // And the other way round: our exclusive open keeps the other program out.
        LockingChild reader(file, F_RDLCK);
        // The exclusive open holds a lock that conflicts with an fcntl read lock, so the child's
        // F_SETLK fails.
        EXPECT_FALSE(reader.locked());
    }
}

// --- the index file -------------------------------------------------------------------------

TEST(TableReaderIndexFile, DamagedOrMissingIndexes) {
    CarpetaTemporal folder;
    const std::vector<FieldDef> fields{textField("NOMBRE", 6), integerField("ORDEN")};
    test::writeTable(folder.path(), "T.DBF", fields, {}, {{"ORDEN", "ORDEN"}});
    const std::string mdx = (folder / "T.MDX").string();
    std::string pristine = prueba::leerArchivo(folder / "T.MDX");
    const auto open = [&] { TableReader(folder.path(), "T.DBF", OpenMode::Shared); };

    // Damaged: the table does not open, and says which file is at fault.
    prueba::escribirArchivo(folder / "T.MDX", pristine.substr(0, 1000));
    // A 1000-byte file is shorter than the index header, and the message gives its size.
    EXPECT_EQ(messageOf(open), "El índice " + mdx +
                                   " está dañado: mide 1000 bytes, menos que la cabecera de un "
                                   "índice .MDX");
    std::string badPage = pristine;
    // The first word of the first tag entry is the page of its header; 100 points past the end of
    // this file.
    badPage[544] = 100;  // tag header beyond the end
    prueba::escribirArchivo(folder / "T.MDX", badPage);
    EXPECT_EQ(messageOf(open),
              "El índice " + mdx +
                  " está dañado: la etiqueta ORDEN apunta a la página 100, fuera del archivo");

    // Flagged in the table but gone: the rows are read all the same.
    std::filesystem::remove(folder / "T.MDX");
    // With the index file removed, the table still opens, without an index.
    const TableReader table(folder.path(), "T.DBF", OpenMode::Shared);
    EXPECT_FALSE(table.hasIndex());
    EXPECT_EQ(table.rowCount(), 0);
}

// --- the comparison rule of a search --------------------------------------------------------

TEST(TableReaderMatches, TextExactlyPadAsideNumbersByValue) {
    CarpetaTemporal folder;
    TableWriter writer(folder / "SOLUC.DBF",
                       {"SOLUC",
                        {textField("PROF", 4), integerField("DIA"), textField("ASIG", 6),
                         floatField("HORAS"), integerField("ORDEN"), logicalField("L")},
                        {}},
                       test::fixedDay());
    // Every row has a different DIA, so DIA identifies the first row a case matches.
    struct Row {
        const char* prof;
        int dia;
        const char* asig;
        double horas;
        int orden;
    };
    const Row rows[] = {{"AB", 1, "MAT", 2.5, 30},
                        {"O'B", 2, "LEN", 1, 10},
                        {"ab", 3, "MAT", 3, 20},
                        {"AB", 0, "FIS", 4, 10},
                        {"AB", 5, "MAT", 2.5, 20}};
    for (const Row& r : rows) {
        writer.append();
        writer.setString("PROF", r.prof);
        writer.setInteger("DIA", r.dia);
        writer.setString("ASIG", r.asig);
        writer.setFloat("HORAS", r.horas);
        writer.setInteger("ORDEN", r.orden);
        writer.setBoolean("L", r.dia % 2 == 1);
    }
    writer.replace();
    const TableReader table(folder.path(), "SOLUC.DBF", OpenMode::Shared);

    struct Case {
        std::vector<std::string> fields;
        std::vector<std::string> values;
        int dia;  // DIA of the first row matching, -1 when none
    };
    // For example, "AB" matches rows 0, 3 and 4, and the first has DIA 1. PROF "AB" with ASIG
    // "FIS" matches only row 3, with DIA 0. L holds dia % 2 == 1, so the O'B row with DIA 2 is
    // false and matches "F" but not "T".
    const Case cases[] = {
        {{"PROF"}, {"AB"}, 1},
        {{"PROF"}, {"ab"}, 3},                 // case-sensitive
        {{"PROF"}, {"AB  "}, 1},               // pad blanks aside
        {{"PROF"}, {"A"}, -1},                 // no prefix match
        {{"PROF"}, {"AB   "}, -1},             // longer than the field
        {{"PROF", "ASIG"}, {"AB", "FIS"}, 0},  // every field must match
        {{"prof", "asig"}, {"AB", "LEN"}, -1},
        {{"DIA"}, {"5"}, 5},  // numbers compare by value
        {{"DIA"}, {" 05 "}, 5},
        {{"HORAS"}, {"2.5"}, 1},
        {{"HORAS"}, {"2.50"}, 1},
        {{"ORDEN", "PROF"}, {"20", "AB"}, 5},
        {{"PROF"}, {"O'B"}, 2},
        {{"L", "PROF"}, {"F", "O'B"}, 2},  // logicals by their meaning
        {{"L", "PROF"}, {"T", "O'B"}, -1},
    };
    // Scans rows in order and stops at the first row where every field matches; found stays -1
    // when none does.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fields[0] + " = " + c.values[0]);
        int found = -1;
        for (int row = 0; row < table.rowCount() && found < 0; ++row) {
            bool all = true;
            for (size_t k = 0; k < c.fields.size() && all; ++k) {
                all = table.matches(row, table.field(c.fields[k]), c.values[k]);
            }
            if (all) {
                found = row;
            }
        }
        EXPECT_EQ(found >= 0 ? table.asInteger(found, "DIA") : -1, c.dia);
    }
    // field() throws for an unknown name with the same message as the value accessors.
    EXPECT_EQ(messageOf([&] { table.field("NADA"); }), "No se encuentra el campo 'NADA'");
}

}  // namespace
}  // namespace qv
