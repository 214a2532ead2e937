// quorvane-cli from the outside: what it prints and the status it ends with.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>

#include <filesystem>
#include <string>

#include "dbase/TableWriter.h"
#include "platform/CalendarDate.h"
#include "support/CarpetaTemporal.h"
#include "support/ContenidoDeArchivo.h"
#include "support/DocumentoIntercambio.h"
#include "support/HijoQueRetiene.h"
#include "support/Instantanea.h"
#include "support/Proceso.h"

namespace fs = std::filesystem;

namespace {

// A small document the export accepts, shared by the tests that need one that succeeds.
const std::string kOneSchoolDay = qv::prueba::documentoDeUnaJornada(1);

using qv::prueba::Salida;

// Each test runs the real program inside its own temporary root, with a "wine" folder there as
// WINEPREFIX. Many tests assert that the work folder inside that prefix was never created, which
// shows a failing run stopped before writing anything.
class Cli : public testing::Test {
protected:
    // The prefix folder must exist before any run; the drive_c subfolders are left to the program.
    void SetUp() override { fs::create_directories(m_root / "wine"); }

    fs::path workFolder() const { return m_root / "wine" / "drive_c" / "VTEMP"; }

    // Documents go in m_root, which run() changes into, so tests can pass them by relative name.
    fs::path writeDocument(const std::string& name, const std::string& bytes) {
        const fs::path path = m_root / name;
        qv::prueba::escribirArchivo(path, bytes);
        return path;
    }

    // Runs PROGRAM with ARGS (already quoted for the shell) and WINEPREFIX in the test folder;
    // LAUNCHER, when given, starts it (prlimit with its options, say).
    Salida run(const std::string& args,
               const fs::path& program = fs::path(TM_BIN_DIR) / "quorvane-cli",
               const std::string& launcher = {}) {
        // WINEPREFIX is a shell assignment placed before the launcher, so it reaches the launcher
        // and, through it, the program. A launcher that is itself an assignment (TMPDIR=... in
        // Comprobar) simply adds one more variable.
        return qv::prueba::ejecutarEnShell(
            "cd " + qv::prueba::comillas(m_root.string()) +
            " && WINEPREFIX=" + qv::prueba::comillas((m_root / "wine").string()) + " " + launcher +
            " " + qv::prueba::comillas(program.string()) + " " + args);
    }

