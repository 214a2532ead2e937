/*
 * Polls a condition every 50 ms on a steady clock until it holds or a deadline passes.
 */
#include "support/Espera.h"

#include <chrono>
#include <thread>

namespace qv::prueba {

bool esperarA(const std::function<bool()>& condicion, int segundos) {
    const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(segundos);
    // The condition is asked before the deadline, so one that holds at once returns true even with
    // 0 seconds.
    while (!condicion()) {
        if (std::chrono::steady_clock::now() > limite) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

}  // namespace qv::prueba
