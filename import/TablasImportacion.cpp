#include "import/TablasImportacion.h"

#include <vector>

#include "formats/WorkTables.h"
#include "import/TablasEnUso.h"
#include "platform/Paths.h"

namespace qv {

TablasImportacion::TablasImportacion(const std::filesystem::path& carpeta)
    : soluc(carpeta, "SOLUC.DBF", OpenMode::Exclusive, "wwTableSoluc"),
      grupos(carpeta, "GRUPOST.DBF", OpenMode::Exclusive, "wwTableGrupos"),
      cursos(carpeta, "CURSOST.DBF", OpenMode::Exclusive, "wwTableCursos"),
      profesores(carpeta, "PROFT.DBF", OpenMode::Shared, "wwTableProfesor"),
      aulas(carpeta, "AULAT.DBF", OpenMode::Exclusive, "wwTableAulas"),
      nombres(carpeta, "ASIGNOMT.DBF", OpenMode::Exclusive, "wwTableNomAsg"),
      nombres2(carpeta, "ASIGNOMT2.DBF", OpenMode::Exclusive, "wwTableNomAsg_2"),
      tramos(carpeta, "DIASHORAST.DBF", OpenMode::Exclusive, "wwTableTramos"),
      asignaciones(carpeta, "ASIGT.DBF", OpenMode::Exclusive, "wwTableAsig") {
    // The nine as opened and PERIODOS.DBF, which the run reads next.
    rechazarTablasEnUso({soluc.path(), grupos.path(), cursos.path(), profesores.path(),
                         aulas.path(), nombres.path(), nombres2.path(), tramos.path(),
                         asignaciones.path(), findFile(carpeta, tablas::PERIODOS.fileName())});
}

}  // namespace qv
