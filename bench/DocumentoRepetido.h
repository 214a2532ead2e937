#pragma once

#include <string>

#include "bench/DocumentoSintetico.h"

namespace qv::bench {

// The synthetic document of TAMANO with the records of its UNIDADES and MATERIAS groups written
// REPETICIONES times over: still well formed, but every course has REPETICIONES times the units
// and subjects, so ASIGT (one row per subject and unit of its course) grows with the square.
std::string documentoRepetido(const Tamano& tamano, int repeticiones);

}  // namespace qv::bench
