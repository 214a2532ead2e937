// The import's integrity report: each finding from small work-folder tables that give it, and
// close ones that must not.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>

#include "Fixtures.h"
#include "formats/ExchangeDocument.h"
#include "formats/WorkTables.h"
#include "import/ComprobacionImportacion.h"
#include "import/TablasImportacion.h"
#include "import/TraspasarHorarios.h"
#include "support/NombreDeCaso.h"

namespace qv {
namespace {

using prueba::Fila;
using prueba::Leccion;

// A timetable whose round trip loses nothing: Ana's lesson of MAT with unit 1A at slot 11, and
// Luis's duty GUAR, which has no group.
struct Horario {
    // Both teachers have distinct abbreviations and employee numbers, so the base case gives no
    // finding.
    std::vector<Fila> profesores{
        {{"ABREV", "ANA"}, {"NOMBRE", "\xC1lvarez, Ana"}, {"X_EMPLEADO", "1001"}},
        {{"ABREV", "LUI"}, {"NOMBRE", "Luna, Luis"}, {"X_EMPLEADO", "1002"}},
    };
    // Fields run teacher, DIA, HORA, subject, group; DIA 1 and HORA 1 match the single DIASHORAST
    // row, DIHO 11.
    std::vector<Leccion> soluc{
        {"ANA", 1, 1, "MAT", "1A", "", "A1"},
        {"LUI", 1, 1, "GUAR", "", "", ""},
    };
};

// Builds a PROFT row with the three fields the report quotes for a teacher.
Fila profesor(const std::string& abrev, const std::string& nombre, const std::string& numero) {
    return {{"ABREV", abrev}, {"NOMBRE", nombre}, {"X_EMPLEADO", numero}};
}

struct Caso {
    const char* nombre;
    // Edits a fresh copy of the base timetable, so no case sees another's rows.
    std::function<void(Horario&)> cambio;
    std::string esperado;  // the report's details; "" when nothing is found
};

// Lets gtest print a failing case by its name rather than as raw bytes.
void PrintTo(const Caso& caso, std::ostream* os) {
    *os << caso.nombre;
}

class ComprobacionImportacionTest : public ::testing::TestWithParam<Caso> {
protected:
    // Writes the work folder from h, runs the timetable transfer over it and returns only the
    // report's detail text.
    std::string informe(const Horario& h) {
        const auto& c = m_carpeta.path();
        // Empty tables come first; the tables written after them carry the rows this timetable
        // needs.
        prueba::crearTablasVacias(c);
        prueba::crearTabla(c, tablas::PROFT, h.profesores);
        prueba::crearTabla(
            c, tablas::ASIGT,
            {{{"CASIG", "MAT"}, {"CGRUP", "1A"}, {"CLAVE", "M100"}, {"CLAVECURSO", "C10"}}});
        prueba::crearTabla(c, tablas::ASIGNOMT,
                           {{{"COD", "MAT"}, {"NOMBRE", "Matem\xE1ticas"}},
                            {{"COD", "GUAR"}, {"CODTAREA", "T77"}}});
        prueba::crearTabla(c, tablas::GRUPOST,
                           {{{"ABREV", "1A"}, {"CLAVE", "U1"}, {"CLAVECURSO", "C10"}}});
        prueba::crearTabla(c, tablas::DIASHORAST,
                           {{{"DIHO", "11"},
                             {"CODDIHO", "TR11"},
                             {"DIA", "1"},
                             {"HORA", "1"},
                             {"HORADESDE", "08:00"},
                             {"HORAHASTA", "08:55"}}});
        prueba::escribirSoluc(c / "SOLUC.DBF", h.soluc);

        // The check is built over the same tables before the transfer runs, so it can collect what
        // the transfer reports.
        const TablasImportacion tablas(c);
        ComprobacionImportacion comprobacion(tablas);
        AvisosHorarios avisos;
        // Incomplete activities reach the report only through this callback, which forwards each
        // one the transfer flags.
        avisos.actividadIncompleta = [&](int fila, const ActividadIncompleta& falta) {
            comprobacion.anotar(fila, falta);
        };
        // An empty BLOQUE_DATOS only gives the transfer a document to write into; what it writes
        // is not checked here.
        XmlDocument doc;
        doc.loadXml("<SERVICIO><BLOQUE_DATOS/></SERVICIO>");
        TraspasarHorarios(doc, bloqueDatos(doc), tablas, Periodo{}, avisos);
        return comprobacion.informe().detalle();
    }

