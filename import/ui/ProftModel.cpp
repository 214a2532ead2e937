/*
 * Holds PROFT for the grid: m_filas keeps every row's fields as ANSI strings, and m_actual follows
 * the table's record, record number being row + 1. setData opens the row for editing, writes the
 * field to the table and notes the column in m_modificados. grabar checks only those columns
 * against their masks before posting, and cancelar reverts the record. Moving and refreshing first
 * finish any edit through terminarEdicion, and each change of row or edit state emits
 * estadoCambiado.
 */
#include "import/ui/ProftModel.h"

#include <QFont>

#include <algorithm>

#include "platform/Error.h"
#include "platform/Text.h"

namespace qv {

namespace {

QString aQt(const std::string& ansi) {
    return QString::fromStdString(ansiToUtf8(ansi));
}

}  // namespace

// An entry's position is both the grid column and the index into each cached row.
const std::array<ColumnaProft, 4>& columnasProft() {
    static const std::array<ColumnaProft, 4> columnas{{
        {"ABREV", 4, "ABREV", false, nullptr},
        {"NOMBRE", 40, "NOMBRE", false, nullptr},
        {"X_EMPLEADO", 10, "X_EMPLEADO", true, "#*#"},
        {"F_TOMAPOS", 10, "F_TOMAPOS", true, "##/##/####"},
    }};
    return columnas;
}

ProftModel::ProftModel(Table& table, QObject* parent)
    : QAbstractTableModel(parent), m_table(table) {
    for (std::size_t c = 0; c < columnasProft().size(); ++c) {
        if (columnasProft()[c].mascara) {
            // One parsed mask per masked column; the unmasked ones stay empty and are never
            // checked.
            m_mascaras[c].emplace(columnasProft()[c].mascara);
        }
    }
    leerTodo();
}

void ProftModel::leerTodo() {
    m_filas.clear();
    for (m_table.first(); !m_table.eof(); m_table.next()) {
        m_filas.push_back(leerFilaActual());
    }
    // Leaves the record at the first row, so that m_actual 0 and the table agree; an empty table
    // gives -1.
    m_table.first();
    m_actual = m_filas.empty() ? -1 : 0;
}

ProftModel::Fila ProftModel::leerFilaActual() const {
    Fila fila;
    for (std::size_t c = 0; c < fila.size(); ++c) {
        fila[c] = m_table.asString(columnasProft()[c].campo);
    }
    return fila;
}

int ProftModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_filas.size());
}

int ProftModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(columnasProft().size());
}

QVariant ProftModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    if (role == Qt::DisplayRole || role == Qt::EditRole) {
        return aQt(m_filas[index.row()][index.column()]);
    }
    return {};
}

QVariant ProftModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount()) {
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    if (role == Qt::DisplayRole) {
        return QString::fromUtf8(columnasProft()[section].titulo);
    }
    if (role == Qt::TextAlignmentRole) {
        return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
    }
    return {};
}

Qt::ItemFlags ProftModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.isValid() && columnasProft()[index.column()].editable) {
        f |= Qt::ItemIsEditable;
    }
    return f;
}

bool ProftModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || !index.isValid() || !(flags(index) & Qt::ItemIsEditable)) {
        return false;
    }
    // Writing to another row first moves there, which posts or cancels the current row's edit; a
    // refused post refuses this write.
    if (index.row() != m_actual && !moverA(index.row())) {
        return false;
    }
    const std::string ansi = utf8ToAnsi(value.toString().toStdString());
    // An unchanged value outside edit mode is accepted without opening the row, so committing an
    // editor unchanged does not start an edit.
    if (ansi == m_filas[m_actual][index.column()] && !editando()) {
        return true;
    }
    try {
        // editar does nothing if the row is already open. When setString throws, the cache and
        // m_modificados are left unchanged.
        editar();
        m_table.setString(columnasProft()[index.column()].campo, ansi);
    } catch (const Error& e) {
        m_error = QString::fromStdString(e.what());
        return false;
    }
    m_filas[m_actual][index.column()] = ansi;
    if (std::find(m_modificados.begin(), m_modificados.end(), index.column()) ==
        m_modificados.end()) {
        // Each column is noted once, however many times it is written.
        m_modificados.push_back(index.column());
    }
    emit dataChanged(index, index);
    avisar();
    return true;
}

bool ProftModel::editando() const {
    const TableState s = m_table.state();
    return s == TableState::Edit;
}

void ProftModel::editar() {
    if (m_actual < 0 || editando()) {
        return;
    }
    m_table.edit();
    m_modificados.clear();
    avisar();
}

bool ProftModel::grabar() {
    if (!editando()) {
        return true;
    }
    // Only what the person typed is held to its mask; stored values are left as they are.
    for (int c : m_modificados) {
        const std::string& valor = m_filas[m_actual][c];
        if (m_mascaras[c] && !valor.empty() && !m_mascaras[c]->cumple(valor)) {
            m_error = QStringLiteral("El valor '%1' de %2 no cumple la máscara %3")
                          .arg(aQt(valor), QString::fromUtf8(columnasProft()[c].campo),
                               QString::fromStdString(m_mascaras[c]->texto()));
            return false;
        }
    }
    try {
        m_table.post();
    } catch (const Error& e) {
        m_error = QString::fromStdString(e.what());
        return false;
    }
    m_modificados.clear();
    // Rereads the record after posting, so the cache holds what the table stored.
    m_filas[m_actual] = leerFilaActual();
    emit dataChanged(index(m_actual, 0), index(m_actual, columnCount() - 1));
    avisar();
    return true;
}

void ProftModel::cancelar() {
    if (!editando()) {
        return;
    }
    m_table.cancel();
    m_modificados.clear();
    // Rereads the record so the cache drops the cancelled values.
    m_filas[m_actual] = leerFilaActual();
    emit dataChanged(index(m_actual, 0), index(m_actual, columnCount() - 1));
    avisar();
}

bool ProftModel::terminarEdicion() {
    if (!editando()) {
        return true;
    }
    if (modificado()) {
        return grabar();
    }
    // An edit with nothing typed is cancelled rather than posted, so the record is not written.
    cancelar();
    return true;
}

bool ProftModel::moverA(int fila) {
    if (m_filas.empty()) {
        return true;
    }
    // With 5 rows, 12 becomes 4 and -3 becomes 0. The clamp comes before the edit is finished, and
    // nothing moves if that fails.
    fila = std::clamp(fila, 0, rowCount() - 1);
    if (!terminarEdicion()) {
        return false;
    }
    if (fila != m_actual) {
        m_table.setRecNo(fila + 1);
        m_actual = fila;
        avisar();
    }
    return true;
}

bool ProftModel::refrescar() {
    if (!terminarEdicion()) {
        return false;
    }
    const int fila = m_actual;
    beginResetModel();
    leerTodo();
    endResetModel();
    // leerTodo has already put the record on row 0, so only a later row needs setRecNo; the old
    // row is cut to the new last row if the table shrank.
    if (fila > 0 && !m_filas.empty()) {
        m_actual = std::min(fila, rowCount() - 1);
        m_table.setRecNo(m_actual + 1);
    }
    avisar();
    return true;
}

void ProftModel::avisar() {
    emit estadoCambiado();
}

}  // namespace qv
