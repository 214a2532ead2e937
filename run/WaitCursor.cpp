#include "run/WaitCursor.h"

namespace qv {

WaitCursor::WaitCursor(UserPort& port) : m_port(port) {
    show();
}

WaitCursor::~WaitCursor() {
    try {
        restore();
    } catch (...) {
        // A destructor must not throw; the run's own error is the one worth reporting.
    }
}

void WaitCursor::show() {
    m_port.setWaitCursor(true);
    m_active = true;
}

void WaitCursor::restore() {
    if (m_active) {
        m_active = false;
        m_port.setWaitCursor(false);
    }
}

}  // namespace qv
