#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "run/UserPort.h"

namespace qv::prueba {

// Answers a run without a window, with the values set here, and records what it was asked.
class PuertoGrabador : public UserPort {
public:
    // What it answers.
    std::optional<std::filesystem::path> archivo;  // the file dialog's choice; none: cancelled
    std::string plantilla;                         // the hour template chosen
    std::function<void()> alCompletarProfesores;   // what the teacher dialog does
    std::function<void()> alInformar;              // what happens as a report is shown

    // What it was asked, in order.
    std::vector<std::string> mensajes;
    std::vector<bool> cursorEnMensaje;                     // the wait cursor at each message
    std::vector<std::filesystem::path> plantillasPedidas;  // the document of each question
    std::vector<bool> cursorEnPlantilla;                   // the wait cursor at each question
    std::vector<bool> cursores;                            // every change of the wait cursor
    int dialogosProfesores = 0;
    bool cursorDuranteDialogo = false;  // the wait cursor while the teacher dialog was open
    int cierres = 0;

    // Whether the wait cursor is on now.
    bool cursorDeEspera() const;
    // How many times the wait cursor was turned on.
    int vecesConCursor() const;

    std::optional<std::filesystem::path> chooseExchangeDocument() override;
    void showMessage(const std::string& text) override;
    void setWaitCursor(bool on) override;
    std::string chooseHourTemplate(const std::filesystem::path& documentPath) override;
    void completeTeacherData() override;
    void closeMainWindow() override;
    // Every report shown, as its details.
    std::vector<std::string> informes;
    void showReport(const Informe& informe) override;
};

// A port for an export run, which never asks for teacher data: the dialog fails the test.
PuertoGrabador puertoDeExportacion();

}  // namespace qv::prueba
