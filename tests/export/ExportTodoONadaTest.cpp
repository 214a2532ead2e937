// An export changes the work folder only when every step has finished: a run that fails, in a
// step or while putting the new tables in place, leaves every file as it was.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "PasosFixture.h"
#include "dbase/Table.h"
#include "export/ExportRun.h"
#include "export/ExportSteps.h"
#include "platform/Error.h"
#include "run/Session.h"
#include "support/ContenidoDeArchivo.h"
#include "support/DocumentoIntercambio.h"
#include "support/FileSizeLimit.h"
#include "support/HijoQueRetiene.h"
#include "support/Instantanea.h"
#include "support/PuertoGrabador.h"
#include "xml/XmlDocument.h"

namespace qv::prueba {
namespace {

namespace fs = std::filesystem;

// One school day with two slots: an earlier export that differs from the sample document's.
const std::string kExportAnterior = documentoDeUnaJornada(2);

// Another program holding a file open: a read lock on it, taken in a child process.
bool bloqueoDeLectura(const fs::path& archivo) {
    const int fd = ::open(archivo.c_str(), O_RDONLY);
    struct flock fl {};
    fl.l_type = F_RDLCK;
    fl.l_whence = SEEK_SET;
    return fd >= 0 && ::fcntl(fd, F_SETLK, &fl) == 0;
}

class ExportTodoONada : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(programa());
        fs::copy_file(fs::path(TM_BIN_DIR) / "NIVELCAN.DBF", programa() / "NIVELCAN.DBF");
        m_session = std::make_unique<Session>(trabajo(), programa());
    }

    fs::path trabajo() const { return m_raiz.path() / "drive_c" / "VTEMP"; }
    fs::path programa() const { return m_raiz.path() / "programa"; }
    Session& session() { return *m_session; }

    static std::string ejemplo() {
        return leerArchivo(fs::path(TM_SOURCE_DIR) / "data" / "ejemplo.xml");
    }

    // Exports BYTES as a document through the whole run.
    void exportar(const std::string& bytes) {
        const fs::path documento = m_raiz.path() / "documento.xml";
        std::ofstream(documento, std::ios::binary) << bytes;
        puerto = puertoDeExportacion();
        puerto.archivo = documento;
        puerto.plantilla = "1";
        BExportarClick(session(), puerto);
    }

    // A work folder after an earlier export, with what the timetabling program leaves beside
    // it: its JORNADAS.DBF, its solution, an index of an older PROFT, and AULAT in another case.
    void carpetaAnterior() {
        std::error_code ec;
        fs::remove_all(trabajo(), ec);
        exportar(kExportAnterior);
        ASSERT_EQ(puerto.mensajes, std::vector<std::string>{"Proceso finalizado"});
        std::ofstream(trabajo() / "JORNADAS.DBF", std::ios::binary) << "jornadas de antes";
        std::ofstream(trabajo() / "SOLUC.DBF", std::ios::binary) << "solución de antes";
        std::ofstream(trabajo() / "PROFT.MDX", std::ios::binary) << "índice de antes";
        fs::rename(trabajo() / "AULAT.DBF", trabajo() / "Aulat.dbf");
        session().ResultadoTraspaso = 0;
    }

    // The run failed with TEXT and left the work folder and the session as they were.
    void sinCambios(const Instantanea& antes, const std::string& texto) {
        try {
            exportar(ejemplo());
            ADD_FAILURE() << "no error";
        } catch (const Error& e) {
            EXPECT_EQ(std::string(e.what()), texto);
        }
        EXPECT_EQ(diferencias(antes, instantanea(trabajo())), std::vector<std::string>{});
        EXPECT_TRUE(puerto.mensajes.empty());
        EXPECT_EQ(session().ResultadoTraspaso, 0);
        EXPECT_EQ(session().carpetaTrabajo, trabajo());
    }

    CarpetaTemporal m_raiz;
    PuertoGrabador puerto;

private:
    std::unique_ptr<Session> m_session;
};

std::string cambiar(std::string texto, const std::string& viejo, const std::string& nuevo) {
    const std::size_t donde = texto.find(viejo);
    EXPECT_NE(donde, std::string::npos) << viejo;
    return donde == std::string::npos ? texto : texto.replace(donde, viejo.size(), nuevo);
}

