/*
 * Reads and writes the header of .DBF tables. parseHeader checks a whole file's bytes: the version
 * byte, the header and record lengths, every descriptor up to the terminator, and the record count
 * against the file size. It throws TableError with a message naming the path. For writing,
 * computeLayout derives the lengths and field offsets from the fields, and serializeHeader then
 * lays out the bytes using those values. Header::level7 selects the 68-byte main header, 48-byte
 * descriptors and the properties block consistently in all three.
 */
#include "dbase/DbfHeader.h"

#include <algorithm>
#include <cstdio>

#include "platform/Error.h"
#include "platform/LittleEndian.h"

namespace qv::dbf {

namespace {

// Marked noreturn, so callers need no return or fallthrough after a check fails.
[[noreturn]] void damaged(const std::string& path, const std::string& reason) {
    throw TableError("La tabla " + path + " está dañada: " + reason, path);
}

std::string number(unsigned long long value) {
    return std::to_string(value);
}

// The name bytes up to the first NUL, blanks at the end dropped.
std::string nameFrom(std::string_view bytes) {
    // With no NUL, find gives npos and min keeps the whole slot.
    std::string name(bytes.substr(0, std::min(bytes.find('\0'), bytes.size())));
    // An all-blank name becomes empty here and is then rejected as a field without a name.
    name.erase(name.find_last_not_of(' ') + 1);
    return name;
}

// Binary fields have one width; anything else means the descriptor is garbage.
int requiredWidth(char type) {
    // Zero means the type has no fixed width, so its width goes unchecked.
    switch (type) {
        case 'I':
        case '+':
            return 4;
        case 'O':
        case '@':
            return 8;
        default:
            return 0;
    }
}

}  // namespace

bool isKnownVersion(std::uint8_t version) {
    switch (version) {
        case 0x02:
        case 0x03:
        case 0x04:
        case 0x30:
        case 0x31:
        case 0x43:
        case 0x63:
        case 0x83:
        case 0x8B:
        case 0x8C:
        case 0xCB:
        case 0xF5:
        case 0xFB:
            return true;
        default:
            return false;
    }
}

Header parseHeader(std::string_view file, const std::string& displayPath) {
    // The fixed offsets read below reach byte 29, so at least 32 bytes are needed.
    if (file.size() < kMainHeaderLength) {
        damaged(displayPath,
                "el archivo mide " + number(file.size()) + " bytes, menos que una cabecera dBase");
    }
    Header header;
    header.version = static_cast<std::uint8_t>(file[kVersionOffset]);
    // Unknown version bytes get a "not a dBase table" message rather than the "damaged" one.
    if (!isKnownVersion(header.version)) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "0x%02X", header.version);
        throw TableError("No se puede abrir " + displayPath +
                             ": no es una tabla dBase (byte de versión " + hex + ")",
                         displayPath);
    }
    // Only the year gets its 1900 base. Month and day are taken as stored, without checks.
    header.updated = {1900 + static_cast<unsigned char>(file[kDateOffset]),
                      static_cast<unsigned char>(file[kDateOffset + 1]),
                      static_cast<unsigned char>(file[kDateOffset + 2])};
    header.recordCount = readU32(file, kRecordCountOffset);
    header.headerLength = readU16(file, kHeaderLengthOffset);
    header.recordLength = readU16(file, kRecordLengthOffset);
    header.productionMdx = file[kMdxFlagOffset] == 1;
    header.languageDriver = static_cast<std::uint8_t>(file[kLanguageDriverOffset]);

    const bool level7 = header.level7();
    const size_t mainLength = level7 ? kLevel7MainHeaderLength : kMainHeaderLength;
    const size_t descriptorLength = level7 ? kLevel7DescriptorLength : kDescriptorLength;
    // The header must hold at least the main header plus the terminator byte.
    if (header.headerLength < mainLength + 1) {
        damaged(displayPath, "la longitud de la cabecera (" + number(header.headerLength) +
                                 " bytes) es menor que el mínimo de " + number(mainLength + 1));
    }
    // This keeps head, and every descriptor read from it, inside the file.
    if (header.headerLength > file.size()) {
        damaged(displayPath, "la longitud de la cabecera (" + number(header.headerLength) +
                                 " bytes) supera el tamaño del archivo (" + number(file.size()) +
                                 " bytes)");
    }

    // Descriptors run until a slot that starts with the terminator, inside the header length.
    std::string_view head = file.substr(0, header.headerLength);
    size_t at = mainLength;
    bool terminated = false;
    // Starts at 1 because byte 0 of each record is the deletion flag.
    int recordBytes = 1;
    while (at < head.size()) {
        // The terminator counts only at the start of a slot. A short tail that doesn't start with
        // it ends the loop with terminated still false.
        if (head[at] == kTerminator) {
            terminated = true;
            break;
        }
        if (at + descriptorLength > head.size()) {
            break;
        }
        std::string_view d = head.substr(at, descriptorLength);
        Field field;
        const int position = static_cast<int>(header.fields.size()) + 1;
        if (level7) {
            field.name = nameFrom(d.substr(0, kLevel7NameLength));
            field.type = d[kLevel7TypeOffset];
            field.width = static_cast<unsigned char>(d[kLevel7WidthOffset]);
            field.decimals = static_cast<unsigned char>(d[kLevel7DecimalsOffset]);
            field.mdxFlag = d[kLevel7FieldMdxFlagOffset] == 1;
        } else {
            field.name = nameFrom(d.substr(0, kNameLength));
            field.type = d[kTypeOffset];
            field.width = static_cast<unsigned char>(d[kWidthOffset]);
            field.decimals = static_cast<unsigned char>(d[kDecimalsOffset]);
            field.mdxFlag = d[kFieldMdxFlagOffset] == 1;
        }
        if (field.name.empty()) {
            damaged(displayPath, "el campo " + number(position) + " no tiene nombre");
        }
        if (field.width == 0) {
            damaged(displayPath, "el campo " + field.name + " tiene longitud cero");
        }
        int required = requiredWidth(field.type);
        if (required != 0 && field.width != required) {
            damaged(displayPath, "el campo " + field.name + " de tipo " +
                                     std::string(1, field.type) + " mide " + number(field.width) +
                                     " bytes en vez de " + number(required));
        }
        // Only versions 0x30 and 0x31 mark fields as FoxPro binary, and for those a B field must
        // be 8 bytes.
        field.foxBinary = header.version == 0x30 || header.version == 0x31;
        if (field.foxBinary && field.type == 'B' && field.width != 8) {
            damaged(displayPath, "el campo " + field.name + " de tipo B mide " +
                                     number(field.width) + " bytes en vez de 8");
        }
        // For example, fields 10 and 4 wide get offsets 1 and 11, and recordBytes ends at 15.
        field.offset = recordBytes;
        recordBytes += field.width;
        header.fields.push_back(std::move(field));
        at += descriptorLength;
    }
    if (!terminated) {
        damaged(displayPath, "falta el terminador de la lista de campos");
    }
    if (header.fields.empty()) {
        damaged(displayPath, "la tabla no tiene campos");
    }
    // A record length larger than the field sum is accepted; a smaller one is not.
    if (recordBytes > header.recordLength) {
        damaged(displayPath, "la longitud de fila (" + number(header.recordLength) +
                                 " bytes) es menor que la suma de los campos (" +
                                 number(recordBytes) + " bytes)");
    }

    // No underflow: headerLength was already checked not to exceed the file size.
    const unsigned long long dataBytes = file.size() - header.headerLength;
    // Done in 64 bits so a 32-bit count times a 16-bit length cannot overflow.
    const unsigned long long needed =
        static_cast<unsigned long long>(header.recordCount) * header.recordLength;
    // Extra bytes after the rows, such as the end marker, are allowed; only a shortfall is an
    // error.
    if (needed > dataBytes) {
        // recordLength is at least 2 here (flag plus a nonzero field), so the division is defined.
        unsigned long long whole = dataBytes / header.recordLength;
        // For example, with recordLength 100 and count 5, 450 data bytes hold 4 whole rows with 50
        // left over, so the last row is incomplete. With 400 bytes the remainder is 0 and the
        // general message is given.
        if (whole + 1 == header.recordCount && dataBytes % header.recordLength != 0) {
            damaged(displayPath, "la última fila está incompleta");
        }
        damaged(displayPath, "la cabecera indica " + number(header.recordCount) +
                                 " filas, pero el archivo (" + number(file.size()) +
                                 " bytes) solo puede contener " + number(whole));
    }
    return header;
}

