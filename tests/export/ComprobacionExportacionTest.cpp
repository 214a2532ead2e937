// The export's integrity report: each finding from a small document that gives it, and a close
// document that must not.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "PasosFixture.h"
#include "export/ComprobacionExportacion.h"
#include "export/ExportSteps.h"
#include "support/NombreDeCaso.h"
#include "support/PuertoGrabador.h"

namespace qv::prueba {
namespace {

using Grupos = std::map<std::string, std::vector<Fila>>;

// A school whose round trip loses nothing: one subject, duty, teacher, room, course, unit, slot
// and school day.
Grupos escuela() {
    // The rows are linked so the round trip loses nothing: the subject and unit 101 both name
    // course 42, which SetUp puts in the level table, and the slot's last value, 1, names the one
    // school day. Each case below changes a few values of this school, so any finding comes from
    // that change alone.
    return {
        {"MATERIAS", {{"42", "5001", "Matemáticas", "MAT", "240"}}},
        {"ACTIVIDADES", {{"1", "GUA", "Guardia"}}},
        {"EMPLEADOS", {{"1234", "01/09/2010", "Ciencias", "García", "López", "Juan", "JGL1"}}},
        {"DEPENDENCIAS", {{"TALL", "Taller 1"}}},
        {"CURSOS_DEL_CENTRO", {{"42", "1º ESO"}}},
        {"UNIDADES", {{"101", "1º ESO A", "42"}}},
        {"TRAMOS_HORARIOS", {{"T1", "1ª", "480", "540", "1"}}},
        {"JORNADAS_ESCOLARES", {{"1", "Jornada de mañana", "15/09/2026", "22/06/2027"}}},
    };
}

// Keeps the hire date and department of the base teacher, so two teachers built here differ only
// in number, surnames, name and abbreviation.
Fila empleado(const std::string& numero, const std::string& apellido1, const std::string& apellido2,
              const std::string& nombre, const std::string& abreviatura) {
    return {numero, "01/09/2010", "Ciencias", apellido1, apellido2, nombre, abreviatura};
}

// One parameter of the suite: nombre also names the generated test, cambio is applied to a fresh
// copy of escuela(), and esperado is compared with the whole report text, lines and their order
// included.
struct Caso {
    const char* nombre;
    std::function<void(Grupos&)> cambio;
    std::string esperado;  // the report's details; "" when nothing is found
};

// googletest calls this to print the parameter in failure messages; without it the Caso,
// std::function included, would be printed as raw bytes.
void PrintTo(const Caso& caso, std::ostream* os) {
    *os << caso.nombre;
}

// googletest builds a new fixture for each case, so no loaded document or written table passes
// from one case to the next.
class ComprobacionExportacionTest : public PasoTest, public ::testing::WithParamInterface<Caso> {
protected:
    void SetUp() override {
        // Courses 42 and 43 are in the level table and 44 is not; that is why adding course 44 is
        // reported while adding course 43 gives nothing.
        crearNivelcan(m_programa.path(), {{42, "ESO", "ESO"}, {43, "ESO", "ESO"}});
    }

