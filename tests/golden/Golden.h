#pragma once

#include <gtest/gtest.h>

#include <string>

namespace qv::prueba {

// Compares TEXT with the committed golden NAME.golden.txt of this folder. On a difference this
// run's text is written beside the build, and the failure shows where it starts and where the
// new file is. With QUORVANE_ACTUALIZAR_GOLDEN=1 in the environment the committed golden is
// rewritten with TEXT instead, for a change of output that is intended.
testing::AssertionResult coincideConGolden(const std::string& nombre, const std::string& texto);

}  // namespace qv::prueba
