#include "Fixtures.h"

#include <algorithm>
#include <iterator>

#include "dbase/TableWriter.h"
#include "formats/WorkTables.h"

namespace qv::prueba {

void crearTabla(const std::filesystem::path& carpeta, const TableSchema& schema,
                const std::vector<Fila>& filas) {
    // Each row is appended and then filled field by field, and replace() runs once after all rows.
    // With an empty row list the table is still written with no records. Tests call this again on
    // a schema that already exists to swap in other rows.
    TableWriter tabla(carpeta / schema.fileName(), schema, localToday());
    for (const Fila& fila : filas) {
        tabla.append();
        for (const auto& [campo, valor] : fila) {
            tabla.setString(campo, valor);
        }
    }
    tabla.replace();
}

namespace {

// Low byte first. For example, 257 becomes the bytes 0x01 and 0x01 at at and at+1, and 0x0129
// becomes 0x29 then 0x01.
void ponerU16(std::string& b, std::size_t at, unsigned v) {
    b[at] = static_cast<char>(v & 0xFF);
    b[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}

void ponerU32(std::string& b, std::size_t at, unsigned long v) {
    for (int i = 0; i < 4; ++i) {
        b[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    }
}

// Cuts or pads to exactly ancho bytes. For example, texto("TSOL", 12) gives "TSOL" followed by
// eight spaces, and a five-letter PROF cut to 4 loses its last letter.
std::string texto(const std::string& v, std::size_t ancho) {
    std::string s = v.substr(0, ancho);
    s.resize(ancho, ' ');
    return s;
}

// Right-aligns the decimal digits in ancho bytes. For example, numero(3, 2) gives " 3" and
// numero(10, 2) gives "10".
std::string numero(int v, std::size_t ancho) {
    std::string s = std::to_string(v);
    return std::string(ancho - s.size(), ' ') + s;
}

}  // namespace

void escribirSoluc(const std::filesystem::path& archivo, const std::vector<Leccion>& lecciones) {
    struct Campo {
        const char* nombre;
        char tipo;
        int ancho;
    };
    const Campo campos[] = {{"PROF", 'C', 4}, {"DIA", 'N', 2},      {"HORA", 'N', 2},
                            {"ASIG", 'C', 4}, {"CODGRUPO", 'C', 4}, {"TAREA", 'C', 12},
                            {"AULA", 'C', 4}};
    const int n = static_cast<int>(std::size(campos));
    // Starts at 1 for the leading flag byte each record gets, written as a space below. Here 1 + 4
    // + 2 + 2 + 4 + 4 + 12 + 4 = 33 bytes per record.
    int largo = 1;
    for (const Campo& c : campos) {
        largo += c.ancho;
    }
    // A 32-byte preamble, one 32-byte descriptor per field and one terminator byte: 32 + 32·7 + 1
    // = 257.
    const int cabecera = 32 + 32 * n + 1;
    std::string b(static_cast<std::size_t>(cabecera), '\0');
    b[0] = 0x03;
    b[1] = 126;  // 2026
    b[2] = 12;
    b[3] = 1;
    // The record count goes at offset 4, the header length at offset 8 and the record length at
    // offset 10. All are little-endian, and the rest of the preamble stays zero.
    ponerU32(b, 4, lecciones.size());
    ponerU16(b, 8, static_cast<unsigned>(cabecera));
    ponerU16(b, 10, static_cast<unsigned>(largo));
    for (int i = 0; i < n; ++i) {
        // Descriptor i starts at 32 + 32·i. The name is copied at its start and stays
        // zero-terminated by the buffer's zeros, the type goes at offset 11 and the width at
        // offset 16.
        const std::size_t at = 32 + 32 * static_cast<std::size_t>(i);
        const std::string nombre = campos[i].nombre;
        std::copy(nombre.begin(), nombre.end(), b.begin() + static_cast<long>(at));
        b[at + 11] = campos[i].tipo;
        b[at + 16] = static_cast<char>(campos[i].ancho);
    }
    b[static_cast<std::size_t>(cabecera) - 1] = 0x0D;
    // Field order here must match the descriptors written above. The space marks each record as
    // not deleted.
    for (const Leccion& l : lecciones) {
        b += ' ';
        b += texto(l.prof, 4);
        b += numero(l.dia, 2);
        b += numero(l.hora, 2);
        b += texto(l.asig, 4);
        b += texto(l.codgrupo, 4);
        b += texto(l.tarea, 12);
        b += texto(l.aula, 4);
    }
    // 0x1A closes the data area after the last record, or right after the header when there are no
    // lessons.
    b += '\x1A';
    escribirArchivo(archivo, b);
}

void crearTablasVacias(const std::filesystem::path& carpeta) {
    // Every listed schema is rewritten with no rows, and SOLUC.DBF is written with no lessons.
    // Tests then overwrite only the tables they need.
    for (const TableSchema* schema :
         {&tablas::GRUPOST, &tablas::CURSOST, &tablas::PROFT, &tablas::AULAT, &tablas::ASIGNOMT,
          &tablas::ASIGNOMT2, &tablas::DIASHORAST, &tablas::ASIGT}) {
        crearTabla(carpeta, *schema, {});
    }
    escribirSoluc(carpeta / "SOLUC.DBF", {});
}

Datos datosDe(XmlNode registro) {
    Datos datos;
    for (const XmlNode& d : registro.selectNodes("dato")) {
        datos.emplace_back(d.attribute("nombre_dato"), d.text());
    }
    return datos;
}

std::vector<XmlNode> gruposDe(XmlNode nodo) {
    std::vector<XmlNode> grupos;
    for (const XmlNode& g : nodo.selectNodes("grupo_datos")) {
        grupos.push_back(g);
    }
    return grupos;
}

}  // namespace qv::prueba
