// The main window driven by object name: its look, both run modes, the boxes and result codes
// of every way an export ends, the error handler and the INI file written on closing.

#include <QAbstractItemView>
#include <QApplication>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>

#include "ModalAnswerer.h"
#include "app/EntornoEspanol.h"
#include "app/HostDocking.h"
#include "app/MainForm.h"
#include "app/QtUserPort.h"
#include "run/Informe.h"
#include "run/Session.h"
#include "support/CarpetaTemporal.h"
#include "support/ContenidoDeArchivo.h"
#include "support/DocumentoIntercambio.h"
#include "support/Herramientas.h"
#include "support/TextoCompleto.h"
#include "widgets/GradientPanel.h"

namespace fs = std::filesystem;
using Seen = ModalAnswerer::Seen;

namespace {

// Offscreen has no foreign windows: this one records the request and leaves the window
// unparented, borderless as a docked one.
class FakeDocking : public qv::HostDocking {
public:
    // Holds the id passed to dock and stays empty until dock is called, so the tests can tell
    // whether docking was requested; the handle "1A2B" arrives here as 0x1A2B.
    std::optional<quintptr> host;
    void dock(QWidget& form, quintptr id) override {
        host = id;
        // Adds only the borderless flag and keeps the others, so a docked window can be told from
        // a stand-alone one by its flags alone.
        form.setWindowFlags(form.windowFlags() | Qt::FramelessWindowHint);
    }
    // Reports false whatever dock did, so the form never sees itself as docked to a real host
    // window.
    bool isDocked() const override { return false; }
};

// A run's own message is a plain box: the product title, exactly the expected text, no icon and
// the single Spanish accept button; an extra button or any icon makes this false.
bool isRunMessage(const Seen& s, const QString& text) {
    return s.className == QLatin1String("QMessageBox") && s.title == QLatin1String("Quorvane") &&
           s.text == text && s.icon == QMessageBox::NoIcon &&
           s.buttons == QStringList{QStringLiteral("Aceptar")};
}

// The error box shares the title and single button with a run message but carries the critical
// icon; its text is left for each caller to check.
bool isErrorBox(const Seen& s) {
    return s.className == QLatin1String("QMessageBox") && s.title == QLatin1String("Quorvane") &&
           s.icon == QMessageBox::Critical && s.buttons == QStringList{QStringLiteral("Aceptar")};
}

// The XML file dialog is known by its class and title only; its text is not compared.
bool isFileDialog(const Seen& s) {
    return s.className == QLatin1String("QFileDialog") && s.title == QLatin1String("Archivo XML");
}

// Builds failure output from every window seen, in order, such as "QMessageBox/Quorvane/No existe
// archivo", joined by " | ", so a wrong count shows what actually appeared.
QString describe(const std::vector<Seen>& seen) {
    QStringList parts;
    for (const Seen& s : seen) {
        parts << s.className + QLatin1Char('/') + s.title + QLatin1Char('/') + s.text;
    }
    return parts.join(QStringLiteral(" | "));
}

}  // namespace

// init gives each test slot a fresh temporary folder, program folder and docking fake, while the
// Spanish environment is made once for the whole run; forms are built through makeForm so each one
// gets its own session.
class MainFormTest : public QObject {
    Q_OBJECT

private slots:
    // The Spanish environment outlives every test; theFileDialogSpeaksSpanish and the report test
    // check that it did translate.
    void initTestCase() { m_espanol = std::make_unique<qv::EntornoEspanol>(); }
    void cleanupTestCase() { m_espanol.reset(); }
    void init();
    void cleanup();

    void windowLooksAsDrawn();
    void standAloneWindowWritesNoIni();
    void exportPaths_data();
    void exportPaths();
    void secondStandAloneExportCompletesToo();
    void severalSchoolDaysAskForTheTemplate();
    void embeddedImportStartsAtOnce();
    void unknownDirectionWordDocksAndWaits();
    void handleThatIsNoHexadecimalNumber_data();
    void handleThatIsNoHexadecimalNumber();
    void iniThatCannotBeWrittenKeepsTheWindowOpen();
    void iniKeepsWhatElseItHolds();
    void helpButtonAndF1OpenHelpThatClosesWithTheWindow();
    void theFileDialogSpeaksSpanish();
    void reportBoxComesBeforeTheEndMessage_data();
    void reportBoxComesBeforeTheEndMessage();

private:
    // The work folder sits inside the temporary root; exportPaths expects it absent after a failed
    // parse and holding PERIODOS.DBF after a completed run.
    fs::path workFolder() const { return m_root / "drive_c" / "VTEMP"; }
    fs::path programFolder() const { return m_root / "programa"; }
    // Embedded windows write this file when they close; stand-alone windows must leave it absent.
    fs::path ini() const { return programFolder() / "Velkorin.ini"; }
    QString document() const { return QString::fromStdString((m_root / "doc.xml").string()); }

    // A window over a fresh session, created while ANSWERER answers what its creation shows.
    std::unique_ptr<qv::TMForm> makeForm(const QStringList& arguments) {
        // Replacing the session destroys the previous one, so ModoIntegrado, ResultadoTraspaso and
        // JornadaPlantilla are always read from the session of the newest form; the shared docking
        // fake records what that form asked for.
        m_session = std::make_unique<qv::Session>(workFolder(), programFolder());
        return std::make_unique<qv::TMForm>(*m_session, arguments, m_docking);
    }

    std::unique_ptr<qv::EntornoEspanol> m_espanol;
    // Optional so init can create a new folder for each test and cleanup can remove it before the
    // next one.
    std::optional<qv::prueba::CarpetaTemporal> m_temporal;
    fs::path m_root;
    FakeDocking m_docking;
    std::unique_ptr<qv::Session> m_session;
};

