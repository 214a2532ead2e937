/*
 * Binds the two work-folder tables through enlazarCarpetaTrabajo. The level table gets the bare
 * name NIVELCAN.dbf and no folder.
 */
#include "services/Session.h"

namespace qv {

Session::Session(std::filesystem::path workFolder, std::filesystem::path programFolder)
    : carpetaPrograma(std::move(programFolder)) {
    enlazarCarpetaTrabajo(std::move(workFolder));
    wwTableNIVELEX.setLocation({}, "NIVELCAN.dbf");
}

void Session::enlazarCarpetaTrabajo(std::filesystem::path folder) {
    carpetaTrabajo = std::move(folder);
    wwTableNomAsg.setLocation(carpetaTrabajo, "ASIGNOMT.DBF");
    wwTableGrupos.setLocation(carpetaTrabajo, "GRUPOST.DBF");
}

}  // namespace qv
