/*
 * Reports exceptions from UI handlers in a critical message box instead of letting them escape.
 */
#include "app/ErrorHandler.h"

#include <QMessageBox>
#include <QString>
#include <stdexcept>

#include "platform/ErrorText.h"
#include "widgets/CajaMensaje.h"

namespace qv {

void showError(QWidget* parent, const std::exception& error) {
    mostrarCaja(parent, QMessageBox::Critical, QString::fromStdString(withFullStop(error.what())));
}

// Returns true only when HANDLER returns normally. Any throw, standard or not, shows a box and
// yields false.
bool runReportingErrors(QWidget* parent, const std::function<void()>& handler) {
    try {
        handler();
        return true;
    } catch (const std::exception& e) {
        showError(parent, e);
    } catch (...) {
        showError(parent, std::runtime_error("Error desconocido"));
    }
    return false;
}

}  // namespace qv