void MainFormTest::init() {
    // Creating the folder before reading its path matters: m_root and every path helper derive
    // from it.
    m_temporal.emplace();
    m_root = m_temporal->path();
    fs::create_directories(programFolder());
    // The level table is copied from the build folder for every test; the rows that expect it
    // missing delete this copy.
    fs::copy_file(fs::path(TM_BIN_DIR) / "NIVELCAN.DBF", programFolder() / "NIVELCAN.DBF");
    // doc.xml is the valid document the export rows and the repeated export choose; it brings up
    // no template dialog.
    qv::prueba::escribirArchivo(m_root / "doc.xml", qv::prueba::documentoDeUnaJornada(1));
    // Two opening tags with no closing ones, so parsing malo.xml fails and the error box names the
    // file and a line.
    std::ofstream(m_root / "malo.xml", std::ios::binary) << "<SERVICIO>\n<BLOQUE_DATOS>\n";
    // Clears any host recorded by the previous test, so an empty host really means this test's
    // form did not dock.
    m_docking = FakeDocking();
}

void MainFormTest::cleanup() {
    // The session goes before the folder it was given.
    m_session.reset();
    m_temporal.reset();
    // Every test must end with no override cursor left, so a run that set the wait cursor and
    // never restored it fails here.
    QCOMPARE(QApplication::overrideCursor(), nullptr);
}

void MainFormTest::windowLooksAsDrawn() {
    auto form = makeForm({});
    QCOMPARE(form->objectName(), QStringLiteral("MForm"));
    QCOMPARE(form->windowTitle(),
             QStringLiteral("Exportar e importar datos entre Velkorin y Ondivia"));
    // Size, minimum and maximum are all 632 by 266, so the window cannot be resized; along with
    // the missing minimize and maximize hints it is a fixed dialog-like window.
    QCOMPARE(form->size(), QSize(632, 266));
    QCOMPARE(form->minimumSize(), QSize(632, 266));
    QCOMPARE(form->maximumSize(), QSize(632, 266));
    QVERIFY(!(form->windowFlags() & Qt::FramelessWindowHint));
    QVERIFY(!(form->windowFlags() & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(form->windowFlags() & Qt::WindowMaximizeButtonHint));
    QCOMPARE(form->property("helpContext").toInt(), 3);

    struct Panel {
        const char* name;
        QRect geometry;
        QColor start, middle, end;
    };
    const QColor warm(0xF9, 0xD3, 0x7D), cream(0xFF, 0xEE, 0xDD);
    // The top panels meet at x 316 and span 1 to 633; the bottom strip starts at y 168, one pixel
    // inside the top panels' height of 169, and is 633 wide, one more than the window.
    const Panel panels[] = {
        {"Draw3D2", QRect(1, 0, 315, 169), warm, Qt::white, cream},
        {"Draw3D3", QRect(316, 0, 317, 169), warm, Qt::white, cream},
        {"Draw3D1", QRect(0, 168, 633, 97), QColor(0xC2, 0xCD, 0xFE), QColor(0xCF, 0xF2, 0xFE),
         QColor(0xCC, 0xD8, 0xE6)},
    };
    for (const Panel& p : panels) {
        auto* panel = form->findChild<qv::GradientPanel*>(QLatin1String(p.name));
        QVERIFY2(panel, p.name);
        QCOMPARE(panel->geometry(), p.geometry);
        QCOMPARE(panel->startColor(), p.start);
        QCOMPARE(panel->middleColor(), p.middle);
        QCOMPARE(panel->endColor(), p.end);
        QCOMPARE(panel->property("helpContext").toInt(), 3);
    }

    struct Button {
        const char* name;
        const char* panel;
        QString caption;
        QRect geometry;
    };
    // Button geometry is relative to the panel named beside it, which the loop checks as the
    // parent widget; both Aceptar buttons sit at the same spot in their own panels.
    const Button buttons[] = {
        {"BExportar", "Draw3D2", QStringLiteral("Aceptar"), QRect(96, 120, 89, 25)},
        {"BImportar", "Draw3D3", QStringLiteral("Aceptar"), QRect(96, 120, 89, 25)},
        {"BClose", "Draw3D1", QStringLiteral("&Salir"), QRect(256, 32, 89, 25)},
        {"Button1", "Draw3D1", QStringLiteral("F1 Ayuda"), QRect(48, 40, 75, 25)},
    };
    for (const Button& b : buttons) {
        auto* button = form->findChild<QPushButton*>(QLatin1String(b.name));
        QVERIFY2(button, b.name);
        QCOMPARE(button->parentWidget()->objectName(), QLatin1String(b.panel));
        QCOMPARE(button->text(), b.caption);
        QCOMPARE(button->geometry(), b.geometry);
        QCOMPARE(button->property("helpContext").toInt(), 3);
    }
    // Tab order: the bottom strip's buttons, then the left panel's, then the right one's.
    auto* bClose = form->findChild<QPushButton*>(QStringLiteral("BClose"));
    // Only the first step of the chain is checked: BClose is followed by Button1.
    QCOMPARE(bClose->nextInFocusChain(), form->findChild<QPushButton*>(QStringLiteral("Button1")));

    struct Label {
        const char* name;
        const char* panel;
        QString text;
        QPoint position;
        int points;
        bool wordWrap;
    };
    // Label3's text ends with a space, and the comparison is exact, so the space must stay.
    const Label labels[] = {
        {"Label3", "Draw3D2", QStringLiteral("Transformar datos desde Ondivia hacia Velkorin "),
         QPoint(24, 24), 12, true},
        {"Label4", "Draw3D3", QStringLiteral("Transformar datos desde Velkorin hacia Ondivia"),
         QPoint(8, 24), 12, true},
        {"Label1", "Draw3D1", QStringLiteral("Quorvane para VL11 V-1.2"), QPoint(8, 72), 8, false},
    };
    for (const Label& l : labels) {
        auto* label = form->findChild<QLabel*>(QLatin1String(l.name));
        QVERIFY2(label, l.name);
        QCOMPARE(label->parentWidget()->objectName(), QLatin1String(l.panel));
        QCOMPARE(label->text(), l.text);
        QCOMPARE(label->pos(), l.position);
        QCOMPARE(label->font().pointSize(), l.points);
        QVERIFY(label->font().bold());
        QCOMPARE(label->wordWrap(), l.wordWrap);
        QVERIFY(!label->autoFillBackground());
    }
    QCOMPARE(form->findChild<QLabel*>(QStringLiteral("Label3"))->size(), QSize(265, 57));
    QCOMPARE(form->findChild<QLabel*>(QStringLiteral("Label4"))->size(), QSize(305, 57));
    QCOMPARE(
        form->findChild<QLabel*>(QStringLiteral("Label1"))->palette().color(QPalette::WindowText),
        QColor(Qt::red));

    // Any label name the helper returns fails the test, and all of them are listed in the failure
    // message.
    const QStringList clipped = qv::prueba::etiquetasCortadas(*form);
    QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(QStringLiteral(" | "))));

    // The form keeps one file dialog as a named child; AnyFile mode lets a typed name that does
    // not exist be accepted, which the "typed name that does not exist" row relies on.
    auto* dialog = form->findChild<QFileDialog*>(QStringLiteral("OpenDialogXML"));
    QVERIFY(dialog);
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Archivo XML"));
    QCOMPARE(dialog->nameFilters(), QStringList{QStringLiteral("*.xml")});
    QCOMPARE(dialog->defaultSuffix(), QStringLiteral("xml"));
    QCOMPARE(dialog->fileMode(), QFileDialog::AnyFile);
    QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptOpen);
}

