/*
 * Builds and runs the teacher data dialog: PROFT is opened shared, read whole into a ProftModel
 * and shown in a QTableView whose MascaraDelegate edits the masked cells, with a record navigator
 * and "Salir" beside it. Focus entering the grid puts the current row in edit mode; focus leaving
 * it posts the row when something was typed and cancels it otherwise. Every refused move or post
 * ends in mostrarRechazo, which shows the model's error after the current event has finished. The
 * flags m_cerrando, m_avisando, m_rechazoPendiente and m_volviendo break the loops that focus
 * changes, message boxes and index resets would otherwise start.
 */
#include "import/ui/ControlProfes.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QShortcut>
#include <QStyle>
#include <QTableView>
#include <QTimer>

#include "dbase/Table.h"
#include "help/AppHelp.h"
#include "import/ui/MascaraDelegate.h"
#include "import/ui/NavegadorRegistros.h"
#include "import/ui/ProftModel.h"
#include "widgets/CajaMensaje.h"
#include "widgets/GradientPanel.h"

namespace qv {

namespace {

// Context passed to help::showContext by the F1 shortcut.
constexpr int kContextoAyuda = 1;
// Rows moved by the PriorPage and NextPage buttons; ProftModel::moverA clamps the result to the
// table.
constexpr int kSaltoDePagina = 10;

// Turns Enter into Tab on the grid when no cell is being edited (the editor's Enter is the
// delegate's).
class EnterComoTab : public QObject {
public:
    using QObject::QObject;

protected:
    // Installed on the grid itself, so it sees only the grid's own keys; an open editor's Enter is
    // consumed by MascaraDelegate::eventFilter first. The synthetic Tab goes to the grid, which
    // moves to the next cell because tab key navigation is on, and returning true keeps Enter from
    // reaching the grid.
    bool eventFilter(QObject* object, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            auto* tecla = static_cast<QKeyEvent*>(event);
            if (tecla->key() == Qt::Key_Return || tecla->key() == Qt::Key_Enter) {
                QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
                QCoreApplication::sendEvent(object, &tab);
                return true;
            }
        }
        return QObject::eventFilter(object, event);
    }
};

// Builds a bold, word-wrapped label whose text takes COLOR; PARENT owns it.
QLabel* etiqueta(QWidget* parent, const char* nombre, const char* texto, const QColor& color) {
    auto* label = new QLabel(QString::fromUtf8(texto), parent);
    label->setObjectName(QString::fromUtf8(nombre));
    label->setWordWrap(true);
    QFont fuente = label->font();
    fuente.setBold(true);
    label->setFont(fuente);
    QPalette paleta = label->palette();
    paleta.setColor(QPalette::WindowText, color);
    label->setPalette(paleta);
    return label;
}

}  // namespace

// exec blocks until the dialog closes; the unique_ptr then destroys it, closing the table.
void controlarProfesores(QWidget* owner, const std::filesystem::path& carpetaTrabajo) {
    auto dialogo = std::make_unique<TControlProfesores>(owner, carpetaTrabajo);
    dialogo->exec();
}

TControlProfesores::TControlProfesores(QWidget* owner, const std::filesystem::path& carpetaTrabajo)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                         Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName(QStringLiteral("ControlProfesores"));
    setWindowTitle(QStringLiteral("Control de Profesores"));
    setFixedSize(754, 499);
    move(201, 221);
    QFont letra(QStringLiteral("MS Sans Serif"));
    letra.setPointSize(8);
    setFont(letra);

    // The table is opened before the model is built, because ProftModel's constructor reads every
    // row at once.
    m_table = std::make_unique<Table>(carpetaTrabajo, "proft.dbf", "wwTableProft");
    m_table->open(OpenMode::Shared);
    m_model = std::make_unique<ProftModel>(*m_table);

    // Parent of every other widget in the dialog, so it must exist before the grid and the labels
    // are built.
    m_fondo = new GradientPanel(QApplication::palette().color(QPalette::Window),
                                QColor(240, 251, 255), QColor(0, 255, 255), this);
    m_fondo->setObjectName(QStringLiteral("Draw3D1"));
    m_fondo->setGeometry(0, 0, 754, 499);

    construirRejilla();
    construirTextos();

    auto* ayuda = new QShortcut(QKeySequence(Qt::Key_F1), this);
    ayuda->setContext(Qt::WindowShortcut);
    connect(ayuda, &QShortcut::activated, this,
            [this] { help::showContext(this, kContextoAyuda); });

    // The handler compares old and new focus, so clicks and tabs between cells inside the grid
    // cause neither an enter nor an exit. The connection is to qApp and is kept so that the
    // destructor can cut it.
    m_foco =
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget* antes, QWidget* ahora) {
            const bool estaba = dentroDeRejilla(antes);
            const bool esta = dentroDeRejilla(ahora);
            if (!estaba && esta) {
                ProftDBGridEnter();
            } else if (estaba && !esta) {
                ProftDBGridExit();
            }
        });
    // Sets the navigator's buttons for the row the model starts on.
    seguirEstado();
}

