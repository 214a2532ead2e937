#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dbase/DbfHeader.h"
#include "dbase/MdxIndex.h"
#include "dbase/RowStore.h"
#include "dbase/TableSchema.h"
#include "platform/ByteSink.h"
#include "platform/CalendarDate.h"

namespace qv {

// How far a table may grow. Appending past either limit is refused before the row is kept, so
// a table never holds more than a dBase engine can open, in the file or in memory.
struct TableLimits {
    std::uint64_t maxFileBytes = dbf::kMaxTableBytes;
    std::uint64_t maxRecords = dbf::kMaxRecords;
};

// A new table: its rows are built in memory and the files written once. The dBase level is the
// lowest that holds the schema (IV, or 7 for a field name longer than 10 characters); a schema
// with indexes gets a production .MDX. Every failure throws TableError naming the table file.
class TableWriter {
public:
    // FILE is the table file to write (FOLDER/NAME.DBF; the index is FOLDER/NAME.MDX). DATE is
    // the header's date of last update and the index's date of creation.
    TableWriter(std::filesystem::path file, const TableSchema& schema, CalendarDate date,
                TableLimits limits = {});
    TableWriter(TableWriter&&) noexcept = default;
    TableWriter& operator=(TableWriter&&) noexcept = default;
    TableWriter(const TableWriter&) = delete;
    TableWriter& operator=(const TableWriter&) = delete;

    // A new blank row at the end, the one the setters fill. A row that would take the table past
    // its limits is refused.
    void append();
    // Text longer than a text field is cut to its width.
    void setString(std::string_view field, std::string_view ansi);
    void setInteger(std::string_view field, int value);
    void setBoolean(std::string_view field, bool value);
    void setFloat(std::string_view field, double value);

    // The width of a field as stored (its characters, for a text field).
    std::size_t width(std::string_view field) const;
    std::size_t rowCount() const { return m_rows.size() + (m_filling ? 1 : 0); }
    // Field FIELD of row ROW (from 0) as a reader of the written file reads it: text without the
    // blanks that pad it, numbers as decimal text.
    std::string text(std::size_t row, std::string_view field) const;

    // The table file's and the index file's bytes.
    void writeTable(ByteSink& sink) const;
    bool hasIndex() const { return !m_index.tags.empty(); }
    void writeIndex(ByteSink& sink) const;

    // Writes the files as new files of the folder, which must not hold them yet.
    void commit() const;
    // Replaces the table of that name in the folder, whatever its letter case, each file written
    // aside and renamed into place. Refused when another program holds the earlier files.
    void replace() const;

    const std::filesystem::path& path() const { return m_file; }

private:
    int column(std::string_view field) const;
    std::string_view row(std::size_t i) const;
    std::filesystem::path indexPath() const;
    void put(int column, const std::optional<std::string>& bytes, std::string_view shown);
    [[noreturn]] void fail(const std::string& message) const;

    std::filesystem::path m_file;
    TableLimits m_limits;
    dbf::Header m_header;
    mdx::IndexFile m_index;
    std::vector<int> m_tagField;
    RowStore m_rows;
    std::string m_blankRow;
    std::string m_row;  // the last row while it is filled; kept in m_rows at the next append
    bool m_filling = false;
};

}  // namespace qv
