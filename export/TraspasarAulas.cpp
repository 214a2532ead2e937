#include "export/ApoyoPasos.h"
#include "export/CodigosUnicos.h"
#include "export/ExportSteps.h"
#include "formats/WorkTables.h"

namespace qv {

void TraspasarAulas(Session& session, TablasDeExportacion& nuevas) {
    AbreviaturasEmitidas emitidas;
    // Rooms number on a stem of two characters, not three.
    NumeracionCodigos numeracion(2);
    const std::vector<Registro>& registros = registrosDelDocumento(session, nuevas, "DEPENDENCIAS");
    TableWriter& aulat = nuevas.crear(tablas::AULAT);
    const auto emitida = [&](const std::string& c) { return emitidas.contiene(c); };

    for (const Registro& registro : registros) {
        if (!registro.leible()) {
            continue;
        }
        const std::string nombre = registro.valor(1);
        std::string codigo = registro.valor(0);
        if (codigo.empty()) {
            codigo = nombre.substr(0, 4);
        }
        // Checked whole: the field cuts it to four characters only when written.
        codigo = numeracion.primeroLibre(codigo, emitida);
        emitidas.agregar(codigo);

        aulat.append();
        aulat.setString("ABREV", codigo);
        aulat.setString("NOMBRE", nombre);
        aulat.setString("DEPCENTRO", "");
    }
}

}  // namespace qv