// Disconnecting first means the focus change that deleting the grid can cause never reaches the
// handler while the dialog is half destroyed.
TControlProfesores::~TControlProfesores() {
    disconnect(m_foco);
    // The view goes before the model it shows.
    delete m_grid;
    // Qt children are deleted by the QObject destructor, which runs after the unique_ptr members,
    // so without this the grid would outlive m_model; m_model itself goes before m_table, whose
    // reference it holds.
    m_grid = nullptr;
}

void TControlProfesores::construirRejilla() {
    m_navegador = new NavegadorRegistros(m_fondo);
    m_navegador->setObjectName(QStringLiteral("wwDBNavigator1"));
    m_navegador->setGeometry(258, 36, 240, 25);
    // Every navigator button, including Post, Cancel and Refresh, goes through navegar.
    connect(m_navegador, &NavegadorRegistros::pulsado, this,
            [this](NavegadorRegistros::Boton b) { navegar(b); });

    m_grid = new QTableView(m_fondo);
    m_grid->setObjectName(QStringLiteral("ProftDBGrid"));
    m_grid->setGeometry(8, 64, 490, 433);
    m_grid->setModel(m_model.get());
    // The callback reaches empezarEdicion with the row of the cell being typed in.
    m_delegado = new MascaraDelegate([this](int fila) { empezarEdicion(fila); }, m_grid);
    m_grid->setItemDelegate(m_delegado);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectItems);
    // Any printable key opens the cell's editor, so typing over a cell needs no double click.
    m_grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                            QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    m_grid->setTabKeyNavigation(true);
    m_grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_grid->setAlternatingRowColors(true);
    m_grid->verticalHeader()->hide();
    m_grid->installEventFilter(new EnterComoTab(m_grid));
    m_grid->setStyleSheet(QStringLiteral(
        "QTableView { background-color: rgb(240, 251, 255);"
        " alternate-background-color: rgb(207, 217, 254); }"
        "QHeaderView::section { background-color: rgb(254, 228, 169); font-weight: bold;"
        " padding-left: 3px; border: 0px; border-right: 1px solid gray;"
        " border-bottom: 1px solid gray; }"));

    QHeaderView* titulos = m_grid->horizontalHeader();
    titulos->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    titulos->setHighlightSections(false);
    ajustarColumnas();

    // The selection model exists only once setModel has run. A row change picked in the grid moves
    // the table's record through filaCambiada.
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &TControlProfesores::filaCambiada);
    connect(m_model.get(), &ProftModel::estadoCambiado, this, &TControlProfesores::seguirEstado);
    if (m_model->rowCount() > 0) {
        // Starts on the first editable column. The row change it causes reaches moverA(0), which
        // does nothing because the model is already on row 0.
        m_grid->setCurrentIndex(m_model->index(0, 2));
    }
}