    std::string informe(const Grupos& grupos) {
        // std::map iterates by group name, so the groups always reach the document in the same
        // order.
        std::vector<GrupoDatos> documento;
        for (const auto& [seq, registros] : grupos) {
            documento.push_back({seq, registros});
        }
        cargar(documento);
        PuertoGrabador port = puertoDeExportacion();
        // The report reads what the steps left in m_nuevas, so it is taken only after all seven
        // have run.
        TraspasarLosSietePasos(m_session, m_nuevas, port);
        return comprobarExportacion(m_session, m_nuevas).detalle();
    }
};

// Every case starts from the same complete school, so the lines expected can only come from its
// own cambio.
TEST_P(ComprobacionExportacionTest, Hallazgo) {
    Grupos grupos = escuela();
    GetParam().cambio(grupos);
    EXPECT_EQ(informe(grupos), GetParam().esperado);
}

// Header of the teacher finding; one detail line per clashing abbreviation follows it.
const char* const kProfesores =
    "profesores que comparten abreviatura en PROFT (1 caso): la importación dará a cada uno las "
    "clases de los otros.\n";
// The line of the cut keys, with how many ("1 caso", "2 casos").
std::string clavesRecortadas(const std::string& cuantos) {
    // The caller passes the count already worded, since the report writes '1 caso' but '2 casos'.
    return "claves recortadas al ancho de su campo (" + cuantos +
           "): la importación devolverá la clave recortada, que el sistema de gestión no conoce.\n";
}
// Header of the finding for subjects that get no ASIGT row; one detail line per subject follows
// it.
const char* const kNoLlegan =
    "materias que no llegan a ASIGT (1 caso): Velkorin no las planificará.\n";

// Eleven units named alike after one named '1º10': the eleventh is numbered '1ºE10', written
// '1º10'.
void unidadesNumeradas(Grupos& g, int cuantas) {
    // Unit 100 is the odd name and units 101 upwards are '1º ESO A', 'B' and so on. With 11 the
    // last is unit 111, '1º ESO K', which the report pairs with unit 100; with 10 the units stop
    // at 'J' and nothing clashes.
    g["UNIDADES"] = {{"100", "1º10", "42"}};
    for (int i = 0; i < cuantas; ++i) {
        g["UNIDADES"].push_back({std::to_string(101 + i),
                                 "1º ESO " + std::string(1, static_cast<char>('A' + i)), "42"});
    }
}

// Cases come in pairs, a change that gives a finding and a close one that must give none, so a
// check that reports too much fails the second of the pair.
const Caso kCasos[] = {
    {"nothing", [](Grupos&) {}, ""},
    // The 'JGL10' the document chose is another abbreviation until the field cuts it.
    {"teachers sharing an abbreviation",
     [](Grupos& g) {
         g["EMPLEADOS"].push_back(empleado("5678", "Gómez", "Lara", "José", "JGL10"));
     },
     std::string(kProfesores) +
         "  - 'JGL1': García López, Juan (empleado 1234); Gómez Lara, José (empleado 5678)\n"},
    {"teachers numbered apart",
     [](Grupos& g) { g["EMPLEADOS"].push_back(empleado("5678", "Gómez", "Lara", "José", "JGL1")); },
     ""},
    {"rooms sharing a code",
     [](Grupos& g) {
         // 'TALLE' is cut to the four-character 'TALL' of the first room, and that cut copy is
         // what clashes in AULAT.
         g["DEPENDENCIAS"].push_back({"TALLE", "Taller 2"});
     },
     "dependencias que comparten código en AULAT (1 caso): Velkorin no las distingue.\n"
     "  - 'TALL': Taller 1; Taller 2\n"},
    {"rooms numbered apart",
     [](Grupos& g) {
         // Here the document itself repeats 'TALL' and the report stays empty: a code the document
         // repeats is kept apart by the steps, unlike the clash the cut makes above.
         g["DEPENDENCIAS"].push_back({"TALL", "Taller 2"});
     },
     ""},
    {"units sharing an abbreviation", [](Grupos& g) { unidadesNumeradas(g, 11); },
     "unidades que comparten abreviatura en GRUPOST (1 caso): Velkorin no las distingue y sus "
     "horarios se mezclan.\n"
     "  - '1º10': 1º10 (unidad 100); 1º ESO K (unidad 111)\n"},
    {"units numbered apart", [](Grupos& g) { unidadesNumeradas(g, 10); }, ""},
    {"a duty with a subject's code",
     [](Grupos& g) {
         // Subjects and duties both land in ASIGNOMT, so a duty coded 'MAT' clashes there with the
         // subject coded 'MAT'.
         g["ACTIVIDADES"].push_back({"2", "MAT", "Matemáticas recreativas"});
     },
     "materias y actividades que comparten código en ASIGNOMT (1 caso): Velkorin no las distingue "
     "y sus horarios se mezclan.\n"
     "  - 'MAT': Matemáticas; Matemáticas recreativas\n"},
    {"a duty with its own code",
     [](Grupos& g) {
         // 'MATR' differs from 'MAT' in length, so subject and duty stay distinct in ASIGNOMT.
         g["ACTIVIDADES"].push_back({"2", "MATR", "Matemáticas recreativas"});
     },
     ""},
    {"unit key cut", [](Grupos& g) { g["UNIDADES"][0][0] = "12345678901"; },
     clavesRecortadas("1 caso") +
         "  - unidad '12345678901' queda '1234567890' (GRUPOST.CLAVE, 10 caracteres)\n"},
    {"employee and slot keys cut",
     [](Grupos& g) {
         // Both keys have 11 characters against fields of 10, so both are listed under one header
         // counted '2 casos', the employee first.
         g["EMPLEADOS"][0][0] = "12345678901";
         g["TRAMOS_HORARIOS"][0][0] = "T1234567890";
     },
     clavesRecortadas("2 casos") +
         "  - empleado '12345678901' queda '1234567890' (PROFT.X_EMPLEADO, 10 caracteres)\n"
         "  - tramo 'T1234567890' queda 'T123456789' (DIASHORAST.CODDIHO, 10 caracteres)\n"},
    {"keys as wide as their fields",
     [](Grupos& g) {
         // Ten characters fill each field exactly and nothing is cut.
         g["UNIDADES"][0][0] = "1234567890";
         g["EMPLEADOS"][0][0] = "1234567890";
     },
     ""},
    {"a subject whose course has no units",
     [](Grupos& g) {
         // Course 43 is in the level table, so the only finding is that the subject's course has
         // no unit for its ASIGT rows.
         g["CURSOS_DEL_CENTRO"].push_back({"43", "2º ESO"});
         g["MATERIAS"].push_back({"43", "5003", "Física", "FIS", "240"});
     },
     std::string(kNoLlegan) +
         "  - 'Física' (materia 5003, curso 43): su curso no tiene unidades\n"},
    {"a subject whose course has units",
     [](Grupos& g) {
         // Course 42 already has unit 101, so the new subject reaches ASIGT.
         g["MATERIAS"].push_back({"42", "5003", "Física", "FIS", "240"});
     },
     ""},
    // Names compare upper-cased on a to z only: 'matemáticas' finds 'Matemáticas' first.
    {"a subject taking another's code",
     [](Grupos& g) {
         // 'MATE' is this subject's own code, yet the report sends it to ASIGT with 'MAT' of
         // subject 5001, because its name matches first.
         g["MATERIAS"].push_back({"42", "5002", "matemáticas", "MATE", "240"});
     },
     "materias que van a ASIGT con el código de otra (1 caso): sus clases volverán como de la otra "
     "materia.\n"
     "  - 'matemáticas' (materia 5002, código 'MATE') va con el código 'MAT' de la materia 5001\n"},
    {"a subject with a name of its own",
     [](Grupos& g) {
         // 'Matemáticas II' does not match 'Matemáticas' when upper-cased, so this subject keeps
         // its own code.
         g["MATERIAS"].push_back({"42", "5002", "Matemáticas II", "MATE", "240"});
     },
     ""},
    {"a course the level table lacks",
     [](Grupos& g) {
         // Course 44 is not among the courses SetUp wrote, so it is written with level 'Niv'.
         g["CURSOS_DEL_CENTRO"].push_back({"44", "3º ESO"});
     },
     "cursos que NIVELCAN.DBF no tiene (1 caso): se escriben con el nivel 'Niv'.\n  - curso 44\n"},
    {"a course the level table has",
     [](Grupos& g) {
         g["CURSOS_DEL_CENTRO"].push_back({"43", "2º ESO"});
     },
     ""},
    {"a unit of a course not in the document",
     [](Grupos& g) {
         // Course 99 is in no CURSOS_DEL_CENTRO row of the document.
         g["UNIDADES"].push_back({"102", "1º ESO B", "99"});
     },
     "unidades cuyo curso no está en el documento (1 caso): se escriben sin nivel ni curso.\n"
     "  - '1º ESO B' (unidad 102, curso 99)\n"},
    {"a second unit of the course",
     [](Grupos& g) {
         g["UNIDADES"].push_back({"102", "1º ESO B", "42"});
     },
     ""},
    {"a letter Windows-1252 lacks", [](Grupos& g) { g["EMPLEADOS"][0][5] = "Łukasz"; },
     "textos con caracteres que Windows-1252 no tiene (1 caso): se escriben con '?' en su lugar.\n"
     "  - 'Łukasz' queda '?ukasz'\n"},
    {"letters Windows-1252 has", [](Grupos& g) { g["EMPLEADOS"][0][5] = "Íñigo Œ €"; }, ""},
    {"a subject name cut",
     [](Grupos& g) { g["MATERIAS"][0][2] = "Educación para la ciudadanía y los derechos humanos"; },
     "nombres recortados al ancho de su campo (1 caso): Velkorin los muestra incompletos.\n"
     "  - 'Educación para la ciudadanía y los derechos humanos' (ASIGNOMT.NOMBRE, 40 "
     "caracteres)\n"},
    {"a unit name cut in its description",
     [](Grupos& g) { g["UNIDADES"][0][1] = std::string(39, 'U'); },
     "nombres recortados al ancho de su campo (1 caso): Velkorin los muestra incompletos.\n"
     "  - '" +
         std::string(39, 'U') + "' (GRUPOST.DESCRIP, 40 caracteres)\n"},
    {"names as wide as their fields",
     [](Grupos& g) {
         // 40 characters fill ASIGNOMT.NOMBRE. A 38-character unit name passes where the 39 above
         // is reported, since GRUPOST.DESCRIP's 40 characters hold more than the name. 15 is the
         // width the slot's name is tested at.
         g["MATERIAS"][0][2] = std::string(40, 'M');
         g["UNIDADES"][0][1] = std::string(38, 'U');
         g["TRAMOS_HORARIOS"][0][1] = std::string(15, 'T');
     },
     ""},
    {"a school day without slots", [](Grupos& g) { g["TRAMOS_HORARIOS"][0][4] = "2"; },
     "jornadas elegidas sin tramos horarios (1 caso): el horario no tendrá horas.\n"
     "  - jornada '1' (Jornada de mañana)\n"},
    {"slots starting together",
     [](Grupos& g) {
         // T1B starts at minute 480, like T1; 480 / 60 gives the 08:00 the report prints.
         g["TRAMOS_HORARIOS"].push_back({"T1B", "1ªB", "480", "510", "1"});
     },
     "tramos horarios que empiezan a la misma hora (1 caso): Velkorin les da la misma hora.\n"
     "  - 'T1' y 'T1B' a las 08:00 (hora 1)\n"},
    {"slots one after another",
     [](Grupos& g) {
         // T2 starts at 540, the minute T1 ends, so no two slots share a start.
         g["TRAMOS_HORARIOS"].push_back({"T2", "2ª", "540", "600", "1"});
     },
     ""},
};

INSTANTIATE_TEST_SUITE_P(Casos, ComprobacionExportacionTest, ::testing::ValuesIn(kCasos),
                         [](const ::testing::TestParamInfo<Caso>& info) {
                             // Each test is named from its case's nombre through nombreDeCaso;
                             // googletest rejects duplicate names, so the nombres must stay
                             // distinct after that conversion.
                             return prueba::nombreDeCaso(info.param.nombre);
                         });

}  // namespace
}  // namespace qv::prueba
