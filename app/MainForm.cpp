/*
 * Builds the fixed-size main window with its panels, buttons and XML file dialog, and wires the
 * buttons to the export and import runs through a QtUserPort. Construction builds the controls
 * before the port, which needs the dialog. It then lets FormCreate dock into a host window when
 * embedding is asked for. The first setVisible runs FormShow, which may start runs and close the
 * window before it appears. closeEvent writes the result to the INI file in integrated mode and
 * ends the program.
 */
#include "app/MainForm.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileDialog>
#include <QGuiApplication>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QStyle>

#include "app/ErrorHandler.h"
#include "app/FechasEnEspanol.h"
#include "app/HostDocking.h"
#include "export/ExportRun.h"
#include "help/AppHelp.h"
#include "import/ImportRun.h"
#include "platform/IniFile.h"
#include "widgets/GradientPanel.h"

namespace qv {

namespace {

constexpr int kHelpContext = 3;

// Converts each argument, in order, to a UTF-8 std::string for CommandLine.
std::vector<std::string> toUtf8(const QStringList& arguments) {
    std::vector<std::string> out;
    out.reserve(static_cast<std::size_t>(arguments.size()));
    for (const QString& a : arguments) {
        out.push_back(a.toStdString());
    }
    return out;
}

// Windows font names; EntornoEspanol maps them to metric-compatible fonts elsewhere.
QFont sansSerif(int points) {
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPointSize(points);
    return font;
}

QFont arialBold12() {
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(12);
    font.setBold(true);
    return font;
}

QLabel* makeLabel(QWidget* parent, const char* name, const QString& text, const QFont& font,
                  const QRect& geometry, bool wordWrap) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setFont(font);
    label->setWordWrap(wordWrap);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setAutoFillBackground(false);
    // An empty GEOMETRY only places the label and sizes it to its text: Label1's QRect(8, 72, 0,
    // 0) puts it at (8, 72). Any other rect is taken as given.
    if (geometry.isEmpty()) {
        label->move(geometry.topLeft());
        label->adjustSize();
    } else {
        label->setGeometry(geometry);
    }
    return label;
}

QPushButton* makeButton(QWidget* parent, const char* name, const QString& caption,
                        const QRect& geometry, QStyle::StandardPixmap glyph) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(geometry);
    // SP_CustomBase stands for no icon here, as for Button1. Every button also gets the shared
    // help context.
    if (glyph != QStyle::SP_CustomBase) {
        button->setIcon(button->style()->standardIcon(glyph));
    }
    button->setProperty("helpContext", kHelpContext);
    return button;
}

}  // namespace

TMForm::TMForm(Session& session, const QStringList& arguments, HostDocking& docking,
               QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_session(session),
      m_commandLine(toUtf8(arguments)),
      m_docking(docking) {
    buildControls();
    // The port needs m_openDialogXML, so the controls must exist first.
    m_port = std::make_unique<QtUserPort>(*this, *m_openDialogXML, m_session.carpetaTrabajo);
    // A failing FormCreate, such as a dock that throws, shows an error box, but the window is
    // still built.
    runReportingErrors(this, [this] { FormCreate(); });
}

TMForm::~TMForm() = default;

void TMForm::buildControls() {
    setObjectName(QStringLiteral("MForm"));
    setWindowTitle(QStringLiteral("Exportar e importar datos entre Velkorin y Ondivia"));
    setFont(sansSerif(8));
    // The fixed size must be set before centering, since rect() gives the window's size. The
    // window's centre then goes on the centre of the primary screen's available area.
    setFixedSize(632, 266);
    setProperty("helpContext", kHelpContext);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        move(screen->availableGeometry().center() - rect().center());
    }

    const QColor warm(0xF9, 0xD3, 0x7D), white(Qt::white), cream(0xFF, 0xEE, 0xDD);
    m_draw3D2 = new GradientPanel(warm, white, cream, this);
    m_draw3D2->setObjectName(QStringLiteral("Draw3D2"));
    m_draw3D2->setGeometry(1, 0, 315, 169);
    m_draw3D3 = new GradientPanel(warm, white, cream, this);
    m_draw3D3->setObjectName(QStringLiteral("Draw3D3"));
    m_draw3D3->setGeometry(316, 0, 317, 169);
    m_draw3D1 = new GradientPanel(QColor(0xC2, 0xCD, 0xFE), QColor(0xCF, 0xF2, 0xFE),
                                  QColor(0xCC, 0xD8, 0xE6), this);
    m_draw3D1->setObjectName(QStringLiteral("Draw3D1"));
    m_draw3D1->setGeometry(0, 168, 633, 97);
    for (GradientPanel* panel : {m_draw3D1, m_draw3D2, m_draw3D3}) {
        panel->setProperty("helpContext", kHelpContext);
    }

    m_label3 = makeLabel(m_draw3D2, "Label3",
                         QStringLiteral("Transformar datos desde Ondivia hacia Velkorin "),
                         arialBold12(), QRect(24, 24, 265, 57), true);
    m_bExportar = makeButton(m_draw3D2, "BExportar", QStringLiteral("Aceptar"),
                             QRect(96, 120, 89, 25), QStyle::SP_DialogOkButton);
    m_label4 = makeLabel(m_draw3D3, "Label4",
                         QStringLiteral("Transformar datos desde Velkorin hacia Ondivia"),
                         arialBold12(), QRect(8, 24, 305, 57), true);
    m_bImportar = makeButton(m_draw3D3, "BImportar", QStringLiteral("Aceptar"),
                             QRect(96, 120, 89, 25), QStyle::SP_DialogOkButton);
    m_bClose = makeButton(m_draw3D1, "BClose", QStringLiteral("&Salir"), QRect(256, 32, 89, 25),
                          QStyle::SP_DialogCloseButton);
    m_button1 = makeButton(m_draw3D1, "Button1", QStringLiteral("F1 Ayuda"), QRect(48, 40, 75, 25),
                           QStyle::SP_CustomBase);
    QFont small = sansSerif(8);
    small.setBold(true);
    m_label1 = makeLabel(m_draw3D1, "Label1", QStringLiteral("Quorvane para VL11 V-1.2"), small,
                         QRect(8, 72, 0, 0), false);
    QPalette red = m_label1->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    m_label1->setPalette(red);

    // Tab order: the bottom strip first (BClose, Button1), then the left and the right panel.
    setTabOrder(m_bClose, m_button1);
    setTabOrder(m_button1, m_bExportar);
    setTabOrder(m_bExportar, m_bImportar);
    m_bClose->setFocus();

    m_openDialogXML = new QFileDialog(this, QStringLiteral("Archivo XML"));
    m_openDialogXML->setObjectName(QStringLiteral("OpenDialogXML"));
    m_openDialogXML->setAcceptMode(QFileDialog::AcceptOpen);
    // A typed name that does not exist is handed to the run, which reports it.
    m_openDialogXML->setFileMode(QFileDialog::AnyFile);
    m_openDialogXML->setNameFilter(QStringLiteral("*.xml"));
    // A typed name without an extension gets one: "datos" becomes "datos.xml".
    m_openDialogXML->setDefaultSuffix(QStringLiteral("xml"));
    m_openDialogXML->setProxyModel(new FechasEnEspanol(m_openDialogXML));

    connect(m_bExportar, &QPushButton::clicked, this, &TMForm::BExportarClick);
    connect(m_bImportar, &QPushButton::clicked, this, &TMForm::BImportarClick);
    // Salir goes through close(), and so through closeEvent and FormClose.
    connect(m_bClose, &QPushButton::clicked, this, &QWidget::close);
    connect(m_button1, &QPushButton::clicked, this, &TMForm::Button1Click);
    auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), this);
    // F1 opens the help at the window's context, while Button1 opens its contents.
    connect(f1, &QShortcut::activated, this, [this] { help::showContext(this, kHelpContext); });
}

