/*
 * Builds a SOLUC.DBF schedule table with a given number of rows from the tables an export left in
 * a work folder, writing the dBase bytes directly. The helpers read teacher and room
 * abbreviations, the ASIGT rows and the DIASHORAST slots through TableReader.
 * escribirSolucSintetica then deals the rows to the teachers in contiguous blocks and cycles
 * through assignments, slots and rooms. It appends the fixed-width records after the header that
 * cabecera builds from kCampos. The work folder must already hold PROFT, AULAT, ASIGT and
 * DIASHORAST.
 */
#include "bench/SolucSintetica.h"

#include <fstream>
#include <string>
#include <vector>

#include "dbase/TableReader.h"
#include "platform/Error.h"

namespace qv::bench {

namespace {

struct Asignacion {
    std::string asig;
    std::string grupo;
    std::string tarea;
};

struct Hueco {
    int dia;
    int hora;
};

struct Campo {
    const char* nombre;
    char tipo;
    int ancho;
};

// Field layout of every record, in order. The widths add up to 32, so with the leading deletion
// flag each record is 33 bytes, the length cabecera stores and the figure the reserve in
// escribirSolucSintetica assumes.
constexpr Campo kCampos[] = {{"PROF", 'C', 4}, {"DIA", 'N', 2},      {"HORA", 'N', 2},
                             {"ASIG", 'C', 4}, {"CODGRUPO", 'C', 4}, {"TAREA", 'C', 12},
                             {"AULA", 'C', 4}};

// Reads one character field from every row of TABLA, in row order, with the table opened shared.
std::vector<std::string> columna(const std::filesystem::path& carpeta, const char* tabla,
                                 const char* campo) {
    std::vector<std::string> valores;
    const TableReader t(carpeta, tabla, OpenMode::Shared);
    for (int fila = 0; fila < t.rowCount(); ++fila) {
        valores.push_back(t.asString(fila, campo));
    }
    return valores;
}

std::vector<Asignacion> asignaciones(const std::filesystem::path& carpeta) {
    std::vector<Asignacion> lista;
    const TableReader t(carpeta, "ASIGT.DBF", OpenMode::Shared);
    for (int fila = 0; fila < t.rowCount(); ++fila) {
        lista.push_back(
            {t.asString(fila, "CASIG"), t.asString(fila, "CGRUP"), t.asString(fila, "CTAREA")});
    }
    return lista;
}

std::vector<Hueco> huecos(const std::filesystem::path& carpeta) {
    std::vector<Hueco> lista;
    const TableReader t(carpeta, "DIASHORAST.DBF", OpenMode::Shared);
    for (int fila = 0; fila < t.rowCount(); ++fila) {
        lista.push_back({t.asInteger(fila, "DIA"), t.asInteger(fila, "HORA")});
    }
    return lista;
}

// Writes VALOR little-endian into BYTES bytes starting at AT, which must already exist in B; for
// example, 300 in two bytes gives 44 and then 1.
void ponerEntero(std::string& b, std::size_t at, unsigned long valor, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        b[at + static_cast<std::size_t>(i)] = static_cast<char>((valor >> (8 * i)) & 0xFF);
    }
}

// Cuts VALOR to ANCHO characters or pads it on the right with spaces, the way dBase character
// fields are stored.
std::string texto(const std::string& valor, int ancho) {
    std::string t = valor.substr(0, static_cast<std::size_t>(ancho));
    t.resize(static_cast<std::size_t>(ancho), ' ');
    return t;
}

// Right-aligns VALOR in ANCHO characters with leading spaces, so 7 in width 2 becomes " 7".
std::string numero(int valor, int ancho) {
    std::string t = std::to_string(valor);
    return std::string(static_cast<std::size_t>(ancho) - t.size(), ' ') + t;
}

// The dBase header is 32 bytes, then one 32-byte descriptor per field, then the 0x0D terminator,
// which makes 257 bytes for the seven fields. It stores the row count, the header size and the
// record length (1 for the deletion flag plus the field widths), and each descriptor carries the
// name, the type and the width.
std::string cabecera(int filas) {
    const int n = static_cast<int>(std::size(kCampos));
    int largo = 1;
    for (const Campo& c : kCampos) {
        largo += c.ancho;
    }
    const int tamano = 32 + 32 * n + 1;
    std::string b(static_cast<std::size_t>(tamano), '\0');
    b[0] = 0x03;
    b[1] = 126;  // 2026
    b[2] = 12;
    b[3] = 1;
    ponerEntero(b, 4, static_cast<unsigned long>(filas), 4);
    ponerEntero(b, 8, static_cast<unsigned long>(tamano), 2);
    ponerEntero(b, 10, static_cast<unsigned long>(largo), 2);
    for (int i = 0; i < n; ++i) {
        const std::size_t at = 32 + 32 * static_cast<std::size_t>(i);
        const std::string nombre = kCampos[i].nombre;
        nombre.copy(b.data() + at, nombre.size());
        b[at + 11] = kCampos[i].tipo;
        b[at + 16] = static_cast<char>(kCampos[i].ancho);
    }
    b[static_cast<std::size_t>(tamano) - 1] = 0x0D;
    return b;
}

}  // namespace

