#pragma once

#include "run/UserPort.h"

namespace qv {

// The wait cursor while an object of this class lives (or until restore()).
class WaitCursor {
public:
    explicit WaitCursor(UserPort& port);
    // Restores the normal cursor; never throws, the run's own error is the one worth reporting.
    ~WaitCursor();
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

    // Shows the wait cursor again (after a dialog).
    void show();
    // Back to the normal cursor.
    void restore();

private:
    UserPort& m_port;
    bool m_active = false;
};

}  // namespace qv