    qv::prueba::CarpetaTemporal m_temp;
    const fs::path m_root = m_temp.path();
};

TEST_F(Cli, HelpExplainsBothRuns) {
    const Salida o = run("--help");
    EXPECT_EQ(o.estado, 0);
    EXPECT_NE(o.salida.find("quorvane-cli exportar ARCHIVO.xml [--plantilla CLAVE]"),
              std::string::npos);
    EXPECT_NE(o.salida.find("quorvane-cli importar ARCHIVO.xml"), std::string::npos);
    EXPECT_NE(o.salida.find("quorvane-cli comprobar ARCHIVO.xml [--plantilla CLAVE]"),
              std::string::npos);
    EXPECT_TRUE(o.errores.empty());
}

// Missing or extra arguments, unknown options, --plantilla on importar, a missing option value, an
// unknown run and words after --help each end with a nonzero status. In every case stdout is empty
// and the usage goes to stderr.
TEST_F(Cli, AnythingElseGivesTheUsageAndFails) {
    const char* const cases[] = {"",
                                 "exportar",
                                 "exportar a.xml --verbose",
                                 "exportar a.xml b.xml",
                                 "importar a.xml --plantilla 1",
                                 "exportar a.xml --plantilla",
                                 "ayuda a.xml",
                                 "--help exportar"};
    for (const char* args : cases) {
        SCOPED_TRACE(args);
        const Salida o = run(args);
        EXPECT_NE(o.estado, 0);
        EXPECT_TRUE(o.salida.empty());
        EXPECT_NE(o.errores.find("Uso:"), std::string::npos);
    }
    // Checked once after all cases: none of them created the work folder.
    EXPECT_FALSE(fs::exists(workFolder()));
}

TEST_F(Cli, MissingDocumentIsTheRunsOwnMessage) {
    // An empty path names no file: the run says so, as it does for any missing one.
    for (const char* args : {"exportar no-existe.xml", "exportar ''", "importar ''"}) {
        SCOPED_TRACE(args);
        const Salida o = run(args);
        EXPECT_EQ(o.estado, 1);
        EXPECT_EQ(o.salida, "No existe archivo\n");
        EXPECT_TRUE(o.errores.empty());
        EXPECT_FALSE(fs::exists(workFolder()));
    }
}

TEST_F(Cli, DocumentThatIsNoExchangeDocumentFailsBeforeTheWorkFolder) {
    // The first file is unclosed XML; the second is well-formed but has no data. Both must fail
    // with status 1 before the work folder exists.
    writeDocument("malo.xml", "<SERVICIO>\n<BLOQUE_DATOS>\n");
    writeDocument("otro.xml", "<SERVICIO/>");
    for (const char* name : {"malo.xml", "otro.xml"}) {
        SCOPED_TRACE(name);
        const Salida o = run(std::string("exportar ") + name);
        EXPECT_EQ(o.estado, 1);
        EXPECT_TRUE(o.salida.empty()) << o.salida;
        // The error names the absolute path although the run was given a relative name.
        EXPECT_NE(o.errores.find((m_root / name).string()), std::string::npos) << o.errores;
        EXPECT_FALSE(fs::exists(workFolder()));
    }
}

TEST_F(Cli, MissingLevelTableBesideTheProgram) {
    const fs::path alone = m_root / "solo";
    fs::create_directories(alone);
    // The lone copy has no NIVELCAN.DBF beside it. Its failure shows the level table is looked up
    // in the program's folder, not in the current one or the build folder.
    fs::copy_file(fs::path(TM_BIN_DIR) / "quorvane-cli", alone / "quorvane-cli");
    writeDocument("doc.xml", kOneSchoolDay);
    const Salida o = run("exportar doc.xml", alone / "quorvane-cli");
    EXPECT_EQ(o.estado, 1);
    EXPECT_EQ(o.salida, "ATENCIÓN - NIVELCAN.DBF No encontrado - Reinstale QUORVANE\n");
    EXPECT_FALSE(fs::exists(workFolder()));
}

// Started by a Windows program under Wine: argv[0] is the Windows path of a link in its folder.
class CliStartedByWine : public Cli {
protected:
    // dosdevices/c: points at drive_c, as Wine maps drive letters, so C:\Velkorin maps to
    // velkorin(). That folder holds only a link to the real program.
    void SetUp() override {
        Cli::SetUp();
        fs::create_directories(m_root / "wine" / "dosdevices");
        fs::create_symlink("../drive_c", m_root / "wine" / "dosdevices" / "c:");
        fs::create_directories(velkorin());
        fs::create_symlink(fs::path(TM_BIN_DIR) / "quorvane-cli", velkorin() / "quorvane-cli");
        writeDocument("doc.xml", kOneSchoolDay);
    }
    fs::path velkorin() const { return m_root / "wine" / "drive_c" / "Velkorin"; }