TEST_F(ExportTodoONada, StepThatFailsLeavesTheWorkFolderAsItWas) {
    struct Caso {
        const char* nombre;
        const char* viejo;
        const char* nuevo;
        const char* texto;
    };
    const Caso casos[] = {
        {"course key that is no integer (courses and groups)",
         R"(<dato nombre_dato="X_OFERTAMATRIG">3101</dato>)",
         R"(<dato nombre_dato="X_OFERTAMATRIG">31x1</dato>)",
         "'31x1' no es un valor entero válido"},
        {"slot start that is no integer (days and slots, the last step)",
         R"(<dato nombre_dato="N_INICIO">495</dato>)",
         R"(<dato nombre_dato="N_INICIO">nueve</dato>)", "'nueve' no es un valor entero válido"},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        carpetaAnterior();
        const Instantanea antes = instantanea(trabajo());
        ASSERT_EQ(antes.count("JORNADAS.DBF"), 1u);
        const std::string documento = cambiar(ejemplo(), caso.viejo, caso.nuevo);
        try {
            exportar(documento);
            ADD_FAILURE() << "no error";
        } catch (const ConversionError& e) {
            EXPECT_EQ(std::string(e.what()), caso.texto);
        }
        EXPECT_EQ(diferencias(antes, instantanea(trabajo())), std::vector<std::string>{});
        EXPECT_EQ(session().ResultadoTraspaso, 0);
        EXPECT_EQ(session().carpetaTrabajo, trabajo());
    }
}

TEST_F(ExportTodoONada, FileHeldByAnotherProgramEndsTheRunBeforeAnythingIsReplaced) {
    struct Caso {
        const char* retenido;
        std::string texto;
    };
    const std::string t = trabajo().string() + "/";
    const Caso casos[] = {
        {"PROFT.DBF",
         "No se puede crear la tabla " + t + "PROFT.DBF: está en uso por otro programa"},
        {"Aulat.dbf",
         "No se puede crear la tabla " + t + "AULAT.DBF: está en uso por otro programa"},
        {"DIASHORAST2.MDX", "No se puede crear la tabla " + t + "DIASHORAST2.DBF: su índice " + t +
                                "DIASHORAST2.MDX está en uso por otro programa"},
        {"PROFT.MDX", "No se puede crear la tabla " + t + "PROFT.DBF: su índice " + t +
                          "PROFT.MDX está en uso por otro programa"},
        {"JORNADAS.DBF",
         "No se puede borrar el archivo " + t + "JORNADAS.DBF: está en uso por otro programa"},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.retenido);
        carpetaAnterior();
        const Instantanea antes = instantanea(trabajo());
        {
            HijoQueRetiene otro([&] { return bloqueoDeLectura(trabajo() / caso.retenido); });
            ASSERT_TRUE(otro.reteniendo());
            sinCambios(antes, caso.texto);
        }
        // Once the other program lets go, the same export goes through.
        exportar(ejemplo());
        EXPECT_EQ(puerto.mensajes, std::vector<std::string>{"Proceso finalizado"});
    }
}

TEST_F(ExportTodoONada, TableThatCannotBeWrittenEndsTheRunWithTheWorkFolderAsItWas) {
    // The sample's ASIGT.DBF takes some 8.6 KB, every other file less than 7.
    carpetaAnterior();
    const Instantanea antes = instantanea(trabajo());
    puerto = puertoDeExportacion();
    puerto.plantilla = "1";
    puerto.archivo = fs::path(TM_SOURCE_DIR) / "data" / "ejemplo.xml";
    try {
        test::FileSizeLimit discoLleno(7000);
        BExportarClick(session(), puerto);
        ADD_FAILURE() << "no error";
    } catch (const TableError& e) {
        const std::string texto = e.what();
        EXPECT_EQ(
            texto.rfind("No se puede escribir en " + trabajo().string() + "/.provisional-", 0), 0u)
            << texto;
        const std::string final = "/ASIGT.DBF: el archivo supera el tamaño máximo permitido";
        EXPECT_TRUE(texto.size() > final.size() &&
                    texto.compare(texto.size() - final.size(), final.size(), final) == 0)
            << texto;
    }
    EXPECT_EQ(diferencias(antes, instantanea(trabajo())), std::vector<std::string>{});
    EXPECT_TRUE(puerto.mensajes.empty());
    EXPECT_EQ(session().ResultadoTraspaso, 0);
}

