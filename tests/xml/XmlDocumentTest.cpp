/*
 * Exercises XmlDocument and XmlNode through their public calls: loading files and text, path
 * selections, reading and replacing text, building and moving nodes, saving to bytes and files,
 * and documents made to overrun or reach outside the parser. Sample files come from the xml folder
 * under TM_TEST_DATA_DIR, and saved output goes into a CarpetaTemporal whose entry count shows
 * whether a temporary file was left behind. Where xmllint is on the PATH it gives a second
 * well-formedness verdict on saved files, checked after the test's own expectations; without it
 * the test reports the missing tool. Parse, selection, misuse and save failures are expected as
 * XmlError, and an unreadable file as the wider Error with its own wording.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/Error.h"
#include "support/CarpetaTemporal.h"
#include "support/ContenidoDeArchivo.h"
#include "support/FileSizeLimit.h"
#include "support/Herramientas.h"
#include "support/Proceso.h"
#include "xml/XmlDocument.h"

using namespace qv;
namespace fs = std::filesystem;

using qv::prueba::CarpetaTemporal;
using qv::prueba::escribirArchivo;
using qv::prueba::leerArchivo;

namespace {

// An empty NAME yields the xml data folder itself, which AFileThatCannotBeReadSaysWhy uses as a
// path that is a folder.
fs::path fixture(const std::string& name) {
    return fs::path(TM_TEST_DATA_DIR) / "xml" / name;
}

// xmllint's verdict on a file: true when it is well-formed.
bool xmllintAccepts(const fs::path& file) {
    // Only the exit status is used, because --noout suppresses the parsed tree; callers check
    // enElPath first so a missing xmllint is reported as a missing tool, not as a rejection.
    return prueba::ejecutar({.argumentos = {"xmllint", "--noout", file.string()}}).estado == 0;
}

// ---- Loading and parse errors

struct BrokenFile {
    const char* file;
    // The line libxml2 reports; it must equal XmlError::line() and appear in the message prefix.
    int line;
    const char* libraryMessage;  // part of libxml2's own text
};

// gtest uses this overload to name each parameter in its output, so a failing case shows its file
// name instead of raw struct bytes.
void PrintTo(const BrokenFile& c, std::ostream* os) {
    *os << c.file;
}

class LoadBroken : public ::testing::TestWithParam<BrokenFile> {};

TEST_P(LoadBroken, ThrowsWithTheParsersMessageAndLine) {
    XmlDocument doc;
    try {
        doc.load(fixture(GetParam().file));
        FAIL() << "loaded " << GetParam().file;
    } catch (const XmlError& e) {
        const std::string what = e.what();
        EXPECT_EQ(e.line(), GetParam().line);
        // rfind with a start position of 0 can only match at the beginning, so this is a prefix
        // test on the message.
        EXPECT_EQ(what.rfind("Error en la línea " + std::to_string(GetParam().line) + ": ", 0), 0u)
            << what;
        EXPECT_NE(what.find(GetParam().libraryMessage), std::string::npos) << what;
    }
}

INSTANTIATE_TEST_SUITE_P(Files, LoadBroken,
                         ::testing::Values(BrokenFile{"no_es_xml.xml", 1, "Start tag expected"},
                                           BrokenFile{"etiqueta_sin_cerrar.xml", 4,
                                                      "Opening and ending tag mismatch"}));

TEST(XmlLoad, EmptyTextIsNoDocument) {
    XmlDocument doc;
    // Empty text throws rather than leaving an empty document that would fail later.
    EXPECT_THROW(doc.loadXml(""), XmlError);
}

// A file that cannot be read is no malformed document: the person is told why, and no run
// wraps it as "no es un documento XML válido" (which only an XmlError gets).
TEST(XmlLoad, AFileThatCannotBeReadSaysWhy) {
    // One missing path and one folder path; each motive is the whole expected message, with the
    // path quoted as given.
    const struct {
        fs::path path;
        std::string motivo;
    } casos[] = {
        {fixture("no_existe.xml"), "No se puede abrir el archivo '" +
                                       fixture("no_existe.xml").string() +
                                       "': no existe la carpeta o el archivo"},
        {fixture(""), "No se puede leer el archivo '" + fixture("").string() +
                          "': es una carpeta, no un archivo"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.path);
        XmlDocument doc;
        try {
            doc.load(c.path);
            ADD_FAILURE() << "loaded";
        } catch (const XmlError& e) {
            ADD_FAILURE() << "worded as a malformed document: " << e.what();
        } catch (const Error& e) {
            EXPECT_EQ(std::string(e.what()), c.motivo);
        }
    }
}

TEST(XmlLoad, AFailedLoadKeepsTheDocumentItHad) {
    XmlDocument doc;
    doc.loadXml("<SERVICIO><BLOQUE_DATOS/></SERVICIO>");
    // The unclosed element throws, yet the earlier tree is still found afterwards, so a load may
    // replace the held tree only once parsing has succeeded.
    EXPECT_THROW(doc.loadXml("<SERVICIO>"), XmlError);
    EXPECT_EQ(doc.documentElement().name(), "SERVICIO");
    EXPECT_FALSE(doc.selectSingleNode("/SERVICIO/BLOQUE_DATOS").isNull());
}

TEST(XmlLoad, BlanksBetweenElementsAreNotNodes) {
    XmlDocument doc;
    // Whitespace-only text between elements is dropped, so b is the first child, while the blanks
    // inside c are kept; a.text() is "  x " because c holds the only remaining text.
    doc.loadXml("<a>\n  <b/>\n  <c>  x </c>\n</a>\n");
    const XmlNode a = doc.documentElement();
    EXPECT_EQ(a.firstChild().name(), "b");
    EXPECT_EQ(a.text(), "  x ");
    EXPECT_EQ(a.selectSingleNode("c").text(), "  x ");
}

// ---- Selections

TEST(XmlSelect, AbsolutePathsStartAtTheRootWhateverTheNode) {
    // From a nested node, paths starting with "/" still resolve from the document root, while a
    // relative "dato" matches only direct children: the "hondo" dato inside x is skipped, leaving
    // 2 matches.
    XmlDocument doc;
    doc.loadXml(
        "<SERVICIO><BLOQUE_DATOS><grupo_datos seq='A'><grupo_datos><dato>1</dato><x><dato>"
        "hondo</dato></x><dato>2</dato></grupo_datos></grupo_datos></BLOQUE_DATOS></SERVICIO>");
    const XmlNode registro = doc.selectSingleNode("/SERVICIO/BLOQUE_DATOS/grupo_datos/grupo_datos");
    ASSERT_FALSE(registro.isNull());
    EXPECT_EQ(registro.selectSingleNode("/SERVICIO").name(), "SERVICIO");
    EXPECT_EQ(registro.selectNodes("/SERVICIO/BLOQUE_DATOS").length(), 1);

    const XmlNodeList datos = registro.selectNodes("dato");
    ASSERT_EQ(datos.length(), 2);  // only its own children
    EXPECT_EQ(datos.item(0).text(), "1");
    EXPECT_EQ(datos.item(1).text(), "2");
    // Out-of-range indices, above or below, give a null node instead of throwing.
    EXPECT_TRUE(datos.item(2).isNull());
    EXPECT_TRUE(datos.item(-1).isNull());
}

TEST(XmlSelect, NothingFoundIsAnEmptyResultNotAFailure) {
    XmlDocument doc;
    // Selecting on a document with nothing loaded gives an empty list, not an error.
    EXPECT_EQ(doc.selectNodes("/SERVICIO/BLOQUE_DATOS").length(), 0);
    doc.loadXml("<SERVICIO/>");
    XmlNode none = doc.selectSingleNode("/SERVICIO/BLOQUE_DATOS");
    EXPECT_TRUE(none.isNull());
    // A null node reads as nothing.
    EXPECT_EQ(none.text(), "");
    EXPECT_EQ(none.name(), "");
    EXPECT_EQ(none.selectNodes("dato").length(), 0);
    EXPECT_TRUE(none.firstChild().isNull());
    // Reads on a null node answer empty values, but a write throws, so a missing node cannot
    // absorb data unnoticed.
    EXPECT_THROW(none.setText("x"), XmlError);
}

TEST(XmlSelect, ChildElementsAnswersAsTheRelativePath) {
    XmlDocument doc;
    // Only element children named exactly dato with no namespace count: the text, comment, o:dato
    // in urn:otro, the capitalised Dato, the dato nested in x and the processing instruction are
    // all excluded, leaving texts 1 and 2.
    doc.loadXml(
        "<r xmlns:o='urn:otro'><dato>1</dato>texto<!-- c --><x><dato>hondo</dato></x>"
        "<o:dato>ajeno</o:dato><Dato>mayúscula</Dato><dato>2</dato><?pi dato?></r>");
    const XmlNode r = doc.documentElement();
    const XmlNodeList porRuta = r.selectNodes("dato");
    ASSERT_EQ(r.childElementCount("dato"), 2);
    ASSERT_EQ(porRuta.length(), 2);
    for (int i = 0; i < porRuta.length(); ++i) {
        // childElement(name, i) must answer the same node as item i of the relative selection.
        EXPECT_EQ(porRuta.item(i), r.childElement("dato", i));
    }
    EXPECT_EQ(r.childElement("dato", 1).text(), "2");
    EXPECT_TRUE(r.childElement("dato", 2).isNull());
    EXPECT_TRUE(r.childElement("dato", -1).isNull());
    // A default-constructed XmlNode is null; counting and indexing on it give 0 and null.
    EXPECT_EQ(XmlNode().childElementCount("dato"), 0);
    EXPECT_TRUE(XmlNode().childElement("dato", 0).isNull());
}

TEST(XmlSelect, ABrokenExpressionIsAnError) {
    XmlDocument doc;
    doc.loadXml("<a/>");
    EXPECT_THROW(doc.selectNodes("/a[@"), XmlError);
    // count(/a) is valid syntax but gives a number, and a selection whose result is not a node set
    // is refused as well.
    EXPECT_THROW(doc.selectNodes("count(/a)"), XmlError);  // selects no nodes
}

// ---- Text

TEST(XmlText, ReadsAllTextInsideConcatenated) {
    XmlDocument doc;
    // Expected text traced: "uno " + "dos" + " <tres> " from the CDATA + "&" + ñ from &#241; as
    // UTF-8 C3 B1; the comment and processing instruction add nothing.
    doc.loadXml("<a>uno <b>dos</b><!-- nota --><![CDATA[ <tres> ]]><?pi no?>&amp;&#241;</a>");
    EXPECT_EQ(doc.documentElement().text(), "uno dos <tres> &\xC3\xB1");
}

TEST(XmlText, WritingReplacesTheContentByOneText) {
    XmlDocument doc;
    doc.loadXml("<a>x<b>y</b>z</a>");
    XmlNode a = doc.documentElement();
    const XmlNode oldChild = a.selectSingleNode("b");
    // setText drops all three children x, b and z and puts one text node in their place; the
    // escaping of & and < happens only when bytes are written.
    a.setText("nuevo & <texto>");
    EXPECT_EQ(a.text(), "nuevo & <texto>");
    EXPECT_EQ(a.firstChild().name(), "text");
    // The detached b keeps its content, so handles taken before a replacement stay readable.
    EXPECT_EQ(oldChild.text(), "y");  // a handle on the old content stays readable
    EXPECT_EQ(doc.toBytes(), "<a>nuevo &amp; &lt;texto&gt;</a>\n");
    // Empty text leaves no child at all, which is why the element is written self-closed.
    a.setText("");
    EXPECT_TRUE(a.firstChild().isNull());
    EXPECT_EQ(doc.toBytes(), "<a/>\n");
}

TEST(XmlText, RefusesTextXmlCannotCarry) {
    XmlDocument doc;
    XmlNode e = doc.createElement("e");
    // \x01 is a control character XML 1.0 cannot carry; \xC3 alone is a cut UTF-8 sequence and
    // \xFF is never valid UTF-8; tab and newline are allowed.
    EXPECT_THROW(e.setText("a\x01"
                           "b"),
                 XmlError);
    EXPECT_THROW(e.setText("\xC3"), XmlError);
    EXPECT_THROW(e.setAttribute("n", "\xFF"), XmlError);
    EXPECT_NO_THROW(e.setText("tab\tand\nline"));
}

// ---- Building

TEST(XmlBuild, AttributesKeepTheOrderSetAndNothingIsIndented) {
    XmlDocument doc;
    XmlNode root = doc.createElement("SERVICIO");
    root.setAttribute("modulo", "HORARIOS");
    root.setAttribute("tipo", "I");
    root.setAttribute("autor", "X");
    // Setting modulo again changes its value but keeps it first, as the expected bytes show;
    // output has no indentation and ends in one newline.
    root.setAttribute("modulo", "OTRO");  // set again: keeps its place
    doc.appendChild(root);
    XmlNode bloque = doc.createElement("BLOQUE_DATOS");
    root.appendChild(bloque);
    XmlNode dato = doc.createElement("dato");
    dato.setAttribute("nombre_dato", "C_ANNO");
    dato.setText("2009");
    bloque.appendChild(dato);
    bloque.appendChild(doc.createElement("dato"));
    EXPECT_EQ(root.attribute("tipo"), "I");
    EXPECT_EQ(doc.toBytes(),
              "<SERVICIO modulo=\"OTRO\" tipo=\"I\" autor=\"X\"><BLOQUE_DATOS>"
              "<dato nombre_dato=\"C_ANNO\">2009</dato><dato/></BLOQUE_DATOS></SERVICIO>\n");
}

TEST(XmlBuild, TheRootCanBeRemovedAndReplaced) {
    XmlDocument doc;
    doc.loadXml("<!--c--><viejo><hijo>h</hijo></viejo>");
    XmlNode viejo = doc.documentElement();
    const XmlNode hijo = viejo.firstChild();
    // A second root is refused while one exists.
    EXPECT_THROW(doc.appendChild(doc.createElement("otro")), XmlError);  // one root only
    doc.removeChild(viejo);
    EXPECT_TRUE(doc.documentElement().isNull());
    // Removed nodes stay readable, and the comment before the old root is kept and written on its
    // own line before the new root.
    EXPECT_EQ(hijo.text(), "h");  // removed nodes live as long as the document
    doc.appendChild(doc.createElement("nuevo"));
    EXPECT_EQ(doc.documentElement().name(), "nuevo");
    EXPECT_EQ(doc.toBytes(), "<!--c-->\n<nuevo/>\n");
}

TEST(XmlBuild, MisuseIsReportedNotObeyed) {
    XmlDocument doc;
    doc.loadXml("<a><b/></a>");
    XmlNode a = doc.documentElement();
    XmlNode b = a.firstChild();
    // Each misuse throws, and the unchanged bytes at the end show none of them altered the tree,
    // including a node from another document.
    EXPECT_THROW(b.removeChild(a), XmlError);    // not its child
    EXPECT_THROW(doc.removeChild(b), XmlError);  // not a child of the document
    EXPECT_THROW(b.appendChild(a), XmlError);    // would make a cycle
    EXPECT_THROW(doc.createElement("dos palabras"), XmlError);
    EXPECT_THROW(doc.createElement(""), XmlError);
    XmlDocument other;
    EXPECT_THROW(a.appendChild(other.createElement("x")), XmlError);
    EXPECT_EQ(doc.toBytes(), "<a><b/></a>\n");
}

TEST(XmlBuild, AppendingMovesANode) {
    XmlDocument doc;
    doc.loadXml("<a><b>1</b><c/></a>");
    XmlNode a = doc.documentElement();
    XmlNode b = a.firstChild();
    // Appending a node already in the tree moves it: b leaves a and goes under c, with no copy
    // left behind.
    a.selectSingleNode("c").appendChild(b);
    EXPECT_EQ(doc.toBytes(), "<a><c><b>1</b></c></a>\n");
}

// ---- Declarations and encodings on save

TEST(XmlSave, Latin1DocumentIsSavedWithItsDeclarationInLatin1) {
    // encoding() reports the declared ISO-8859-1, text reads as UTF-8, and saving writes Latin-1
    // again: ú becomes byte FA, º BA, ó F3 in the prolog, and €, which Latin-1 lacks, becomes
    // &#8364; for U+20AC.
    CarpetaTemporal dir;
    XmlDocument doc;
    doc.load(fixture("latin1.xml"));
    EXPECT_EQ(doc.encoding(), "ISO-8859-1");
    XmlNode d = doc.selectSingleNode(
        "/SERVICIO/BLOQUE_DATOS/grupo_datos[@seq='DEPENDENCIAS']/grupo_datos/dato[2]");
    EXPECT_EQ(d.text(), "Aula de M\xC3\xBAsica 1\xC2\xBA");  // UTF-8 inside
    d.setText("M\xC3\xBAsica 2\xC2\xBA \xE2\x82\xAC");       // "Música 2º €"

    const fs::path out = dir.path() / "salida.xml";
    doc.save(out);
    const std::string bytes = leerArchivo(out);
    EXPECT_EQ(bytes.rfind("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
                          "<!-- Exportaci\xF3n de Ondivia -->\n"
                          "<?generador versi\xF3n=\"3\"?>\n<SERVICIO modulo=\"GENERAL\">",
                          0),
              0u)
        << bytes;
    EXPECT_NE(bytes.find("M\xFAsica 2\xBA &#8364;"), std::string::npos)
        << bytes;                                      // no € in Latin-1
    // No C3 lead byte anywhere means nothing was left in UTF-8.
    EXPECT_EQ(bytes.find("\xC3"), std::string::npos);  // not UTF-8
    // The comment after the root is kept: "<!-- fin -->" is 12 bytes plus the newline, hence 13.
    EXPECT_EQ(bytes.substr(bytes.size() - 13), "<!-- fin -->\n");
    EXPECT_EQ(dir.entradas(), 1);  // no temporary left behind

    XmlDocument again;
    again.load(out);
    // Reloading turns &#8364; back into the euro sign in UTF-8.
    EXPECT_EQ(again.selectNodes("//dato[2]").item(0).text(),
              "M\xC3\xBAsica 2\xC2\xBA \xE2\x82\xAC");
    if (!prueba::enElPath("xmllint")) {
        return prueba::faltaHerramienta("xmllint");
    }
    EXPECT_TRUE(xmllintAccepts(out));
}

TEST(XmlSave, NoDeclarationInGivesNoneOutInUtf8) {
    CarpetaTemporal dir;
    XmlDocument doc;
    doc.load(fixture("sin_declaracion.xml"));
    // Without a declaration encoding() is empty and the save writes no declaration, with raw UTF-8
    // bytes.
    EXPECT_EQ(doc.encoding(), "");
    doc.selectSingleNode("//dato").setText("A\xC3\xB1o");
    const fs::path out = dir.path() / "salida.xml";
    doc.save(out);
    const std::string bytes = leerArchivo(out);
    EXPECT_EQ(bytes,
              "<!-- sin declaraci\xC3\xB3n -->\n<SERVICIO><BLOQUE_DATOS><grupo_datos "
              "seq=\"ANNO_ACADEMICO\"><dato nombre_dato=\"C_ANNO\">A\xC3\xB1o</dato></grupo_datos>"
              "</BLOQUE_DATOS></SERVICIO>\n");
    if (!prueba::enElPath("xmllint")) {
        return prueba::faltaHerramienta("xmllint");
    }
    EXPECT_TRUE(xmllintAccepts(out));
}

TEST(XmlSave, DeclarationWithoutEncodingIsKeptAsWrittenWithUtf8Bytes) {
    XmlDocument doc;
    doc.load(fixture("declaracion_sin_codificacion.xml"));
    const std::string bytes = doc.toBytes();
    // The declaration is kept exactly, single quotes and standalone included, and with no encoding
    // named the content goes out as UTF-8, so no character reference appears.
    EXPECT_EQ(bytes.rfind("<?xml version='1.0' standalone='yes'?>\n<SERVICIO>", 0), 0u) << bytes;
    EXPECT_NE(bytes.find("2009/2010 Espa\xC3\xB1"
                         "a"),
              std::string::npos)
        << bytes;
    EXPECT_EQ(bytes.find("&#"), std::string::npos) << bytes;
}

TEST(XmlSave, ANewDocumentHasNoDeclaration) {
    XmlDocument doc;
    doc.appendChild(doc.createElement("r"));
    doc.documentElement().setText("\xC3\xB1");
    // A document built in code gets no declaration and raw UTF-8 text.
    EXPECT_EQ(doc.toBytes(), "<r>\xC3\xB1</r>\n");
}

// "<?xml ...?><r>Español</r>" or "<r>Español</r>" in UTF-16LE with its byte order mark.
std::string utf16le(const std::string& ascii, bool withEnye) {
    // Each ASCII byte gets a zero high byte after the FF FE byte order mark; with withEnye, '~'
    // becomes F1 00, the code unit of ñ. Example: "<r>" gives FF FE 3C 00 72 00 3E 00.
    std::string out = "\xFF\xFE";
    for (char c : ascii) {
        if (c == '~' && withEnye) {
            out += std::string("\xF1\0", 2);
        } else {
            out += c;
            out += '\0';
        }
    }
    return out;
}

TEST(XmlSave, Utf16KeepsItsDeclarationAndEncoding) {
    XmlDocument doc;
    doc.loadXml(utf16le("<?xml version=\"1.0\" encoding=\"UTF-16\"?><r>Espa~ol</r>", true));
    EXPECT_EQ(doc.encoding(), "UTF-16");
    const std::string bytes = doc.toBytes();
    // Twelve bytes are the 2-byte mark plus five 2-byte units of "<?xml", so a declared UTF-16
    // document is saved in UTF-16.
    EXPECT_EQ(bytes.substr(0, 12), utf16le("<?xml", false));
    XmlDocument again;
    again.loadXml(bytes);
    EXPECT_EQ(again.documentElement().text(), "Espa\xC3\xB1ol");

    XmlDocument sinDeclaracion;
    sinDeclaracion.loadXml(utf16le("<r>Espa~ol</r>", true));
    // Without a declaration the same text is saved as UTF-8 with no mark and no declaration.
    EXPECT_EQ(sinDeclaracion.toBytes(), "<r>Espa\xC3\xB1ol</r>\n");
}

TEST(XmlSave, ReplacesAnEarlierFile) {
    CarpetaTemporal dir;
    const fs::path out = dir.path() / "salida.xml";
    escribirArchivo(out, "anterior, mucho m\xC3\xA1s largo que el documento nuevo");
    XmlDocument doc;
    doc.loadXml("<a/>");
    doc.save(out);
    // The longer earlier content is fully replaced with no tail left over, and the single entry
    // shows no temporary remains.
    EXPECT_EQ(leerArchivo(out), "<a/>\n");
    EXPECT_EQ(dir.entradas(), 1);
}

TEST(XmlSave, AFailedSaveLeavesWhatWasThereAndNoTemporary) {
    CarpetaTemporal dir;
    // The target is a folder holding a file: the rename cannot replace it.
    const fs::path target = dir.path() / "salida.xml";
    // The salida.xml folder is then the only entry, which the count of 1 below checks.
    fs::create_directory(target);
    escribirArchivo(target / "dentro.txt", "intacto");
    XmlDocument doc;
    doc.loadXml("<a/>");
    EXPECT_THROW(doc.save(target), XmlError);
    EXPECT_TRUE(fs::is_directory(target));
    EXPECT_EQ(leerArchivo(target / "dentro.txt"), "intacto");
    EXPECT_EQ(dir.entradas(), 1);

    try {
        doc.save(dir.path() / "no" / "existe.xml");
        FAIL();
    } catch (const XmlError& e) {
        // A missing parent folder fails, and the message names the file.
        EXPECT_NE(std::string(e.what()).find("existe.xml"), std::string::npos) << e.what();
    }

    // The disk fills while a large document is being written out.
    const fs::path earlier = dir.path() / "anterior.xml";
    escribirArchivo(earlier, "<anterior/>");
    std::string big = "<r>";
    // 5000 elements of over 30 bytes each make well over 160 000 bytes, far past the 16384-byte
    // limit set below.
    for (int i = 0; i < 5000; ++i) {
        big += "<dato nombre_dato=\"N\">valor " + std::to_string(i) + "</dato>";
    }
    doc.loadXml(big + "</r>");
    try {
        qv::test::FileSizeLimit discoLleno(16384);
        doc.save(earlier);
        ADD_FAILURE() << "no error";
    } catch (const XmlError& e) {
        EXPECT_EQ(std::string(e.what()), "No se puede guardar el archivo '" + earlier.string() +
                                             "': el archivo supera el tamaño máximo permitido");
    }
    EXPECT_EQ(leerArchivo(earlier), "<anterior/>");
    // Two entries: the salida.xml folder and anterior.xml, unchanged.
    EXPECT_EQ(dir.entradas(), 2);
}

// ---- Hostile documents

TEST(XmlSafety, AnExternalEntityIsNeverRead) {
    XmlDocument doc;
    // The external entity contributes nothing, so dato reads "antesdespues".
    doc.load(fixture("entidad_externa.xml"));
    const XmlNode dato = doc.selectSingleNode("//dato");
    EXPECT_EQ(dato.text(), "antesdespues");
    const std::string passwd = leerArchivo("/etc/passwd");
    const std::string firstLine = passwd.substr(0, passwd.find('\n'));
    // A non-empty first line is required because find of an empty string matches at 0 and would
    // fail the checks below for the wrong reason.
    ASSERT_FALSE(firstLine.empty());
    EXPECT_EQ(doc.toBytes().find(firstLine), std::string::npos);
    EXPECT_EQ(doc.documentElement().text().find(firstLine), std::string::npos);
}

TEST(XmlSafety, NeitherIsALocalFileNamedAsEntityOrDtd) {
    CarpetaTemporal dir;
    const fs::path secret = dir.path() / "secreto.txt";
    escribirArchivo(secret, "MARCA-SECRETA-4711");
    const std::string url = "file://" + secret.string();
    // Three routes to a local file: a general entity, a parameter entity and an external DTD
    // subset; each must either be refused with a message free of the marker or load without the
    // marker in text or bytes.
    for (const std::string& xml : {
             "<!DOCTYPE r [<!ENTITY s SYSTEM '" + url + "'>]><r>&s;</r>",
             "<!DOCTYPE r [<!ENTITY % p SYSTEM '" + url + "'> %p;]><r>x</r>",
             "<!DOCTYPE r SYSTEM '" + url + "'><r>x</r>",
         }) {
        XmlDocument doc;
        try {
            doc.loadXml(xml);
        } catch (const XmlError& e) {
            EXPECT_EQ(std::string(e.what()).find("MARCA"), std::string::npos);
            continue;
        }
        EXPECT_EQ(doc.documentElement().text().find("MARCA"), std::string::npos) << xml;
        EXPECT_EQ(doc.toBytes().find("MARCA"), std::string::npos) << xml;
    }
}

TEST(XmlSafety, ExternalDtdIsNotLoaded) {
    XmlDocument doc;
    doc.load(fixture("dtd_externa.xml"));
    // The external DTD is not fetched, yet the document loads and its tree is reachable.
    EXPECT_FALSE(doc.selectSingleNode("/SERVICIO/BLOQUE_DATOS").isNull());
}

TEST(XmlSafety, BillionLaughsStaysBounded) {
    XmlDocument doc;
    try {
        doc.load(fixture("billion_laughs.xml"));
    } catch (const XmlError& e) {
        SUCCEED() << "refused while parsing: " << e.what();
        return;
    }
    // Accepted by the parser: reading the text must then refuse, not expand 3 GB.
    std::string text;
    try {
        text = doc.documentElement().text();
    } catch (const XmlError&) {
        return;
    }
    // Any of three outcomes passes: refused while parsing, refused on reading, or text under 10u
    // << 20, that is 10 485 760 bytes.
    EXPECT_LT(text.size(), 10u << 20);
}

TEST(XmlSafety, EntityTextHasABudgetBeyondTheParsersOwnChecks) {
    // 200 000 characters referenced nine times: the parser lets it through, the load must not,
    // or a run would fail half way on the first text() that reads it.
    const std::string big(200000, 'x');
    // Puts one reference in a and references minus 1 in b, so 9 gives 1 800 000 expanded
    // characters and 5 gives 1 000 000.
    auto document = [&](int references) {
        std::string xml = "<!DOCTYPE r [<!ENTITY e \"" + big + "\">]><r><a>&e;</a><b>";
        for (int i = 1; i < references; ++i) {
            xml += "&e;";
        }
        return xml + "</b></r>";
    };
    XmlDocument doc;
    try {
        doc.loadXml(document(9));
        ADD_FAILURE() << "loaded 1.8 MB of entity text";
    } catch (const XmlError& e) {
        EXPECT_STREQ(e.what(), "Las entidades del documento dan un texto demasiado largo");
    }
    // As with any failed load, the document keeps what it had, here nothing.
    EXPECT_TRUE(doc.documentElement().isNull());  // the failed load kept the empty document
    // Within the budget the same document loads and reads expanded.
    doc.loadXml(document(5));
    EXPECT_EQ(doc.selectSingleNode("/r/a").text(), big);
    // With 5 references b holds 4 of them, 800 000 characters.
    EXPECT_EQ(doc.selectSingleNode("/r/b").text().size(), 4 * big.size());
}

TEST(XmlSafety, InternalEntitiesReadExpanded) {
    XmlDocument doc;
    doc.load(fixture("entidades_internas.xml"));
    const XmlNodeList datos = doc.selectNodes("//dato");
    ASSERT_EQ(datos.length(), 2);
    EXPECT_EQ(datos.item(0).text(), "[xy-xy]");
    // The second dato reads as <, ñ and > in UTF-8, so markup characters from the source come back
    // as text.
    EXPECT_EQ(datos.item(1).text(), "<\xC3\xB1>");
}

}  // namespace