// The loop builds a new form and session for each argument list in the same temporary folder; with
// no answers queued, an empty seen list proves nothing modal showed on creation or on show.
void MainFormTest::standAloneWindowWritesNoIni() {
    // One argument or three are stand-alone too: the arguments are ignored.
    const QStringList cases[] = {
        {},
        {QStringLiteral("exportar")},
        {QStringLiteral("exportar"), QStringLiteral("1A2B"), QStringLiteral("x")}};
    for (const QStringList& arguments : cases) {
        ModalAnswerer answerer({});
        auto form = makeForm(arguments);
        form->show();
        QVERIFY(form->isVisible());
        QVERIFY(answerer.seen().empty());
        QVERIFY(!m_docking.host);
        QCOMPARE(m_session->ModoIntegrado, 0);
        // Close must succeed, and the missing INI afterwards shows a stand-alone close writes
        // nothing.
        QVERIFY(form->close());
        QVERIFY(!fs::exists(ini()));
    }
}

// How an export ends, in both modes: the boxes, the result code, the window, the INI file.
void MainFormTest::exportPaths_data() {
    QTest::addColumn<QStringList>("arguments");  // empty: stand-alone, BExportar pressed
    QTest::addColumn<QString>("answer");         // file to choose; empty: cancel
    // When true, the level table copied by init is deleted before the form is created.
    QTest::addColumn<bool>("removeLevelTable");
    QTest::addColumn<QString>("message");  // the run's own message; empty: an error box
    // Expected ResultadoTraspaso: 1 after a completed run, -1 after a cancelled or missing file in
    // embedded mode, 0 otherwise.
    QTest::addColumn<int>("result");
    // Only embedded runs that end with -1 or 1 close the window; an embedded run that stops on the
    // level table or a bad file stays open like a stand-alone one.
    QTest::addColumn<bool>("closes");

    // A direction word followed by a hexadecimal handle makes the form embedded; the upper-case
    // variant shows the word is matched without regard to case.
    const QStringList embedded{QStringLiteral("exportar"), QStringLiteral("1A2B")};
    const QStringList upper{QStringLiteral("EXPORTAR"), QStringLiteral("1A2B")};
    QTest::newRow("stand-alone, cancelled")
        << QStringList() << QString() << false << QStringLiteral("No existe archivo") << 0 << false;
    QTest::newRow("embedded, cancelled")
        << embedded << QString() << false << QStringLiteral("No existe archivo") << -1 << true;
    QTest::newRow("embedded, typed name that does not exist")
        << embedded << QStringLiteral("no-existe.xml") << false
        << QStringLiteral("No existe archivo") << -1 << true;
    // The level table is checked after a file is chosen, so the file dialog still appears before
    // the warning.
    QTest::newRow("stand-alone, NIVELCAN.DBF missing")
        << QStringList() << QStringLiteral("doc.xml") << true
        << QStringLiteral("ATENCIÓN - NIVELCAN.DBF No encontrado - Reinstale QUORVANE") << 0
        << false;
    QTest::newRow("embedded, NIVELCAN.DBF missing")
        << embedded << QStringLiteral("doc.xml") << true
        << QStringLiteral("ATENCIÓN - NIVELCAN.DBF No encontrado - Reinstale QUORVANE") << 0
        << false;
    QTest::newRow("stand-alone, completed") << QStringList() << QStringLiteral("doc.xml") << false
                                            << QStringLiteral("Proceso finalizado") << 1 << false;
    QTest::newRow("embedded, upper case, completed")
        << upper << QStringLiteral("doc.xml") << false << QStringLiteral("Proceso finalizado") << 1
        << true;
    // An empty message selects the error box branch, which also expects no work folder to be
    // created.
    QTest::newRow("stand-alone, not XML")
        << QStringList() << QStringLiteral("malo.xml") << false << QString() << 0 << false;
    QTest::newRow("embedded, not XML")
        << embedded << QStringLiteral("malo.xml") << false << QString() << 0 << false;
}

