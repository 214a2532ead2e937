// What the next run makes of a staging folder that a dead export left in the work folder: for a
// crash at each point of the commit, the work folder ends wholly old or wholly new, and a folder
// holding the only copy of a file is never deleted.
#include "platform/StagedCommit.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "platform/Error.h"
#include "platform/WorkFolderLock.h"
#include "support/CarpetaTemporal.h"
#include "support/HijoQueRetiene.h"
#include "support/Instantanea.h"

namespace qv::test {
namespace {

namespace fs = std::filesystem;
using prueba::CarpetaTemporal;
using prueba::HijoQueRetiene;
using prueba::instantanea;

using Archivos = std::map<std::string, std::string>;  // name -> bytes

// Which marker the staging folder holds. Cases with Adelante expect the new set; cases with Atras
// or Ninguna expect the earlier set.
enum class Marca { Ninguna, Adelante, Atras };

// An earlier set (a table, a file the run takes away, and the timetabling program's own table)
// and the new one the export was putting in its place.
const Archivos kAnterior{
    {"PROFT.DBF", "proft de antes"}, {"JORNADAS.DBF", "jornadas"}, {"SOLUC.DBF", "solución"}};
// SOLUC.DBF is the same in both sets and never moves. JORNADAS.DBF leaves and ASIGT.DBF arrives,
// so recovery must both add and remove names.
const Archivos kNuevo{
    {"PROFT.DBF", "proft nueva"}, {"ASIGT.DBF", "asigt nueva"}, {"SOLUC.DBF", "solución"}};

// One crash point: the contents of the work folder, of the staging folder and of its set-aside
// subfolder, the marker, and the files the work folder must hold after recovery.
struct Caso {
    const char* nombre;
    Archivos trabajo;      // the work folder
    Archivos provisional;  // new files still in the staging folder
    Archivos aparte;       // earlier files set aside
    bool conAparte;        // whether the set-aside folder exists
    Marca marca;
    Archivos esperado;
};

// Lets gtest print a case by its name in failure messages.
std::ostream& operator<<(std::ostream& os, const Caso& c) {
    return os << c.nombre;
}

Archivos soloSolucion() {
    return {{"SOLUC.DBF", "solución"}};
}

// Read in order, the cases follow one commit: new files staged, earlier ones set aside, the
// forward marker written, new files moved in, the set-aside folder emptied, and only the marker
// left. The two Atras cases are an undo caught partway. In each case no version of a file is held
// in two places.
const Caso kCasos[] = {
    {"muerto_en_los_pasos",
     kAnterior,
     {{"PROFT.DBF", "proft nueva"}, {"ASIGT.DBF", "asigt nueva"}},
     {},
     false,
     Marca::Ninguna,
     kAnterior},
    {"muerto_apartando",
     {{"JORNADAS.DBF", "jornadas"}, {"SOLUC.DBF", "solución"}},
     {{"PROFT.DBF", "proft nueva"}, {"ASIGT.DBF", "asigt nueva"}},
     {{"PROFT.DBF", "proft de antes"}},
     true,
     Marca::Ninguna,
     kAnterior},
    {"muerto_antes_de_la_marca",
     soloSolucion(),
     {{"PROFT.DBF", "proft nueva"}, {"ASIGT.DBF", "asigt nueva"}},
     {{"PROFT.DBF", "proft de antes"}, {"JORNADAS.DBF", "jornadas"}},
     true,
     Marca::Ninguna,
     kAnterior},
    {"marca_escrita_nada_colocado",
     soloSolucion(),
     {{"PROFT.DBF", "proft nueva"}, {"ASIGT.DBF", "asigt nueva"}},
     {{"PROFT.DBF", "proft de antes"}, {"JORNADAS.DBF", "jornadas"}},
     true,
     Marca::Adelante,
     kNuevo},
    {"colocando",
     {{"ASIGT.DBF", "asigt nueva"}, {"SOLUC.DBF", "solución"}},
     {{"PROFT.DBF", "proft nueva"}},
     {{"PROFT.DBF", "proft de antes"}, {"JORNADAS.DBF", "jornadas"}},
     true,
     Marca::Adelante,
     kNuevo},
    {"borrando_lo_apartado",
     kNuevo,
     {},
     {{"JORNADAS.DBF", "jornadas"}},
     true,
     Marca::Adelante,
     kNuevo},
    {"solo_queda_la_marca", kNuevo, {}, {}, false, Marca::Adelante, kNuevo},
    {"deshaciendo",
     {{"ASIGT.DBF", "asigt nueva"}, {"SOLUC.DBF", "solución"}},
     {{"PROFT.DBF", "proft nueva"}},
     {{"PROFT.DBF", "proft de antes"}, {"JORNADAS.DBF", "jornadas"}},
     true,
     Marca::Atras,
     kAnterior},
    {"deshaciendo_sin_nada_colocado",
     soloSolucion(),
     {{"PROFT.DBF", "proft nueva"}, {"ASIGT.DBF", "asigt nueva"}},
     {{"PROFT.DBF", "proft de antes"}, {"JORNADAS.DBF", "jornadas"}},
     true,
     Marca::Atras,
     kAnterior},
};

// Creates the folder and its parents before writing, so an empty map still leaves an empty folder
// behind. Bytes are written in binary mode, unchanged.
void escribir(const fs::path& carpeta, const Archivos& archivos) {
    fs::create_directories(carpeta);
    for (const auto& [nombre, bytes] : archivos) {
        std::ofstream(carpeta / nombre, std::ios::binary) << bytes;
    }
}

class Recuperacion : public ::testing::TestWithParam<Caso> {
protected:
    fs::path trabajo() const { return m_raiz.path() / "VTEMP"; }
    // The staging folder sits hidden inside the work folder itself, and recovery has to find it
    // there.
    fs::path provisional() const { return trabajo() / ".provisional-abc123"; }

