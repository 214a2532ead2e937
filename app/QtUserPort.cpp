/*
 * Carries out the runs' requests to the user with Qt: the main window's XML dialog for choosing a
 * document, message and report boxes parented to that window, the hour-template and teacher
 * dialogs, the override wait cursor and closing the window.
 */
#include "app/QtUserPort.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QStringList>
#include <QWidget>

#include "export/ui/Plantihoras.h"
#include "import/ui/ControlProfes.h"
#include "widgets/CajaMensaje.h"

namespace qv {

namespace {

// "ATENCIÓN", one line per finding, and where to look further. Only the findings' own lines of
// the counts: the cases, indented, wait behind the details button.
QString textoDelInforme(const Informe& informe) {
    QStringList lineas;
    for (const QString& linea :
         QString::fromStdString(informe.recuento()).split(QLatin1Char('\n'))) {
        // Empty lines and lines starting with a blank are dropped. Of "Hallazgos: 2" followed by "
        // caso A", only the first line stays, and the indented case goes to the details.
        if (!linea.isEmpty() && !linea.startsWith(QLatin1Char(' '))) {
            lineas << linea;
        }
    }
    return QStringLiteral("ATENCIÓN\n\n") + lineas.join(QLatin1Char('\n')) +
           QStringLiteral(
               "\n\nCada caso, en los detalles. El tema «Informe de integridad» de la "
               "ayuda dice qué hacer con cada uno en el sistema de gestión.");
}

}  // namespace

QtUserPort::QtUserPort(QWidget& mainWindow, QFileDialog& openDialog,
                       std::filesystem::path carpetaTrabajo)
    : m_mainWindow(mainWindow),
      m_openDialog(openDialog),
      m_carpetaTrabajo(std::move(carpetaTrabajo)) {}

QtUserPort::~QtUserPort() {
    // A wait cursor still on when the port goes away is restored here.
    setWaitCursor(false);
}

std::optional<std::filesystem::path> QtUserPort::chooseExchangeDocument() {
    // Cancelling, or accepting with nothing selected, gives no path. Otherwise the result is the
    // first file, made absolute and cleaned of "." and ".." parts.
    if (m_openDialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    const QStringList files = m_openDialog.selectedFiles();
    if (files.isEmpty()) {
        return std::nullopt;
    }
    return std::filesystem::path(
        QDir::cleanPath(QFileInfo(files.first()).absoluteFilePath()).toStdString());
}

void QtUserPort::showMessage(const std::string& text) {
    mostrarCaja(&m_mainWindow, QMessageBox::NoIcon, QString::fromStdString(text));
}

void QtUserPort::setWaitCursor(bool on) {
    // Qt stacks override cursors, so each set needs exactly one restore. The flag makes repeated
    // calls with the same value do nothing.
    if (on == m_waitCursor) {
        return;
    }
    m_waitCursor = on;
    if (on) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
    } else {
        QApplication::restoreOverrideCursor();
    }
}

std::string QtUserPort::chooseHourTemplate(const std::filesystem::path& documentPath) {
    return elegirPlantilla(&m_mainWindow, documentPath);
}

void QtUserPort::completeTeacherData() {
    controlarProfesores(&m_mainWindow, m_carpetaTrabajo);
}

void QtUserPort::showReport(const Informe& informe) {
    mostrarCajaConDetalle(&m_mainWindow, QMessageBox::Warning, textoDelInforme(informe),
                          QString::fromStdString(informe.detalle()).trimmed(),
                          QStringLiteral("CajaInforme"));
}

void QtUserPort::closeMainWindow() {
    // close() goes through the window's closeEvent, so for the main window the INI write and its
    // close checks still apply.
    m_mainWindow.close();
}

}  // namespace qv