void TMForm::FormCreate() {
    // Reset to 0 here; whatever value it holds at closing is what FormClose writes for the host.
    m_session.ResultadoTraspaso = 0;
    // Without an embedding request, the window stays a normal top-level window and ModoIntegrado
    // keeps its value.
    if (!m_commandLine.asksForEmbedding()) {
        return;
    }
    const std::int32_t host = m_commandLine.hostWindow();
    // Going through uint32_t keeps a negative handle from sign-extending: -1 becomes 0xFFFFFFFF,
    // not a 64-bit all-ones value.
    m_docking.dock(*this, static_cast<quintptr>(static_cast<std::uint32_t>(host)));
    m_session.ModoIntegrado = m_commandLine.count();
}

void TMForm::FormShow() {
    if (!m_commandLine.asksForEmbedding()) {
        return;
    }
    // Import runs first. Export runs after it only if that run did not close the window, so one
    // start can run both.
    if (m_commandLine.asksForImport()) {
        BImportarClick();
    }
    if (!m_closed && m_commandLine.asksForExport()) {
        BExportarClick();
    }
}

void TMForm::setVisible(bool visible) {
    // m_shown is set before FormShow, so any setVisible(true) reached during the runs goes
    // straight to the base class.
    if (visible && !m_shown) {
        m_shown = true;
        FormShow();
        if (m_closed) {
            return;
        }
    }
    QWidget::setVisible(visible);
}

void TMForm::BExportarClick() {
    // qv:: picks the free run function. Unqualified, the name would find this member and recurse.
    runReportingErrors(this, [this] { qv::BExportarClick(m_session, *m_port); });
    // Restores the normal cursor even when the run threw while the wait cursor was on.
    m_port->setWaitCursor(false);
}

void TMForm::BImportarClick() {
    runReportingErrors(this, [this] { qv::BImportarClick(m_session, *m_port); });
    m_port->setWaitCursor(false);
}

void TMForm::Button1Click() {
    help::showContents(this);
}

bool TMForm::FormClose() {
    // Closing writes nothing outside integrated mode, and the close is always allowed there.
    if (m_session.ModoIntegrado != kModoIntegrado) {
        return true;
    }
    // A failed write is reported and returns false, which makes closeEvent ignore the close and
    // keep the window open.
    return runReportingErrors(this, [this] {
        writeIniInteger(m_session.carpetaPrograma / "Velkorin.ini", "Transformadores",
                        "Transformado", m_session.ResultadoTraspaso);
    });
}

void TMForm::closeEvent(QCloseEvent* event) {
    // A later close, after the user or a run already closed the window, is accepted without
    // writing the INI file again.
    if (m_closed) {
        event->accept();
        return;
    }
    if (!FormClose()) {
        event->ignore();
        return;
    }
    event->accept();
    // Set here so that main's wasClosed check and FormShow see the close.
    m_closed = true;
    // Closing the main window ends the program: help windows must not keep it alive.
    help::closeAll();
    // A docked window is no top-level window: its closing does not end the event loop.
    if (m_docking.isDocked()) {
        // Makes the running app.exec in main return 0.
        QCoreApplication::exit(0);
    }
}

}  // namespace qv
