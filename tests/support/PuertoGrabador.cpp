/*
 * Implements UserPort for tests: it answers from its public fields and appends each call to public
 * logs. At messages, template questions and the teacher dialog, it also notes whether the wait
 * cursor was on, judged by the last recorded cursor change.
 */
#include "support/PuertoGrabador.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace qv::prueba {

bool PuertoGrabador::cursorDeEspera() const {
    // Off before any change is recorded.
    return !cursores.empty() && cursores.back();
}

int PuertoGrabador::vecesConCursor() const {
    // Counts turn-on calls, so two calls with true in a row count twice.
    return static_cast<int>(std::count(cursores.begin(), cursores.end(), true));
}

std::optional<std::filesystem::path> PuertoGrabador::chooseExchangeDocument() {
    return archivo;
}

void PuertoGrabador::showMessage(const std::string& text) {
    mensajes.push_back(text);
    cursorEnMensaje.push_back(cursorDeEspera());
}

void PuertoGrabador::setWaitCursor(bool on) {
    cursores.push_back(on);
}

std::string PuertoGrabador::chooseHourTemplate(const std::filesystem::path& documentPath) {
    plantillasPedidas.push_back(documentPath);
    cursorEnPlantilla.push_back(cursorDeEspera());
    return plantilla;
}

void PuertoGrabador::completeTeacherData() {
    ++dialogosProfesores;
    // Holds only the state at the latest dialog.
    cursorDuranteDialogo = cursorDeEspera();
    // Without a callback the dialog does nothing.
    if (alCompletarProfesores) {
        alCompletarProfesores();
    }
}

void PuertoGrabador::showReport(const Informe& informe) {
    // Only the report's details are kept, recorded before the hook runs so the hook can see them.
    informes.push_back(informe.detalle());
    if (alInformar) {
        alInformar();
    }
}

void PuertoGrabador::closeMainWindow() {
    ++cierres;
}

PuertoGrabador puertoDeExportacion() {
    PuertoGrabador puerto;
    // A call adds a non-fatal failure, and the run goes on.
    puerto.alCompletarProfesores = [] { ADD_FAILURE() << "the export asks for no teacher data"; };
    return puerto;
}

}  // namespace qv::prueba