    Salida runAs(const std::string& argv0, const std::string& args) {
        // exec -a sets argv[0] to the given Windows-style string. $0 receives argv0, and "$@"
        // receives the program path and its arguments.
        return run(args, velkorin() / "quorvane-cli",
                   "bash -c 'exec -a \"$0\" \"$@\"' '" + argv0 + "'");
    }
};

TEST_F(CliStartedByWine, TheProgramFolderIsTheFolderOfTheWindowsPath) {
    // The build folder beside the real program has a level table; Velkorin's folder has none.
    const Salida missing = runAs("C:\\Velkorin\\quorvane-cli", "exportar doc.xml");
    EXPECT_EQ(missing.estado, 1);
    EXPECT_EQ(missing.salida, "ATENCIÓN - NIVELCAN.DBF No encontrado - Reinstale QUORVANE\n");
    EXPECT_FALSE(fs::exists(workFolder()));

    // With the table linked into Velkorin the same command line completes.
    fs::create_symlink(fs::path(TM_BIN_DIR) / "NIVELCAN.DBF", velkorin() / "NIVELCAN.DBF");
    const Salida done = runAs("C:\\Velkorin\\quorvane-cli", "exportar doc.xml");
    EXPECT_EQ(done.estado, 0) << done.errores;
    EXPECT_EQ(done.salida, "Proceso finalizado\n");
    EXPECT_TRUE(fs::is_regular_file(workFolder() / "DIASHORAST.DBF"));
}

TEST_F(CliStartedByWine, AWindowsPathOutsideThePrefixIsReportedAndNothingRuns) {
    // The prefix has no dosdevices/d: entry. The program stops with one line on stderr naming the
    // Windows path, the prefix and the missing link.
    const Salida o = runAs("D:\\Velkorin\\quorvane-cli", "exportar doc.xml");
    EXPECT_EQ(o.estado, 1);
    EXPECT_EQ(o.salida, "");
    EXPECT_EQ(o.errores,
              "Quorvane se ha iniciado desde la ruta de Windows 'D:\\Velkorin\\quorvane-cli', "
              "pero la unidad D: no existe en el prefijo de Wine '" +
                  (m_root / "wine").string() + "' (falta " +
                  (m_root / "wine" / "dosdevices" / "d:").string() + ")\n");
    EXPECT_FALSE(fs::exists(workFolder()));
}

TEST_F(Cli, CompletedExport) {
    writeDocument("doc.xml", kOneSchoolDay);
    const Salida o = run("exportar doc.xml");
    EXPECT_EQ(o.estado, 0) << o.errores;
    EXPECT_EQ(o.salida, "Proceso finalizado\n");
    EXPECT_TRUE(fs::is_regular_file(workFolder() / "DIASHORAST.DBF"));
    EXPECT_TRUE(fs::is_regular_file(workFolder() / "PERIODOS.DBF"));
}

TEST_F(Cli, HourTemplateFromTheOptionOrTheFirstSchoolDay) {
    // The sample document has school days "1" and "2". Without --plantilla the first is used; the
    // option value ' 2 ' is trimmed to '2'.
    const std::string sample = (fs::path(TM_SOURCE_DIR) / "data" / "ejemplo.xml").string();
    const Salida first = run("exportar '" + sample + "'");
    EXPECT_EQ(first.estado, 0) << first.errores;
    EXPECT_EQ(first.salida,
              "Plantilla horaria: '1' (la primera jornada del documento)\nProceso finalizado\n");

    const Salida chosen = run("exportar '" + sample + "' --plantilla ' 2 '");
    EXPECT_EQ(chosen.estado, 0) << chosen.errores;
    EXPECT_EQ(chosen.salida, "Plantilla horaria: '2'\nProceso finalizado\n");
    // The periods table holds the chosen school day only; its key is in the file.
    const std::string periodos = qv::prueba::leerArchivo(workFolder() / "PERIODOS.DBF");
    // The table's raw bytes hold the chosen day's name and none of the other day's.
    EXPECT_NE(periodos.find("Jornada de tarde"), std::string::npos);
    EXPECT_EQ(periodos.find("Jornada de ma"), std::string::npos);
}

// Files may not grow past a few kilobytes: the tables cannot be written, and the program says so
// in its own words instead of being killed by SIGXFSZ; the earlier export stays as it was.
TEST_F(Cli, FileSizeLimitIsReportedAndLeavesTheWorkFolder) {
    const std::string sample = (fs::path(TM_SOURCE_DIR) / "data" / "ejemplo.xml").string();
    // An unrestricted export first fills the work folder, giving a state to compare against.
    ASSERT_EQ(run("exportar '" + sample + "' --plantilla 2").estado, 0);
    const auto before = qv::prueba::instantanea(workFolder());

    // prlimit caps the size of any file the program writes at 4096 bytes, so writing the tables
    // hits the limit.
    const Salida o = run("exportar '" + sample + "' --plantilla 1",
                         fs::path(TM_BIN_DIR) / "quorvane-cli", "prlimit --fsize=4096");
    // Exactly 1; a death by signal would give a different status through the shell.
    EXPECT_EQ(o.estado, 1) << "the program did not end by itself";
    const std::string tail = "el archivo supera el tamaño máximo permitido\n";
    // The error starts with the fixed prefix at position 0 and ends with the size message; the
    // file name between them is not checked.
    EXPECT_EQ(o.errores.find("No se puede escribir en "), 0U) << o.errores;
    EXPECT_TRUE(o.errores.size() >= tail.size() &&
                o.errores.compare(o.errores.size() - tail.size(), tail.size(), tail) == 0)
        << o.errores;
    EXPECT_EQ(o.salida.find("Proceso finalizado"), std::string::npos);

    // The failed export left the earlier tables byte for byte.
    EXPECT_TRUE(qv::prueba::instantanea(workFolder()) == before) << "the work folder changed";
}

TEST_F(Cli, ImportWithoutItsTablesIsReported) {
    const Salida missing = run("importar no-existe.xml");
    EXPECT_EQ(missing.estado, 1);
    EXPECT_EQ(missing.salida, "No existe archivo\n");

    // The document exists but the work folder holds no export: the run does not finish.
    writeDocument("doc.xml", kOneSchoolDay);
    // Only a nonzero status is required here, not a particular code or message.
    const Salida noTables = run("importar doc.xml");
    EXPECT_NE(noTables.estado, 0);
    EXPECT_EQ(noTables.salida.find("Proceso finalizado"), std::string::npos);
    // The import's result document was never written.
    EXPECT_FALSE(fs::exists(m_root / "ResultadoVelkordoc.xml"));
}

// comprobar: the export and, when there is a timetable, the import, each on copies in a
// temporary folder of their own.
class Comprobar : public Cli {
protected:
    // tmp() becomes TMPDIR. Documents go in docs so that folder can be compared before and after
    // each check.
    void SetUp() override {
        Cli::SetUp();
        fs::create_directories(tmp());
        fs::create_directories(m_root / "docs");
    }

