/*
 * Implements the exchange-document rules for reading and writing. Registro reads each dato once,
 * trimmed and in ANSI, and registrosDe collects the inner grupo_datos of every group whose seq
 * matches. The load and check functions turn the XML reader's errors into messages that name the
 * file. The writing helpers replace the old root with a new SERVICIO header and add groups and
 * data items under BLOQUE_DATOS. nuevoGrupo does not append, so the caller places each group.
 */
#include "formats/ExchangeDocument.h"

#include "platform/Error.h"
#include "platform/Text.h"

namespace qv {

Registro::Registro(XmlNode node) : m_node(node) {
    for (const XmlNode& dato : node.childElements("dato")) {
        const std::string crudo = dato.text();
        bool perdido = false;
        m_valores.push_back(utf8ToAnsi(trimmedView(crudo), perdido));
        // The loss flag is ORed across the items, so a single lossy item marks the whole record.
        m_sinCodigo = m_sinCodigo || perdido;
    }
}

const std::string& Registro::valor(int i) const {
    static const std::string vacio;
    // A negative or too-large index returns a reference to a static empty string, and that
    // reference stays valid for the life of the program.
    return i >= 0 && i < numDatos() ? m_valores[static_cast<std::size_t>(i)] : vacio;
}

std::string Registro::valorSinRecortar(int i) const {
    // Unlike valor, this reads the node again on every call and converts the text afresh.
    return utf8ToAnsi(dato(i).text());
}

std::string Registro::texto(int i) const {
    return std::string(trimmedView(dato(i).text()));
}

// /SERVICIO/BLOQUE_DATOS/grupo_datos[@seq=SEQ]/grupo_datos, the last two steps walked: an XPath
// sorts what it finds into document order, which on a large document costs more than the walk.
std::vector<Registro> registrosDe(const XmlDocument& doc, std::string_view seq) {
    std::vector<Registro> registros;
    // Every BLOQUE_DATOS the path matches is walked, not only the first.
    for (const XmlNode& bloque : doc.selectNodes("/SERVICIO/BLOQUE_DATOS")) {
        for (const XmlNode& grupo : bloque.childElements("grupo_datos")) {
            if (grupo.attribute("seq") != seq) {
                continue;
            }
            const std::vector<XmlNode> hijos = grupo.childElements("grupo_datos");
            // Grows the vector once for each matching group rather than once for each record.
            registros.reserve(registros.size() + hijos.size());
            for (const XmlNode& hijo : hijos) {
                registros.emplace_back(hijo);
            }
        }
    }
    return registros;
}

XmlNode bloqueDatos(const XmlDocument& doc) {
    return doc.selectSingleNode("/SERVICIO/BLOQUE_DATOS");
}

void cargarDocumentoDeIntercambio(XmlDocument& doc, const std::filesystem::path& archivo) {
    try {
        doc.load(archivo);
    } catch (const XmlError& e) {
        // The message gains the file name, and the reader's line number is kept.
        throw XmlError(
            "El archivo '" + archivo.string() + "' no es un documento XML válido: " + e.what(),
            e.line());
    }
    if (!bloqueDatos(doc)) {
        throw Error("El archivo '" + archivo.string() +
                    "' no es un documento de intercambio: no contiene /SERVICIO/BLOQUE_DATOS");
    }
}

void exigirDatos(const XmlDocument& doc, const std::filesystem::path& archivo) {
    const XmlNode bloque = bloqueDatos(doc);
    // White space alone is no node, as between elements.
    const bool soloBlancos =
        !bloque.selectSingleNode("node()[not(self::text())]") && isBlank(bloque.text());
    if (!bloque.firstChild() || soloBlancos) {
        throw Error("El archivo '" + archivo.string() +
                    "' no es un documento de intercambio: su BLOQUE_DATOS está vacío");
    }
}

std::string annoAcademico(const XmlDocument& doc) {
    // Counted in characters of the table code page, not in UTF-8 bytes.
    const std::string text = utf8ToAnsi(bloqueDatos(doc).firstChild().text());
    // substr clamps to the length, so "AB" stays "AB" and "ABCDEF" gives "ABCD".
    return text.substr(0, 4);
}

XmlNode nuevoGrupo(XmlDocument& doc, const std::string& seq) {
    XmlNode grupo = doc.createElement("grupo_datos");
    grupo.setAttribute("seq", seq);
    return grupo;
}

void ponerRegistros(XmlNode grupo, long long count) {
    grupo.setAttribute("registros", std::to_string(count));
}

XmlNode agregarDato(XmlDocument& doc, XmlNode parent, const std::string& nombre,
                    std::string_view valorAnsi) {
    XmlNode dato = doc.createElement("dato");
    dato.setAttribute("nombre_dato", nombre);
    // An empty value adds no text node, so the element is written empty.
    if (!valorAnsi.empty()) {
        dato.setText(ansiToUtf8(valorAnsi));
    }
    parent.appendChild(dato);
    return dato;
}

XmlNode escribirCabecera(XmlDocument& doc, const std::string& fechaUtf8,
                         const std::string& annoAnsi) {
    // Only the old root and its data block are removed; nodes outside the root stay in place
    // before the new SERVICIO is appended.
    if (XmlNode raiz = doc.documentElement()) {
        // /SERVICIO/BLOQUE_DATOS is always a child of the root when there is one.
        if (const XmlNode viejoBloque = bloqueDatos(doc)) {
            raiz.removeChild(viejoBloque);
        }
        doc.removeChild(raiz);
    }

    XmlNode servicio = doc.createElement("SERVICIO");
    servicio.setAttribute("modulo", "HORARIOS");
    servicio.setAttribute("tipo", "I");
    servicio.setAttribute("autor", "HORARIOS");
    servicio.setAttribute("fecha", fechaUtf8);
    doc.appendChild(servicio);

    XmlNode bloque = doc.createElement("BLOQUE_DATOS");
    servicio.appendChild(bloque);

    XmlNode anno = nuevoGrupo(doc, "ANNO_ACADEMICO");
    bloque.appendChild(anno);
    agregarDato(doc, anno, "C_ANNO", annoAnsi);
    return bloque;
}

}  // namespace qv
