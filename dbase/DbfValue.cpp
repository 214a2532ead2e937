/*
 * Converts between the raw bytes of a dBase record field and text or typed values. displayText
 * decodes each field kind: padded text, decimal text, big-endian integers and doubles stored with
 * flipped sign bits, FoxPro little-endian binaries, logical letters and dates. isBlank relies on
 * displayText for the text-based kinds. The encode functions go the other way and return nullopt
 * whenever a value cannot be stored in the field's kind or width. encodeText parses its text
 * through decimalValue and then reuses encodeNumber, so reading and writing share one grammar for
 * decimal text: splitDecimal followed by normalizedDecimal.
 */
#include "dbase/DbfValue.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "platform/Text.h"

namespace qv::dbf {

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// An empty raw also counts as all zero, so a zero-width binary field reads as blank.
bool allZeroBytes(std::string_view raw) {
    for (char c : raw) {
        if (c != '\0') {
            return false;
        }
    }
    return true;
}

// These are the kinds whose blank value is zero bytes rather than spaces; blankBytes and isBlank
// both test this set, so changing it changes both.
bool isBinaryKind(char type) {
    return type == 'I' || type == '+' || type == 'O' || type == '@';
}

// Least significant byte first: the loop starts at the last byte, so each earlier byte lands
// lower, e.g. bytes 01 02 give 0x0201.
std::uint64_t readLittleEndian(std::string_view raw) {
    std::uint64_t value = 0;
    for (size_t i = raw.size(); i > 0; --i) {
        value = value << 8 | static_cast<unsigned char>(raw[i - 1]);
    }
    return value;
}

// Lowest byte first; bits above width*8 are dropped.
std::string littleEndianBytes(std::uint64_t value, size_t width) {
    std::string bytes(width, '\0');
    for (size_t i = 0; i < width; ++i) {
        bytes[i] = static_cast<char>(value & 0xFF);
        value >>= 8;
    }
    return bytes;
}

std::string shortestTextOf(double value);

// Visual FoxPro binary fields.
std::string foxDisplay(const Field& field, std::string_view raw) {
    // A FoxPro 'B' holds an IEEE double in 8 little-endian bytes; NaN and infinity are shown as
    // empty text.
    if (field.type == 'B') {
        std::uint64_t bits = readLittleEndian(raw);
        double value;
        std::memcpy(&value, &bits, sizeof value);
        return std::isfinite(value) ? shortestTextOf(value) : std::string();
    }
    // Otherwise the field is a FoxPro 'I': the low 32 bits are taken as two's complement, so bytes
    // FF FF FF FF show as "-1".
    auto bits = static_cast<std::uint32_t>(readLittleEndian(raw));
    std::int32_t value;
    std::memcpy(&value, &bits, sizeof value);
    return std::to_string(value);
}

std::uint64_t readBigEndian(std::string_view raw) {
    std::uint64_t value = 0;
    for (char c : raw) {
        value = value << 8 | static_cast<unsigned char>(c);
    }
    return value;
}

std::string bigEndianBytes(std::uint64_t value, size_t width) {
    std::string bytes(width, '\0');
    for (size_t i = 0; i < width; ++i) {
        bytes[width - 1 - i] = static_cast<char>(value & 0xFF);
        value >>= 8;
    }
    return bytes;
}

std::int32_t decodeLong(std::string_view raw) {
    // Flipping the top bit maps the stored unsigned value back to signed: stored 0x80000001 gives
    // 1, 0x7FFFFFFF gives -1, and 0x80000000 gives 0. Compared as unsigned big-endian bytes,
    // stored values therefore sort in numeric order.
    auto bits = static_cast<std::uint32_t>(readBigEndian(raw)) ^ 0x80000000u;
    std::int32_t value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

double decodeDouble(std::string_view raw) {
    std::uint64_t bits = readBigEndian(raw);
    // This is the inverse of encodeDouble. A set top bit marks a positive number and is simply
    // cleared; a clear top bit marks a negative number, which was stored fully inverted, so every
    // bit is flipped back.
    bits = (bits & 0x8000000000000000ull) ? bits ^ 0x8000000000000000ull : ~bits;
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

std::string encodeDouble(double value) {
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    // A positive value gets its top bit set, e.g. 1.0 (0x3FF0...) is stored as 0xBFF0.... A
    // negative value is inverted whole, e.g. -1.0 (0xBFF0...) is stored as 0x400F.... Larger
    // stored unsigned values are then larger numbers.
    bits = (bits & 0x8000000000000000ull) ? ~bits : bits | 0x8000000000000000ull;
    return bigEndianBytes(bits, 8);
}

// Shortest fixed-point text that reads back as the same double ("4", "2.5", "-0.125").
std::string shortestTextOf(double value) {
    // This check also catches -0.0, which to_chars would print as "-0".
    if (value == 0) {
        return "0";
    }
    char buffer[400];
    // Fixed format without a precision gives the fewest digits that read back to the same double.
    // On error the caller gets empty text, which encodeNumber treats as not fitting.
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    if (result.ec != std::errc{}) {
        return {};
    }
    return std::string(buffer, result.ptr);
}

// The caller must ensure that text.size() <= width; both callers check this before calling.
std::string rightAligned(const std::string& text, int width) {
    return std::string(static_cast<size_t>(width) - text.size(), ' ') + text;
}

}  // namespace

bool isNumeric(const Field& field) {
    return field.type == 'N' || field.type == 'F' || field.type == 'I' || field.type == '+' ||
           field.type == 'O';
}

// The normalized form is parsed rather than the raw text, so pads, leading zeros and a '+' sign
// never reach from_chars. A digit string too large for a double fails through from_chars' error
// code.
std::optional<double> decimalValue(std::string_view text) {
    auto plain = normalizedDecimal(text);
    if (!plain) {
        return std::nullopt;
    }
    double value = 0;
    auto result = std::from_chars(plain->data(), plain->data() + plain->size(), value);
    if (result.ec != std::errc{} || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

std::optional<DecimalParts> splitDecimal(std::string_view text) {
    DecimalParts parts;
    size_t pos = 0;
    // At most one sign is accepted, and only in front.
    if (pos < text.size() && (text[pos] == '-' || text[pos] == '+')) {
        parts.negative = text[pos] == '-';
        ++pos;
    }
    while (pos < text.size() && isDigit(text[pos])) {
        parts.integer += text[pos++];
    }
    // The point may follow zero or more integer digits, so "5." and ".5" are both accepted. A lone
    // "." yields no digits, which callers reject through noDigits.
    if (pos < text.size() && text[pos] == '.') {
        ++pos;
        while (pos < text.size() && isDigit(text[pos])) {
            parts.fraction += text[pos++];
        }
    }
    // Any leftover character rejects the whole text: a second point, an exponent or an inner
    // blank.
    if (pos != text.size()) {
        return std::nullopt;
    }
    return parts;
}

std::optional<std::string> normalizedDecimal(std::string_view text) {
    // Trace for "-0.00": the integer part "0" is emptied and reset to "0", the fraction "00" is
    // erased, and the result is "0", so the sign is dropped.
    std::optional<DecimalParts> parts = splitDecimal(withoutPad(text));
    if (!parts || parts->noDigits()) {
        return std::nullopt;
    }
    const bool negative = parts->negative;
    std::string& integerPart = parts->integer;
    std::string& fraction = parts->fraction;
    // Leading zeros are stripped. An integer part that is empty or all zeros is emptied here and
    // then set back to "0".
    integerPart.erase(0, integerPart.find_first_not_of('0') == std::string::npos
                             ? integerPart.size()
                             : integerPart.find_first_not_of('0'));
    if (integerPart.empty()) {
        integerPart = "0";
    }
    // For an all-zero fraction find_last_not_of returns npos, and npos + 1 wraps to 0, so the
    // whole fraction is erased.
    fraction.erase(fraction.find_last_not_of('0') + 1);
    std::string result = integerPart;
    if (!fraction.empty()) {
        result += "." + fraction;
    }
    if (negative && result != "0") {
        result = "-" + result;
    }
    return result;
}

std::string displayText(const Field& field, std::string_view raw) {
    // FoxPro 'I' and 'B' are checked before the switch, because otherwise 'I' means a dBase
    // big-endian integer and 'B' means an unread binary field.
    if (field.foxBinary && (field.type == 'I' || field.type == 'B')) {
        return foxDisplay(field, raw);
    }
    switch (field.type) {
        case 'C':
            return std::string(withoutTrailingPad(raw));
        case 'N':
        case 'F': {
            std::string_view text = withoutPad(raw);
            if (text.empty() || text[0] == '*') {
                return {};
            }
            auto plain = normalizedDecimal(text);
            // Text that is not a valid decimal is shown as stored, without its pad.
            return plain ? *plain : std::string(text);
        }
        case 'I':
        case '+':
            // The blank check must come before decoding, because a stored zero is 80 00 00 00
            // rather than zero bytes.
            return allZeroBytes(raw) ? std::string() : std::to_string(decodeLong(raw));
        case 'O':
            return allZeroBytes(raw) ? std::string() : shortestTextOf(decodeDouble(raw));
        case 'L':
            // Only the first byte matters. An empty raw is read as a space, which means unset.
            switch (raw.empty() ? ' ' : raw[0]) {
                case 'T':
                case 't':
                case 'Y':
                case 'y':
                    return "True";
                case 'F':
                case 'f':
                case 'N':
                case 'n':
                    return "False";
                default:
                    return {};
            }
        case 'D': {
            std::string_view text = withoutPad(raw);
            // Besides an all-pad field, eight zeros also count as a blank date.
            return text.empty() || text == "00000000" ? std::string() : std::string(text);
        }
        case 'M':
        case 'B':
        case 'G':
        case '@':
            return {};  // memo, binary and timestamp contents are not read
        default:
            return std::string(withoutTrailingPad(raw));
    }
}

bool isBlank(const Field& field, std::string_view raw) {
    if (field.foxBinary && (field.type == 'I' || field.type == 'B')) {
        return false;  // FoxPro has no blank for these without its null flags
    }
    if (isBinaryKind(field.type)) {
        return allZeroBytes(raw);
    }
    if (field.type == 'L') {
        // A logical is blank when its letter is none of the true or false letters; this includes
        // the space that blankBytes writes.
        return displayText(field, raw).empty();
    }
    // For these kinds a '*' number and an all-zero date count as blank, as well as an all-pad
    // field.
    if (field.type == 'N' || field.type == 'F' || field.type == 'D') {
        return displayText(field, raw).empty();
    }
    // All remaining kinds, text included, are blank when nothing but pad is left.
    return withoutPad(raw).empty();
}

std::string blankBytes(const Field& field) {
    return std::string(static_cast<size_t>(field.width), isBinaryKind(field.type) ? '\0' : ' ');
}

std::optional<std::string> encodeNumber(const Field& field, double value) {
    // NaN and infinity fit no kind.
    if (!std::isfinite(value)) {
        return std::nullopt;
    }
    switch (field.type) {
        case 'N':
        case 'F': {
            char buffer[400];
            // The value is rounded to field.decimals places: 2.5 in an N field of width 6 with 2
            // decimals prints "2.50", which is right-aligned to "  2.50".
            auto result = std::to_chars(buffer, buffer + sizeof buffer, value,
                                        std::chars_format::fixed, field.decimals);
            if (result.ec != std::errc{}) {
                return std::nullopt;
            }
            std::string text(buffer, result.ptr);
            // -0.001 with 2 decimals prints "-0.00". Every character is then '-', '0' or '.', so
            // the sign is dropped.
            if (text[0] == '-' && text.find_first_not_of("-0.") == std::string::npos) {
                text.erase(0, 1);  // no "-0.00"
            }
            if (text.size() > static_cast<size_t>(field.width)) {
                return std::nullopt;
            }
            return rightAligned(text, field.width);
        }
        case 'I':
        case '+': {
            double rounded = std::round(value);
            // Rounding comes first, so 2147483647.4 still fits. The accepted range is ±(2^31-1)
            // for FoxPro and dBase integers alike.
            if (rounded < -2147483647.0 || rounded > 2147483647.0) {
                return std::nullopt;
            }
            return encodeInteger(field, static_cast<long long>(rounded));
        }
        case 'O':
            // -0.0 compares equal to 0 and is replaced by +0.0, which is stored as
            // 0x8000000000000000 rather than 0x7FFF...FF. Either way a stored zero is never all
            // zero bytes, so it never reads as blank.
            return encodeDouble(value == 0 ? 0.0 : value);
        case 'C': {
            // The number is stored left-aligned and blank-padded like text; a value whose shortest
            // form is wider than the field fails.
            std::string text = shortestTextOf(value);
            if (text.empty() || text.size() > static_cast<size_t>(field.width)) {
                return std::nullopt;
            }
            return text + std::string(field.width - text.size(), ' ');
        }
        default:
            return std::nullopt;
    }
}

std::optional<std::string> encodeInteger(const Field& field, long long value) {
    switch (field.type) {
        case 'N':
        case 'F': {
            // For example, 42 in an N field of width 7 with 2 decimals gives "42.00",
            // right-aligned to "  42.00".
            std::string text = std::to_string(value);
            if (field.decimals > 0) {
                text += "." + std::string(static_cast<size_t>(field.decimals), '0');
            }
            if (text.size() > static_cast<size_t>(field.width)) {
                return std::nullopt;
            }
            return rightAligned(text, field.width);
        }
        case 'I':
        case '+': {
            // FoxPro integers are plain little-endian two's complement, so the full 32-bit range
            // is accepted.
            if (field.foxBinary) {
                if (value < -2147483648LL || value > 2147483647LL) {
                    return std::nullopt;
                }
                return littleEndianBytes(
                    static_cast<std::uint32_t>(static_cast<std::int32_t>(value)), 4);
            }
            // -2^31 would encode as four zero bytes, which reads back as blank.
            if (value < -2147483647LL || value > 2147483647LL) {
                return std::nullopt;
            }
            // For example, 5 becomes 0x80000005 and is stored as 80 00 00 05.
            auto bits = static_cast<std::uint32_t>(static_cast<std::int32_t>(value)) ^ 0x80000000u;
            return bigEndianBytes(bits, 4);
        }
        case 'O':
            // Values beyond 2^53 lose precision in the conversion to double.
            return encodeDouble(static_cast<double>(value));
        case 'C': {
            std::string text = std::to_string(value);
            if (text.size() > static_cast<size_t>(field.width)) {
                return std::nullopt;
            }
            return text + std::string(field.width - text.size(), ' ');
        }
        default:
            return std::nullopt;
    }
}

std::optional<std::string> encodeBoolean(const Field& field, bool value) {
    // Only L fields take booleans, and the letter written is always uppercase.
    if (field.type != 'L') {
        return std::nullopt;
    }
    return std::string(1, value ? 'T' : 'F');
}

std::optional<std::string> encodeText(const Field& field, std::string_view text) {
    switch (field.type) {
        case 'N':
        case 'F':
        case 'I':
        case '+':
        case 'O': {
            // Blank text clears the field instead of failing.
            if (withoutPad(text).empty()) {
                return blankBytes(field);
            }
            // The text goes through a double first, so integer kinds round fractions, and an
            // exponent such as "1e3" is rejected by splitDecimal.
            auto value = decimalValue(text);
            if (!value) {
                return std::nullopt;
            }
            return encodeNumber(field, *value);
        }
        case 'L': {
            std::string_view t = withoutPad(text);
            // "?" is also taken as unset.
            if (t.empty() || t == "?") {
                return blankBytes(field);
            }
            Field probe = field;
            // This reuses displayText's letter table on the first character only, so "Yes", "y"
            // and "TRUE" all store 'T', while "1" fails.
            std::string shown = displayText(probe, t.substr(0, 1));
            if (shown.empty()) {
                return std::nullopt;
            }
            return std::string(1, shown == "True" ? 'T' : 'F');
        }
        case 'D': {
            std::string_view t = withoutPad(text);
            if (t.empty()) {
                return blankBytes(field);
            }
            // Only the shape is checked: eight digits, with no check that the month or day is in
            // range.
            if (t.size() != 8 || t.find_first_not_of("0123456789") != std::string_view::npos) {
                return std::nullopt;
            }
            return std::string(t);
        }
        case 'M':
        case 'B':
        case 'G':
        case '@':
            return std::nullopt;
        default: {
            // Text and any other kind are cut to the width and blank-padded; leading or trailing
            // blanks in the input are kept.
            std::string bytes(text.substr(0, static_cast<size_t>(field.width)));
            bytes.resize(static_cast<size_t>(field.width), ' ');
            return bytes;
        }
    }
}

}  // namespace qv::dbf
