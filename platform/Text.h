#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Text helpers shared by every rule. "ANSI" text is Windows-1252 bytes, the encoding of the
// work-folder tables; everything else (messages, XML text, paths) is UTF-8.
namespace qv {

// UTF-8 to Windows-1252; a character the code page lacks (or a broken sequence) becomes '?'.
std::string utf8ToAnsi(std::string_view utf8);
// The same, and LOST says whether any '?' stands for such a character rather than a '?' of UTF8.
std::string utf8ToAnsi(std::string_view utf8, bool& lost);

// Windows-1252 to UTF-8; the five unassigned bytes map to U+0081 etc. like Windows does.
std::string ansiToUtf8(std::string_view ansi);

// Trimming follows one of three rules, each on purpose:
// - typed and XML text loses every character up to U+0020 (blanks and control characters);
// - a table field loses the blanks and NULs that pad it, and only those;
// - an INI line loses spaces and tabs, and only those.

// Removes every leading and trailing character up to U+0020 (blanks and control characters).
std::string trimmed(std::string_view text);
// The same, as a view into TEXT.
std::string_view trimmedView(std::string_view text);

// True when the text is empty once trimmed.
bool isBlank(std::string_view text);

// TEXT without the blanks and NULs that pad a table field at its end.
std::string_view withoutTrailingPad(std::string_view text);
// TEXT without the blanks and NULs at either end.
std::string_view withoutPad(std::string_view text);

// TEXT without the spaces and tabs at either end.
std::string_view withoutSpacesAndTabs(std::string_view text);

// Upper-cases only the letters a to z; every other byte stays as it is.
std::string upperAZ(std::string_view text);

// Lower-cases only the letters A to Z; every other byte stays as it is.
std::string lowerAZ(std::string_view text);

// Equality of two names (fields, index tags, INI keys, file names) where only the letters a to z
// and A to Z match either case; every other byte compares exactly.
bool sameNameAZ(std::string_view a, std::string_view b);

// VALUE in decimal digits grouped in threes by dots, as numbers read in Spanish ("2.147.483.647").
std::string groupedDigits(std::uint64_t value);

// Equality of two ANSI texts without regard to letter case, accented letters folded too
// ('Á' equals 'á'), as the Windows locale compares them.
bool sameTextIgnoringCase(std::string_view a, std::string_view b);

// Reads a whole number the way the system's integer conversion does: optional blanks before,
// optional sign, decimal digits or '$' and hexadecimal digits, within 32 bits.
// Throws ConversionError carrying the text otherwise.
int toInteger(std::string_view text);

}  // namespace qv