    prueba::CarpetaTemporal m_carpeta;
};

TEST_P(ComprobacionImportacionTest, Hallazgo) {
    Horario horario;
    // The case's change is applied to a copy of the base timetable before the folder is built.
    GetParam().cambio(horario);
    EXPECT_EQ(informe(horario), GetParam().esperado);
}

// Each finding is paired with a close case that must give none: a second lesson, an abbreviation
// of one's own, a duty without a group.
const Caso kCasos[] = {
    {"nothing", [](Horario&) {}, ""},
    {"a teacher PROFT lacks",
     [](Horario& h) {
         // Two XYZ rows with a day give "'XYZ': 2 filas"; the DIA 0 row is counted only in the
         // day-less finding.
         h.soluc.push_back({"XYZ", 1, 1, "MAT", "1A", "", ""});
         h.soluc.push_back({"XYZ", 2, 1, "MAT", "1A", "", ""});
         h.soluc.push_back({"XYZ", 0, 1, "MAT", "1A", "", ""});
     },
     "profesores de SOLUC que PROFT no tiene (1 caso): sus clases no pasan al resultado.\n"
     "  - 'XYZ': 2 filas\n"
     "filas de SOLUC sin día, con DIA 0 (1 caso): no pasan al resultado.\n"},
    {"a second lesson of a known teacher",
     [](Horario& h) {
         // A known teacher with a second, complete lesson is no finding.
         h.soluc.push_back({"LUI", 1, 1, "MAT", "1A", "", ""});
     },
     ""},
    {"rows without a day",
     [](Horario& h) {
         // The count is of rows, two here, though they belong to different teachers.
         h.soluc.push_back({"ANA", 0, 1, "MAT", "1A", "", ""});
         h.soluc.push_back({"LUI", 0, 2, "GUAR", "", "", ""});
     },
     "filas de SOLUC sin día, con DIA 0 (2 casos): no pasan al resultado.\n"},
    {"teachers sharing an abbreviation",
     [](Horario& h) { h.profesores.push_back(profesor("ANA", "Arias, Ana", "1003")); },
     "profesores que comparten abreviatura en PROFT (1 caso): el resultado da a cada uno las "
     "clases de todos.\n"
     "  - 'ANA': Álvarez, Ana (empleado 1001); Arias, Ana (empleado 1003)\n"},
    {"teachers with abbreviations of their own",
     [](Horario& h) { h.profesores.push_back(profesor("ANA1", "Arias, Ana", "1003")); }, ""},
    // Group 9Z is in neither ASIGT nor GRUPOST; hour 5 of day 1 is no slot.
    {"activities written incomplete",
     [](Horario& h) {
         // ASIGT pairs MAT only with 1A, so this 9Z row leaves Ana without subject, unit and
         // course.
         h.soluc.push_back({"ANA", 1, 1, "MAT", "9Z", "", ""});
         // Hour 5 has no DIASHORAST row, so each of these two rows lacks a slot; the count of 2 is
         // of teachers.
         h.soluc.push_back({"ANA", 1, 5, "MAT", "1A", "", ""});
         h.soluc.push_back({"LUI", 1, 5, "GUAR", "", "", ""});
     },
     "profesores con actividades incompletas en el resultado (2 casos): el sistema de gestión las "
     "recibirá con datos vacíos.\n"
     "  - Álvarez, Ana (empleado 1001): 1 sin materia, 1 sin unidad, 1 sin curso, 1 sin tramo\n"
     "  - Luna, Luis (empleado 1002): 1 sin tramo\n"},
    {"a duty, which has no group",
     [](Horario& h) {
         // A duty with an empty group is not an incomplete activity, even for a teacher who also
         // has lessons.
         h.soluc.push_back({"ANA", 1, 1, "GUAR", "", "", ""});
     },
     ""},
};

INSTANTIATE_TEST_SUITE_P(Casos, ComprobacionImportacionTest, ::testing::ValuesIn(kCasos),
                         [](const ::testing::TestParamInfo<Caso>& info) {
                             // Each instance takes its test name from the case's nombre through
                             // prueba::nombreDeCaso.
                             return prueba::nombreDeCaso(info.param.nombre);
                         });

}  // namespace
}  // namespace qv
