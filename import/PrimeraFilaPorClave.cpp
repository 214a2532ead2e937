/*
 * Answers first-row lookups on a table by several fields, and gives SOLUC's rows per teacher, from
 * hash maps built at the first question instead of scanning each time. PrimeraFilaPorClave maps a
 * length-prefixed key of the fields' texts to the first row holding it. Its buscar compares texts
 * byte for byte, while localizar drops pad blanks and, when any field is not text, scans with
 * TableReader::matches. FilasPorProfesor groups SOLUC rows by PROF text in file order, and scans
 * on each call when PROF is not a text field.
 */
#include "import/PrimeraFilaPorClave.h"

#include <cstdint>

#include "platform/Error.h"
#include "platform/Text.h"

namespace qv {

namespace {

// Width of field I when the table reads it as text, else 0.
int anchoDeTexto(const TableReader& tabla, int i) {
    const FieldDef& f = tabla.fields()[static_cast<std::size_t>(i)];
    // Kinds other than Text give 0, which sends callers to TableReader::matches instead of the
    // map.
    return f.kind == FieldKind::Text ? f.width : 0;
}

}  // namespace

PrimeraFilaPorClave::PrimeraFilaPorClave(const TableReader& tabla, std::vector<std::string> campos)
    : m_tabla(tabla), m_campos(std::move(campos)) {}

std::string PrimeraFilaPorClave::clave(const std::vector<std::string>& partes) {
    // Each part preceded by its length, so no two lists of texts share a key.
    std::string k;
    for (const std::string& p : partes) {
        // Only equality of keys matters, so the raw four bytes are never read back. For example,
        // {"AB","C"} and {"A","BC"} differ because their prefixes are 2 then 1 against 1 then 2.
        const auto n = static_cast<std::uint32_t>(p.size());
        k.append(reinterpret_cast<const char*>(&n), sizeof n);
        k += p;
    }
    return k;
}

void PrimeraFilaPorClave::leer() {
    m_leida = true;
    // With no rows the map stays empty and the fields are not looked up here.
    if (m_tabla.rowCount() > 0) {
        std::vector<int> columnas;
        for (const std::string& campo : m_campos) {
            columnas.push_back(m_tabla.field(campo));
        }
        std::vector<std::string> partes(m_campos.size());
        for (int fila = 0; fila < m_tabla.rowCount(); ++fila) {
            for (std::size_t i = 0; i < columnas.size(); ++i) {
                partes[i] = m_tabla.asString(fila, columnas[i]);
            }
            // emplace keeps an existing key, so a later row with the same values never replaces
            // the first.
            m_primera.emplace(clave(partes), fila);
        }
    }
    m_todosDeTexto = true;
    for (const std::string& campo : m_campos) {
        // findField gives a negative index for an unknown field; it is counted as width 0, which
        // sends localizar to the scan.
        const int i = m_tabla.findField(campo);
        const int ancho = i >= 0 ? anchoDeTexto(m_tabla, i) : 0;
        m_anchos.push_back(ancho);
        m_todosDeTexto = m_todosDeTexto && ancho > 0;
    }
}

std::optional<int> PrimeraFilaPorClave::buscar(const std::vector<std::string>& valores) {
    if (!m_leida) {
        leer();
    }
    const auto it = m_primera.find(clave(valores));
    if (it == m_primera.end()) {
        return std::nullopt;
    }
    return it->second;
}

std::optional<int> PrimeraFilaPorClave::localizar(const std::vector<std::string>& valores) {
    if (!m_leida) {
        leer();
    }
    if (!m_todosDeTexto) {
        // Numbers, dates and logicals compare by their own rules; the reader knows them.
        return recorrer(valores);
    }
    std::vector<std::string> buscados;
    for (std::size_t i = 0; i < valores.size(); ++i) {
        // A value wider than its text field cannot equal any stored value. For example, with width
        // 4, "ABCDE" gives none at once.
        if (valores[i].size() > static_cast<std::size_t>(m_anchos[i])) {
            return std::nullopt;
        }
        buscados.push_back(std::string(withoutTrailingPad(valores[i])));
    }
    const auto it = m_primera.find(clave(buscados));
    if (it == m_primera.end()) {
        return std::nullopt;
    }
    return it->second;
}

std::optional<int> PrimeraFilaPorClave::recorrer(const std::vector<std::string>& valores) const {
    std::vector<int> columnas;
    for (const std::string& campo : m_campos) {
        columnas.push_back(m_tabla.field(campo));
    }
    for (int fila = 0; fila < m_tabla.rowCount(); ++fila) {
        bool todos = true;
        for (std::size_t i = 0; i < columnas.size() && todos; ++i) {
            // The loop stops at the first field that does not match.
            todos = m_tabla.matches(fila, columnas[i], valores[i]);
        }
        if (todos) {
            return fila;
        }
    }
    return std::nullopt;
}

FilasPorProfesor::FilasPorProfesor(const TableReader& soluc) : m_soluc(soluc) {}

void FilasPorProfesor::leer() {
    m_leida = true;
    m_prof = m_soluc.findField("PROF");
    // A missing PROF also gives width 0, but seleccionar checks m_prof first and throws.
    m_ancho = m_prof >= 0 ? anchoDeTexto(m_soluc, m_prof) : 0;
    if (m_ancho == 0) {
        return;
    }
    for (int fila = 0; fila < m_soluc.rowCount(); ++fila) {
        // Rows are appended in increasing order, so each teacher's list is in file order.
        m_filas[m_soluc.asString(fila, m_prof)].push_back(fila);
    }
}

const std::vector<int>& FilasPorProfesor::seleccionar(const std::string& abrev) {
    if (!m_leida) {
        leer();
    }
    if (m_prof < 0) {
        const std::string ruta = m_soluc.path().string();
        throw TableError("No se encuentra el campo 'PROF' del filtro de la tabla " + ruta, ruta);
    }
    if (m_ancho == 0) {
        // A number or logical compares by its value ("012" is 12): searched row by row.
        m_buscadas.clear();
        for (int fila = 0; fila < m_soluc.rowCount(); ++fila) {
            if (m_soluc.matches(fila, m_prof, abrev)) {
                m_buscadas.push_back(fila);
            }
        }
        return m_buscadas;
    }
    if (abrev.size() > static_cast<std::size_t>(m_ancho)) {
        return m_ninguna;  // longer than the field: nothing matches
    }
    const auto it = m_filas.find(std::string(withoutTrailingPad(abrev)));
    // m_ninguna is an empty member, so a miss still returns a reference that stays valid.
    return it != m_filas.end() ? it->second : m_ninguna;
}

}  // namespace qv
