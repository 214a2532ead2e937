/*
 * Checks how exchange documents are read and written. registrosDe collects the records of a named
 * grupo_datos inside BLOQUE_DATOS, and Registro gives their dato items trimmed or untrimmed.
 * annoAcademico takes the year text, and nuevoGrupo, ponerRegistros, agregarDato and
 * escribirCabecera build output whose bytes are compared whole. Reading tests first load a fixture
 * file or inline XML into an XmlDocument; writing tests then serialise it with toBytes or save it.
 * Parameterised suites name each case by its what field, so a failure reads as the rule that
 * broke.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "formats/ExchangeDocument.h"
#include "platform/Error.h"
#include "support/CarpetaTemporal.h"
#include "support/ContenidoDeArchivo.h"
#include "support/Herramientas.h"
#include "support/Proceso.h"

using namespace qv;
namespace fs = std::filesystem;

namespace {

// Fixtures sit under the xml subfolder of the test data directory that the build passes in as
// TM_TEST_DATA_DIR.
fs::path fixture(const std::string& name) {
    return fs::path(TM_TEST_DATA_DIR) / "xml" / name;
}

// The first data item of every record of group SEQ in document FILE.
std::vector<std::string> primerosDatos(const std::string& file, const std::string& seq) {
    XmlDocument doc;
    doc.load(fixture(file));
    std::vector<std::string> out;
    // Only item 0 of each record is kept, which is enough to tell which records were found and in
    // what order.
    for (const Registro& r : registrosDe(doc, seq)) {
        out.push_back(r.valor(0));
    }
    return out;
}

using Lista = std::vector<std::string>;

// ---- Reading rules

struct GroupCase {
    // Becomes the case's test name, so it may hold only letters, digits and underscores, as gtest
    // requires of parameter names.
    const char* what;
    const char* file;
    const char* seq;
    // The expected first item of each record found, in document order; empty when the group must
    // yield nothing.
    Lista firstItems;
};

// gtest calls this to show a parameter in its messages; printing only the name keeps a failure
// short instead of dumping the struct's bytes.
void PrintTo(const GroupCase& c, std::ostream* os) {
    *os << c.what;
}

class RecordGroups : public ::testing::TestWithParam<GroupCase> {};

TEST_P(RecordGroups, FindExactlyTheRecordsOfTheGroup) {
    EXPECT_EQ(primerosDatos(GetParam().file, GetParam().seq), GetParam().firstItems);
}

// The lambda turns each case's what into the last part of its name, e.g.
// Rules/RecordGroups.FindExactlyTheRecordsOfTheGroup/missing_group.
INSTANTIATE_TEST_SUITE_P(
    Rules, RecordGroups,
    ::testing::Values(
        GroupCase{"no_data_block", "sin_bloque_datos.xml", "MATERIAS", {}},
        GroupCase{"lower_case_name_is_another_group", "materias_minusculas.xml", "MATERIAS", {}},
        GroupCase{"lower_case_name_found_as_written", "materias_minusculas.xml", "materias", {"1"}},
        // The nested grupo_datos is not a record, nor is the group outside BLOQUE_DATOS.
        GroupCase{"nested_group_not_a_record", "registro_anidado.xml", "MATERIAS", {"M1"}},
        GroupCase{"two_groups_of_one_name", "dos_grupos.xml", "DEPENDENCIAS", {"A1", "A2", "A3"}},
        GroupCase{"missing_group", "dos_grupos.xml", "MATERIAS", {}}),
    [](const auto& info) { return std::string(info.param.what); });

// A record's items are only its direct dato children, so the fixture's deeper dato does not raise
// numDatos above 2.
TEST(Registro, ADeeperDatoIsNotAnItem) {
    XmlDocument doc;
    doc.load(fixture("registro_anidado.xml"));
    const std::vector<Registro> registros = registrosDe(doc, "MATERIAS");
    ASSERT_EQ(registros.size(), 1u);
    EXPECT_EQ(registros[0].numDatos(), 2);
    EXPECT_EQ(registros[0].valor(0), "M1");
    EXPECT_EQ(registros[0].valor(1), "Lengua");
}

// valor trims surrounding white space and returns bytes in the single-byte table code page.
// valorSinRecortar keeps the spaces, tab and line feed as read.
TEST(Registro, ValuesAreTrimmedAndInTheTableCodePage) {
    XmlDocument doc;
    doc.load(fixture("valores_con_blancos.xml"));
    const std::vector<Registro> registros = registrosDe(doc, "EMPLEADOS");
    ASSERT_EQ(registros.size(), 1u);
    EXPECT_EQ(registros[0].valor(0),
              "Mar\xED"
              "a Jos\xE9");
    EXPECT_EQ(registros[0].valor(1),
              "Pe\xF1"
              "a");
    EXPECT_EQ(registros[0].valorSinRecortar(0),
              "   Mar\xED"
              "a Jos\xE9\n");
    EXPECT_EQ(registros[0].valorSinRecortar(1),
              "\t Pe\xF1"
              "a \n");  // the parser folds \r\n
}

// leible is false for the first record of the fixture. valor and valorSinRecortar return an empty
// string, rather than failing, both for an item present without text and for an index past the
// last item.
TEST(Registro, ShortRecordsAreNotReadableAndMissingItemsReadEmpty) {
    XmlDocument doc;
    doc.load(fixture("registro_corto.xml"));
    const std::vector<Registro> registros = registrosDe(doc, "DEPENDENCIAS");
    ASSERT_EQ(registros.size(), 3u);
    EXPECT_FALSE(registros[0].leible());
    EXPECT_TRUE(registros[1].leible());
    EXPECT_TRUE(registros[2].leible());
    EXPECT_EQ(registros[2].valor(1), "");  // present, without text
    EXPECT_EQ(registros[1].valor(5), "");  // beyond the last item
    EXPECT_EQ(registros[1].valorSinRecortar(5), "");
}

// A record knows whether the code page lost a character of it: a '?' it wrote, not one typed.
TEST(Registro, CharactersTheCodePageLacks) {
    struct Caso {
        const char* que;
        const char* declaracion;
        std::string datos;  // in the declared encoding
        // The expected result of tieneCaracteresSinCodigo for this case.
        bool sinCodigo;
    };
    // Cases vary one thing at a time: a character the code page can or cannot hold, given directly
    // or as a character reference, with or without a typed '?' beside it. A '?' on its own never
    // counts as a loss.
    const std::vector<Caso> casos = {
        {"ascii", "UTF-8", "<dato>Lengua</dato><dato>L1</dato>", false},
        {"accents of the code page", "UTF-8",
         "<dato>Ma\xC3\xB1"
         "ana</dato><dato>\xE2\x82\xAC</dato>",
         false},
        {"a question mark typed", "UTF-8",
         "<dato>\xC2\xBFQu\xC3\xA9"
         "?</dato><dato>?</dato>",
         false},
        {"a letter outside it", "UTF-8", "<dato>ok</dato><dato>Micha\xC5\x82</dato>", true},
        {"outside it, beside a typed ?", "UTF-8", "<dato>\xC5\x82?</dato><dato>x</dato>", true},
        {"by character reference", "ISO-8859-1", "<dato>&#322;</dato><dato>x</dato>", true},
        {"latin-1 document", "ISO-8859-1",
         "<dato>Jos\xE9</dato><dato>Pe\xF1"
         "a</dato>",
         false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.que);
        XmlDocument doc;
        // Each case is wrapped in the smallest shape registrosDe reads: SERVICIO, BLOQUE_DATOS, a
        // grupo_datos with seq M, and one inner grupo_datos as the single record. The declared
        // encoding decides how the same data bytes are decoded.
        doc.loadXml(std::string("<?xml version=\"1.0\" encoding=\"") + c.declaracion +
                    "\"?><SERVICIO><BLOQUE_DATOS><grupo_datos seq=\"M\"><grupo_datos>" + c.datos +
                    "</grupo_datos></grupo_datos></BLOQUE_DATOS></SERVICIO>");
        const std::vector<Registro> registros = registrosDe(doc, "M");
        ASSERT_EQ(registros.size(), 1u);
        EXPECT_EQ(registros[0].tieneCaracteresSinCodigo(), c.sinCodigo);
    }
}

// seq values holding double quotes, apostrophes or both, written with either quoting in the XML,
// must be found by their decoded name.
TEST(RegistrosDe, NamesWithQuotesAreMatchedLiterally) {
    XmlDocument doc;
    doc.loadXml(
        "<SERVICIO><BLOQUE_DATOS>"
        "<grupo_datos seq='a\"b&apos;c'><grupo_datos><dato>1</dato><dato>x</dato></grupo_datos>"
        "</grupo_datos>"
        "<grupo_datos seq='d\"e'><grupo_datos><dato>2</dato><dato>x</dato></grupo_datos>"
        "</grupo_datos>"
        "<grupo_datos seq=\"f'g\"><grupo_datos><dato>3</dato><dato>x</dato></grupo_datos>"
        "</grupo_datos>"
        "</BLOQUE_DATOS></SERVICIO>");
    EXPECT_EQ(registrosDe(doc, "a\"b'c").size(), 1u);
    EXPECT_EQ(registrosDe(doc, "d\"e").at(0).valor(0), "2");
    EXPECT_EQ(registrosDe(doc, "f'g").at(0).valor(0), "3");
    // Matched literally, this name equals no seq in the document, so the result is empty.
    EXPECT_TRUE(registrosDe(doc, "\"] | //dato | x[\"").empty());
    // The empty name matches no group either.
    EXPECT_TRUE(registrosDe(doc, "").empty());
}

// ---- Academic year

struct YearCase {
    const char* what;
    std::string xml;
    // The expected return of annoAcademico; empty when there is no BLOQUE_DATOS or it has no
    // children.
    std::string year;
};

void PrintTo(const YearCase& c, std::ostream* os) {
    *os << c.what;
}

class AnnoAcademico : public ::testing::TestWithParam<YearCase> {};

// annoAcademico keeps at most four characters of the first group's text. In characters_not_bytes a
// two-byte UTF-8 character counts as one of the four and comes back as a single code-page byte.
TEST_P(AnnoAcademico, FirstFourCharactersOfTheFirstGroupsText) {
    XmlDocument doc;
    doc.loadXml(GetParam().xml);
    EXPECT_EQ(annoAcademico(doc), GetParam().year);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AnnoAcademico,
    ::testing::Values(
        YearCase{"shorter_text_whole", prueba::leerArchivo(fixture("anno_07.xml")), "07"},
        YearCase{"text_of_all_items", prueba::leerArchivo(fixture("anno_2009.xml")), "2009"},
        YearCase{"characters_not_bytes",
                 "<SERVICIO><BLOQUE_DATOS><g>A\xC3\xB1o 2009</g></BLOQUE_DATOS></SERVICIO>",
                 "A\xF1o "},
        YearCase{"no_data_block", "<SERVICIO/>", ""},
        YearCase{"empty_data_block", "<SERVICIO><BLOQUE_DATOS/></SERVICIO>", ""}),
    [](const auto& info) { return std::string(info.param.what); });

// ---- Writing

TEST(Escritura, ADatoInFourMoves) {
    // Four moves build a dato: nuevoGrupo makes the grupo_datos with its seq, ponerRegistros adds
    // the registros count, the group is attached to the root, and agregarDato appends a dato with
    // nombre_dato.
    XmlDocument doc;
    doc.appendChild(doc.createElement("r"));
    XmlNode grupo = nuevoGrupo(doc, "HORARIO_REGULAR_PROFESOR_1");
    ponerRegistros(grupo, 12);
    doc.documentElement().appendChild(grupo);
    // The value is given in the code page and comes out converted to UTF-8 in this document, as
    // the expected bytes show.
    agregarDato(doc, grupo, "D_NOMBRE", "Mu\xF1oz 1\xBA \x80");
    // An empty value gives an empty dato element, written self-closed.
    agregarDato(doc, grupo, "VACIO", "");
    EXPECT_EQ(doc.toBytes(),
              "<r><grupo_datos seq=\"HORARIO_REGULAR_PROFESOR_1\" registros=\"12\">"
              "<dato nombre_dato=\"D_NOMBRE\">Mu\xC3\xB1oz 1\xC2\xBA \xE2\x82\xAC</dato>"
              "<dato nombre_dato=\"VACIO\"/></grupo_datos></r>\n");
}

// escribirCabecera puts a new SERVICIO root holding BLOQUE_DATOS and the ANNO_ACADEMICO group in
// place of the old root. It keeps the declaration, comments and processing instruction around the
// root, and returns the BLOQUE_DATOS node.
TEST(Escritura, HeaderReplacesTheRootAndKeepsWhatIsOutside) {
    XmlDocument doc;
    doc.load(fixture("latin1.xml"));
    const std::string anno = annoAcademico(doc);
    ASSERT_EQ(anno, "2009");
    // Read before the header is written, to check afterwards that these records outlive the root
    // they came from.
    const std::vector<Registro> antes = registrosDe(doc, "DEPENDENCIAS");

    XmlNode bloque = escribirCabecera(doc, "11/12/2026 13:05:00", anno);
    EXPECT_EQ(bloque.name(), "BLOQUE_DATOS");
    EXPECT_EQ(antes.at(0).valor(0), "A1");  // records of the old root stay readable
    // The new root holds only the year group, so the old groups are no longer found.
    EXPECT_TRUE(registrosDe(doc, "DEPENDENCIAS").empty());

    const std::string bytes = doc.toBytes();
    EXPECT_EQ(bytes,
              "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
              "<!-- Exportaci\xF3n de Ondivia -->\n"
              "<?generador versi\xF3n=\"3\"?>\n"
              "<!-- fin -->\n"
              "<SERVICIO modulo=\"HORARIOS\" tipo=\"I\" autor=\"HORARIOS\" "
              "fecha=\"11/12/2026 13:05:00\"><BLOQUE_DATOS>"
              "<grupo_datos seq=\"ANNO_ACADEMICO\"><dato nombre_dato=\"C_ANNO\">2009</dato>"
              "</grupo_datos></BLOQUE_DATOS></SERVICIO>\n");
    // What the import appends next lands after the year group.
    bloque.appendChild(nuevoGrupo(doc, "HORARIOS_REGULARES"));
    // item(1) is the second grupo_datos, because index 0 is the year group; groups appended later
    // follow it.
    EXPECT_EQ(bloque.selectNodes("grupo_datos").item(1).attribute("seq"), "HORARIOS_REGULARES");
}

// A root other than SERVICIO is replaced too, children and all, and an empty year gives a
// self-closed C_ANNO dato. A document with no root at all gets a SERVICIO root.
TEST(Escritura, HeaderOnADocumentWithoutDataBlockOrRoot) {
    XmlDocument sinBloque;
    sinBloque.loadXml("<OTRO><x/></OTRO>");
    escribirCabecera(sinBloque, "f", "");
    EXPECT_EQ(sinBloque.toBytes(),
              "<SERVICIO modulo=\"HORARIOS\" tipo=\"I\" autor=\"HORARIOS\" fecha=\"f\">"
              "<BLOQUE_DATOS><grupo_datos seq=\"ANNO_ACADEMICO\"><dato nombre_dato=\"C_ANNO\"/>"
              "</grupo_datos></BLOQUE_DATOS></SERVICIO>\n");

    XmlDocument vacio;
    EXPECT_EQ(escribirCabecera(vacio, "f", "07").name(), "BLOQUE_DATOS");
    EXPECT_EQ(vacio.documentElement().name(), "SERVICIO");
}

// Needs xmllint on the PATH and reports the tool missing otherwise. The saved Latin-1 file must
// parse, and the value's last byte must come out as a numeric character reference.
TEST(Escritura, SavedHeaderIsWellFormedLatin1) {
    if (!prueba::enElPath("xmllint")) {
        return prueba::faltaHerramienta("xmllint");
    }
    prueba::CarpetaTemporal temporal;
    const fs::path& dir = temporal.path();
    XmlDocument doc;
    doc.load(fixture("latin1.xml"));
    XmlNode bloque = escribirCabecera(doc, "11/12/2026 13:05:00", annoAcademico(doc));
    XmlNode grupo = nuevoGrupo(doc, "HORARIOS_REGULARES");
    bloque.appendChild(grupo);
    agregarDato(doc, grupo, "D_NOMBRE",
                "Pe\xF1"
                "a \x80");
    const fs::path out = dir / "ResultadoVelkorlatin1.xml";
    doc.save(out);
    // Exit status 0 from xmllint --noout means the file parsed as well-formed XML.
    EXPECT_EQ(prueba::ejecutar({.argumentos = {"xmllint", "--noout", out.string()}}).estado, 0);
    EXPECT_NE(prueba::leerArchivo(out).find("Pe\xF1"
                                            "a &#8364;"),
              std::string::npos);
}

}  // namespace
