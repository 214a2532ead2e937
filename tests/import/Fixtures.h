#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "dbase/TableSchema.h"
#include "support/CarpetaTemporal.h"
#include "support/ContenidoDeArchivo.h"
#include "xml/XmlDocument.h"

namespace qv::prueba {

using Fila = std::map<std::string, std::string>;  // field -> ANSI text

// Creates SCHEMA in FOLDER through the table engine and appends ROWS (text values only).
void crearTabla(const std::filesystem::path& carpeta, const TableSchema& schema,
                const std::vector<Fila>& filas);

// One placed lesson of the timetabling program's solution.
struct Leccion {
    std::string prof;
    int dia;
    int hora;
    std::string asig;
    std::string codgrupo;
    std::string tarea;
    std::string aula;
};

// Writes SOLUC.DBF byte by byte as a dBase III table of another program would be: PROF C 4,
// DIA N 2, HORA N 2, ASIG C 4, CODGRUPO C 4, TAREA C 12, AULA C 4, no language driver.
void escribirSoluc(const std::filesystem::path& archivo, const std::vector<Leccion>& lecciones);

// The nine tables an import opens, all empty except what the caller adds afterwards.
void crearTablasVacias(const std::filesystem::path& carpeta);

// An activity or teacher record as (nombre_dato, text) pairs, text in UTF-8.
using Datos = std::vector<std::pair<std::string, std::string>>;
Datos datosDe(XmlNode registro);

// The children of NODE named grupo_datos, in order.
std::vector<XmlNode> gruposDe(XmlNode nodo);

}  // namespace qv::prueba
