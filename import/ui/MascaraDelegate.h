#pragma once

#include <QStyledItemDelegate>
#include <QValidator>
#include <functional>

#include "import/MascaraPicture.h"

namespace qv {

// Holds a line edit to a picture mask while typing: characters that can never fit are refused,
// the literals the person skips are filled in. A text still incomplete for the mask is accepted
// here, so it reaches the row: posting the row is what refuses it, with a message.
class MascaraValidator : public QValidator {
    Q_OBJECT

public:
    MascaraValidator(const char* mascara, QObject* parent = nullptr);
    State validate(QString& input, int& pos) const override;

private:
    MascaraPicture m_mascara;
};

// The grid's delegate: editors for the masked columns, and Enter leaving a cell like Tab.
class MascaraDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    // AL_TECLEAR runs at every keystroke that changes an editor's text, with the cell's row.
    MascaraDelegate(std::function<void(int fila)> alTeclear, QObject* parent = nullptr);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    // Closes EDITOR without handing its text to the model.
    void descartar(QWidget* editor);

protected:
    bool eventFilter(QObject* editor, QEvent* event) override;

private:
    std::function<void(int fila)> m_alTeclear;
};

}  // namespace qv
