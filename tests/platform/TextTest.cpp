/*
 * Tests the text helpers. They convert between UTF-8 and the Windows-1252 table code page, with a
 * flag that reports loss, and they trim and test blank text. They change letter case only for A to
 * Z and compare text ignoring case with accented letters paired. They parse integers in decimal or
 * '$' hexadecimal, raising ConversionError on bad text, and group digits with dots. Each
 * parameterised CodePage case drives both conversion directions from one pair of strings.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>

#include "platform/Error.h"
#include "platform/Text.h"

using namespace qv;

namespace {

// One conversion pair. what names the case and its gtest instance, and ansi is the expected output
// of utf8ToAnsi. lossless false means some characters became '?', so lost must be set and the
// reverse conversion cannot restore utf8.
struct CodePageCase {
    const char* what;
    std::string utf8;
    std::string ansi;
    bool lossless = true;
};

// Lets gtest name a failing case by what instead of dumping the struct's bytes.
void PrintTo(const CodePageCase& c, std::ostream* os) {
    *os << c.what;
}

class CodePage : public ::testing::TestWithParam<CodePageCase> {};

// Both overloads must give the same bytes, and the reporting one must set lost exactly when the
// case is marked lossy.
TEST_P(CodePage, Utf8ToAnsi) {
    EXPECT_EQ(utf8ToAnsi(GetParam().utf8), GetParam().ansi);
    // Starts false, so a lossless case passes only if the call leaves it false.
    bool lost = false;
    EXPECT_EQ(utf8ToAnsi(GetParam().utf8, lost), GetParam().ansi);
    EXPECT_EQ(lost, !GetParam().lossless);
}

// Characters the code page holds come back unchanged.
TEST_P(CodePage, AnsiToUtf8) {
    // A lossy case's ansi holds only ASCII, '?' in place of what was lost, and ASCII converts to
    // itself, so the way back yields ansi unchanged.
    if (GetParam().lossless) {
        EXPECT_EQ(ansiToUtf8(GetParam().ansi), GetParam().utf8);
    } else {
        EXPECT_EQ(ansiToUtf8(GetParam().ansi), GetParam().ansi);  // the question marks stay
    }
}

// The lossy cases show that each character outside the code page, even one of four UTF-8 bytes,
// becomes one '?': "a", four bytes, "b" gives "a?b". A '?' already in the text, as in "question
// marks typed", is not counted as loss.
INSTANTIATE_TEST_SUITE_P(
    Windows1252, CodePage,
    ::testing::Values(CodePageCase{"ascii", "Aula 12", "Aula 12"},
                      CodePageCase{"euro", "\xE2\x82\xAC", "\x80"},
                      CodePageCase{"ordinal", "1\xC2\xBA", "1\xBA"},
                      CodePageCase{"enye",
                                   "Espa\xC3\xB1"
                                   "a",
                                   "Espa\xF1"
                                   "a"},
                      CodePageCase{"capital accent", "\xC3\x81lvaro", "\xC1lvaro"},
                      CodePageCase{"quotes and dash", "\xE2\x80\x9Cs\xE2\x80\x9D \xE2\x80\x94",
                                   "\x93s\x94 \x97"},
                      CodePageCase{"s caron", "\xC5\xA0\xC5\xA1", "\x8A\x9A"},
                      CodePageCase{"y diaeresis", "\xC5\xB8\xC3\xBF", "\x9F\xFF"},
                      CodePageCase{"unassigned byte kept", "\xC2\x81", "\x81"},
                      CodePageCase{"question marks typed", "\xC2\xBFQu\xC3\xA9?", "\xBFQu\xE9?"},
                      CodePageCase{"outside the code page", "\xE4\xB8\xAD-\xC4\x9F", "?-?", false},
                      CodePageCase{"astral",
                                   "a\xF0\x9F\x98\x80"
                                   "b",
                                   "a?b", false},
                      CodePageCase{"C1 control lacking", "\xC2\x80", "?", false}),
    [](const auto& info) {
        // gtest test names may hold only letters, digits and underscores, so each space becomes
        // '_': "capital accent" is named capital_accent.
        std::string name = info.param.what;
        for (char& c : name) {
            if (c == ' ') {
                c = '_';
            }
        }
        return name;
    });

TEST(CodePage, BrokenUtf8BecomesQuestionMarks) {
    EXPECT_EQ(utf8ToAnsi("a\xFF"
                         "b"),
              "a?b");
    EXPECT_EQ(utf8ToAnsi("a\xC3"), "a?");  // cut short at the end
    EXPECT_EQ(utf8ToAnsi("a\xE2\x82"
                         "b"),
              "a?b");                            // cut short in the middle
    EXPECT_EQ(utf8ToAnsi("\xC0\xB1"), "?");      // overlong '1'
    EXPECT_EQ(utf8ToAnsi("\xED\xA0\x80"), "?");  // surrogate
    EXPECT_EQ(utf8ToAnsi("\x80\x80"), "??");     // stray continuation bytes
    // Bad input must set lost too; the overlong '?' shows that a '?' made from bad bytes counts as
    // loss, unlike a typed one.
    for (const char* roto : {"a\xFF", "\xC0\xBF" /* overlong '?' */, "\x80"}) {
        bool lost = false;
        utf8ToAnsi(roto, lost);
        EXPECT_TRUE(lost) << roto;
    }
}