void MainFormTest::exportPaths() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, answer);
    QFETCH(bool, removeLevelTable);
    QFETCH(QString, message);
    QFETCH(int, result);
    QFETCH(bool, closes);
    // In this table any argument list means embedded, because every non-empty one carries a valid
    // word and handle.
    const bool isEmbedded = !arguments.isEmpty();
    if (removeLevelTable) {
        fs::remove(programFolder() / "NIVELCAN.DBF");
    }
    // An empty answer becomes an empty path, which queues a cancel instead of a file choice below.
    const QString path = answer.isEmpty()
                             ? QString()
                             : QString::fromStdString((m_root / answer.toStdString()).string());

    // The answers are used in order: the first for the file dialog, the second to press the box
    // that follows it.
    ModalAnswerer answerer(
        {path.isEmpty() ? ModalAnswerer::cancel() : ModalAnswerer::chooseFile(path),
         ModalAnswerer::press()});
    auto form = makeForm(arguments);
    // Docking and the mode are decided during construction, before show: 2 with a host of 0x1A2B
    // and a borderless window when embedded, 0 when stand-alone.
    QCOMPARE(m_session->ModoIntegrado, isEmbedded ? 2 : 0);
    if (isEmbedded) {
        QCOMPARE(m_docking.host, std::optional<quintptr>(0x1A2B));
        QVERIFY(form->windowFlags() & Qt::FramelessWindowHint);
    }
    form->show();  // an embedded start runs the export here, before the window appears
    if (!isEmbedded) {
        // Stand-alone, nothing modal appears until BExportar is clicked.
        QVERIFY(answerer.seen().empty());
        form->findChild<QPushButton*>(QStringLiteral("BExportar"))->click();
    }
    QVERIFY(!answerer.timedOut());
    const auto& seen = answerer.seen();
    // Exactly two windows, the dialog and one box; a template dialog or a second box would break
    // the count.
    QVERIFY2(seen.size() == 2, qPrintable(describe(seen)));
    QVERIFY(isFileDialog(seen[0]));
    if (message.isEmpty()) {
        QVERIFY2(isErrorBox(seen[1]), qPrintable(describe(seen)));
        // The error text must name the chosen file's full path, mention a line and end with a
        // period.
        QVERIFY2(seen[1].text.contains(path) && seen[1].text.contains(QStringLiteral("línea")) &&
                     seen[1].text.endsWith(QLatin1Char('.')),
                 qPrintable(seen[1].text));
        // A file that fails to parse stops the run before the work folder is created.
        QVERIFY(!fs::exists(workFolder()));
    } else {
        QVERIFY2(isRunMessage(seen[1], message), qPrintable(describe(seen)));
    }
    // The box is shown after the wait cursor is taken away, and no override cursor survives the
    // run.
    QVERIFY(!seen[1].waitCursor);
    // The box is wide enough for a title bar that shows its whole title.
    QVERIFY2(seen[1].width >= qv::prueba::anchoParaTitulo(seen[1].title),
             qPrintable(QString::number(seen[1].width)));
    QCOMPARE(QApplication::overrideCursor(), nullptr);
    QCOMPARE(m_session->ResultadoTraspaso, result);
    // Both checks are needed: wasClosed tells a real close from a window that is just hidden.
    QCOMPARE(form->wasClosed(), closes);
    QCOMPARE(form->isVisible(), !closes);
    if (message == QLatin1String("Proceso finalizado")) {
        // Only a completed run is expected to leave PERIODOS.DBF in the work folder.
        QVERIFY(fs::is_regular_file(workFolder() / "PERIODOS.DBF"));
    }
    // A window left open has not written the INI yet; closing it here is what writes it in
    // embedded mode.
    if (!closes) {
        QVERIFY(!fs::exists(ini()));
        QVERIFY(form->close());
    }
    if (isEmbedded) {
        // The INI holds one section with CRLF line ends and the result code, e.g.
        // "Transformado=-1" for an embedded cancel, or "Transformado=0" after the missing level
        // table once the window is closed.
        QCOMPARE(qv::prueba::leerArchivo(ini()),
                 "[Transformadores]\r\nTransformado=" + std::to_string(result) + "\r\n");
    } else {
        QVERIFY(!fs::exists(ini()));
    }
}

void MainFormTest::secondStandAloneExportCompletesToo() {
    const QString path = document();
    // Four answers for two clicks: the first run chooses doc.xml and confirms the end message, the
    // second cancels the dialog and confirms again.
    ModalAnswerer answerer({ModalAnswerer::chooseFile(path), ModalAnswerer::press(),
                            ModalAnswerer::cancel(), ModalAnswerer::press()});
    auto form = makeForm({});
    form->show();
    auto* bExportar = form->findChild<QPushButton*>(QStringLiteral("BExportar"));
    bExportar->click();
    bExportar->click();  // dialog cancelled: the run takes the file chosen before
    // done means every queued answer was used, so both runs showed both of their windows.
    QVERIFY(answerer.done());
    const auto& seen = answerer.seen();
    QVERIFY2(seen.size() == 4, qPrintable(describe(seen)));
    QVERIFY(isRunMessage(seen[1], QStringLiteral("Proceso finalizado")));
    QVERIFY(isFileDialog(seen[2]));
    QVERIFY(isRunMessage(seen[3], QStringLiteral("Proceso finalizado")));
    QCOMPARE(m_session->ResultadoTraspaso, 1);
    // A completed stand-alone run leaves the window open and the result at 1 after either run.
    QVERIFY(form->isVisible());
}

