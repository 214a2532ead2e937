/*
 * Gives the PROFT grid its cell editors. MascaraValidator runs every change in a line edit through
 * MascaraPicture::ajustar, refusing what cannot fit and taking the adjusted text, cursor included.
 * MascaraDelegate gives each line edit the column's width limit, mask and field name from
 * columnasProft, reports each edit to the dialog with its row, and makes Enter commit and move on.
 */
#include "import/ui/MascaraDelegate.h"

#include <QKeyEvent>
#include <QLineEdit>

#include "import/ui/ProftModel.h"

namespace qv {

MascaraValidator::MascaraValidator(const char* mascara, QObject* parent)
    : QValidator(parent), m_mascara(mascara) {}

QValidator::State MascaraValidator::validate(QString& input, int& pos) const {
    const std::string texto = input.toStdString();
    const auto ajustado = m_mascara.ajustar(texto);
    if (!ajustado) {
        // No way to fit the text: the keystroke is refused and the line edit keeps its previous
        // text.
        return Invalid;
    }
    if (*ajustado != texto) {
        // Literals were filled in before the cursor: it moves on by as many characters.
        const QString nuevo = QString::fromStdString(*ajustado);
        // The cursor moves by the length difference: a 3-character input adjusted to 4 characters
        // moves it 1 to the right.
        pos += static_cast<int>(nuevo.size() - input.size());
        input = nuevo;
    }
    return Acceptable;
}

MascaraDelegate::MascaraDelegate(std::function<void(int fila)> alTeclear, QObject* parent)
    : QStyledItemDelegate(parent), m_alTeclear(std::move(alTeclear)) {}

void MascaraDelegate::descartar(QWidget* editor) {
    emit closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
}

QWidget* MascaraDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                       const QModelIndex& index) const {
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    auto* linea = qobject_cast<QLineEdit*>(editor);
    // Editors other than line edits, and columns outside the table, are returned untouched.
    if (linea && index.column() >= 0 && index.column() < static_cast<int>(columnasProft().size())) {
        const ColumnaProft& columna = columnasProft()[index.column()];
        linea->setMaxLength(columna.anchoCaracteres);
        if (columna.mascara) {
            linea->setValidator(new MascaraValidator(columna.mascara, linea));
        }
        linea->setObjectName(QString::fromUtf8(columna.campo));
        const int fila = index.row();
        // The row is fixed when the editor is created; textEdited fires only for typing, not for
        // setText.
        connect(linea, &QLineEdit::textEdited, this, [this, fila] {
            if (m_alTeclear) {
                m_alTeclear(fila);
            }
        });
    }
    return editor;
}

bool MascaraDelegate::eventFilter(QObject* object, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int tecla = static_cast<QKeyEvent*>(event)->key();
        // Enter commits the editor's text, closes it and moves to the next cell; returning true
        // keeps the default Enter handling from running as well.
        if (tecla == Qt::Key_Return || tecla == Qt::Key_Enter) {
            auto* editor = qobject_cast<QWidget*>(object);
            emit commitData(editor);
            emit closeEditor(editor, QAbstractItemDelegate::EditNextItem);
            return true;
        }
    }
    return QStyledItemDelegate::eventFilter(object, event);
}

}  // namespace qv
