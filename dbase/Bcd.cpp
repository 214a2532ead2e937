/*
 * Converts between decimal text and the 12-byte BCD keys laid out in Bcd.h, and orders such keys
 * by value. decode unpacks a key into sign, unbiased exponent and a zero-padded 20-digit mantissa,
 * and both bcdToDecimal and compareBcd work from that. bcdFromDecimal goes the other way: it
 * splits the text with splitDecimal, normalises it into mantissa digits and exponent, and packs
 * them.
 */
#include "dbase/Bcd.h"

#include <algorithm>

#include "dbase/DbfValue.h"
#include "platform/Text.h"

namespace qv {

namespace {

constexpr unsigned char kExponentBias = 0x34;

struct Decoded {
    int sign = 0;  // -1, 0 or 1
    int exponent = 0;
    std::string digits;  // always kBcdMaxDigits characters, zero padded
};

Decoded decode(std::string_view key) {
    Decoded d;
    d.digits.assign(kBcdMaxDigits, '0');
    // A key shorter than 12 bytes decodes as zero. Longer input is read only through its first 12
    // bytes.
    if (key.size() < static_cast<size_t>(kBcdKeyLength)) {
        return d;
    }
    bool any = false;
    for (int i = 0; i < kBcdMaxDigits; ++i) {
        auto byte = static_cast<unsigned char>(key[2 + i / 2]);
        int nibble = (i % 2 == 0) ? (byte >> 4) : (byte & 0x0F);
        // A nibble above 9 is read as 9. The digit count in byte 1 is never consulted.
        d.digits[i] = static_cast<char>('0' + std::min(nibble, 9));
        any = any || nibble != 0;
    }
    if (!any) {
        return d;  // zero, whatever bytes 0 and 1 say
    }
    d.sign = (static_cast<unsigned char>(key[1]) & 0x80) ? -1 : 1;
    d.exponent = static_cast<unsigned char>(key[0]) - kExponentBias;
    return d;
}

}  // namespace

std::optional<std::string> bcdFromDecimal(std::string_view text) {
    text = withoutSpacesAndTabs(text);
    std::optional<dbf::DecimalParts> parts = dbf::splitDecimal(text);
    // An empty text is zero; a sign or a point alone is no number.
    if (!parts || (parts->noDigits() && !text.empty())) {
        return std::nullopt;
    }
    const bool negative = parts->negative;
    std::string& integerDigits = parts->integer;
    const std::string& fractionDigits = parts->fraction;

    integerDigits.erase(0, std::min(integerDigits.find_first_not_of('0'), integerDigits.size()));
    int exponent = 0;
    std::string digits;
    // With integer digits, the exponent is their count. For example, "003.50" gives integer "3",
    // exponent 1 and digits "350", trimmed to "35", meaning 0.35 × 10^1.
    if (!integerDigits.empty()) {
        exponent = static_cast<int>(integerDigits.size());
        digits = integerDigits + fractionDigits;
    } else {
        // With no integer part, leading fraction zeros become a negative exponent. For example,
        // ".05" gives exponent -1 and digits "5".
        size_t zeros = std::min(fractionDigits.find_first_not_of('0'), fractionDigits.size());
        exponent = -static_cast<int>(zeros);
        digits = fractionDigits.substr(zeros);
    }
    digits.erase(digits.find_last_not_of('0') + 1);
    if (digits.size() > static_cast<size_t>(kBcdMaxDigits)) {
        digits.resize(kBcdMaxDigits);
        // After truncation, trailing zeros are dropped again so the stored count stays minimal.
        digits.erase(digits.find_last_not_of('0') + 1);
    }

    std::string key(kBcdKeyLength, '\0');
    // No significant digits, including "-0", gives the unsigned zero key.
    if (digits.empty()) {
        key[0] = static_cast<char>(kExponentBias);
        key[1] = 0x01;
        return key;
    }
    // Exponents beyond what one byte can hold are clamped, not rejected.
    int biased = std::clamp(kExponentBias + exponent, 0, 255);
    key[0] = static_cast<char>(biased);
    // For 3.5 (2 digits), byte 1 is 0x01 | (2 << 2) = 0x09, and 0x89 when negative. Twenty digits
    // fit the 5-bit count.
    key[1] =
        static_cast<char>((negative ? 0x80 : 0x00) | (static_cast<int>(digits.size()) << 2) | 0x01);
    for (size_t d = 0; d < digits.size(); ++d) {
        int nibble = digits[d] - '0';
        auto& byte = key[2 + d / 2];
        byte = static_cast<char>(static_cast<unsigned char>(byte) |
                                 (d % 2 == 0 ? nibble << 4 : nibble));
    }
    return key;
}

std::string bcdToDecimal(std::string_view key) {
    if (key.size() != static_cast<size_t>(kBcdKeyLength)) {
        return {};
    }
    Decoded d = decode(key);
    if (d.sign == 0) {
        return "0";
    }
    std::string digits = d.digits;
    digits.erase(digits.find_last_not_of('0') + 1);
    std::string text;
    // Three cases: exponent -1 with "5" gives "0.05", exponent 3 with "12" gives "120", and
    // exponent 1 with "35" gives "3.5".
    if (d.exponent <= 0) {
        text = "0." + std::string(static_cast<size_t>(-d.exponent), '0') + digits;
    } else if (static_cast<size_t>(d.exponent) >= digits.size()) {
        text = digits + std::string(d.exponent - digits.size(), '0');
    } else {
        text = digits.substr(0, d.exponent) + "." + digits.substr(d.exponent);
    }
    return d.sign < 0 ? "-" + text : text;
}

int compareBcd(std::string_view a, std::string_view b) {
    Decoded x = decode(a);
    Decoded y = decode(b);
    // Sign alone decides when the signs differ, since -1 < 0 < 1.
    if (x.sign != y.sign) {
        return x.sign < y.sign ? -1 : 1;
    }
    if (x.sign == 0) {
        return 0;
    }
    int magnitude = 0;
    if (x.exponent != y.exponent) {
        magnitude = x.exponent < y.exponent ? -1 : 1;
    } else {
        // Both strings are 20 characters, so comparing them orders the mantissas when each starts
        // with a nonzero digit, as bcdFromDecimal writes them.
        int c = x.digits.compare(y.digits);
        magnitude = c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    // For negatives the larger magnitude is smaller. For example, -5 against -3 gives magnitude 1
    // and a result of -1.
    return x.sign < 0 ? -magnitude : magnitude;
}

}  // namespace qv
