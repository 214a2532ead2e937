/*
 * Builds and runs the hour-template dialog: the constructor lays out fixed-geometry controls over
 * a gradient panel, and each activation reloads the exchange file and refills the combo box with
 * the school-day keys. Editing the combo box text runs ComboBoxPlantillaChange, which matches that
 * text against the JORNADAS_ESCOLARES records to fill the three labels and against the
 * TRAMOS_HORARIOS records to fill the hour list. Handlers run through atender, so a std::exception
 * becomes a critical message box instead of escaping the event loop. The shared flag
 * m_fueraDelDialogo is set by focus moving to another window of the program and cleared by
 * activar, and it decides whether an activation reloads. done runs FormClose, so PlantillaElegida
 * is set however the dialog ends.
 */
#include "export/ui/TPlantillas.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFont>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QMoveEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPushButton>
#include <QResizeEvent>
#include <QShowEvent>
#include <QTimer>
#include <QWindow>
#include <exception>
#include <vector>

#include "formats/ExchangeDocument.h"
#include "help/AppHelp.h"
#include "platform/ErrorText.h"
#include "platform/Text.h"
#include "widgets/CajaMensaje.h"
#include "widgets/GradientPanel.h"
#include "xml/XmlDocument.h"

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace qv {

namespace {

// The help context that the panel and the button carry as their helpContext property and that F1
// opens.
constexpr int kAyudaPlantillas = 3;
// The row height in pixels, given as the size hint of every combo item and every list item.
constexpr int kAltoElemento = 13;
// The outer size including the frame: the constructor first applies it as the client size, and
// ajustarAlMarco later takes the frame off it.
const QSize kTamanoExterior(378, 269);
const QPoint kPosicionDisenada(368, 228);
const QColor kAzulCielo(166, 202, 240);
const QColor kGranate(128, 0, 0);

// seq values passed to registrosDe; both lookups compare against the same combo text.
const char* const kJornadas = "JORNADAS_ESCOLARES";
const char* const kTramos = "TRAMOS_HORARIOS";

// The system's inactive-caption text colour (the classic scheme's where there is no system).
QColor textoTituloInactivo() {
#ifdef Q_OS_WIN
    const COLORREF c = GetSysColor(COLOR_INACTIVECAPTIONTEXT);
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
#else
    return QColor(212, 208, 200);
#endif
}

// Sizes are set in pixels rather than points, to match the pixel geometry the controls are placed
// with.
QFont fuente(const QString& familia, int pixeles, bool negrita) {
    QFont f(familia);
    f.setPixelSize(pixeles);
    f.setBold(negrita);
    return f;
}

// An item text as the document holds it (ANSI from the reader) for display and comparison.
QString textoDe(const std::string& ansi) {
    // The combo items and the comparison texts both pass through here, so the text shown in the
    // combo box compares equal to the record key it came from.
    return QString::fromStdString(ansiToUtf8(ansi));
}

// The green tick of an OK-kind button.
QIcon glifoAceptar() {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath tick;
    tick.moveTo(2.5, 8.5);
    tick.lineTo(6.5, 12.5);
    tick.lineTo(13.5, 3.5);
    painter.setPen(QPen(QColor(0, 128, 0), 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(tick);
    return QIcon(pixmap);
}

// The label draws no background of its own, so the gradient panel shows through, and its text
// colour is set through the WindowText role of its palette.
QLabel* etiqueta(QWidget* parent, const char* nombre, const QRect& geometria, const QString& texto,
                 const QFont& letra, const QColor& color, bool ajustarLineas) {
    auto* label = new QLabel(texto, parent);
    label->setObjectName(QString::fromLatin1(nombre));
    label->setGeometry(geometria);
    label->setFont(letra);
    QPalette paleta = label->palette();
    paleta.setColor(QPalette::WindowText, color);
    label->setPalette(paleta);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setWordWrap(ajustarLineas);
    label->setAutoFillBackground(false);
    return label;
}

// The designed size of the labels that show a school day, and the least they may shrink to.
constexpr int kPixelesDato = 16;
// When even this size does not fit, mostrarEntero leaves the label at this size with the text
// overflowing.
constexpr int kPixelesMinimos = 9;

// Sets TEXTO in LABEL at the designed size, or smaller when that is what it takes to show it
// whole in the label's fixed box (a long school-day name).
void mostrarEntero(QLabel* label, const QString& texto) {
    label->setText(texto);
    QFont letra = label->font();
    // Steps down one pixel at a time and stops at the first size that fits. For example, in a 120
    // x 23 box, a name that wraps to two lines at 16 px is too tall, so 15, 14 and so on are tried
    // until one line or a shorter wrap fits.
    for (int pixeles = kPixelesDato; pixeles >= kPixelesMinimos; --pixeles) {
        letra.setPixelSize(pixeles);
        label->setFont(letra);
        // The text is measured with word wrap in a very tall box, so a result wider than the label
        // means a single word that cannot be broken; the wrapped height is checked separately
        // through heightForWidth.
        const int ancho = QFontMetrics(letra)
                              .boundingRect(QRect(0, 0, label->width(), 100000),
                                            Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, texto)
                              .width();
        if (ancho <= label->width() && label->heightForWidth(label->width()) <= label->height()) {
            return;
        }
    }
}

}  // namespace

// An empty document exists from the start, so m_documentoPlantillas is never null when a handler
// dereferences it before the first load.
TPlantillas::TPlantillas(QWidget* owner, std::filesystem::path archivoXml)
    : QDialog(owner),
      m_archivoXml(std::move(archivoXml)),
      m_documentoPlantillas(std::make_unique<XmlDocument>()) {
    setObjectName(QStringLiteral("Plantillas"));
    setWindowTitle(QStringLiteral("Plantillas Horarias"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFont(fuente(QStringLiteral("MS Sans Serif"), 11, false));
    // Button-face background; the colour, not the role, so children keep their text roles.
    QPalette fondo = palette();
    fondo.setColor(QPalette::Window, fondo.color(QPalette::Button));
    setPalette(fondo);
    setAutoFillBackground(true);
    crearControles();
    // Activation counts when it comes from another window of the program; the dialog's own
    // windows (its drop-down list, its error boxes) and other programs do not make it leave.
    connect(qApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* ventana) {
        if (ventana != nullptr && !esDeEsteDialogo(ventana)) {
            m_fueraDelDialogo = true;
        }
    });
    // The size is applied first as the client size; ajustarAlMarco shrinks it once the frame is
    // known.
    resize(kTamanoExterior);
    move(kPosicionDisenada);
}

TPlantillas::~TPlantillas() = default;

void TPlantillas::crearControles() {
    m_Draw3D4 = new GradientPanel(kAzulCielo, Qt::white, textoTituloInactivo(), this);
    m_Draw3D4->setObjectName(QStringLiteral("Draw3D4"));
    // This geometry lasts only until the first resizeEvent, which stretches the panel over the
    // whole client area.
    m_Draw3D4->setGeometry(0, 0, 369, 233);
    m_Draw3D4->setBaseColor(Qt::green);  // lime
    m_Draw3D4->setProperty("helpContext", kAyudaPlantillas);
    m_Draw3D4->setFocusPolicy(Qt::NoFocus);
    QWidget* panel = m_Draw3D4;

    const QFont arial13 = fuente(QStringLiteral("Arial"), 13, true);
    const QFont arial16 = fuente(QStringLiteral("Arial"), kPixelesDato, true);
    const QFont sansSerif11 = fuente(QStringLiteral("MS Sans Serif"), 11, true);
    const QColor textoVentana = palette().color(QPalette::WindowText);

    m_LabelPlantillas = etiqueta(
        panel, "LabelPlantillas", QRect(16, 2, 321, 33),
        QStringLiteral("Seleccione la Plantilla Horaria que quiere aplicar a su Horario en "
                       "Velkorin."),
        arial13, textoVentana, true);
    m_LabelPlanFec1 = etiqueta(panel, "LabelPlanFec1", QRect(9, 144, 120, 23), QStringLiteral("-"),
                               arial16, kGranate, true);
    m_LabelPlanFec2 = etiqueta(panel, "LabelPlanFec2", QRect(9, 176, 120, 23), QStringLiteral("-"),
                               arial16, kGranate, true);

    // Every control is a child of the panel, not of the dialog, so all of them are drawn above the
    // gradient.
    m_BitBtnContinuar = new QPushButton(glifoAceptar(), QStringLiteral("Continuar"), panel);
    m_BitBtnContinuar->setObjectName(QStringLiteral("BitBtnContinuar"));
    m_BitBtnContinuar->setGeometry(255, 203, 89, 25);
    m_BitBtnContinuar->setFont(sansSerif11);
    m_BitBtnContinuar->setDefault(true);
    m_BitBtnContinuar->setAutoDefault(true);
    m_BitBtnContinuar->setProperty("helpContext", kAyudaPlantillas);
    connect(m_BitBtnContinuar, &QPushButton::clicked, this, [this] {
        atender([this] { BitBtnContinuarClick(); });
        // accept runs after atender returns, whether or not the handler raised, and accept leads
        // to done, which runs FormClose again on the same combo text.
        accept();
    });

    m_ComboBoxPlantilla = new QComboBox(panel);
    m_ComboBoxPlantilla->setObjectName(QStringLiteral("ComboBoxPlantilla"));
    m_ComboBoxPlantilla->setGeometry(8, 87, 81, 21);
    // Editable with no completer and NoInsert: typed text is never added as an item, and
    // editTextChanged fires on every keystroke as well as on every selection, so the lookup runs
    // for each intermediate text.
    m_ComboBoxPlantilla->setEditable(true);
    m_ComboBoxPlantilla->setCompleter(nullptr);
    m_ComboBoxPlantilla->setInsertPolicy(QComboBox::NoInsert);
    m_ComboBoxPlantilla->setFont(sansSerif11);
    QPalette amarillo = m_ComboBoxPlantilla->palette();
    amarillo.setColor(QPalette::Base, Qt::yellow);
    amarillo.setColor(QPalette::Button, Qt::yellow);
    m_ComboBoxPlantilla->setPalette(amarillo);
    connect(m_ComboBoxPlantilla, &QComboBox::editTextChanged, this,
            [this] { atender([this] { ComboBoxPlantillaChange(); }); });

    m_LabelNombre = etiqueta(panel, "LabelNombre", QRect(9, 114, 120, 23), QStringLiteral("-"),
                             arial16, kGranate, true);

    m_ListBox1 = new QListWidget(panel);
    m_ListBox1->setObjectName(QStringLiteral("ListBox1"));
    m_ListBox1->setGeometry(152, 85, 193, 114);
    m_ListBox1->setUniformItemSizes(true);

    m_Label1 = etiqueta(panel, "Label1", QRect(215, 68, 67, 18), QStringLiteral("HORAS"), arial16,
                        kGranate, false);
    m_Label2 = etiqueta(
        panel, "Label2", QRect(16, 34, 321, 33),
        QStringLiteral("Las Horas de la Plantilla del día seleccionado, se propagarán sobre "
                       "todos los días de las Semana."),
        arial13, Qt::red, true);

    setTabOrder(m_BitBtnContinuar, m_ComboBoxPlantilla);
    setTabOrder(m_ComboBoxPlantilla, m_ListBox1);
    m_BitBtnContinuar->setFocus();
}

// Climbs from the window through its parent, or through its transient parent when it has no
// parent, until the chain ends, and answers whether the dialog's own window is on the way.
bool TPlantillas::esDeEsteDialogo(const QWindow* ventana) const {
    const QWindow* propia = windowHandle();
    for (const QWindow* w = ventana; w != nullptr;) {
        if (w == propia) {
            return true;
        }
        w = w->parent() != nullptr ? w->parent() : w->transientParent();
    }
    return false;
}

// Only std::exception is caught; any other exception type passes through.
template <typename Handler>
void TPlantillas::atender(Handler&& handler) {
    try {
        handler();
    } catch (const std::exception& error) {
        mostrarError(error.what());
    }
}

void TPlantillas::mostrarError(const std::string& texto) {
    const QString mensaje = QString::fromStdString(withFullStop(texto));
    mostrarCaja(this, QMessageBox::Critical, mensaje);
}

void TPlantillas::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    // Only gaining activation counts; losing it, and every other change event, is ignored.
    if (event->type() != QEvent::ActivationChange || !isActiveWindow()) {
        return;
    }
    activar();
}

void TPlantillas::activar() {
    if (!m_fueraDelDialogo) {
        return;
    }
    // The flag is cleared before FormActivate runs, so when FormActivate throws, the return from
    // its error box does not reload the file a second time.
    m_fueraDelDialogo = false;
    atender([this] { FormActivate(); });
}

void TPlantillas::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // The gradient is the window's background: it covers the whole client area.
    m_Draw3D4->setGeometry(rect());
}

void TPlantillas::moveEvent(QMoveEvent* event) {
    QDialog::moveEvent(event);
    // A window manager may tell the frame only once it has framed the window.
    ajustarAlMarco();
}

void TPlantillas::ajustarAlMarco() {
    // The designed size is the outer one; once the frame is known, the client gives way to it.
    if (m_tamanoAjustado || !isVisible()) {
        return;
    }
    // QSize::isEmpty is true when either side is zero or less, so a frame the window manager has
    // not reported yet leaves the adjustment for a later move. For example, a frame of 386 x 296
    // around a 378 x 269 client gives 8 x 27, and the client becomes 370 x 242.
    const QSize marco = frameGeometry().size() - size();
    if (!marco.isEmpty()) {
        m_tamanoAjustado = true;
        resize(kTamanoExterior - marco);
    }
}

void TPlantillas::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Only the first showing schedules the fallback. The zero-delay timer runs after the events
    // already queued, so an activation that arrived first has already cleared m_fueraDelDialogo,
    // and activar then does nothing.
    if (!m_activacionPrevista) {
        m_activacionPrevista = true;
        ajustarAlMarco();
        // A window manager that withholds the focus must not leave the dialog unfilled: the
        // first showing counts as its first activation if no activation has come by then.
        QTimer::singleShot(0, this, [this] {
            if (isVisible()) {
                activar();
            }
        });
    }
}

void TPlantillas::keyPressEvent(QKeyEvent* event) {
    // F1 is taken here and does not reach QDialog.
    if (event->key() == Qt::Key_F1) {
        help::showContext(this, kAyudaPlantillas);
        return;
    }
    QDialog::keyPressEvent(event);
}

void TPlantillas::done(int result) {
    // FormClose runs before QDialog::done, so PlantillaElegida is already set when exec returns.
    FormClose();
    QDialog::done(result);
}

void TPlantillas::FormActivate() {
    // A fresh document is made and loaded at every activation, so a file changed on disk since the
    // last one is read anew.
    m_documentoPlantillas = std::make_unique<XmlDocument>();
    m_documentoPlantillas->load(m_archivoXml);

    const std::vector<Registro> jornadas = registrosDe(*m_documentoPlantillas, kJornadas);
    {
        // The list is rebuilt silently; the change handler runs once, below.
        const QSignalBlocker bloqueo(m_ComboBoxPlantilla);
        // The combo box is rebuilt only when there are two or more records; with none or with one,
        // the items from the previous activation stay.
        if (jornadas.size() > 1) {
            m_ComboBoxPlantilla->clear();
            for (const Registro& jornada : jornadas) {
                m_ComboBoxPlantilla->addItem(textoDe(jornada.valorSinRecortar(0)));
                m_ComboBoxPlantilla->setItemData(m_ComboBoxPlantilla->count() - 1,
                                                 QSize(0, kAltoElemento), Qt::SizeHintRole);
            }
        }
        if (m_ComboBoxPlantilla->count() > 0) {
            m_ComboBoxPlantilla->setCurrentIndex(0);
            // Being editable, the combo box shows its edit text, which is set explicitly to match
            // the selected item.
            m_ComboBoxPlantilla->setEditText(m_ComboBoxPlantilla->itemText(0));
        }
    }
    // Called directly because the blocker kept editTextChanged from firing during the rebuild.
    ComboBoxPlantillaChange();
}

void TPlantillas::ComboBoxPlantillaChange() {
    // The text is compared untrimmed, so a typed key with a trailing blank matches no record,
    // while FormClose trims it.
    const QString texto = m_ComboBoxPlantilla->currentText();

    const std::vector<Registro> jornadas = registrosDe(*m_documentoPlantillas, kJornadas);
    QString nombre = QStringLiteral("-");
    QString inicio = QStringLiteral("-");
    QString fin = QStringLiteral("-");
    // With fewer than two records, or with no match, all three labels show "-".
    if (jornadas.size() > 1) {
        // No early exit: with a repeated key the last record shows.
        for (const Registro& jornada : jornadas) {
            if (texto == textoDe(jornada.valorSinRecortar(0))) {
                nombre = textoDe(jornada.valorSinRecortar(1));
                inicio = textoDe(jornada.valorSinRecortar(2));
                fin = textoDe(jornada.valorSinRecortar(3));
            }
        }
    }
    mostrarEntero(m_LabelNombre, nombre);
    mostrarEntero(m_LabelPlanFec1, inicio);
    mostrarEntero(m_LabelPlanFec2, fin);

    const std::vector<Registro> tramos = registrosDe(*m_documentoPlantillas, kTramos);
    // The list is cleared and refilled only when there are two or more slot records; otherwise it
    // keeps what the previous selection put in it. The school-day key is item 4 of a slot record
    // and the displayed label is item 1.
    if (tramos.size() > 1) {
        m_ListBox1->clear();
        for (const Registro& tramo : tramos) {
            if (texto == textoDe(tramo.valorSinRecortar(4))) {
                auto* elemento = new QListWidgetItem(textoDe(tramo.valorSinRecortar(1)));
                elemento->setSizeHint(QSize(0, kAltoElemento));
                m_ListBox1->addItem(elemento);
            }
        }
    }
}

void TPlantillas::BitBtnContinuarClick() {
    FormClose();
}

void TPlantillas::FormClose() {
    // Trimmed and converted back to ANSI, the encoding the document's items were read in.
    PlantillaElegida = utf8ToAnsi(trimmed(m_ComboBoxPlantilla->currentText().toStdString()));
}

}  // namespace qv
