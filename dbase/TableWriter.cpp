/*
 * Builds a new dBase table in memory and writes its .DBF and, when the schema has indexes, its
 * production .MDX. The constructor checks the schema, picks the file level, lays out the fields
 * and index tags, and prepares a blank row. append() opens a row that the setters fill through
 * put(); that row joins m_rows only at the next append(). writeTable() and writeIndex() emit the
 * bytes: commit() writes fresh files, while replace() first checks locks, then swaps out the
 * earlier files. A setter called before any append() fails.
 */
#include "dbase/TableWriter.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <set>

#include "dbase/DbfValue.h"
#include "platform/Error.h"
#include "platform/FileLock.h"
#include "platform/Paths.h"
#include "platform/Text.h"

namespace qv {

namespace fs = std::filesystem;

namespace {

std::string inQuotes(std::string_view text) {
    return "'" + std::string(text) + "'";
}

// The first character must be a letter and every character an ASCII letter, digit or '_', so "A_1"
// passes while "_A" and "1A" fail.
bool validFieldName(const std::string& name) {
    if (name.empty() || !std::isalpha(static_cast<unsigned char>(name[0]))) {
        return false;
    }
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (static_cast<unsigned char>(c) < 0x80 &&
                std::isalnum(static_cast<unsigned char>(c))) ||
               c == '_';
    });
}

// Level 7 stores integers and floats as binary 'I' (4 bytes) and 'O' (8 bytes); level IV stores
// both as 'N' decimal text with fixed widths. Names are stored in upper case.
dbf::Field physicalField(const FieldDef& def, bool level7) {
    dbf::Field field;
    field.name = upperAZ(def.name);
    switch (def.kind) {
        case FieldKind::Text:
            field.type = 'C';
            field.width = def.width;
            break;
        case FieldKind::Integer:
            field.type = level7 ? 'I' : 'N';
            field.width = level7 ? 4 : dbf::kIntegerWidth;
            break;
        case FieldKind::Float:
            field.type = level7 ? 'O' : 'N';
            field.width = level7 ? 8 : dbf::kFloatWidth;
            field.decimals = level7 ? 0 : dbf::kFloatDecimals;
            break;
        case FieldKind::Logical:
            field.type = 'L';
            field.width = 1;
            break;
    }
    return field;
}

}  // namespace

TableWriter::TableWriter(fs::path file, const TableSchema& schema, CalendarDate date,
                         TableLimits limits)
    : m_file(std::move(file)), m_limits(limits) {
    const std::vector<FieldDef>& fields = schema.fields;
    // fail() never returns, so each failed check ends construction with a TableError.
    const auto cannotCreate = [&](const std::string& reason) {
        fail("No se puede crear la tabla " + path().string() + ": " + reason);
    };
    if (fields.empty()) {
        cannotCreate("no tiene campos");
    }
    if (fields.size() > static_cast<size_t>(dbf::kMaxFields)) {
        cannotCreate("tiene más de " + std::to_string(dbf::kMaxFields) + " campos");
    }
    // One field name longer than the short-name limit raises the level for the whole table,
    // because physicalField() needs the level for every field.
    bool level7 = false;
    std::set<std::string> names;
    for (const FieldDef& def : fields) {
        if (!validFieldName(def.name) || def.name.size() > static_cast<size_t>(dbf::kMaxLongName)) {
            cannotCreate("el nombre de campo " + inQuotes(def.name) + " no es válido");
        }
        // Names are compared after upperAZ, so "Nombre" and "NOMBRE" count as a repeat.
        if (!names.insert(upperAZ(def.name)).second) {
            cannotCreate("el campo " + def.name + " está repetido");
        }
        if (def.kind == FieldKind::Text && (def.width < 1 || def.width > dbf::kMaxTextWidth)) {
            cannotCreate("el campo " + def.name + " tiene una longitud de " +
                         std::to_string(def.width) + " (de 1 a " +
                         std::to_string(dbf::kMaxTextWidth) + ")");
        }
        level7 = level7 || def.name.size() > static_cast<size_t>(dbf::kMaxShortName);
    }

    m_header.version = level7 ? dbf::kVersionDbase7 : dbf::kVersionDbase4;
    m_header.updated = date;
    m_header.languageDriver = dbf::kLanguageDriverWinUs;
    for (const FieldDef& def : fields) {
        m_header.fields.push_back(physicalField(def, level7));
    }

    if (schema.indexes.size() > static_cast<size_t>(mdx::kMaxTags)) {
        cannotCreate("tiene más de " + std::to_string(mdx::kMaxTags) + " índices");
    }
    m_index.tableName = upperAZ(m_file.stem().string());
    m_index.created = date;
    std::set<std::string> tagNames;
    for (const IndexDef& def : schema.indexes) {
        std::string tagName = upperAZ(def.name);
        if (!validFieldName(tagName) || tagName.size() > static_cast<size_t>(mdx::kMaxTagName)) {
            cannotCreate("el nombre de índice " + inQuotes(def.name) + " no es válido");
        }
        if (!tagNames.insert(tagName).second) {
            cannotCreate("el índice " + def.name + " está repetido");
        }
        // Matched against the stored (upper-cased) field names, so an index may name its field in
        // any letter case.
        auto found =
            std::find_if(m_header.fields.begin(), m_header.fields.end(),
                         [&](const dbf::Field& f) { return sameNameAZ(f.name, def.field); });
        if (found == m_header.fields.end()) {
            cannotCreate("el índice " + def.name + " usa el campo " + def.field +
                         ", que la tabla no tiene");
        }
        // A key longer than the index format allows is refused here rather than when the index is
        // written.
        mdx::Tag tag = mdx::tagFor(tagName, *found, date);
        if (tag.keyLength > mdx::kMaxCharacterKey) {
            cannotCreate("el campo " + found->name + " es demasiado largo para un índice");
        }
        // m_tagField stays parallel to m_index.tags and holds each tag's column, which is how
        // writeIndex() finds the bytes to key.
        found->mdxFlag = true;
        m_tagField.push_back(static_cast<int>(found - m_header.fields.begin()));
        m_index.tags.push_back(std::move(tag));
    }
    m_header.productionMdx = !m_index.tags.empty();
    // Offsets and recordLength are computed only now, after every field and the .MDX flag are
    // final.
    dbf::computeLayout(m_header);
    if (m_header.recordLength > 0xFFFF - 1) {
        cannotCreate("las filas miden más de 65534 bytes");
    }
    // The blank row starts as spaces; each field's blank bytes then go at its offset, and byte 0
    // is set last to the live flag.
    m_rows.reset(m_header.recordLength);
    m_blankRow.assign(m_header.recordLength, ' ');
    for (const dbf::Field& f : m_header.fields) {
        m_blankRow.replace(static_cast<size_t>(f.offset), static_cast<size_t>(f.width),
                           dbf::blankBytes(f));
    }
    m_blankRow[0] = dbf::kLiveFlag;
}

