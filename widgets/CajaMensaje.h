#pragma once

#include <QMessageBox>
#include <QString>

namespace qv {

// The program's message boxes: modal, titled "Quorvane", one button "Aceptar", wide enough for
// a title bar that shows the whole title beside its icon and buttons. NOMBRE, when given, is
// the box's object name.
void mostrarCaja(QWidget* parent, QMessageBox::Icon icono, const QString& texto,
                 const QString& nombre = {});

// The same box, in plain text, with DETALLE behind the standard details button. The details
// area scrolls and the box stays within its screen however long TEXTO and DETALLE are.
void mostrarCajaConDetalle(QWidget* parent, QMessageBox::Icon icono, const QString& texto,
                           const QString& detalle, const QString& nombre = {});

}  // namespace qv
