#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace qv::prueba {

// The labels of WINDOW whose text does not fit in them, each as "name: text (needed, has)".
QStringList etiquetasCortadas(const QWidget& ventana);

// The least width of a window whose title bar shows TITULO whole: the title in the bold title
// font, and room for the window icon and three title-bar buttons with their margins.
int anchoParaTitulo(const QString& titulo);

}  // namespace qv::prueba