void computeLayout(Header& header) {
    const bool level7 = header.level7();
    size_t length = level7 ? kLevel7MainHeaderLength : kMainHeaderLength;
    // For example, three fields give 32 + 96 + 1 = 129 bytes at dBase IV, and 68 + 144 + 1 + 16 =
    // 229 at level 7.
    length += header.fields.size() * (level7 ? kLevel7DescriptorLength : kDescriptorLength);
    length += 1;  // terminator
    if (level7) {
        length += kPropertiesBlockLength;
    }
    // The total is stored in 16 bits. Even 255 level-7 fields give 68 + 12240 + 17 = 12325, which
    // fits.
    header.headerLength = static_cast<std::uint16_t>(length);
    int offset = 1;
    for (Field& field : header.fields) {
        field.offset = offset;
        offset += field.width;
    }
    // The record length includes the deletion-flag byte.
    header.recordLength = static_cast<std::uint16_t>(offset);
}

std::uint64_t tableBytes(const Header& header, std::uint64_t recordCount) {
    // The +1 is the end marker. For example, a 129-byte header with 10 rows of 15 bytes gives 280.
    return header.headerLength + recordCount * header.recordLength + 1;
}

std::string dateAndCountBytes(const CalendarDate& date, std::uint32_t recordCount) {
    std::string bytes(7, '\0');
    // Each byte is clamped into range: years before 1900 store 0, and months and days are kept
    // within 1..12 and 1..31.
    bytes[0] = static_cast<char>(std::clamp(date.year - 1900, 0, 255));
    bytes[1] = static_cast<char>(std::clamp(date.month, 1, 12));
    bytes[2] = static_cast<char>(std::clamp(date.day, 1, 31));
    // The count goes at byte 3 of these seven, which is file offset 4 (kRecordCountOffset) because
    // they start at offset 1.
    putU32(bytes, 3, recordCount);
    return bytes;
}