// Every byte from 1 to 255, assigned or not, must have a UTF-8 form that converts back to that
// same byte.
TEST(CodePage, EveryByteSurvivesTheRoundTrip) {
    std::string all;
    for (int b = 1; b < 256; ++b) {
        all += static_cast<char>(b);
    }
    EXPECT_EQ(utf8ToAnsi(ansiToUtf8(all)), all);
}

// Only the ends are stripped, so the inner blank of "a b" stays; text made only of blanks trims to
// empty, and isBlank holds for empty text.
TEST(Trimming, RemovesBlanksAndControlCharactersAtBothEnds) {
    EXPECT_EQ(trimmed("  \t Lengua \r\n"), "Lengua");
    EXPECT_EQ(trimmed("\x01"
                      "a b\x1F"),
              "a b");
    EXPECT_EQ(trimmed("\xA0x\xA0"), "\xA0x\xA0");  // a no-break space is above U+0020
    EXPECT_EQ(trimmed(" \n "), "");
    EXPECT_EQ(trimmed(""), "");
    EXPECT_TRUE(isBlank(" \t\r\n"));
    EXPECT_TRUE(isBlank(""));
    EXPECT_FALSE(isBlank(" . "));
}

// Bytes above 0x7F pass through untouched, so the result keeps the length and the code page of the
// input.
TEST(LetterCase, OnlyAToZChange) {
    EXPECT_EQ(upperAZ("ma\xF1"
                      "ana 1\xBA"),
              "MA\xF1"
              "ANA 1\xBA");
    EXPECT_EQ(lowerAZ("\xD1"
                      "ANDU"),
              "\xD1"
              "andu");
}

// Unlike upperAZ and lowerAZ, this pairs code-page capitals with their small letters, the 0x8A to
// 0x9F ones included, but it does not strip accents.
TEST(LetterCase, SameTextIgnoringCaseFoldsAccentedLetters) {
    EXPECT_TRUE(
        sameTextIgnoringCase("\xC1"
                             "ngel",
                             "\xE1"
                             "NGEL"));                  // Á and á
    EXPECT_TRUE(sameTextIgnoringCase("\xD1", "\xF1"));  // Ñ and ñ
    EXPECT_TRUE(sameTextIgnoringCase("\x8A\x8C\x8E\x9F", "\x9A\x9C\x9E\xFF"));
    EXPECT_FALSE(sameTextIgnoringCase("\xD7", "\xF7"));  // × and ÷ are not a pair
    EXPECT_FALSE(sameTextIgnoringCase("A", "\xC1"));     // accents still count
    // Texts of different length never compare equal.
    EXPECT_FALSE(sameTextIgnoringCase("ab", "abc"));
    EXPECT_TRUE(sameTextIgnoringCase("", ""));
}