// Sizes the header for two title lines and each column for its width in characters or its bold
// title, whichever is wider, plus kMargen. For example, with a digit 6 px wide, NOMBRE's 40
// characters give 240 + 10 = 250 px; if the columns then total 30 px more than the grid can show,
// NOMBRE is cut to 220 px.
void TControlProfesores::ajustarColumnas() {
    QFont negrita = m_grid->font();
    negrita.setBold(true);
    const QFontMetrics medidasTitulo(negrita);
    const QFontMetrics medidas(m_grid->font());
    constexpr int kMargen = 10;
    m_grid->horizontalHeader()->setFixedHeight(2 * medidasTitulo.height() + 6);
    // Compact rows: one line of text and a little air.
    m_grid->verticalHeader()->setMinimumSectionSize(medidas.height() + 2);
    m_grid->verticalHeader()->setDefaultSectionSize(medidas.height() + 6);

    const int columnas = static_cast<int>(columnasProft().size());
    int total = 0;
    int nombre = -1;
    for (int c = 0; c < columnas; ++c) {
        const ColumnaProft& columna = columnasProft()[c];
        // Widths in characters are taken at the digits' width, the widest common glyphs.
        const int datos = medidas.horizontalAdvance(QLatin1Char('0')) * columna.anchoCaracteres;
        const int titulo = medidasTitulo.horizontalAdvance(QString::fromUtf8(columna.titulo));
        m_grid->setColumnWidth(c, std::max(datos, titulo) + kMargen);
        // Reads the width back rather than summing the requested one, since the header may have
        // enforced a minimum.
        total += m_grid->columnWidth(c);
        if (!columna.editable &&
            (nombre < 0 || columna.anchoCaracteres > columnasProft()[nombre].anchoCaracteres)) {
            // Only read-only columns compete, and the earlier one wins a tie, so of the current
            // columns NOMBRE is picked.
            nombre = c;
        }
    }
    // Every column must show without scrolling, with room for a vertical scroll bar: the widest
    // read-only column (the name) gives way.
    const int disponible =
        m_grid->width() - 2 * m_grid->frameWidth() -
        m_grid->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_grid);
    if (total > disponible && nombre >= 0) {
        m_grid->setColumnWidth(nombre, m_grid->columnWidth(nombre) - (total - disponible));
    }
}

// The model's current row is checked because the row was captured when the editor was created.
void TControlProfesores::empezarEdicion(int fila) {
    // The first keystroke in a cell puts its row in edit mode, as the navigator shows.
    if (fila == m_model->filaActual() && !m_model->editando()) {
        m_model->editar();
    }
}

// Does nothing when no editor is open on the current cell.
void TControlProfesores::descartarEditor() {
    if (QWidget* editor = m_grid->indexWidget(m_grid->currentIndex())) {
        m_delegado->descartar(editor);
    }
}

void TControlProfesores::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Cancel)) {
        if (m_model->editando()) {
            m_model->cancelar();
        }
        // Returning here keeps QDialog::keyPressEvent, which would call reject, from seeing
        // Escape.
        return;
    }
    QDialog::keyPressEvent(event);
}

