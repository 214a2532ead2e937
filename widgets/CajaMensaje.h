#pragma once

#include <QMessageBox>
#include <QString>

namespace qv {

// The program's message boxes: modal, titled "Quorvane", one button "Aceptar", wide enough for
// a title bar that shows the whole title beside its icon and buttons. NOMBRE, when given, is
// the box's object name.
void mostrarCaja(QWidget* parent, QMessageBox::Icon icono, const QString& texto,
                 const QString& nombre = {});

}  // namespace qv
