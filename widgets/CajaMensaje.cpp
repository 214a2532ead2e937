#include "widgets/CajaMensaje.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QGridLayout>
#include <QSpacerItem>

namespace qv {

namespace {

// Room a title bar takes besides its title: the window icon and up to three buttons.
constexpr int kAdornosDelTitulo = 4 * 36;

int anchoParaTitulo(const QString& titulo) {
    QFont letra = QFontDatabase::systemFont(QFontDatabase::TitleFont);
    letra.setBold(true);
    return QFontMetrics(letra).horizontalAdvance(titulo) + kAdornosDelTitulo;
}

}  // namespace

void mostrarCaja(QWidget* parent, QMessageBox::Icon icono, const QString& texto,
                 const QString& nombre) {
    QMessageBox caja(icono, QStringLiteral("Quorvane"), texto, QMessageBox::NoButton, parent);
    if (!nombre.isEmpty()) {
        caja.setObjectName(nombre);
    }
    caja.addButton(QStringLiteral("Aceptar"), QMessageBox::AcceptRole);
    // The box sizes itself from its layout's minimum width: a spacer across it holds that up.
    if (auto* rejilla = qobject_cast<QGridLayout*>(caja.layout())) {
        rejilla->addItem(new QSpacerItem(anchoParaTitulo(caja.windowTitle()), 0,
                                         QSizePolicy::Minimum, QSizePolicy::Minimum),
                         rejilla->rowCount(), 0, 1, rejilla->columnCount());
    }
    caja.exec();
}

}  // namespace qv
