#pragma once

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "dbase/TableReader.h"

namespace qv {

// Serves "the first row, in the table's order, whose fields equal these values" from a map read
// once instead of a scan from the first row per question. The map is read at the first
// question, so an unknown field is reported then, as the scan would report it.
class PrimeraFilaPorClave {
public:
    // CAMPOS are the fields compared, in order. TABLA must outlive the object.
    PrimeraFilaPorClave(const TableReader& tabla, std::vector<std::string> campos);

    // As a scan comparing asString() of each field with its value byte for byte: the first such
    // row, or none.
    std::optional<int> buscar(const std::vector<std::string>& valores);

    // As a search by TableReader::matches on every field (pad blanks aside, a value longer than
    // its field never matches): the first such row, or none. One value per field.
    std::optional<int> localizar(const std::vector<std::string>& valores);

private:
    void leer();
    std::optional<int> recorrer(const std::vector<std::string>& valores) const;
    static std::string clave(const std::vector<std::string>& partes);

    const TableReader& m_tabla;
    std::vector<std::string> m_campos;
    bool m_leida = false;
    bool m_todosDeTexto = false;
    std::vector<int> m_anchos;
    std::unordered_map<std::string, int> m_primera;  // key -> its first row
};

// The rows of SOLUC by teacher, read once: the same rows, in the same order, as a search of PROF
// for the teacher's ABREV by TableReader::matches. A SOLUC whose PROF is not a text field is
// searched per teacher; one that has no PROF is refused at the first teacher.
class FilasPorProfesor {
public:
    // SOLUC must outlive the object.
    explicit FilasPorProfesor(const TableReader& soluc);

    // The rows of teacher ABREV, in file order; valid until the next call.
    const std::vector<int>& seleccionar(const std::string& abrev);

private:
    void leer();

    const TableReader& m_soluc;
    bool m_leida = false;
    int m_prof = -1;
    int m_ancho = 0;  // PROF's width when it is a text field, else 0
    std::unordered_map<std::string, std::vector<int>> m_filas;
    std::vector<int> m_buscadas;
    const std::vector<int> m_ninguna;
};

}  // namespace qv
