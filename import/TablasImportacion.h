#pragma once

#include "run/Session.h"

namespace qv {

// The nine tables of the main window that an import holds open, opened in the run's order
// (SOLUC, GRUPOST, CURSOST, PROFT shared, AULAT, ASIGNOMT, ASIGNOMT2, DIASHORAST, ASIGT, the
// rest exclusive; one already open stays open) and all closed again on every way out.
class TablasImportacion {
public:
    // Opens the tables, then refuses them, and PERIODOS.DBF, when another program holds any
    // (import/TablasEnUso.h); a failure closes the ones opened so far and propagates.
    explicit TablasImportacion(Session& session);
    ~TablasImportacion();
    TablasImportacion(const TablasImportacion&) = delete;
    TablasImportacion& operator=(const TablasImportacion&) = delete;

    // Closes all nine now; the destructor then has nothing left to do.
    void cerrar() noexcept;

private:
    Session& m_session;
    bool m_abiertas = false;
};

}  // namespace qv