// The hour template dialog comes up over the document, under the wait cursor; closing it hands
// back the first school day.
void MainFormTest::severalSchoolDaysAskForTheTemplate() {
    // The sample document comes from the source tree rather than the temporary folder, and it
    // holds more than one school day.
    const QString sample =
        QString::fromStdString((fs::path(TM_SOURCE_DIR) / "data" / "ejemplo.xml").string());
    // Cancelling is how the template dialog is closed here; the third answer confirms the end
    // message.
    ModalAnswerer answerer(
        {ModalAnswerer::chooseFile(sample), ModalAnswerer::cancel(), ModalAnswerer::press()});
    auto form = makeForm({});
    form->show();
    form->findChild<QPushButton*>(QStringLiteral("BExportar"))->click();
    const auto& seen = answerer.seen();
    QVERIFY2(seen.size() == 3, qPrintable(describe(seen)));
    QCOMPARE(seen[1].title, QStringLiteral("Plantillas Horarias"));
    // The wait cursor is active while the template dialog is up and gone by the time the end
    // message shows.
    QVERIFY(seen[1].waitCursor);
    QVERIFY(isRunMessage(seen[2], QStringLiteral("Proceso finalizado")));
    QVERIFY(!seen[2].waitCursor);
    QCOMPARE(m_session->JornadaPlantilla, std::string("1"));
    QCOMPARE(m_session->ResultadoTraspaso, 1);
}

// The upper-case IMPORTAR word with a handle starts the import on show, with no button click;
// cancelling the dialog then ends it with -1, a closed window and the INI written.
void MainFormTest::embeddedImportStartsAtOnce() {
    ModalAnswerer answerer({ModalAnswerer::cancel(), ModalAnswerer::press()});
    auto form = makeForm({QStringLiteral("IMPORTAR"), QStringLiteral("1A2B")});
    form->show();
    const auto& seen = answerer.seen();
    QVERIFY2(seen.size() == 2, qPrintable(describe(seen)));
    QVERIFY(isFileDialog(seen[0]));
    QVERIFY(isRunMessage(seen[1], QStringLiteral("No existe archivo")));
    QCOMPARE(m_session->ResultadoTraspaso, -1);
    QVERIFY(form->wasClosed());
    QVERIFY(!form->isVisible());
    QCOMPARE(qv::prueba::leerArchivo(ini()),
             std::string("[Transformadores]\r\nTransformado=-1\r\n"));
}

// "ayuda" is neither export nor import: the window docks and becomes embedded but starts no run.
void MainFormTest::unknownDirectionWordDocksAndWaits() {
    ModalAnswerer answerer({});
    auto form = makeForm({QStringLiteral("ayuda"), QStringLiteral("1A2B")});
    form->show();
    // The short wait lets queued events run, so a box posted after show would still be caught by
    // the empty check.
    QTest::qWait(100);
    QVERIFY(answerer.seen().empty());
    QCOMPARE(m_docking.host, std::optional<quintptr>(0x1A2B));
    QCOMPARE(m_session->ModoIntegrado, 2);
    QVERIFY(form->isVisible());
    // Closing through BClose with no run done writes a result of 0 to the INI.
    form->findChild<QPushButton*>(QStringLiteral("BClose"))->click();
    QVERIFY(form->wasClosed());
    QCOMPARE(qv::prueba::leerArchivo(ini()),
             std::string("[Transformadores]\r\nTransformado=0\r\n"));
}

void MainFormTest::handleThatIsNoHexadecimalNumber_data() {
    // Each row pairs a direction word with a handle that the form refuses: letters outside
    // hexadecimal, or a prefix written C-style, which also fails even though it holds hex digits.
    QTest::addColumn<QString>("direction");
    QTest::addColumn<QString>("handle");
    QTest::newRow("importar xyz") << QStringLiteral("importar") << QStringLiteral("xyz");
    QTest::newRow("exportar xyz") << QStringLiteral("exportar") << QStringLiteral("xyz");
    QTest::newRow("C-style prefix") << QStringLiteral("Exportar") << QStringLiteral("0x1A");
}

// The error box comes from the window's creation; the run named by the word still starts, in
// an undocked window that neither sets -1 nor closes, and closing it writes nothing.
void MainFormTest::handleThatIsNoHexadecimalNumber() {
    QFETCH(QString, direction);
    QFETCH(QString, handle);
    // The first press answers the error box raised inside the constructor; the cancel and press
    // answer the run that starts on show.
    ModalAnswerer answerer(
        {ModalAnswerer::press(), ModalAnswerer::cancel(), ModalAnswerer::press()});
    auto form = makeForm({direction, handle});
    // One box has already been seen before show, so the handle is checked while the form is built.
    QVERIFY2(answerer.seen().size() == 1, qPrintable(describe(answerer.seen())));
    QVERIFY(isErrorBox(answerer.seen()[0]));
    // The refused handle is quoted with a dollar sign in front, e.g. "'$xyz' no es un valor entero
    // válido.".
    QCOMPARE(answerer.seen()[0].text,
             QStringLiteral("'$") + handle + QStringLiteral("' no es un valor entero válido."));
    QVERIFY(!m_docking.host);
    QCOMPARE(m_session->ModoIntegrado, 0);
    QVERIFY(!(form->windowFlags() & Qt::FramelessWindowHint));

    form->show();
    const auto& seen = answerer.seen();
    QVERIFY2(seen.size() == 3, qPrintable(describe(seen)));
    QVERIFY(isFileDialog(seen[1]));
    QVERIFY(isRunMessage(seen[2], QStringLiteral("No existe archivo")));
    // The run ends as in stand-alone mode: 0 for the missing file and the window left open.
    QCOMPARE(m_session->ResultadoTraspaso, 0);
    QVERIFY(form->isVisible());
    QVERIFY(form->close());
    QVERIFY(!fs::exists(ini()));
}

