#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dbase/TableReader.h"
#include "dbase/TableSchema.h"

namespace qv {

enum class TableState { Inactive, Browse, Edit };

// A cursor over a table for the teacher data dialog (and the export's reading of the level
// table), the way a grid expects one: a current
// row, moved by first()/next()/prior()/last() or by number, edited in place and posted. Reading
// and locking are TableReader's; a posted row is written to the file at once, and what another
// object or program wrote is read again at first(). Values are ANSI (Windows-1252) text. Every
// failure throws TableError; the destructor never throws.
class Table {
public:
    // Bound to FOLDER/FILENAME; objectName prefixes the "No se encuentra el campo" message.
    Table(std::filesystem::path folder, std::string fileName, std::string objectName = {});
    ~Table();
    Table(Table&&) noexcept;
    Table& operator=(Table&&) noexcept;
    Table(const Table&) = delete;
    Table& operator=(const Table&) = delete;

    void open(OpenMode mode);
    // A row still being edited is dropped.
    void close();
    bool active() const;

    // Navigation over the live rows in file order. first() re-reads what others wrote. Moving
    // while a row is being edited posts it first, as leaving a grid row does.
    void first();
    void next();
    void prior();
    void last();
    bool eof() const;
    bool bof() const;
    int recordCount() const;
    // Position of the current row, from 1; 0 when there is none.
    int recNo() const;
    // Makes the row at position n (from 1) current.
    void setRecNo(int n);

    // The current row in Edit state; TableError when there is no current row.
    void edit();
    // Writes the row being edited to the file at once; nothing to do in Browse state. On
    // failure the row stays in Edit state.
    void post();
    void cancel();
    TableState state() const;

    // Fields as read from the file.
    const std::vector<FieldDef>& fields() const;
    // The current row (the one being edited included), read as TableReader reads it; "" when
    // there is none. Unknown field: TableReader's message.
    std::string asString(std::string_view field) const;
    // Sets a field of the row being edited; text longer than the field is cut to its width.
    void setString(std::string_view field, std::string_view ansi);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace qv