struct IntegerCase {
    const char* text;
    int value;
};

void PrintTo(const IntegerCase& c, std::ostream* os) {
    *os << '"' << c.text << '"';
}

class ToIntegerAccepts : public ::testing::TestWithParam<IntegerCase> {};

TEST_P(ToIntegerAccepts, Value) {
    EXPECT_EQ(toInteger(GetParam().text), GetParam().value);
}

// Accepted forms are leading spaces, one sign, leading zeros, and '$' hexadecimal in either case
// with the sign before the '$'. Both ends of int are accepted, and the lowest is written
// -2147483647 - 1 because the literal 2147483648 does not fit in int.
INSTANTIATE_TEST_SUITE_P(Cases, ToIntegerAccepts,
                         ::testing::Values(IntegerCase{"42", 42}, IntegerCase{" 42", 42},
                                           IntegerCase{"   -7", -7}, IntegerCase{"+15", 15},
                                           IntegerCase{"007", 7}, IntegerCase{"$1A2B", 0x1A2B},
                                           IntegerCase{"$ff", 255}, IntegerCase{"-$10", -16},
                                           IntegerCase{"2147483647", 2147483647},
                                           IntegerCase{"-2147483648", -2147483647 - 1}));

class ToIntegerRejects : public ::testing::TestWithParam<std::string> {};

// The error carries the input exactly as given, and its message quotes it converted to UTF-8.
TEST_P(ToIntegerRejects, WithTheTextInTheMessage) {
    const std::string text = GetParam();
    try {
        toInteger(text);
        FAIL() << "accepted '" << text << "'";
    } catch (const ConversionError& e) {
        EXPECT_EQ(e.text(), text);
        EXPECT_EQ(std::string(e.what()), "'" + ansiToUtf8(text) + "' no es un valor entero válido");
    }
}

// Rejected are empty or blank text, '$' with no digits or bad ones, the 0x prefix, any trailing
// character (a blank included), a lone or doubled sign, a decimal point, values one past either
// end of int, and a leading tab, which unlike a space is not skipped.
INSTANTIATE_TEST_SUITE_P(Cases, ToIntegerRejects,
                         ::testing::Values("", " ", "$xyz", "$", "0x1A", "x1A", "12a", "42 ", "1 2",
                                           "+", "-", "--1", "1.5", "2147483648", "-2147483649",
                                           "99999999999999999999", "$100000000", "\t5"));

// A dot goes before each group of three digits counted from the right, so 1000 gives 1.000 and
// three digits or fewer get none; the largest uint64_t checks all twenty digits.
TEST(GroupedDigits, DotsEveryThreeDigitsFromTheRight) {
    const std::pair<std::uint64_t, const char*> cases[] = {
        {0, "0"},
        {7, "7"},
        {999, "999"},
        {1000, "1.000"},
        {152, "152"},
        {1000000000, "1.000.000.000"},
        {2147483647, "2.147.483.647"},
        {18446744073709551615u, "18.446.744.073.709.551.615"},
    };
    for (const auto& [value, text] : cases) {
        EXPECT_EQ(groupedDigits(value), text);
    }
}

TEST(ConversionError, MessageIsUtf8) {
    // The stored text is in the code page, and what() converts it, so the one byte after the 8
    // becomes two in the message.
    const ConversionError e("8\xBA");  // "8º" in the table code page
    EXPECT_STREQ(e.what(), "'8\xC2\xBA' no es un valor entero v\xC3\xA1lido");
}

}  // namespace
