// The integrity report's three texts: the counts, the summary with the first cases, every case.
#include <gtest/gtest.h>

#include <string>

#include "run/Informe.h"

namespace qv {
namespace {

// Seven notes of one finding, then a counted finding of three, then an eighth note of the first.
// Findings keep the order they first appeared in, and a later note joins its earlier finding.
Informe informeDeEjemplo() {
    Informe informe;
    for (int i = 1; i <= 7; ++i) {
        informe.anotar("unidades que comparten abreviatura en GRUPOST", "se mezclan",
                       "caso " + std::to_string(i));
    }
    informe.contar("filas de SOLUC sin día, con DIA 0", "no pasan al resultado", 3);
    informe.anotar("unidades que comparten abreviatura en GRUPOST", "se mezclan", "caso 8");
    return informe;
}

// recuento gives one line per finding with its count. resumen lists at most five cases and counts
// the rest, 8 − 5 = 3 here, and detalle lists all eight. A finding made by contar has no cases to
// list.
TEST(Informe, EachTextShowsAsManyCasesAsItShould) {
    const Informe informe = informeDeEjemplo();
    EXPECT_EQ(informe.recuento(),
              "unidades que comparten abreviatura en GRUPOST (8 casos): se mezclan.\n"
              "filas de SOLUC sin día, con DIA 0 (3 casos): no pasan al resultado.\n");
    EXPECT_EQ(informe.resumen(),
              "unidades que comparten abreviatura en GRUPOST (8 casos): se mezclan.\n"
              "  - caso 1\n  - caso 2\n  - caso 3\n  - caso 4\n  - caso 5\n"
              "  … y 3 más\n"
              "filas de SOLUC sin día, con DIA 0 (3 casos): no pasan al resultado.\n");
    std::string todos = "unidades que comparten abreviatura en GRUPOST (8 casos): se mezclan.\n";
    for (int i = 1; i <= 8; ++i) {
        todos += "  - caso " + std::to_string(i) + "\n";
    }
    EXPECT_EQ(informe.detalle(),
              todos + "filas de SOLUC sin día, con DIA 0 (3 casos): no pasan al resultado.\n");
}

// Counting zero cases records no finding, so the report is empty and so is its detail.
TEST(Informe, NothingCountedIsNoFinding) {
    Informe informe;
    informe.contar("filas de SOLUC sin día, con DIA 0", "no pasan al resultado", 0);
    EXPECT_TRUE(informe.vacio());
    EXPECT_EQ(informe.detalle(), "");
}

}  // namespace
}  // namespace qv