std::string serializeHeader(const Header& header) {
    const bool level7 = header.level7();
    const size_t mainLength = level7 ? kLevel7MainHeaderLength : kMainHeaderLength;
    std::string bytes(mainLength, '\0');
    bytes[kVersionOffset] = static_cast<char>(header.version);
    // Overwrites offsets 1 through 7 with the date and the record count.
    bytes.replace(kDateOffset, 7, dateAndCountBytes(header.updated, header.recordCount));
    putU16(bytes, kHeaderLengthOffset, header.headerLength);
    putU16(bytes, kRecordLengthOffset, header.recordLength);
    bytes[kMdxFlagOffset] = header.productionMdx ? 1 : 0;
    bytes[kLanguageDriverOffset] = static_cast<char>(header.languageDriver);
    if (level7) {
        // The rest of the 32-byte driver-name area stays zero.
        bytes.replace(kDriverNameOffset, kLanguageDriverName.size(), kLanguageDriverName);
    }

    for (const Field& field : header.fields) {
        if (level7) {
            std::string d(kLevel7DescriptorLength, '\0');
            d.replace(0, std::min(field.name.size(), kLevel7NameLength - 1), field.name);
            d[kLevel7TypeOffset] = field.type;
            d[kLevel7WidthOffset] = static_cast<char>(field.width);
            d[kLevel7DecimalsOffset] = static_cast<char>(field.decimals);
            d[kLevel7FieldMdxFlagOffset] = field.mdxFlag ? 1 : 0;
            bytes += d;
        } else {
            std::string d(kDescriptorLength, '\0');
            d.replace(0, std::min(field.name.size(), kNameLength - 1), field.name);
            d[kTypeOffset] = field.type;
            d[kWidthOffset] = static_cast<char>(field.width);
            d[kDecimalsOffset] = static_cast<char>(field.decimals);
            d[kFieldMdxFlagOffset] = field.mdxFlag ? 1 : 0;
            bytes += d;
        }
    }
    // One terminator ends the descriptor list, matching the +1 counted in computeLayout.
    bytes += kTerminator;
    if (level7) {
        // No properties: every array starts, and the data starts, right after the 16 bytes.
        std::string block(kPropertiesBlockLength, '\0');
        // Writes the start of each of the three property arrays at offsets 2, 6 and 10. Their
        // counts at 0, 4 and 8 stay zero.
        for (size_t at = 2; at < 14; at += 4) {
            putU16(block, at, kPropertiesBlockLength);
        }
        // Offset 12 is the start of the data and offset 14 the size of the block, both 16.
        putU16(block, 12, kPropertiesBlockLength);
        putU16(block, 14, kPropertiesBlockLength);
        bytes += block;
    }
    return bytes;
}

}  // namespace qv::dbf
