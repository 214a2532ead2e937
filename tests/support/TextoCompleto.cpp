/*
 * Checks with QFontMetrics whether text fits. One function walks every visible QLabel with text
 * under a window and reports each whose text needs more than its contents rectangle. The other
 * adds fixed title-bar room to a title's width in the bold title font.
 */
#include "support/TextoCompleto.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QLabel>
#include <QWidget>

namespace qv::prueba {

QStringList etiquetasCortadas(const QWidget& ventana) {
    QStringList cortadas;
    for (const QLabel* label : ventana.findChildren<QLabel*>()) {
        if (label->text().isEmpty() || !label->isVisibleTo(&ventana)) {
            continue;
        }
        const QRect caja = label->contentsRect();
        const int lineas = label->wordWrap() ? Qt::TextWordWrap : Qt::TextSingleLine;
        // The 100000-high box leaves the height unbounded, so only the width constrains wrapping.
        QRect necesita = QFontMetrics(label->font())
                             .boundingRect(QRect(0, 0, caja.width(), 100000),
                                           int(label->alignment()) | lineas, label->text());
        // Subtracting the frame and margins (height minus contents height) puts the label's own
        // wrapped height on the same footing as caja.
        if (label->wordWrap()) {
            // The label's own measure of its wrapped lines.
            necesita.setHeight(label->heightForWidth(label->width()) -
                               (label->height() - caja.height()));
        }
        if (necesita.width() > caja.width() || necesita.height() > caja.height()) {
            cortadas << QStringLiteral("%1: %2 (%3x%4 in %5x%6)")
                            .arg(label->objectName(), label->text())
                            .arg(necesita.width())
                            .arg(necesita.height())
                            .arg(caja.width())
                            .arg(caja.height());
        }
    }
    return cortadas;
}

int anchoParaTitulo(const QString& titulo) {
    QFont letra = QFontDatabase::systemFont(QFontDatabase::TitleFont);
    letra.setBold(true);
    // 4 × 32 + 16 = 144 pixels, so a title 300 pixels wide gives 444.
    constexpr int kAdornos = 4 * 32 + 16;
    return QFontMetrics(letra).horizontalAdvance(titulo) + kAdornos;
}

}  // namespace qv::prueba