TEST_F(ExportTodoONada, MoveThatFailsAtTheEndPutsEveryFileBack) {
    // A folder where PERIODOS.DBF belongs: the tables sorted before it are already in place when
    // its move fails, and must go back.
    carpetaAnterior();
    fs::remove(trabajo() / "PERIODOS.DBF");
    fs::create_directory(trabajo() / "PERIODOS.DBF");
    const Instantanea antes = instantanea(trabajo());
    try {
        exportar(ejemplo());
        ADD_FAILURE() << "no error";
    } catch (const TableError& e) {
        const std::string texto = e.what();
        EXPECT_EQ(
            texto.rfind(
                "No se puede crear la tabla " + (trabajo() / "PERIODOS.DBF").string() + ": ", 0),
            0u)
            << texto;
    }
    EXPECT_EQ(diferencias(antes, instantanea(trabajo())), std::vector<std::string>{});
    EXPECT_EQ(session().ResultadoTraspaso, 0);
}

// Another run of the program on the same work folder: the folder's run lock, taken in a child
// process.
bool cerrojoDeTraspaso(const fs::path& carpeta) {
    const int fd = ::open(carpeta.c_str(), O_RDONLY | O_DIRECTORY);
    return fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
}

TEST_F(ExportTodoONada, AnotherRunOnTheSameFolderEndsThisOneBeforeItTouchesAnything) {
    carpetaAnterior();
    const Instantanea antes = instantanea(trabajo());
    HijoQueRetiene otro([&] { return cerrojoDeTraspaso(trabajo()); });
    ASSERT_TRUE(otro.reteniendo());
    sinCambios(antes, "Ya hay otro traspaso en curso en la carpeta de trabajo '" +
                          trabajo().string() + "': espere a que termine y vuelva a intentarlo");
}

TEST_F(ExportTodoONada, TheNextRunRestoresWhatADeadRunSetAsideAndLeavesNoStagingFolder) {
    // A run killed while it moved the earlier tables aside: PROFT is only in its staging folder.
    carpetaAnterior();
    const fs::path muerta = trabajo() / ".provisional-Xy12Zq";
    fs::create_directories(muerta / "anteriores");
    fs::copy_file(trabajo() / "ASIGT.DBF", muerta / "ASIGT.DBF");
    fs::rename(trabajo() / "PROFT.DBF", muerta / "anteriores" / "PROFT.DBF");

    exportar(ejemplo());
    EXPECT_EQ(puerto.mensajes, std::vector<std::string>{"Proceso finalizado"});
    std::vector<std::string> ocultas;
    for (const auto& e : fs::directory_iterator(trabajo())) {
        if (e.path().filename().string()[0] == '.') {
            ocultas.push_back(e.path().filename().string());
        }
    }
    EXPECT_EQ(ocultas, std::vector<std::string>{});
    EXPECT_TRUE(fs::exists(trabajo() / "PROFT.DBF"));
}

TEST_F(ExportTodoONada, CompletedRunWritesWhatTheStepsWriteAndTakesTheOldFilesAway) {
    // The seven steps, their tables written straight into a folder of their own.
    CarpetaTemporal directa;
    {
        Session sesion(directa.path(), programa());
        sesion.DocumentoXML = std::make_unique<XmlDocument>();
        sesion.DocumentoXML->load(fs::path(TM_SOURCE_DIR) / "data" / "ejemplo.xml");
        PuertoGrabador p = puertoDeExportacion();
        p.plantilla = "1";
        TablasDeExportacion nuevas(directa.path(), localToday());
        TraspasarLosSietePasos(sesion, nuevas, p);
        nuevas.escribir();
    }
    Instantanea esperado = instantanea(directa.path());
    ASSERT_EQ(esperado.size(), 11u);  // ten tables and DIASHORAST2.MDX
    carpetaAnterior();
    esperado["SOLUC.DBF"] = leerArchivo(trabajo() / "SOLUC.DBF");  // not ours: left alone

    exportar(ejemplo());
    EXPECT_EQ(puerto.mensajes, std::vector<std::string>{"Proceso finalizado"});
    EXPECT_EQ(session().ResultadoTraspaso, 1);
    // Same names and bytes: JORNADAS.DBF, the old PROFT.MDX, Aulat.dbf and the staging folder are
    // gone.
    EXPECT_EQ(diferencias(esperado, instantanea(trabajo())), std::vector<std::string>{});
    EXPECT_EQ(session().carpetaTrabajo, trabajo());
}

}  // namespace
}  // namespace qv::prueba