void MainFormTest::iniThatCannotBeWrittenKeepsTheWindowOpen() {
    // A folder at the INI path makes writing the file fail; "FF" is a valid handle and "ayuda"
    // starts no run, so only the close writes.
    fs::create_directory(ini());  // a folder where the file should go
    ModalAnswerer answerer({ModalAnswerer::press()});
    auto form = makeForm({QStringLiteral("ayuda"), QStringLiteral("FF")});
    form->show();
    // The failed write refuses the close, shows one error box with the path and keeps the window
    // open and not marked closed.
    QVERIFY(!form->close());
    QVERIFY2(answerer.seen().size() == 1, qPrintable(describe(answerer.seen())));
    QVERIFY(isErrorBox(answerer.seen()[0]));
    QCOMPARE(answerer.seen()[0].text, QStringLiteral("Unable to write to ") +
                                          QString::fromStdString(ini().string()) +
                                          QLatin1Char('.'));
    QVERIFY(form->isVisible());
    QVERIFY(!form->wasClosed());
    // The folder is empty, so remove deletes it and the second close can write the file.
    fs::remove(ini());
    QVERIFY(form->close());
    QVERIFY(fs::is_regular_file(ini()));
}

void MainFormTest::iniKeepsWhatElseItHolds() {
    // An existing INI with another section, a blank line, lower-case section and key names and an
    // extra key.
    std::ofstream(ini(), std::ios::binary)
        << "[Velkorin]\r\nIdioma=ES\r\n\r\n[transformadores]\r\nTRANSFORMADO=1\r\nOtro=x\r\n";
    ModalAnswerer answerer({ModalAnswerer::cancel(), ModalAnswerer::press()});
    // A lower-case handle is accepted as well.
    auto form = makeForm({QStringLiteral("exportar"), QStringLiteral("1a2b")});
    form->show();
    QVERIFY(form->wasClosed());
    // Only the value changes: the other section, the blank line, the original spelling of the
    // names and the extra key are all kept.
    QCOMPARE(qv::prueba::leerArchivo(ini()),
             std::string("[Velkorin]\r\nIdioma=ES\r\n\r\n[transformadores]\r\n"
                         "TRANSFORMADO=-1\r\nOtro=x\r\n"));
}

namespace {

// Lists the visible top-level widgets other than the form; the help viewer shows up here while it
// is open.
std::vector<QWidget*> otherVisibleWindows(const QWidget* form) {
    std::vector<QWidget*> out;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w != form && w->isVisible()) {
            out.push_back(w);
        }
    }
    return out;
}

}  // namespace

// The help file ONDIVIA.chm is built beside the test program, so both help requests open the
// viewer, and closing the main window takes the viewer away with it.
void MainFormTest::helpButtonAndF1OpenHelpThatClosesWithTheWindow() {
    // Without the help file the test is skipped, unless the helper says a missing file must count
    // as a failure.
    if (!fs::exists(fs::path(TM_BIN_DIR) / "ONDIVIA.chm")) {
        if (qv::prueba::faltarEsFallo()) {
            QFAIL("ONDIVIA.chm was not built (chmcmd, fp-utils) and CI must run this test");
        }
        QSKIP("ONDIVIA.chm was not built");
    }
    auto form = makeForm({});
    form->show();
    // The window must be active so the click and the key press reach it.
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    QVERIFY(otherVisibleWindows(form.get()).empty());
    form->findChild<QPushButton*>(QStringLiteral("Button1"))->click();
    // QTRY polls because the viewer appears after the click returns.
    QTRY_VERIFY(!otherVisibleWindows(form.get()).empty());
    // The viewer is closed by hand so the F1 request starts from no other window.
    for (QWidget* w : otherVisibleWindows(form.get())) {
        w->close();
    }
    QTRY_VERIFY(otherVisibleWindows(form.get()).empty());

    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    // F1 is sent to a child button, not to the form itself.
    QTest::keyClick(form->findChild<QPushButton*>(QStringLiteral("BExportar")), Qt::Key_F1);
    QTRY_VERIFY(!otherVisibleWindows(form.get()).empty());
    QVERIFY(form->close());
    // Closing the main window must make every other visible window go away too.
    QTRY_VERIFY(otherVisibleWindows(form.get()).empty());
}