// The right-hand column stacks labels at x 510, 236 px wide, moving y down by each label's height
// plus its margin.
void TControlProfesores::construirTextos() {
    auto* label1 = etiqueta(m_fondo, "Label1", "CONTROL DE DATOS DE LOS PROFESORES", Qt::black);
    QFont grande = label1->font();
    grande.setPointSizeF(grande.pointSizeF() * 1.5);
    label1->setFont(grande);
    label1->setAutoFillBackground(true);
    QPalette amarillo = label1->palette();
    amarillo.setColor(QPalette::Window, Qt::yellow);
    label1->setPalette(amarillo);
    label1->setWordWrap(false);
    label1->adjustSize();
    label1->move(8, 6);

    constexpr int x = 510;
    constexpr int ancho = 236;
    int y = 8;
    auto colocar = [&](QLabel* label, int margen) {
        // With word wrap on, heightForWidth gives the height the text needs at 236 px; a
        // non-positive answer falls back to the size hint.
        const int alto = label->heightForWidth(ancho);
        label->setGeometry(x, y, ancho, alto > 0 ? alto : label->sizeHint().height());
        y += label->height() + margen;
    };

    auto* label3 = etiqueta(m_fondo, "Label3", "INCIDENCIAS EN EL TRASPASO", Qt::red);
    QFont subrayada = label3->font();
    subrayada.setUnderline(true);
    label3->setFont(subrayada);
    label3->setAlignment(Qt::AlignCenter);
    label3->setAutoFillBackground(true);
    QPalette salmon = label3->palette();
    salmon.setColor(QPalette::Window, QColor(240, 202, 166));
    label3->setPalette(salmon);
    label3->setMinimumHeight(24);
    label3->setGeometry(x, y, ancho, 24);
    // After the fixed 24 px title, y is 8 + 24 + 12 = 44 for the first text label.
    y += 24 + 12;

    colocar(etiqueta(m_fondo, "Label2",
                     "Se ha detectado que existe algún Profesor sin todos los datos necesarios. "
                     "(Seguramente hayan sido creados directamente desde VelkoRin.)      Para "
                     "poder realizar correctamente la integración del Horario en ONDIVIA, "
                     "deberán asignarlos en esta rejilla. ",
                     QColor(0, 0, 128)),
            14);
    colocar(etiqueta(m_fondo, "Label4",
                     "Los Profesores deberán estar creados previamente en ONDIVIA, con los mismos "
                     "Datos de X_EMPLEADO y F_TOMAPOS. ",
                     Qt::red),
            14);
    colocar(etiqueta(m_fondo, "Label5",
                     "ONDIVIA, dispone de un proceso mediante el cual pueden obtener la "
                     "información de estos 2 datos mencionados. ",
                     QColor(0, 128, 0)),
            14);
    colocar(etiqueta(m_fondo, "Label6",
                     "Después de haber introducido los datos que faltan, pulsando \"Salir\", se "
                     "reiniciará el proceso.",
                     QColor(0, 0, 128)),
            20);

    m_salir = new QPushButton(style()->standardIcon(QStyle::SP_DialogCloseButton),
                              QStringLiteral("Salir"), m_fondo);
    m_salir->setObjectName(QStringLiteral("BitBtn1"));
    QFont negrita = m_salir->font();
    negrita.setBold(true);
    m_salir->setFont(negrita);
    // Centred in the column at 510 + (236 - 89) / 2 = 583, and never above y 440, so it stays near
    // the bottom even when the texts are short.
    m_salir->setGeometry(x + (ancho - 89) / 2, std::max(y, 440), 89, 25);
    connect(m_salir, &QPushButton::clicked, this, &TControlProfesores::BitBtn1Click);
}

void TControlProfesores::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Focusing the grid triggers the focus handler, which puts the current row in edit mode as
    // soon as the dialog appears.
    m_grid->setFocus(Qt::OtherFocusReason);
}

bool TControlProfesores::dentroDeRejilla(const QWidget* w) const {
    // Cell editors are descendants of the grid, so focus in an editor still counts as inside; a
    // null widget never does.
    return w && m_grid && (w == m_grid || m_grid->isAncestorOf(w));
}

void TControlProfesores::ProftDBGridEnter() {
    if (!m_model->editando()) {
        // editar does nothing when the table has no rows.
        m_model->editar();
    }
}

// Skipped while closing, so a dropped edit is not posted, and while the refusal box holds focus,
// so its appearance does not post again.
void TControlProfesores::ProftDBGridExit() {
    if (m_cerrando || m_avisando) {
        return;
    }
    if (m_model->editando() && !m_model->terminarEdicion()) {
        mostrarRechazo();
    }
}

// Hands text still in an open editor to the model through the delegate's setModelData, so it takes
// part in the next post or move.
void TControlProfesores::confirmarEditor() {
    const QModelIndex actual = m_grid->currentIndex();
    if (QWidget* editor = m_grid->indexWidget(actual)) {
        m_grid->itemDelegate()->setModelData(editor, m_model.get(), actual);
    }
}

void TControlProfesores::BitBtn1Click() {
    // Leaving the grid posts the row; a refused value keeps the dialog open.
    confirmarEditor();
    // Moving focus to the button takes it out of the grid, which runs ProftDBGridExit through the
    // focus handler.
    m_salir->setFocus(Qt::OtherFocusReason);
    // Covers the case in which the focus handler has not already posted, for example when the
    // button had focus already.
    if (m_model->editando() && !m_avisando) {
        ProftDBGridExit();
    }
    // Still editing with changes means the post was refused; the dialog stays open and
    // mostrarRechazo shows why.
    if (m_model->editando() && m_model->modificado()) {
        return;
    }
    accept();
}

