/*
 * Reads exported dBase tables back as rows of UTF-8 text, either with the project's own Table
 * engine or through a python3 dbfread script, builds a level table, and defines the PasoTest
 * methods. A test loads an interchange document into the session with cargar, runs export steps
 * that fill m_nuevas, and then calls tabla or leer, which write those new tables into the work
 * folder before the file is opened from disk.
 */
#include "PasosFixture.h"

#include <memory>
#include <sstream>
#include <stdexcept>

#include "dbase/Table.h"
#include "dbase/TableWriter.h"
#include "formats/WorkTables.h"
#include "platform/Text.h"
#include "support/Herramientas.h"
#include "support/Proceso.h"
#include "xml/XmlDocument.h"

namespace qv::prueba {

namespace fs = std::filesystem;

namespace {

// Splits on every separator and keeps empty pieces: "a\t\tb" gives {"a","","b"}, "a\t" gives
// {"a",""} and an empty line gives {""}. At the last piece find returns npos and substr takes the
// rest of the line, so blank trailing fields from the script survive, unlike a getline split.
std::vector<std::string> partir(const std::string& linea, char separador) {
    std::vector<std::string> partes;
    std::size_t inicio = 0;
    for (;;) {
        const std::size_t fin = linea.find(separador, inicio);
        partes.push_back(linea.substr(inicio, fin - inicio));
        if (fin == std::string::npos) {
            return partes;
        }
        inicio = fin + 1;
    }
}

}  // namespace

std::vector<Fila> leerTabla(const fs::path& archivo, const std::vector<std::string>& campos) {
    Table t(archivo.parent_path(), archivo.filename().string());
    t.open(OpenMode::Shared);
    std::vector<Fila> filas;
    for (t.first(); !t.eof(); t.next()) {
        Fila f;
        for (const std::string& c : campos) {
            // Each field is converted from the table's Windows-1252 bytes, so the rows compare
            // directly with UTF-8 literals.
            f.push_back(ansiToUtf8(t.asString(c)));
        }
        filas.push_back(std::move(f));
    }
    t.close();
    return filas;
}

std::vector<Fila> leerIndependiente(const fs::path& archivo, const std::vector<std::string>& campos,
                                    bool* ausente) {
    *ausente = !hayPython("dbfread");
    // Without dbfread no script is run and no rows are returned; callers must check *ausente
    // before comparing.
    if (*ausente) {
        return {};
    }
    std::vector<std::string> orden = {kPython, TM_SOURCE_DIR "/tests/export/leer_dbf.py",
                                      archivo.string()};
    orden.insert(orden.end(), campos.begin(), campos.end());
    const Salida leido = ejecutar({.argumentos = orden});
    // A failing script ends the test with an exception carrying its error output, instead of
    // returning a partial list of rows.
    if (leido.estado != 0) {
        throw std::runtime_error("dbfread failed on " + archivo.string() + ": " + leido.errores);
    }
    std::vector<Fila> filas;
    std::istringstream lineas(leido.salida);
    std::string linea;
    while (std::getline(lineas, linea)) {
        filas.push_back(partir(linea, '\t'));
    }
    return filas;
}

std::vector<std::string> columna(const std::vector<Fila>& filas, std::size_t indice) {
    std::vector<std::string> valores;
    for (const Fila& f : filas) {
        // at() throws std::out_of_range for a row shorter than indice + 1 instead of reading past
        // its end.
        valores.push_back(f.at(indice));
    }
    return valores;
}

void crearNivelcan(const fs::path& carpeta, const std::vector<FilaNivel>& filas) {
    // Text values are converted to Windows-1252 before being set, and replace() is called once,
    // after every row is set.
    TableWriter t(carpeta / tablas::NIVELCAN.fileName(), tablas::NIVELCAN, localToday());
    for (const FilaNivel& f : filas) {
        t.append();
        t.setInteger("X_OFERTAMATRIG", f.clave);
        t.setString("NIVEL_ABREV", utf8ToAnsi(f.nivel));
        t.setString("ESTUDIO", utf8ToAnsi(f.estudio));
    }
    t.replace();
}

void PasoTest::cargar(const std::vector<GrupoDatos>& grupos) {
    // A fresh document replaces any loaded earlier, so each call sees only these groups.
    m_session.DocumentoXML = std::make_unique<XmlDocument>();
    m_session.DocumentoXML->loadXml(documentoXml(grupos));
}

fs::path PasoTest::tabla(const std::string& nombre) const {
    // This runs on every call, so a test may run a step, read, run it again and read the second
    // result.
    m_nuevas.reemplazar();
    return m_trabajo.path() / (nombre + ".DBF");
}

std::vector<Fila> PasoTest::leer(const std::string& nombre,
                                 const std::vector<std::string>& campos) const {
    return leerTabla(tabla(nombre), campos);
}

}  // namespace qv::prueba
