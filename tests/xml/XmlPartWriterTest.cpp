// Saving a document part by part gives the bytes save() gives for the whole, in every encoding,
// and leaves an earlier file alone when it cannot finish.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/Error.h"
#include "support/CarpetaTemporal.h"
#include "support/ContenidoDeArchivo.h"
#include "support/FileSizeLimit.h"
#include "xml/XmlDocument.h"
#include "xml/XmlPartWriter.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using prueba::CarpetaTemporal;
using prueba::escribirArchivo;
using prueba::leerArchivo;

// Prefixes the little-endian byte order mark FF FE and gives each ASCII byte a zero high byte, so
// "<r" becomes FF FE 3C 00 72 00; it only widens ASCII correctly.
std::string utf16le(const std::string& ascii) {
    std::string out = "\xFF\xFE";
    for (char c : ascii) {
        out += c;
        out += '\0';
    }
    return out;
}

// Three records with an attribute and texts that need escaping or lie outside Latin-1.
void addRecords(XmlDocument& doc, XmlNode container, XmlPartWriter* writer) {
    // Each call appends three records of three "dato" children each, so repeated calls keep
    // growing the container.
    for (int i = 1; i <= 3; ++i) {
        XmlNode record = doc.createElement("grupo_datos");
        record.setAttribute("seq", "REG_" + std::to_string(i) + " <\"&'>");
        container.appendChild(record);
        // The empty text leaves its element with no text node, since setText on an element adds
        // none for an empty string.
        for (const char* text : {"a < b & c", "Año \xE2\x82\xAC \xCE\xA9", ""}) {
            XmlNode dato = doc.createElement("dato");
            dato.setAttribute("nombre_dato",
                              "N\xC3\xBA"
                              "mero");
            dato.setText(text);
            record.appendChild(dato);
        }
        // The record is written only after its children and attributes are set, as the last child
        // of the container.
        if (writer != nullptr) {
            writer->write(record);
        }
    }
}

// The document loaded from SOURCE with its records added, saved whole and by parts.
void expectSameBytes(const std::string& source) {
    CarpetaTemporal folder;
    XmlDocument whole;
    XmlDocument parts;
    // Both documents load the same source so their declaration, encoding and byte order mark state
    // match before saving.
    for (XmlDocument* doc : {&whole, &parts}) {
        doc->loadXml(source);
    }
    // The container is the root's first child: BLOQUE_DATOS in the first two cases, "c" in the
    // others.
    addRecords(whole, whole.documentElement().firstChild(), nullptr);
    whole.save(folder / "whole.xml");

    XmlNode container = parts.documentElement().firstChild();
    // The writer exists before any record is appended, so it sees the container's earlier content
    // as it was.
    XmlPartWriter writer(parts, container, folder / "parts.xml");
    addRecords(parts, container, &writer);
    writer.finish();
    EXPECT_EQ(leerArchivo(folder / "parts.xml"), leerArchivo(folder / "whole.xml"));
    // Only whole.xml and parts.xml remain, so the writer left no temporary file behind.
    EXPECT_EQ(folder.entradas(), 2) << "no temporary left";
}

TEST(XmlPartWriter, WritesWhatSavingTheWholeWrites) {
    struct Caso {
        const char* nombre;
        std::string source;
    };
    const Caso casos[] = {
        {"Latin-1 with comments around the root",
         "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<!-- antes -->\n"
         "<SERVICIO a=\"1\"><BLOQUE_DATOS><x>\xF1</x></BLOQUE_DATOS><despues/></SERVICIO>\n"
         "<!-- final -->"},
        {"UTF-8 without declaration, with a byte order mark",
         "\xEF\xBB\xBF<SERVICIO><BLOQUE_DATOS/></SERVICIO>"},
        {"declaration without encoding", "<?xml version='1.0'?><r><c/></r>"},
        {"Windows-1252", "<?xml version=\"1.0\" encoding=\"windows-1252\"?><r><c>\x80</c></r>"},
        {"UTF-16, kept whole", utf16le("<?xml version=\"1.0\"?><r><c/></r>")},
    };
    for (const Caso& caso : casos) {
        // All cases share one helper, so the trace names the case that failed.
        SCOPED_TRACE(caso.nombre);
        expectSameBytes(caso.source);
    }
}

TEST(XmlPartWriter, AnEarlierFileStaysUntilTheWriterFinishes) {
    CarpetaTemporal folder;
    const fs::path target = folder / "salida.xml";
    escribirArchivo(target, "<anterior/>");

    // Given up half way: nothing changes, no temporary is left.
    {
        XmlDocument doc;
        doc.loadXml("<r><c/></r>");
        XmlNode container = doc.documentElement().firstChild();
        XmlPartWriter writer(doc, container, target);
        // The writer is destroyed without finish(); the old file must survive and its temporary
        // must go.
        addRecords(doc, container, &writer);
    }
    EXPECT_EQ(leerArchivo(target), "<anterior/>");
    // Only salida.xml remains in the folder.
    EXPECT_EQ(folder.entradas(), 1);

    // The disk fills while the parts go out.
    XmlDocument doc;
    doc.loadXml("<r><c/></r>");
    XmlNode container = doc.documentElement().firstChild();
    try {
        // 200 rounds of three records far outgrow 8192 bytes; the limit lasts only while the try
        // block runs.
        test::FileSizeLimit discoLleno(8192);
        XmlPartWriter writer(doc, container, target);
        for (int i = 0; i < 200; ++i) {
            addRecords(doc, container, &writer);
        }
        writer.finish();
        // Reached only if neither write() nor finish() threw.
        ADD_FAILURE() << "no error";
    } catch (const XmlError& e) {
        // The message follows save()'s form: the target path, then the system's text for the
        // error.
        EXPECT_EQ(std::string(e.what()), "No se puede guardar el archivo '" + target.string() +
                                             "': el archivo supera el tamaño máximo permitido");
    }
    EXPECT_EQ(leerArchivo(target), "<anterior/>");
    EXPECT_EQ(folder.entradas(), 1);
}

TEST(XmlPartWriter, OnlyTheContainersLastChildCanBeWritten) {
    CarpetaTemporal folder;
    XmlDocument doc;
    doc.loadXml("<r><c><hijo/></c><otro/></r>");
    XmlNode container = doc.documentElement().firstChild();
    XmlPartWriter writer(doc, container, folder / "salida.xml");
    // Appending "segundo" after it means "primero" is no longer the container's last child.
    XmlNode first = doc.createElement("primero");
    container.appendChild(first);
    container.appendChild(doc.createElement("segundo"));
    EXPECT_THROW(writer.write(first), XmlError);
    // "hijo" is the container's last child from the load, but it was there before the writer, so
    // it is refused.
    EXPECT_THROW(writer.write(doc.documentElement().firstChild().firstChild()), XmlError)
        << "a child the container had before";
    // A default XmlNode holds no node.
    EXPECT_THROW(writer.write(XmlNode()), XmlError);
}

}  // namespace
}  // namespace qv