    fs::path tmp() const { return m_root / "tmp"; }

    // quorvane-cli comprobar ARGS with TMPDIR in the test folder; checks that neither the work
    // folder nor the document's folder changed and that no temporary file stayed.
    Salida comprobar(const std::string& args) {
        // Snapshots are taken before the run; afterwards diferencias() must find no change in
        // either folder.
        const qv::prueba::Instantanea trabajo = qv::prueba::instantanea(workFolder());
        const qv::prueba::Instantanea documentos = qv::prueba::instantanea(m_root / "docs");
        const Salida o = run("comprobar " + args, fs::path(TM_BIN_DIR) / "quorvane-cli",
                             "TMPDIR=" + qv::prueba::comillas(tmp().string()));
        EXPECT_EQ(qv::prueba::diferencias(trabajo, qv::prueba::instantanea(workFolder())),
                  std::vector<std::string>{});
        EXPECT_EQ(qv::prueba::diferencias(documentos, qv::prueba::instantanea(m_root / "docs")),
                  std::vector<std::string>{});
        // An empty tmp() means every temporary copy the check made was removed.
        EXPECT_TRUE(fs::is_empty(tmp()));
        return o;
    }

    // A timetable in the work folder: the tables of an export of DOCUMENT, and a SOLUC with one
    // lesson of teacher PROF, or none when PROF is empty.
    void timetable(const std::string& document, const std::string& prof) {
        writeDocument("export.xml", document);
        // The real export writes the tables; the test then adds SOLUC beside them.
        ASSERT_EQ(run("exportar export.xml").estado, 0);
        // SOLUC is built here field by field: PROF, DIA, HORA, ASIG, CODGRUPO, TAREA, AULA.
        const qv::TableSchema soluc{
            "SOLUC",
            {qv::textField("PROF", 4), qv::integerField("DIA"), qv::integerField("HORA"),
             qv::textField("ASIG", 4), qv::textField("CODGRUPO", 4), qv::textField("TAREA", 12),
             qv::textField("AULA", 4)},
            {}};
        qv::TableWriter tabla(workFolder() / "SOLUC.DBF", soluc, qv::localToday());
        // With an empty prof, SOLUC has its fields but no rows.
        if (!prof.empty()) {
            tabla.append();
            tabla.setString("PROF", prof);
            tabla.setInteger("DIA", 1);
            tabla.setInteger("HORA", 1);
        }
        tabla.commit();
    }
};

// Two slots of the school day start at 8:00.
const std::string kSlotsTogether = qv::prueba::documentoXml(
    {{"JORNADAS_ESCOLARES", {{"7", "Mañana", "15/09/2026", "22/06/2027"}}},
     {"TRAMOS_HORARIOS", {{"71", "1ª", "480", "540", "7"}, {"72", "1ªB", "480", "510", "7"}}}});

// Both slots start at minute 480, and 480 / 60 = 8 gives 08:00. The report groups them as one case
// at hour 1.
const char* const kSlotsReport =
    "Exportación:\n"
    "tramos horarios que empiezan a la misma hora (1 caso): Velkorin les da la misma hora.\n"
    "  - '71' y '72' a las 08:00 (hora 1)\n";

// Without SOLUC the import half only reports that it is missing. The status is 0 when the export
// finds nothing and 1 when it reports something.
TEST_F(Comprobar, WithoutATimetableOnlyTheExport) {
    struct Caso {
        const char* nombre;
        std::string documento;
        int estado;
        std::string salida;
    };
    const Caso casos[] = {
        {"nothing found", kOneSchoolDay, 0,
         "Exportación: no se ha encontrado nada que señalar.\n"
         "Importación: no hay horario que comprobar en la carpeta de trabajo (falta "
         "SOLUC.DBF).\n"},
        {"slots together", kSlotsTogether, 1,
         std::string(kSlotsReport) +
             "Importación: no hay horario que comprobar en la carpeta de trabajo (falta "
             "SOLUC.DBF).\n"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        writeDocument("docs/doc.xml", c.documento);
        const Salida o = comprobar("docs/doc.xml");
        EXPECT_EQ(o.estado, c.estado) << o.errores;
        EXPECT_EQ(o.salida, c.salida);
        EXPECT_TRUE(o.errores.empty());
        // The check worked on copies, so even a successful export leaves no work folder.
        EXPECT_FALSE(fs::exists(workFolder()));
    }
}

TEST_F(Comprobar, TheTimetableOfTheWorkFolderIsImportedOnACopy) {
    struct Caso {
        const char* nombre;
        std::string prof;
        int estado;
        std::string importacion;
    };
    // The work folder's tables are an export without teachers.
    const Caso casos[] = {
        {"nothing found", "", 0, "Importación: no se ha encontrado nada que señalar.\n"},
        {"a teacher PROFT lacks", "XYZ", 1,
         "Importación:\n"
         "profesores de SOLUC que PROFT no tiene (1 caso): sus clases no pasan al resultado.\n"
         "  - 'XYZ': 1 fila\n"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        std::error_code ec;
        // The error_code overload keeps a missing folder from throwing on the first case.
        fs::remove_all(workFolder(), ec);
        // The export has no teachers, so a SOLUC row for XYZ refers to a teacher PROFT lacks. That
        // finding gives status 1.
        timetable(kOneSchoolDay, c.prof);
        writeDocument("docs/doc.xml", kOneSchoolDay);
        const Salida o = comprobar("docs/doc.xml");
        EXPECT_EQ(o.estado, c.estado) << o.errores;
        EXPECT_EQ(o.salida, "Exportación: no se ha encontrado nada que señalar.\n" + c.importacion);
        // The import ran on a copy and wrote no result beside the document.
        EXPECT_FALSE(fs::exists(m_root / "docs" / "ResultadoVelkordoc.xml"));
    }
}

// Status 2 is kept for a check that could not be made, as opposed to 1 for findings. Here the
// causes are a missing file and unclosed XML.
TEST_F(Comprobar, ACheckThatCannotBeMadeEndsWithTwo) {
    writeDocument("docs/roto.xml", "<SERVICIO>");
    const struct {
        const char* args;
        const char* error;
    } casos[] = {
        {"docs/no-existe.xml", "No existe archivo\n"},
        {"docs/roto.xml", "no es un documento XML válido"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.args);
        const Salida o = comprobar(c.args);
        EXPECT_EQ(o.estado, 2);
        EXPECT_TRUE(o.salida.empty()) << o.salida;
        EXPECT_NE(o.errores.find(c.error), std::string::npos) << o.errores;
    }
}

// The timetable is copied only while no other run holds the work folder: a run that goes on
// ends the check (after the lock's five seconds) instead of giving it a mixed set to read.
TEST_F(Comprobar, ARunUnderWayInTheWorkFolderEndsTheCheck) {
    timetable(kOneSchoolDay, "XYZ");
    writeDocument("docs/doc.xml", kOneSchoolDay);
    const fs::path carpeta = workFolder();
    // otraEjecucion takes an exclusive non-blocking flock on the work folder, as a run in progress
    // would. reteniendo() confirms the lock is held before the check starts.
    qv::prueba::HijoQueRetiene otraEjecucion([&] {
        const int fd = ::open(carpeta.c_str(), O_RDONLY | O_DIRECTORY);
        return fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    });
    ASSERT_TRUE(otraEjecucion.reteniendo());
    const Salida o = comprobar("docs/doc.xml");
    // The check gives up with status 2 and names the run already in progress.
    EXPECT_EQ(o.estado, 2);
    EXPECT_NE(o.errores.find("Ya hay otro traspaso en curso en la carpeta de trabajo"),
              std::string::npos)
        << o.errores;
}

TEST_F(Cli, ExportPrintsItsReportAndStillSucceeds) {
    writeDocument("doc.xml", kSlotsTogether);
    // A plain export prints its findings under "ATENCIÓN" instead of "Exportación:" and still ends
    // with status 0.
    const Salida o = run("exportar doc.xml");
    EXPECT_EQ(o.estado, 0) << o.errores;
    EXPECT_EQ(o.salida,
              "ATENCIÓN\ntramos horarios que empiezan a la misma hora (1 caso): Velkorin les "
              "da la misma hora.\n  - '71' y '72' a las 08:00 (hora 1)\nProceso finalizado\n");
}

}  // namespace