void TableWriter::fail(const std::string& message) const {
    throw TableError(message, path().string());
}

void TableWriter::append() {
    // The check counts the row about to be added. With maxRecords 2 and two rows already, rows is
    // 3 and the call fails, leaving the current row as it was.
    const std::uint64_t rows = std::uint64_t{rowCount()} + 1;
    if (rows > m_limits.maxRecords) {
        fail("No se puede escribir la tabla " + path().string() + ": superaría las " +
             groupedDigits(m_limits.maxRecords) + " filas, el máximo de una tabla dBase");
    }
    if (dbf::tableBytes(m_header, rows) > m_limits.maxFileBytes) {
        fail("No se puede escribir la tabla " + path().string() + ": superaría los " +
             groupedDigits(m_limits.maxFileBytes) + " bytes, el tamaño máximo de una tabla dBase");
    }
    // The row filled so far is kept only now; the first append has none to keep.
    if (m_filling) {
        m_rows.push(m_row);
    }
    m_row = m_blankRow;
    m_filling = true;
}

// This is a linear search by name in any letter case. An unknown field throws, so callers always
// get a valid column.
int TableWriter::column(std::string_view field) const {
    for (size_t i = 0; i < m_header.fields.size(); ++i) {
        if (sameNameAZ(m_header.fields[i].name, field)) {
            return static_cast<int>(i);
        }
    }
    fail("No se encuentra el campo " + inQuotes(field));
}

std::size_t TableWriter::width(std::string_view field) const {
    return static_cast<std::size_t>(m_header.fields[static_cast<size_t>(column(field))].width);
}

// While a row is being filled, index m_rows.size() is that row. With two rows kept, row(2) is
// m_row.
std::string_view TableWriter::row(std::size_t i) const {
    return i == m_rows.size() && m_filling ? std::string_view(m_row) : m_rows[i];
}

std::string TableWriter::text(std::size_t i, std::string_view field) const {
    const dbf::Field& f = m_header.fields[static_cast<size_t>(column(field))];
    return dbf::displayText(
        f, row(i).substr(static_cast<size_t>(f.offset), static_cast<size_t>(f.width)));
}

// A null BYTES means the encoder refused the value. The message shows it with the field's type and
// width, for example "(C 10)".
void TableWriter::put(int column, const std::optional<std::string>& bytes, std::string_view shown) {
    const dbf::Field& f = m_header.fields[static_cast<size_t>(column)];
    if (!m_filling) {
        fail("La tabla " + path().string() +
             " no está en modo de edición: no se puede cambiar el campo " + f.name);
    }
    if (!bytes) {
        fail("El valor " + inQuotes(shown) + " no cabe en el campo " + f.name + " (" +
             std::string(1, f.type) + " " + std::to_string(f.width) +
             (f.decimals > 0 ? "," + std::to_string(f.decimals) : "") + ") de la tabla " +
             path().string());
    }
    m_row.replace(static_cast<size_t>(f.offset), static_cast<size_t>(f.width), *bytes);
}