void escribirSolucSintetica(const std::filesystem::path& carpeta, int filas) {
    const std::vector<std::string> profesores = columna(carpeta, "PROFT.DBF", "ABREV");
    const std::vector<std::string> aulas = columna(carpeta, "AULAT.DBF", "ABREV");
    const std::vector<Asignacion> lista = asignaciones(carpeta);
    const std::vector<Hueco> slots = huecos(carpeta);
    // Every list below is indexed by modulo or division, so an empty one would divide by zero.
    if (profesores.empty() || aulas.empty() || lista.empty() || slots.empty()) {
        throw Error("La exportación sintética no dejó profesores, aulas, asignaciones y tramos");
    }
    // Rows per teacher, rounded up so that every row falls to some teacher: 10 rows over 3
    // teachers give 4, so rows 0–3 go to teacher 0, 4–7 to teacher 1 and 8–9 to teacher 2.
    const std::size_t porProfesor =
        (static_cast<std::size_t>(filas) + profesores.size() - 1) / profesores.size();

    std::string b = cabecera(filas);
    b.reserve(b.size() + static_cast<std::size_t>(filas) * 33 + 1);
    for (int i = 0; i < filas; ++i) {
        const std::size_t fila = static_cast<std::size_t>(i);
        const std::size_t profesor = fila / porProfesor;
        const std::size_t k = fila % porProfesor;
        const Asignacion& a = lista[fila % lista.size()];
        // Steps through the slots by 11 per row and shifts each teacher's start by 7; teacher 1's
        // third row (k 2) takes slot 29 modulo the slot count.
        const Hueco& h = slots[(profesor * 7 + k * 11) % slots.size()];
        // The deletion flag: a space marks the record as live.
        b += ' ';
        b += texto(profesores[profesor], 4);
        // Every 25th row gets day 0, every third row gets an empty task, and rows with i % 7 == 3
        // get an empty room.
        b += numero(i % 25 == 24 ? 0 : h.dia, 2);
        b += numero(h.hora, 2);
        b += texto(a.asig, 4);
        b += texto(a.grupo, 4);
        b += texto(i % 3 == 0 ? std::string() : a.tarea, 12);
        b += texto(i % 7 == 3 ? std::string() : aulas[fila % aulas.size()], 4);
    }
    // End-of-file marker after the last record.
    b += '\x1A';
    // Truncates any existing SOLUC.DBF; a failed open or write shows in the stream state checked
    // next.
    std::ofstream out(carpeta / "SOLUC.DBF", std::ios::binary | std::ios::trunc);
    out.write(b.data(), static_cast<std::streamsize>(b.size()));
    if (!out) {
        throw Error("No se puede escribir SOLUC.DBF en " + carpeta.string());
    }
}

}  // namespace qv::bench
