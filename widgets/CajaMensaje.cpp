#include "widgets/CajaMensaje.h"

#include <QEvent>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGridLayout>
#include <QScreen>
#include <QSpacerItem>
#include <QTextEdit>
#include <algorithm>

namespace qv {

namespace {

// Room a title bar takes besides its title: the window icon and up to three buttons.
constexpr int kAdornosDelTitulo = 4 * 36;
// Room a box takes besides its text: the icon and the margins beside it, across; the title
// bar, the buttons and the margins between them, down.
constexpr int kAdornosDelTextoAncho = 100;
constexpr int kAdornosDelTextoAlto = 140;
// Lines the details area shows at most, and at least when the screen is short of room.
constexpr int kLineasDeDetalle = 20;
constexpr int kLineasDeDetalleMinimas = 5;

int anchoParaTitulo(const QString& titulo) {
    QFont letra = QFontDatabase::systemFont(QFontDatabase::TitleFont);
    letra.setBold(true);
    return QFontMetrics(letra).horizontalAdvance(titulo) + kAdornosDelTitulo;
}

// The box sizes itself from its layout's minimum width: a spacer across it holds that up.
void reservarAncho(QMessageBox& caja, int ancho) {
    if (auto* rejilla = qobject_cast<QGridLayout*>(caja.layout())) {
        rejilla->addItem(new QSpacerItem(ancho, 0, QSizePolicy::Minimum, QSizePolicy::Minimum),
                         rejilla->rowCount(), 0, 1, rejilla->columnCount());
    }
}

int lineaMasAncha(const QFontMetrics& medidas, const QString& texto) {
    int ancho = 0;
    for (const QString& linea : texto.split(QLatin1Char('\n'))) {
        ancho = std::max(ancho, medidas.horizontalAdvance(linea));
    }
    return ancho;
}

// As wide as the longest line needs, up to three quarters of the screen; the details area as tall
// as the screen leaves room for beside the text, within its bounds, and scrolling beyond.
void ajustarAlDetalle(QMessageBox& caja, const QString& texto, const QString& detalle) {
    const QRect pantalla = caja.screen()->availableGeometry();
    const QFontMetrics medidas(caja.font());
    const int ancho =
        std::clamp(std::max(lineaMasAncha(medidas, texto), lineaMasAncha(medidas, detalle)) +
                       kAdornosDelTextoAncho,
                   anchoParaTitulo(caja.windowTitle()), std::max(pantalla.width() * 3 / 4, 1));
    reservarAncho(caja, ancho);

    auto* area = caja.findChild<QTextEdit*>();
    if (area == nullptr) {
        return;
    }
    const int altoDelTexto =
        medidas
            .boundingRect(QRect(0, 0, ancho - kAdornosDelTextoAncho, pantalla.height()),
                          Qt::TextWordWrap, texto)
            .height();
    const int libre = pantalla.height() - altoDelTexto - kAdornosDelTextoAlto;
    const int linea = QFontMetrics(area->font()).lineSpacing();
    area->setFixedHeight(
        std::clamp(libre, kLineasDeDetalleMinimas * linea, kLineasDeDetalle * linea) +
        2 * area->frameWidth());
    area->setLineWrapMode(QTextEdit::WidgetWidth);
}

// Keeps a box that grows (its details opened) on its screen: the box grows down and right from
// where it stood, so it moves up and left as far as it must. The box resizes itself before it
// takes its place on showing, so the check waits for the event loop.
class EnPantalla : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override {
        auto* caja = qobject_cast<QWidget*>(objeto);
        if (evento->type() == QEvent::Resize && caja != nullptr && caja->isVisible()) {
            QMetaObject::invokeMethod(
                caja, [caja] { colocar(*caja); }, Qt::QueuedConnection);
        }
        return false;
    }

private:
    static void colocar(QWidget& caja) {
        const QRect pantalla = caja.screen()->availableGeometry();
        const QRect marco = caja.frameGeometry();
        const QPoint dentro(
            std::max(pantalla.left(), std::min(marco.left(), pantalla.right() - marco.width())),
            std::max(pantalla.top(), std::min(marco.top(), pantalla.bottom() - marco.height())));
        if (dentro != marco.topLeft()) {
            caja.move(dentro);
        }
    }
};

void prepararCaja(QMessageBox& caja, const QString& nombre) {
    caja.setWindowTitle(QStringLiteral("Quorvane"));
    if (!nombre.isEmpty()) {
        caja.setObjectName(nombre);
    }
    caja.addButton(QStringLiteral("Aceptar"), QMessageBox::AcceptRole);
}

}  // namespace

void mostrarCaja(QWidget* parent, QMessageBox::Icon icono, const QString& texto,
                 const QString& nombre) {
    QMessageBox caja(icono, {}, texto, QMessageBox::NoButton, parent);
    prepararCaja(caja, nombre);
    reservarAncho(caja, anchoParaTitulo(caja.windowTitle()));
    caja.exec();
}

void mostrarCajaConDetalle(QWidget* parent, QMessageBox::Icon icono, const QString& texto,
                           const QString& detalle, const QString& nombre) {
    QMessageBox caja(icono, {}, texto, QMessageBox::NoButton, parent);
    prepararCaja(caja, nombre);
    caja.setTextFormat(Qt::PlainText);
    caja.setDetailedText(detalle);
    ajustarAlDetalle(caja, texto, detalle);
    EnPantalla enPantalla;
    caja.installEventFilter(&enPantalla);
    caja.exec();
}

}  // namespace qv
