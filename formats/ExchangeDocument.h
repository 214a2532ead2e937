#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "xml/XmlDocument.h"

// Reading and writing rules of the exchange document: record groups (grupo_datos with seq),
// records, and data items (dato) addressed by position from 0.
namespace qv {

// One record, or the ANNO_ACADEMICO group itself, with its data items in document order. The
// items are read once, when the record is made: every rule reads them trimmed and in ANSI.
class Registro {
public:
    explicit Registro(XmlNode node);

    XmlNode node() const { return m_node; }
    int numDatos() const { return static_cast<int>(m_valores.size()); }
    // The reading loops skip records with fewer than two data items.
    bool leible() const { return numDatos() >= 2; }

    // Item I trimmed and converted to ANSI. A missing item reads as empty text.
    const std::string& valor(int i) const;
    // Item I as read, untrimmed, in ANSI. A missing item reads as empty text.
    std::string valorSinRecortar(int i) const;
    // Item I trimmed, in UTF-8 as the document holds it (what the school typed).
    std::string texto(int i) const;
    // Whether an item holds a character Windows-1252 lacks (its value has '?' in its place).
    bool tieneCaracteresSinCodigo() const { return m_sinCodigo; }

private:
    XmlNode dato(int i) const { return m_node.childElement("dato", i); }

    XmlNode m_node;
    std::vector<std::string> m_valores;
    bool m_sinCodigo = false;
};

// /SERVICIO/BLOQUE_DATOS/grupo_datos[@seq="SEQ"]/grupo_datos, in document order; every record
// (callers skip the ones that are not leible()). SEQ is not empty.
std::vector<Registro> registrosDe(const XmlDocument& doc, std::string_view seq);

// The data block, or a null node.
XmlNode bloqueDatos(const XmlDocument& doc);

// Loads ARCHIVO into DOC as an exchange document, worded the same for every run: a file that
// cannot be read says why (Error), one that does not parse or has no data block is "no es un
// documento XML válido" / "no es un documento de intercambio" (XmlError / Error).
void cargarDocumentoDeIntercambio(XmlDocument& doc, const std::filesystem::path& archivo);

// Error when the loaded document's data block holds nothing but white space: the import takes
// the academic year from its first child.
void exigirDatos(const XmlDocument& doc, const std::filesystem::path& archivo);

// The first four characters of the text of the data block's first child (all of it when
// shorter), in ANSI.
std::string annoAcademico(const XmlDocument& doc);

// A new grupo_datos element with its seq attribute set (not yet appended).
XmlNode nuevoGrupo(XmlDocument& doc, const std::string& seq);

// Sets registros (after seq) to the count in decimal.
void ponerRegistros(XmlNode grupo, long long count);

// A data item in four moves: create dato, set nombre_dato, set the text (ANSI converted),
// append it to PARENT. An empty value gives an item without text.
XmlNode agregarDato(XmlDocument& doc, XmlNode parent, const std::string& nombre,
                    std::string_view valorAnsi);

// Removes the old root (and its data block) and builds the import's header: SERVICIO with
// modulo, tipo, autor and fecha, BLOQUE_DATOS, and the ANNO_ACADEMICO group holding C_ANNO.
// Everything outside the old root stays. Returns the new BLOQUE_DATOS.
XmlNode escribirCabecera(XmlDocument& doc, const std::string& fechaUtf8,
                         const std::string& annoAnsi);

}  // namespace qv
