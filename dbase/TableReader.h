#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "dbase/DbfHeader.h"
#include "dbase/MdxIndex.h"
#include "dbase/RowStore.h"
#include "dbase/TableSchema.h"
#include "platform/FileLock.h"

namespace qv {

enum class OpenMode { Shared, Exclusive };

// A dBase table read whole when opened and then answered by row number: live rows only (a row
// flagged deleted is no row), numbered from 0 in file order. Values are ANSI (Windows-1252)
// text. The file, and its production .MDX when the header flags one, stay locked for the
// reader's life. Every failure throws TableError (ConversionError for a text that is no whole
// number). Move-only.
class TableReader {
public:
    // Opens FOLDER/FILENAME, its name matched whatever its letter case. Shared opens of one file
    // coexist; an exclusive one is refused while any other object or process holds the file.
    // OBJECTNAME prefixes the "No se encuentra el campo" message ("wwTableAsig: ...").
    TableReader(const std::filesystem::path& folder, const std::string& fileName, OpenMode mode,
                std::string objectName = {});
    TableReader(TableReader&&) noexcept = default;
    TableReader& operator=(TableReader&&) noexcept = default;
    TableReader(const TableReader&) = delete;
    TableReader& operator=(const TableReader&) = delete;

    // Reads the rows again from the file held, as other objects or programs left it.
    void reread();

    const std::filesystem::path& path() const { return m_path; }
    const std::string& objectName() const { return m_objectName; }
    // Fields as read from the file.
    const std::vector<FieldDef>& fields() const { return m_fieldDefs; }
    // The column of field NAME (matched A-Z without regard to case); -1 when there is none.
    int findField(std::string_view name) const;
    // The same, but an unknown field is a TableError "No se encuentra el campo 'NAME'",
    // preceded by the object's name and ": " when it has one.
    int field(std::string_view name) const;

    int rowCount() const { return static_cast<int>(m_live.size()); }

    // Text without the blanks that pad it; numbers as decimal text ("" when blank); logicals
    // "True"/"False" ("" when unset).
    std::string asString(int row, int field) const;
    // The same reading of a copy of a row's bytes (deletion flag first), as one being edited.
    std::string asString(std::string_view record, int field) const;
    // Text fields are converted with toInteger, so a blank text is no whole number
    // (ConversionError); a blank number gives 0.
    int asInteger(int row, int field) const;
    bool asBoolean(int row, int field) const;
    double asFloat(int row, int field) const;
    bool isNull(int row, int field) const;
    // The same readings by field name: field(NAME), then the value.
    std::string asString(int row, std::string_view name) const {
        return asString(row, field(name));
    }
    int asInteger(int row, std::string_view name) const { return asInteger(row, field(name)); }
    bool asBoolean(int row, std::string_view name) const { return asBoolean(row, field(name)); }
    double asFloat(int row, std::string_view name) const { return asFloat(row, field(name)); }
    bool isNull(int row, std::string_view name) const { return isNull(row, field(name)); }

    // Whether the value of FIELD in ROW equals WANTED as a search compares: text exactly, pad
    // blanks aside, a value longer than the field never matching; numbers by their value,
    // logicals by their meaning.
    bool matches(int row, int field, std::string_view wanted) const;

    // For the one object that writes rows back (services/Table).
    const dbf::Header& header() const { return m_header; }
    // Every row in the file, those flagged deleted too, deletion flag first.
    const RowStore& records() const { return m_records; }
    // The file position (in records()) of ROW.
    std::size_t recordOf(int row) const { return m_live[static_cast<std::size_t>(row)]; }
    const LockedFile& file() const { return m_file; }
    // The production index when one was found (hasIndex()), and its file.
    bool hasIndex() const { return m_indexFile.isOpen(); }
    const mdx::IndexFile& index() const { return m_index; }
    const std::filesystem::path& indexPath() const { return m_indexPath; }
    const LockedFile& indexFile() const { return m_indexFile; }

private:
    [[noreturn]] void fail(const std::string& message) const;
    void loadRecords();
    void loadIndex(OpenMode mode);
    std::string_view fieldBytes(std::string_view record, int field) const;

    std::filesystem::path m_path;
    std::string m_objectName;
    LockedFile m_file;
    dbf::Header m_header;
    std::vector<FieldDef> m_fieldDefs;
    RowStore m_records;
    std::vector<std::uint32_t> m_live;  // record positions of the live rows
    LockedFile m_indexFile;
    std::filesystem::path m_indexPath;
    mdx::IndexFile m_index;
};

}  // namespace qv
