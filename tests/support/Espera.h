#pragma once

#include <functional>

namespace qv::prueba {

// Asks CONDITION every 50 ms until it holds (true) or SECONDS have passed (false), for what
// another process or the X server does in its own time.
bool esperarA(const std::function<bool()>& condicion, int segundos);

}  // namespace qv::prueba