// Every word the file dialog shows is Spanish: its labels, buttons, hints, column titles, the
// dates of its detailed view and the context menu of its file name field.
void MainFormTest::theFileDialogSpeaksSpanish() {
    // Without a translation in place the Spanish checks below would prove nothing.
    QVERIFY(m_espanol->traducido());
    QStringList texts;
    QString dateShown;
    // Answer for the first modal window: any window that is not a file dialog is closed with
    // nothing collected; for the dialog it gathers every visible text and the date shown, then
    // rejects it.
    auto look = [&](QWidget* w) {
        auto* dialog = qobject_cast<QFileDialog*>(w);
        if (dialog == nullptr) {
            w->close();
            return;
        }
        // The temporary root holds files and a folder, so the detail view has rows with dates;
        // Detail mode shows the column headers.
        dialog->setDirectory(QString::fromStdString(m_root.string()));
        dialog->setViewMode(QFileDialog::Detail);
        for (const QLabel* l : dialog->findChildren<QLabel*>()) {
            if (l->isVisible()) {
                texts << l->text();
            }
        }
        for (const QAbstractButton* b : dialog->findChildren<QAbstractButton*>()) {
            if (b->isVisible()) {
                texts << b->text() << b->toolTip();
            }
        }
        for (const QHeaderView* h : dialog->findChildren<QHeaderView*>()) {
            // The model is checked on each pass, so a header without a model adds nothing.
            for (int i = 0; h->model() && i < h->count(); ++i) {
                texts << h->model()->headerData(i, h->orientation()).toString();
            }
        }
        if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
            // The menu is built but never shown, and the unique_ptr deletes it; only the part
            // before a tab is kept, so "Copy\tCtrl+C" would be compared as "Copy".
            std::unique_ptr<QMenu> menu(name->createStandardContextMenu());
            for (const QAction* a : menu->actions()) {
                texts << a->text().section(QLatin1Char('\t'), 0, 0);
            }
        }
        for (QAbstractItemView* view : dialog->findChildren<QAbstractItemView*>()) {
            // The view with more than three columns is the detailed one, where column 3 holds the
            // modification date; QTRY waits for the directory rows, which load after the directory
            // is set.
            if (view->isVisible() && view->model() && view->model()->columnCount() > 3) {
                QTRY_VERIFY(view->model()->rowCount(view->rootIndex()) > 0);
                const QModelIndex first = view->model()->index(0, 3, view->rootIndex());
                dateShown = first.data().toString();
            }
        }
        // Rejecting acts as a cancel; the second queued answer presses the box the run shows next.
        dialog->reject();
    };
    ModalAnswerer answerer({look, ModalAnswerer::press()});
    auto form = makeForm({});
    form->show();
    form->findChild<QPushButton*>(QStringLiteral("BExportar"))->click();
    QVERIFY(answerer.done());
    // The open button may or may not carry an accelerator.
    QVERIFY(texts.contains(QStringLiteral("&Abrir")) || texts.contains(QStringLiteral("Abrir")));
    QVERIFY(texts.contains(QStringLiteral("Cancelar")));
    const QStringList english = {"Look in",
                                 "File name",
                                 "Files of type",
                                 "Open",
                                 "Cancel",
                                 "Back",
                                 "Forward",
                                 "Parent Directory",
                                 "Create New Folder",
                                 "List View",
                                 "Detail View",
                                 "Name",
                                 "Size",
                                 "Type",
                                 "Date Modified",
                                 "Undo",
                                 "Redo",
                                 "Cut",
                                 "Copy",
                                 "Paste",
                                 "Delete",
                                 "Select All"};
    // Ampersands and colons are removed and spaces trimmed first, so "&Look in:" is compared as
    // "Look in".
    for (QString t : texts) {
        t.remove(QLatin1Char('&'));
        t.remove(QLatin1Char(':'));
        QVERIFY2(!english.contains(t.trimmed()), qPrintable(t));
    }
    // Dates in Spanish are figures only; an English month name would show letters.
    QVERIFY(!dateShown.isEmpty());
    QVERIFY2(!dateShown.contains(QRegularExpression(QStringLiteral("[A-Za-z]"))),
             qPrintable(dateShown));
}

namespace {

// One report finding: its title, what follows from it and the case lines filed under it.
struct Finding {
    const char* title;
    const char* consequence;
    QStringList cases;
};

// Findings of both runs, a few cases each, and one finding with one case a hundred times over.
qv::Informe reportOf(const std::vector<Finding>& findings, int repeatLast) {
    qv::Informe informe;
    for (const Finding& f : findings) {
        for (const QString& c : f.cases) {
            informe.anotar(f.title, f.consequence, c.toStdString());
        }
    }
    const Finding& last = findings.back();
    for (int i = 0; i < repeatLast; ++i) {
        informe.anotar(last.title, last.consequence,
                       last.cases.first().toStdString() + " (" + std::to_string(i) + ")");
    }
    return informe;
}

// Four findings with 1, 2, 1 and 1 cases; with 100 repeats the last one reaches 101 cases.
const std::vector<Finding> kFindings = {
    {"profesores que comparten abreviatura en PROFT",
     "la importación dará a cada uno las clases de los otros",
     {QStringLiteral("'JGL1': García López, Juan (empleado 1234); Gómez Lara, José (empleado "
                     "5678)")}},
    {"claves recortadas al ancho de su campo",
     "la importación devolverá la clave recortada, que el sistema de gestión no conoce",
     {QStringLiteral("unidad '12345678901' queda '1234567890' (GRUPOST.CLAVE, 10 caracteres)"),
      QStringLiteral("materia '9876543210987' queda '9876543210' (ASIGNOMT.CLAVE, 10 "
                     "caracteres)")}},
    {"materias que no llegan a ASIGT",
     "Velkorin no las planificará",
     {QStringLiteral("Latín (clave 77): su curso no tiene unidades")}},
    {"profesores con actividades incompletas en el resultado",
     "el sistema de gestión las recibirá con datos vacíos",
     {QStringLiteral("García López, Juan (empleado 1234): 3 sin materia, 1 sin unidad, 1 sin "
                     "curso, 2 sin tramo")}},
};

// What the report box shows once its details are open.
struct DetailsSeen {
    QString button;
    // Whether the details text area was visible once the details were opened.
    bool areaVisible = false;
    // True when the area's vertical scroll bar has a range, i.e. the cases do not fit.
    bool scrolls = false;
    // True when the whole frame fits in the available area of the box's screen.
    bool onScreen = false;
    // True when the scroll bar sits at 0, showing the first lines.
    bool startsAtTheTop = false;
};

// Returns an answer that captures out by reference, so out must outlive the answerer; it clicks
// every action-role button of a message box, lets the layout settle, records the details area and
// placement, then presses the box; any other window is left unanswered.
ModalAnswerer::Action openDetails(DetailsSeen& out) {
    return [&out](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        if (box == nullptr) {
            return;
        }
        for (QAbstractButton* b : box->buttons()) {
            if (box->buttonRole(b) == QMessageBox::ActionRole) {
                out.button = b->text();
                b->click();
            }
        }
        // Processing events lets the click's layout changes happen before visibility and the
        // scroll bar are read.
        QApplication::processEvents();
        if (auto* area = box->findChild<QTextEdit*>()) {
            out.areaVisible = area->isVisible();
            out.scrolls = area->verticalScrollBar()->maximum() > 0;
            out.startsAtTheTop = area->verticalScrollBar()->value() == 0;
        }
        out.onScreen = box->screen()->availableGeometry().contains(box->frameGeometry());
        // The box is pressed only after everything has been read.
        ModalAnswerer::press()(w);
    };
}

}  // namespace