void TableWriter::setString(std::string_view field, std::string_view ansi) {
    const int i = column(field);
    put(i, dbf::encodeText(m_header.fields[static_cast<size_t>(i)], ansi), ansi);
}

void TableWriter::setInteger(std::string_view field, int value) {
    const int i = column(field);
    put(i, dbf::encodeInteger(m_header.fields[static_cast<size_t>(i)], value),
        std::to_string(value));
}

void TableWriter::setBoolean(std::string_view field, bool value) {
    const int i = column(field);
    const dbf::Field& f = m_header.fields[static_cast<size_t>(i)];
    const char* shown = value ? "True" : "False";
    // A non-logical field gets the words "True" or "False" as text.
    put(i, f.type == 'L' ? dbf::encodeBoolean(f, value) : dbf::encodeText(f, shown), shown);
}

void TableWriter::setFloat(std::string_view field, double value) {
    const int i = column(field);
    char shown[64];
    // The shortest decimal form is used only to show the value in an error message.
    auto r = std::to_chars(shown, shown + sizeof shown, value);
    put(i, dbf::encodeNumber(m_header.fields[static_cast<size_t>(i)], value),
        std::string_view(shown, static_cast<size_t>(r.ptr - shown)));
}

void TableWriter::writeTable(ByteSink& sink) const {
    // The header is copied so that the record count can be set while the method stays const.
    dbf::Header header = m_header;
    header.recordCount = static_cast<std::uint32_t>(rowCount());
    sink.write(dbf::serializeHeader(header));
    for (std::string_view run : m_rows.runsFrom(0)) {
        sink.write(run);
    }
    if (m_filling) {
        sink.write(m_row);
    }
    // The end marker follows the last row, including one still being filled.
    sink.write(std::string_view(&dbf::kEndMarker, 1));
}

void TableWriter::writeIndex(ByteSink& sink) const {
    // Each tag gets one entry per row, pairing the row's key with its record number counted from
    // 1. Entries are sorted by the tag's key type before the file is built.
    std::vector<std::vector<mdx::Entry>> perTag;
    for (size_t t = 0; t < m_index.tags.size(); ++t) {
        const mdx::Tag& tag = m_index.tags[t];
        const dbf::Field& f = m_header.fields[static_cast<size_t>(m_tagField[t])];
        std::vector<mdx::Entry> entries;
        entries.reserve(rowCount());
        for (size_t r = 0; r < rowCount(); ++r) {
            entries.push_back(
                {mdx::keyFor(
                     f, row(r).substr(static_cast<size_t>(f.offset), static_cast<size_t>(f.width)),
                     tag),
                 static_cast<std::uint32_t>(r + 1)});
        }
        mdx::sortEntries(tag.keyType, entries);
        perTag.push_back(std::move(entries));
    }
    // The index takes the table header's update date.
    sink.write(mdx::build(m_index, perTag, m_header.updated));
}

fs::path TableWriter::indexPath() const {
    return m_file.parent_path() / (m_file.stem().string() + ".MDX");
}

// The table file is closed before the index is written, so a failure in the index leaves a
// complete table file.
void TableWriter::commit() const {
    NewFileSink table(path());
    writeTable(table);
    table.close();
    if (hasIndex()) {
        NewFileSink index(indexPath());
        writeIndex(index);
        index.close();
    }
}

void TableWriter::replace() const {
    // An earlier table whose name differs only in letter case is the same table to the other
    // program, so it is replaced too; the new files get the names as given.
    const fs::path target = path();
    // findFile matches the name in any letter case, so EARLIER may be a differently cased file of
    // the same table.
    const fs::path earlier = findFile(m_file.parent_path(), m_file.filename().string());
    const fs::path mdxTarget = indexPath();
    const fs::path earlierMdx = indexPathFor(target);
    // Every lock is checked before anything is written, so a held file refuses the whole
    // replacement.
    for (const fs::path& held : {target, earlier}) {
        if (isFileLocked(held)) {
            fail("No se puede crear la tabla " + target.string() + ": " + inUseText());
        }
    }
    for (const fs::path& held : {mdxTarget, earlierMdx}) {
        if (isFileLocked(held)) {
            fail("No se puede crear la tabla " + target.string() + ": " + inUseText(held));
        }
    }
    // The index is committed before the table, and the table last.
    ReplacingSink table(target);
    writeTable(table);
    if (hasIndex()) {
        ReplacingSink index(mdxTarget);
        writeIndex(index);
        index.commit();
    }
    table.commit();
    // A differently cased earlier table is removed only once the new one is in place.
    if (earlier != target && fileExists(earlier)) {
        ::unlink(earlier.c_str());
    }
    // An index of an earlier table of this name no longer belongs to anything.
    for (const fs::path& stale : {earlierMdx, mdxTarget}) {
        // The earlier table's index is always a candidate for removal. The target's .MDX is
        // removed only when this table has no index; an index still held by another program is
        // left.
        const bool ours = hasIndex() && stale == mdxTarget;
        if (!ours && fileExists(stale) && !isFileLocked(stale)) {
            ::unlink(stale.c_str());
        }
    }
}

}  // namespace qv
