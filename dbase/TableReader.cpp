/*
 * Opens a dBase table file under a shared or exclusive lock, reads it whole and keeps every record
 * in a RowStore by file position, with a list of the positions whose first byte is not the deleted
 * flag. Row numbers taken by the accessors index that list and reach file positions through
 * recordOf. Field definitions and, when the header flags a production index that exists, the
 * parsed .MDX are loaded once at construction; reread() reloads only the header and records.
 * Errors throw TableError naming the table's path.
 */
#include "dbase/TableReader.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include "dbase/DbfValue.h"
#include "platform/Error.h"
#include "platform/Paths.h"
#include "platform/Text.h"

namespace qv {

namespace fs = std::filesystem;

namespace {

std::string inQuotes(std::string_view text) {
    return "'" + std::string(text) + "'";
}

// Sizes the buffer from fstat and fills it with pread at explicit offsets, so the descriptor's
// position is neither used nor moved; EINTR retries the read. A file that grows meanwhile is read
// only up to the size fstat gave.
bool readAll(int fd, std::string& content, int& errorNumber) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        errorNumber = errno;
        return false;
    }
    content.assign(static_cast<size_t>(info.st_size), '\0');
    size_t done = 0;
    while (done < content.size()) {
        ssize_t n =
            ::pread(fd, content.data() + done, content.size() - done, static_cast<off_t>(done));
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            errorNumber = errno;
            return false;
        }
        if (n == 0) {
            content.resize(done);  // shrank while reading
            break;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// Any mode other than Exclusive takes a shared lock.
LockKind lockFor(OpenMode mode) {
    return mode == OpenMode::Exclusive ? LockKind::Exclusive : LockKind::Shared;
}

// Maps dBase types to the kinds callers see, e.g. N 5,0 becomes Integer; numeric fields with
// decimals become Float through dbf::isNumeric. Only Text carries a width, the others 0.
FieldDef definitionOf(const dbf::Field& f) {
    if (f.type == 'L') {
        return {f.name, FieldKind::Logical, 0};
    }
    if (f.type == 'I' || f.type == '+' || ((f.type == 'N' || f.type == 'F') && f.decimals == 0)) {
        return {f.name, FieldKind::Integer, 0};
    }
    if (dbf::isNumeric(f)) {
        return {f.name, FieldKind::Float, 0};
    }
    return {f.name, FieldKind::Text, f.width};
}

}  // namespace

TableReader::TableReader(const fs::path& folder, const std::string& fileName, OpenMode mode,
                         std::string objectName)
    : m_path(findFile(folder, fileName)), m_objectName(std::move(objectName)) {
    int error = 0;
    // fail throws, so no case runs into the next one; Missing, Held and Failed each end the
    // constructor.
    switch (m_file.open(m_path, lockFor(mode), error)) {
        case LockedFile::Result::Locked:
            break;
        case LockedFile::Result::Missing:
            fail("No existe la tabla " + m_path.string());
        case LockedFile::Result::Held:
            fail("No se puede abrir la tabla " + m_path.string() + ": " + inUseText());
        case LockedFile::Result::Failed:
            fail("No se puede abrir la tabla " + m_path.string() + ": " + systemErrorText(error));
    }
    // Records come first: the field definitions and the index check need the parsed header.
    loadRecords();
    for (const dbf::Field& f : m_header.fields) {
        m_fieldDefs.push_back(definitionOf(f));
    }
    loadIndex(mode);
}

void TableReader::fail(const std::string& message) const {
    throw TableError(message, m_path.string());
}

void TableReader::reread() {
    loadRecords();
}

void TableReader::loadRecords() {
    std::string content;
    int error = 0;
    if (!readAll(m_file.fd(), content, error)) {
        fail("No se puede leer la tabla " + m_path.string() + ": " + systemErrorText(error));
    }
    dbf::Header parsed = dbf::parseHeader(content, m_path.string());
    // Records start after headerLength bytes; e.g. headerLength 97 and recordLength 50 put record
    // 2 at byte 197 of the file.
    const std::string_view data = std::string_view(content).substr(parsed.headerLength);
    RowStore rows;
    rows.reset(parsed.recordLength);
    std::vector<std::uint32_t> live;
    for (std::uint32_t r = 0; r < parsed.recordCount; ++r) {
        const std::string_view record =
            data.substr(static_cast<size_t>(r) * parsed.recordLength, parsed.recordLength);
        rows.push(record);
        // An empty view counts as live, so its first byte is never read.
        if (record.empty() || record[0] != dbf::kDeletedFlag) {
            live.push_back(r);
        }
    }
    // Built in locals and moved in together at the end, so a failed read or parse leaves the
    // previous header, rows and live list as they were.
    m_header = std::move(parsed);
    m_records = std::move(rows);
    m_live = std::move(live);
}

void TableReader::loadIndex(OpenMode mode) {
    if (!m_header.productionMdx) {
        return;
    }
    // The path comes from indexPathFor; a flagged table whose index file is gone is read without
    // an index.
    const fs::path candidate = indexPathFor(m_path);
    if (!fileExists(candidate)) {
        return;  // flagged but absent: the table is read all the same
    }
    int error = 0;
    switch (m_indexFile.open(candidate, lockFor(mode), error)) {
        case LockedFile::Result::Locked:
            break;
        // A held index fails the table's open, with the in-use text naming the index.
        case LockedFile::Result::Held:
            fail("No se puede abrir la tabla " + m_path.string() + ": " + inUseText(candidate));
        // The file vanishing between the existence check and the open counts as absence.
        case LockedFile::Result::Missing:
            return;
        case LockedFile::Result::Failed:
            fail("No se puede abrir el índice " + candidate.string() + ": " +
                 systemErrorText(error));
    }
    std::string content;
    if (!readAll(m_indexFile.fd(), content, error)) {
        fail("No se puede leer el índice " + candidate.string() + ": " + systemErrorText(error));
    }
    m_index = mdx::parse(content, candidate.string());
    // m_indexPath is set only once parsing succeeded.
    m_indexPath = candidate;
}

int TableReader::findField(std::string_view name) const {
    for (size_t i = 0; i < m_header.fields.size(); ++i) {
        // First field whose name sameNameAZ accepts; -1 when there is none.
        if (sameNameAZ(m_header.fields[i].name, name)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

int TableReader::field(std::string_view name) const {
    const int i = findField(name);
    if (i < 0) {
        // With objectName "T" the message reads "T: No se encuentra el campo 'NAME'"; without one
        // it has no prefix.
        const std::string prefix = m_objectName.empty() ? "" : m_objectName + ": ";
        fail(prefix + "No se encuentra el campo " + inQuotes(name));
    }
    return i;
}

std::string_view TableReader::fieldBytes(std::string_view record, int field) const {
    const dbf::Field& f = m_header.fields[static_cast<size_t>(field)];
    return record.substr(static_cast<size_t>(f.offset), static_cast<size_t>(f.width));
}

std::string TableReader::asString(std::string_view record, int field) const {
    return dbf::displayText(m_header.fields[static_cast<size_t>(field)], fieldBytes(record, field));
}

std::string TableReader::asString(int row, int field) const {
    return asString(m_records[recordOf(row)], field);
}

int TableReader::asInteger(int row, int field) const {
    const dbf::Field& f = m_header.fields[static_cast<size_t>(field)];
    // These types are refused outright; the others are read through their displayed text.
    if (f.type == 'L' || f.type == 'M' || f.type == 'B' || f.type == 'G') {
        fail("El campo " + f.name + " de la tabla " + m_path.string() +
             " no se puede leer como número entero");
    }
    const std::string text = asString(row, field);
    // A blank non-character field reads as 0; a blank character field goes on to toInteger.
    if (isBlank(text) && f.type != 'C') {
        return 0;  // a number never set
    }
    return toInteger(text);
}

bool TableReader::asBoolean(int row, int field) const {
    const dbf::Field& f = m_header.fields[static_cast<size_t>(field)];
    const std::string text = asString(row, field);
    // Logical fields, and any field shown as empty, compare their displayed text with "True".
    if (f.type == 'L' || text.empty()) {
        return text == "True";
    }
    // Other fields: the first character of the trimmed text is read as the byte of a one-byte
    // logical field; if that shows nothing, the text is no logical value and fails.
    const dbf::Field logical{f.name, 'L', 1, 0, 0, false};
    const std::string shown = dbf::displayText(logical, trimmed(text).substr(0, 1));
    if (shown.empty()) {
        fail(inQuotes(text) + " no es un valor lógico válido");
    }
    return shown == "True";
}

double TableReader::asFloat(int row, int field) const {
    const dbf::Field& f = m_header.fields[static_cast<size_t>(field)];
    const std::string text = asString(row, field);
    if (f.type == 'L') {
        // A logical field reads as 1.0 when shown as "True" and 0.0 otherwise.
        return text == "True" ? 1.0 : 0.0;
    }
    if (isBlank(text)) {
        return 0.0;
    }
    // Blank by the typed-text rule reads as zero; the rest by the table's decimal rule.
    const std::optional<double> value = dbf::decimalValue(text);
    if (!value) {
        fail(inQuotes(text) + " no es un valor numérico válido");
    }
    return *value;
}

bool TableReader::isNull(int row, int field) const {
    // Judged on the raw field bytes by dbf::isBlank for the field's type, not on the displayed
    // text.
    return dbf::isBlank(m_header.fields[static_cast<size_t>(field)],
                        fieldBytes(m_records[recordOf(row)], field));
}

bool TableReader::matches(int row, int field, std::string_view wanted) const {
    const dbf::Field& f = m_header.fields[static_cast<size_t>(field)];
    const std::string_view raw = fieldBytes(m_records[recordOf(row)], field);
    // Numbers compare as text: wanted is normalized by dbf::normalizedDecimal and must equal the
    // stored value's display. A blank on either side matches only a blank on the other.
    if (dbf::isNumeric(f)) {
        const std::string stored = dbf::displayText(f, raw);
        if (withoutTrailingPad(trimmed(wanted)).empty() || stored.empty()) {
            return stored.empty() && trimmed(wanted).empty();
        }
        const auto plain = dbf::normalizedDecimal(wanted);
        return plain && *plain == stored;
    }
    if (f.type == 'L') {
        // Both sides are shown as logical values, wanted from the first character of its trimmed
        // text.
        return dbf::displayText(f, raw) == dbf::displayText(f, trimmed(wanted).substr(0, 1));
    }
    // A wanted text longer than the field could never be stored in it, so it fails before
    // comparing; otherwise both sides are compared after withoutTrailingPad.
    if (wanted.size() > static_cast<size_t>(f.width)) {
        return false;
    }
    return withoutTrailingPad(raw) == withoutTrailingPad(wanted);
}

}  // namespace qv