void MainFormTest::reportBoxComesBeforeTheEndMessage_data() {
    QTest::addColumn<bool>("embedded");
    QTest::newRow("stand-alone") << false;
    // The embedded row uses "ayuda", so the form docks, starts no run and stays hidden.
    QTest::newRow("embedded, before the window shows") << true;
}

// The report box of a run that found something, stand-alone and in embedded mode (where the
// run works before the window appears): the counts, every case behind the details button,
// readable however many cases there are, and then the run's last message.
void MainFormTest::reportBoxComesBeforeTheEndMessage() {
    QFETCH(bool, embedded);
    QVERIFY(m_espanol->traducido());
    auto form = makeForm(embedded ? QStringList{QStringLiteral("ayuda"), QStringLiteral("1A2B")}
                                  : QStringList());
    if (!embedded) {
        form->show();
    }
    QCOMPARE(form->isVisible(), !embedded);
    // The port is built straight over the form and its dialog, so the report and the message are
    // shown without any run.
    qv::QtUserPort port(*form, *form->findChild<QFileDialog*>(QStringLiteral("OpenDialogXML")),
                        workFolder());
    // 100 repeats give the last finding 101 cases, enough to make the details scroll.
    const qv::Informe informe = reportOf(kFindings, 100);

    DetailsSeen details;
    ModalAnswerer answerer({openDetails(details), ModalAnswerer::press()});
    port.showReport(informe);
    port.showMessage("Proceso finalizado");
    QVERIFY(answerer.done());
    const auto& seen = answerer.seen();
    QVERIFY2(seen.size() == 2, qPrintable(describe(seen)));
    const Seen& box = seen[0];
    QCOMPARE(box.className, QStringLiteral("QMessageBox"));
    QCOMPARE(box.title, QStringLiteral("Quorvane"));
    QCOMPARE(box.icon, QMessageBox::Warning);
    QVERIFY(box.buttons.contains(QStringLiteral("Aceptar")));
    // Each count line is title, the count with "caso" for one and "casos" for more, a colon, the
    // consequence and a period.
    const QStringList counts = {
        QStringLiteral(
            "profesores que comparten abreviatura en PROFT (1 caso): la importación dará a "
            "cada uno las clases de los otros."),
        QStringLiteral(
            "claves recortadas al ancho de su campo (2 casos): la importación devolverá la "
            "clave recortada, que el sistema de gestión no conoce."),
        QStringLiteral("materias que no llegan a ASIGT (1 caso): Velkorin no las planificará."),
        QStringLiteral(
            "profesores con actividades incompletas en el resultado (101 casos): el sistema "
            "de gestión las recibirá con datos vacíos.")};
    // The counts only: the cases wait behind the details button, every one of them.
    QVERIFY2(box.text.startsWith(QStringLiteral("ATENCIÓN\n\n") + counts.join(QLatin1Char('\n')) +
                                 QStringLiteral("\n\n")),
             qPrintable(box.text));
    for (const QString& line : counts) {
        QVERIFY2(box.details.contains(line), qPrintable(line));
    }
    // Every original case appears in the details as its own line, indented with "  - " and ending
    // in a newline.
    for (const Finding& f : kFindings) {
        for (const QString& c : f.cases) {
            QVERIFY2(box.details.contains(QStringLiteral("  - ") + c + QLatin1Char('\n')),
                     qPrintable(c));
        }
    }
    // The last repeated case, numbered 99, is present, and "más" never appears, so no case was cut
    // from the list.
    QVERIFY(box.details.contains(QStringLiteral("2 sin tramo (99)")));
    QVERIFY(!box.details.contains(QStringLiteral("más")));
    // Qt's own details button, in Spanish.
    QVERIFY2(details.button.contains(QStringLiteral("detalles"), Qt::CaseInsensitive),
             qPrintable(details.button));
    // The details button found by the answer is one of the buttons the box showed.
    QVERIFY(box.buttons.contains(details.button));
    QVERIFY(details.areaVisible);
    // 101 cases overflow the area, yet it opens at the top and the box stays within the screen.
    QVERIFY(details.scrolls);
    QVERIFY(details.startsAtTheTop);
    QVERIFY(details.onScreen);
    QVERIFY2(isRunMessage(seen[1], QStringLiteral("Proceso finalizado")),
             qPrintable(describe(seen)));
}

// QTEST_MAIN builds the application and runs every private slot, calling init before and cleanup
// after each one.
QTEST_MAIN(MainFormTest)
#include "MainFormTest.moc"
