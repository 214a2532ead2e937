#pragma once

#include <map>

#include "import/TablasImportacion.h"
#include "import/TraspasarHorarios.h"
#include "run/Informe.h"

namespace qv {

// What the import's rules lose or merge: SOLUC rows that do not reach the result, teachers that
// share an abbreviation, activities written with empty items. It changes nothing.
class ComprobacionImportacion {
public:
    // TABLAS as the run reads them (the teachers after the dialog); they must outlive the object.
    explicit ComprobacionImportacion(const TablasImportacion& tablas);

    // Notes an activity of the teacher in PROFT row FILA written with empty items.
    void anotar(int fila, const ActividadIncompleta& falta);

    // The findings, the activities noted so far included.
    Informe informe() const;

private:
    struct Faltas {
        int materia = 0;
        int unidad = 0;
        int curso = 0;
        int tramo = 0;
    };

    void filasDeSoluc(Informe& informe) const;
    void abreviaturasCompartidas(Informe& informe) const;
    void actividadesIncompletas(Informe& informe) const;
    std::string profesor(int fila) const;

    const TablasImportacion& m_tablas;
    std::map<int, Faltas> m_faltas;  // by PROFT row
};

}  // namespace qv