    // The staging folder is always created, even with no files, while the set-aside subfolder
    // exists only when conAparte says so.
    void preparar(const Caso& c) {
        escribir(trabajo(), c.trabajo);
        escribir(provisional(), c.provisional);
        if (c.conAparte) {
            escribir(provisional() / staged::kSetAside, c.aparte);
        }
        // The marker lists the moved names one per line, each ending in a newline, in map order:
        // ASIGT.DBF, then PROFT.DBF.
        std::string nombres;
        for (const auto& [nombre, bytes] : kNuevo) {
            if (nombre != "SOLUC.DBF") {
                nombres += nombre + "\n";
            }
        }
        if (c.marca == Marca::Adelante) {
            std::ofstream(provisional() / staged::kForwardMarker) << nombres;
        } else if (c.marca == Marca::Atras) {
            std::ofstream(provisional() / staged::kBackMarker) << nombres;
        }
    }

    CarpetaTemporal m_raiz;
};

TEST_P(Recuperacion, TheNextRunLeavesOneWholeSetAndNoStagingFolder) {
    const Caso& c = GetParam();
    preparar(c);
    // Only the work folder is passed; recovery has to find the staging folder by itself.
    staged::recoverInterrupted(trabajo());
    EXPECT_EQ(instantanea(trabajo()), c.esperado);
}

INSTANTIATE_TEST_SUITE_P(CadaMomento, Recuperacion, ::testing::ValuesIn(kCasos),
                         [](const auto& info) { return std::string(info.param.nombre); });

// The work folder has gained another PROFT.DBF since the crash, so the set-aside copy cannot go
// back without overwriting it. Recovery must throw, naming the staging folder and the blocked
// file, and must leave everything as it was.
TEST_F(Recuperacion, ANameTakenSinceKeepsTheOnlyCopyAndSaysWhere) {
    escribir(trabajo(), {{"PROFT.DBF", "otra proft"}, {"SOLUC.DBF", "solución"}});
    escribir(provisional() / staged::kSetAside, {{"PROFT.DBF", "proft de antes"}});
    const Archivos antes = instantanea(trabajo());
    try {
        staged::recoverInterrupted(trabajo());
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Un traspaso anterior quedó interrumpido y no se puede completar ni deshacer: "
                  "sus archivos se conservan en '" +
                      provisional().string() + "'. No se puede devolver '" +
                      (provisional() / staged::kSetAside / "PROFT.DBF").string() +
                      "' a la carpeta de trabajo: ya hay allí otro archivo con ese nombre");
    }
    EXPECT_EQ(instantanea(trabajo()), antes);
}

// Only a folder with the staging prefix counts: another hidden folder, and a plain file named like
// a staging folder, come through recovery untouched.
TEST_F(Recuperacion, OtherHiddenFoldersAndFilesAreLeftAlone) {
    escribir(trabajo(), kAnterior);
    escribir(trabajo() / ".otra", {{"X.DBF", "x"}});
    std::ofstream(trabajo() / ".provisional-archivo") << "no es una carpeta";
    const Archivos antes = instantanea(trabajo());
    staged::recoverInterrupted(trabajo());
    EXPECT_EQ(instantanea(trabajo()), antes);
}

// The run lock against another process: a child takes it and keeps it until told to let go.
bool cerrojoEnOtroProceso(const fs::path& carpeta) {
    // Never freed: the lock lasts until the child exits.
    new WorkFolderLock(carpeta, std::chrono::milliseconds(0));
    // A lock that cannot be taken throws, as the next test shows, so reaching this line means the
    // child holds the folder.
    return true;
}

// The second lock waits up to 200 ms and then throws a message naming the folder; once the child
// lets go, a lock that does not wait succeeds at once.
TEST(WorkFolderLockTest, ASecondRunIsRefusedWhileAnotherHoldsTheFolderAndGetsItAfter) {
    CarpetaTemporal carpeta;
    HijoQueRetiene otro([&] { return cerrojoEnOtroProceso(carpeta.path()); });
    ASSERT_TRUE(otro.reteniendo());
    try {
        WorkFolderLock segundo(carpeta.path(), std::chrono::milliseconds(200));
        ADD_FAILURE() << "two runs at once";
    } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Ya hay otro traspaso en curso en la carpeta de trabajo '" +
                      carpeta.path().string() + "': espere a que termine y vuelva a intentarlo");
    }
    otro.soltar();
    EXPECT_NO_THROW(WorkFolderLock(carpeta.path(), std::chrono::milliseconds(0)));
    EXPECT_EQ(carpeta.entradas(), 0);  // nothing left behind
}

// A folder that does not exist makes the constructor throw Error, even with the default wait.
TEST(WorkFolderLockTest, AMissingFolderIsSaidPlainly) {
    CarpetaTemporal carpeta;
    EXPECT_THROW(WorkFolderLock(carpeta / "no-existe"), Error);
}

}  // namespace
}  // namespace qv::test
