// Rules of the import that need no tables: time texts, picture masks, the header date and the
// SOLUC filter.
#include <gtest/gtest.h>

#include <optional>
#include <regex>

#include "import/FechaCabecera.h"
#include "import/HoraAMinutos.h"
#include "import/MascaraPicture.h"
#include "import/TraspasarHorarios.h"
#include "platform/CalendarDate.h"
#include "platform/Error.h"

namespace qv {
namespace {

// One time text and what converting it must give: the minutes as text, or, when minutos is null,
// the piece of the text that the conversion error quotes.
struct CasoHora {
    const char* texto;
    const char* minutos;  // nullptr: conversion error
    const char* rechazado;
};

TEST(HoraAMinutos, ConvierteTextosDeHora) {
    const CasoHora casos[] = {
        {"08:30", "510", nullptr}, {"8:30", "510", nullptr},   {"13:05", "785", nullptr},
        {"", "0", nullptr},        {"9:00", "540", nullptr},   {"10:15", "615", nullptr},
        {"00:00", "0", nullptr},   {"23:59", "1439", nullptr}, {"8:5", nullptr, ":5"},
        {"ab:30", nullptr, "ab"},
    };
    // Worked values: "08:30" gives 8 × 60 + 30 = 510 and "13:05" gives 785; an empty text gives
    // "0". A rejected text's error names only the piece quoted in rechazado, as ":5" for "8:5",
    // not the whole input.
    for (const CasoHora& c : casos) {
        SCOPED_TRACE(c.texto);
        if (c.minutos) {
            EXPECT_EQ(HoraAMinutos(c.texto), c.minutos);
        } else {
            try {
                HoraAMinutos(c.texto);
                // ADD_FAILURE records the missing error but keeps the loop going, so the remaining
                // cases are still checked.
                ADD_FAILURE() << "no error";
            } catch (const ConversionError& e) {
                EXPECT_EQ(std::string(e.what()),
                          "'" + std::string(c.rechazado) + "' no es un valor entero válido");
            }
        }
    }
}

// One mask and one typed text: ajustado is what the mask makes of it, or nullopt when refused;
// completo is whether the adjusted text fills the mask.
struct CasoMascara {
    const char* mascara;
    const char* tecleado;
    std::optional<std::string> ajustado;  // nullopt: refused
    bool completo;
};

TEST(MascaraPicture, TecleoYValidacion) {
    const CasoMascara casos[] = {
        {"#*#", "", std::string(""), false},
        {"#*#", "7", std::string("7"), true},
        {"#*#", "0123456789", std::string("0123456789"), true},
        {"#*#", "12a", std::nullopt, false},
        {"#*#", "a", std::nullopt, false},
        {"#*#", " 1", std::nullopt, false},
        {"##/##/####", "12031999", std::string("12/03/1999"), true},
        {"##/##/####", "12/03/1999", std::string("12/03/1999"), true},
        {"##/##/####", "1203", std::string("12/03"), false},
        {"##/##/####", "12/0", std::string("12/0"), false},
        {"##/##/####", "1a", std::nullopt, false},
        {"##/##/####", "120319991", std::nullopt, false},
        {"##/##/####", "1/", std::nullopt, false},
        {"A;#*@", "A#xyz", std::string("A#xyz"), true},
    };
    // "##/##/####" inserts its literals as digits arrive: "12031999" becomes "12/03/1999". "1203"
    // becomes "12/03", which is accepted but incomplete. Too many digits or a misplaced "/" is
    // refused.
    for (const CasoMascara& c : casos) {
        SCOPED_TRACE(std::string(c.mascara) + " <- " + c.tecleado);
        const MascaraPicture m(c.mascara);
        EXPECT_EQ(m.ajustar(c.tecleado), c.ajustado);
        // Completeness is only asked of an accepted text, since a refused one has no adjusted
        // form.
        if (c.ajustado) {
            EXPECT_EQ(m.cumple(*c.ajustado), c.completo);
        }
    }
}

TEST(MascaraPicture, RechazaLoQueNoSabeLeer) {
    // A mask the parser cannot read fails when it is built, not when text is first typed.
    EXPECT_THROW(MascaraPicture("#*"), std::invalid_argument);
    EXPECT_THROW(MascaraPicture("[#]"), std::invalid_argument);
}

TEST(FechaCabecera, FormatoCortoYHoraLarga) {
    std::tm t{};
    // tm_year counts from 1900 and tm_mon from 0, so month 2 prints as "03". The hour has no
    // leading zero while minutes and seconds keep two digits.
    t.tm_year = 2027 - 1900;
    t.tm_mon = 2;
    t.tm_mday = 5;
    t.tm_hour = 9;
    t.tm_min = 7;
    t.tm_sec = 2;
    EXPECT_EQ(fechaCabeceraEspanola(t), "05/03/2027 9:07:02");
    t.tm_hour = 23;
    EXPECT_EQ(fechaCabeceraEspanola(t), "05/03/2027 23:07:02");
    // The current time's value cannot be known ahead, so only its shape is checked.
    EXPECT_TRUE(std::regex_match(fechaCabecera(localNow()),
                                 std::regex(R"(\d\d/\d\d/\d{4} \d{1,2}:\d\d:\d\d)")));
}

}  // namespace
}  // namespace qv