void TControlProfesores::reject() {
    // Escape and the title bar: an edit that has not been posted is dropped.
    m_cerrando = true;
    QDialog::reject();
}

void TControlProfesores::navegar(int boton) {
    // What is typed in an open cell belongs to the row the button acts on.
    if (boton == NavegadorRegistros::Cancel) {
        descartarEditor();
    } else {
        confirmarEditor();
    }
    const int fila = m_model->filaActual();
    bool hecho = true;
    // Every move goes through moverA, which posts a pending edit first and clamps the row: from
    // row 3, PriorPage asks for -7 and lands on 0.
    switch (static_cast<NavegadorRegistros::Boton>(boton)) {
        case NavegadorRegistros::First:
            hecho = m_model->moverA(0);
            break;
        case NavegadorRegistros::PriorPage:
            hecho = m_model->moverA(fila - kSaltoDePagina);
            break;
        case NavegadorRegistros::Prior:
            hecho = m_model->moverA(fila - 1);
            break;
        case NavegadorRegistros::Next:
            hecho = m_model->moverA(fila + 1);
            break;
        case NavegadorRegistros::NextPage:
            hecho = m_model->moverA(fila + kSaltoDePagina);
            break;
        case NavegadorRegistros::Last:
            hecho = m_model->moverA(m_model->rowCount() - 1);
            break;
        case NavegadorRegistros::Edit:
            m_model->editar();
            break;
        case NavegadorRegistros::Post:
            hecho = m_model->grabar();
            break;
        case NavegadorRegistros::Cancel:
            m_model->cancelar();
            break;
        case NavegadorRegistros::Refresh:
            hecho = m_model->refrescar();
            break;
    }
    if (!hecho) {
        mostrarRechazo();
    }
    // Brings the grid's current cell back to the model's row, keeping its column, or column 0 when
    // none was current; m_volviendo stops filaCambiada from moving the model again.
    if (m_model->filaActual() >= 0) {
        const int columna = std::max(0, m_grid->currentIndex().column());
        m_volviendo = true;
        m_grid->setCurrentIndex(m_model->index(m_model->filaActual(), columna));
        m_volviendo = false;
    }
    seguirEstado();
}

// A row picked in the grid must first post the pending edit; when that is refused the grid goes
// back to ANTERIOR, with m_volviendo keeping that reset from coming back here.
void TControlProfesores::filaCambiada(const QModelIndex& actual, const QModelIndex& anterior) {
    if (m_volviendo || !actual.isValid()) {
        return;
    }
    if (!m_model->moverA(actual.row())) {
        m_volviendo = true;
        m_grid->setCurrentIndex(anterior);
        m_volviendo = false;
        mostrarRechazo();
    }
}

void TControlProfesores::seguirEstado() {
    const int fila = m_model->filaActual();
    const int filas = m_model->rowCount();
    // Arguments are: rows exist, at first row, at last row, editing. With no rows, fila is -1 and
    // filas 0, so both first and last are true.
    m_navegador->actualizar(filas > 0, fila <= 0, fila >= filas - 1, m_model->editando());
}

void TControlProfesores::mostrarRechazo() {
    // One refusal, one message: leaving the grid and the click that left it both post.
    if (m_rechazoPendiente) {
        return;
    }
    m_rechazoPendiente = true;
    // The text is taken now, while the model's error still belongs to this refusal.
    const QString texto = m_model->error();
    // Shown once control returns to the event loop, so the box does not open inside a focus change
    // or a button handler.
    QTimer::singleShot(0, this, [this, texto] {
        // While the box is open, focus leaving the grid must not post again.
        m_avisando = true;
        mostrarCaja(this, QMessageBox::Critical, texto, QStringLiteral("RechazoDeValor"));
        m_avisando = false;
        m_rechazoPendiente = false;
        // Returning focus to the grid runs the focus handler's enter path, which leaves an edit
        // already under way as it is.
        m_grid->setFocus(Qt::OtherFocusReason);
    });
}

}  // namespace qv
