// The hour template dialog, driven through its controls.
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <cstdlib>
#include <functional>

#include "app/EntornoEspanol.h"
#include "export/ui/Plantihoras.h"
#include "export/ui/TPlantillas.h"
#include "platform/Error.h"
#include "platform/ErrorText.h"
#include "support/CarpetaTemporal.h"
#include "support/ContenidoDeArchivo.h"
#include "support/DocumentoIntercambio.h"
#include "support/TextoCompleto.h"
#include "xml/XmlDocument.h"

namespace {

using Registro = QStringList;

// Builds an exchange document with two groups, JORNADAS_ESCOLARES and TRAMOS_HORARIOS. Each record
// is converted item by item to UTF-8 text before documentoXml writes it.
QByteArray documento(const QList<Registro>& jornadas, const QList<Registro>& tramos) {
    auto registros = [](const QList<Registro>& lista) {
        std::vector<std::vector<std::string>> utf8;
        for (const Registro& r : lista) {
            std::vector<std::string> datos;
            for (const QString& dato : r) {
                datos.push_back(dato.toStdString());
            }
            utf8.push_back(datos);
        }
        return utf8;
    };
    return QByteArray::fromStdString(qv::prueba::documentoXml(
        {{"JORNADAS_ESCOLARES", registros(jornadas)}, {"TRAMOS_HORARIOS", registros(tramos)}}));
}

// School days as key, name, first date and second date. The labels show the name and both dates of
// the selected one.
const QList<Registro> dosJornadas = {
    {"D1", "Mañana", "01/09/2026", "30/06/2027"},
    {"D2", "Tarde", "02/09/2026", "29/06/2027"},
};
// Slots as key, name, two time values and the owning school day's key. D1 and D2 slots alternate,
// so the list must filter on the last item; the D1 slots come out as Primera, Segunda, Tercera.
const QList<Registro> tramosDeAmbas = {
    {"T1", "Primera", "480", "540", "D1"}, {"T2", "Tarde 1", "900", "960", "D2"},
    {"T3", "Segunda", "540", "600", "D1"}, {"T4", "Tarde 2", "960", "1020", "D2"},
    {"T5", "Tercera", "600", "660", "D1"},
};

// Within a few units per channel (gradients are interpolated at pixel centres).
bool cerca(const QColor& a, const QColor& b) {
    return std::abs(a.red() - b.red()) <= 3 && std::abs(a.green() - b.green()) <= 3 &&
           std::abs(a.blue() - b.blue()) <= 3;
}

// Item texts in display order, so a whole list can be compared at once.
QStringList elementos(const QListWidget* lista) {
    QStringList textos;
    for (int i = 0; i < lista->count(); ++i) {
        textos << lista->item(i)->text();
    }
    return textos;
}

QStringList elementos(const QComboBox* combo) {
    QStringList textos;
    for (int i = 0; i < combo->count(); ++i) {
        textos << combo->itemText(i);
    }
    return textos;
}

// Answers modal message boxes as they appear, for at most LIMITE ms.
class Contestador : public QObject {
public:
    // Every 20 ms, answers whatever message box is the active modal window. It logs the title,
    // text, icon and first button's text, then clicks that button, or closes the box if it has
    // none.
    explicit Contestador(int limite = 5000) {
        m_reloj.start();
        m_temporizador.setInterval(20);
        QObject::connect(&m_temporizador, &QTimer::timeout, this, [this, limite] {
            if (auto* caja = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                titulos << caja->windowTitle();
                textos << caja->text();
                iconos << caja->icon();
                // With no buttons an empty text is logged, keeping the four lists the same length
                // so that index i describes one box.
                botones << (caja->buttons().isEmpty() ? QString() : caja->buttons()[0]->text());
                if (caja->buttons().isEmpty()) {
                    caja->close();
                } else {
                    caja->buttons()[0]->click();
                }
            }
            if (m_reloj.elapsed() > limite) {
                m_temporizador.stop();
            }
        });
        m_temporizador.start();
    }
    QStringList titulos, textos, botones;
    QList<QMessageBox::Icon> iconos;

private:
    QTimer m_temporizador;
    QElapsedTimer m_reloj;
};

}  // namespace

class PlantillasTest : public QObject {
    Q_OBJECT

private:
    // One folder for the whole test case. With escribir's default name, later writes overwrite the
    // same file, which everyActivationReadsTheDocumentAgain relies on.
    qv::prueba::CarpetaTemporal m_carpeta;
    std::unique_ptr<qv::EntornoEspanol> m_espanol;

    // Writes BYTES to NOMBRE in the shared folder and returns the full path as a QString.
    QString escribir(const QByteArray& bytes, const QString& nombre = "documento.xml") {
        const std::filesystem::path ruta = m_carpeta / nombre.toStdString();
        qv::prueba::escribirArchivo(ruta, bytes.toStdString());
        return QString::fromStdString(ruta.string());
    }

    static std::filesystem::path ruta(const QString& r) { return r.toStdString(); }

    // Finds a child by object name. A missing one stops the whole run through qFatal rather than
    // letting a test dereference null.
    template <typename T>
    static T* control(QWidget& dialogo, const char* nombre) {
        T* c = dialogo.findChild<T*>(QString::fromLatin1(nombre));
        if (c == nullptr) {
            qFatal("control %s missing", nombre);
        }
        return c;
    }

    // The school day's name, first date and second date, in that order.
    static QStringList etiquetas(QWidget& d) {
        return {control<QLabel>(d, "LabelNombre")->text(),
                control<QLabel>(d, "LabelPlanFec1")->text(),
                control<QLabel>(d, "LabelPlanFec2")->text()};
    }

    // Waits for real activation, since the dialog reads its document when it is activated.
    static void abrir(qv::TPlantillas& d) {
        d.show();
        d.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&d));
    }

private slots:
    void initTestCase() { m_espanol = std::make_unique<qv::EntornoEspanol>(); }
    void cleanupTestCase() { m_espanol.reset(); }

    // Every label shows its whole text, the school day's name and dates included.
    void labelsShowTheirWholeText() {
        const QList<Registro> jornadas = {
            {"1", "Jornada de mañana", "15/09/2026", "22/06/2027"},
            {"2", "Jornada de tarde", "15/09/2026", "22/06/2027"},
        };
        qv::TPlantillas d(nullptr, ruta(escribir(documento(jornadas, tramosDeAmbas))));
        abrir(d);
        QCOMPARE(etiquetas(d), QStringList({"Jornada de mañana", "15/09/2026", "22/06/2027"}));
        // Any text that etiquetasCortadas returns is joined into the failure message.
        const QStringList cortadas = qv::prueba::etiquetasCortadas(d);
        QVERIFY2(cortadas.isEmpty(), qPrintable(cortadas.join(" | ")));
    }

    // The combo lists keys in document order and starts on the first, and the slot list holds only
    // D1's slots. The combo is editable and Continuar is the default button, which is what lets
    // Enter accept in the typed-text case.
    void opensWithTheFirstSchoolDay() {
        qv::TPlantillas d(nullptr, ruta(escribir(documento(dosJornadas, tramosDeAmbas))));
        abrir(d);
        auto* combo = control<QComboBox>(d, "ComboBoxPlantilla");
        QCOMPARE(elementos(combo), QStringList({"D1", "D2"}));
        QCOMPARE(combo->currentText(), QString("D1"));
        QCOMPARE(etiquetas(d), QStringList({"Mañana", "01/09/2026", "30/06/2027"}));
        QCOMPARE(elementos(control<QListWidget>(d, "ListBox1")),
                 QStringList({"Primera", "Segunda", "Tercera"}));
        QCOMPARE(d.windowTitle(), QString("Plantillas Horarias"));
        QVERIFY(combo->isEditable());
        QVERIFY(control<QPushButton>(d, "BitBtnContinuar")->isDefault());
    }

    void choosingD2AndContinuingHandsBackD2() {
        qv::TPlantillas d(nullptr, ruta(escribir(documento(dosJornadas, tramosDeAmbas))));
        abrir(d);
        auto* combo = control<QComboBox>(d, "ComboBoxPlantilla");
        // Chosen from the drop-down list; the list's own window does not reset the choice.
        combo->showPopup();
        QTRY_VERIFY(combo->view()->isVisible());
        QTest::keyClick(combo->view(), Qt::Key_Down);
        QTest::keyClick(combo->view(), Qt::Key_Return);
        QTRY_VERIFY(!combo->view()->isVisible());
        // Lets events queued while the popup closed run before the choice is read.
        QTest::qWait(50);
        QCOMPARE(combo->currentText(), QString("D2"));
        QCOMPARE(etiquetas(d), QStringList({"Tarde", "02/09/2026", "29/06/2027"}));
        QCOMPARE(elementos(control<QListWidget>(d, "ListBox1")),
                 QStringList({"Tarde 1", "Tarde 2"}));
        // Continuar hides the dialog with an Accepted result and stores the key in
        // PlantillaElegida.
        QTest::mouseClick(control<QPushButton>(d, "BitBtnContinuar"), Qt::LeftButton);
        QVERIFY(!d.isVisible());
        QCOMPARE(d.result(), int(QDialog::Accepted));
        QCOMPARE(QString::fromStdString(d.PlantillaElegida), QString("D2"));
    }

    void closingRightAfterOpeningHandsBackD1() {
        qv::TPlantillas d(nullptr, ruta(escribir(documento(dosJornadas, tramosDeAmbas))));
        abrir(d);
        // Closing without any choice still hands back the entry shown, D1.
        QVERIFY(d.close());
        QVERIFY(!d.isVisible());
        QCOMPARE(QString::fromStdString(d.PlantillaElegida), QString("D1"));
    }

    // The text is compared as typed, but handed back trimmed; Enter presses "Continuar".
    void typedTextIsComparedUntrimmedAndHandedBackTrimmed() {
        qv::TPlantillas d(nullptr, ruta(escribir(documento(dosJornadas, tramosDeAmbas))));
        abrir(d);
        auto* combo = control<QComboBox>(d, "ComboBoxPlantilla");
        combo->setFocus();
        combo->lineEdit()->selectAll();
        // " D2 " matches no key as typed, so the labels fall back to "-" and the slot list is
        // emptied.
        QTest::keyClicks(combo->lineEdit(), " D2 ");
        QCOMPARE(combo->currentText(), QString(" D2 "));
        QCOMPARE(etiquetas(d), QStringList({"-", "-", "-"}));
        QCOMPARE(control<QListWidget>(d, "ListBox1")->count(), 0);
        // Enter reaches Continuar as the default button, and PlantillaElegida gets the trimmed
        // "D2".
        QTest::keyClick(combo->lineEdit(), Qt::Key_Return);
        QVERIFY(!d.isVisible());
        QCOMPARE(d.result(), int(QDialog::Accepted));
        QCOMPARE(QString::fromStdString(d.PlantillaElegida), QString("D2"));
        QCOMPARE(combo->count(), 2);  // the typed text is not added to the list
    }

    void aRepeatedKeyIsListedTwiceAndShowsItsLastRecord() {
        const QList<Registro> jornadas = {{"D1", "Primero", "01/09/2026", "31/12/2026"},
                                          {"D2", "Tarde", "02/09/2026", "29/06/2027"},
                                          {"D1", "Segundo", "01/01/2027", "30/06/2027"}};
        qv::TPlantillas d(nullptr, ruta(escribir(documento(jornadas, tramosDeAmbas))));
        abrir(d);
        QCOMPARE(elementos(control<QComboBox>(d, "ComboBoxPlantilla")),
                 QStringList({"D1", "D2", "D1"}));
        // Both D1 records are listed, yet the labels show Segundo: with a repeated key, the last
        // matching record is the one displayed.
        QCOMPARE(etiquetas(d), QStringList({"Segundo", "01/01/2027", "30/06/2027"}));
    }

    // With a single slot record the list keeps what it showed; item texts are used as read.
    void countsAndUntrimmedItems() {
        // The first school day has only a key and a name, and its key keeps the leading space in
        // the combo. Only on closing is it trimmed to "D1".
        const QList<Registro> jornadas = {{" D1", "Uno"}, {"D2", "Dos", "x", "y"}};
        const QList<Registro> unTramo = {{"T1", " Primera ", "480", "540", " D1"}};
        qv::TPlantillas d(nullptr, ruta(escribir(documento(jornadas, unTramo))));
        abrir(d);
        auto* combo = control<QComboBox>(d, "ComboBoxPlantilla");
        QCOMPARE(combo->currentText(), QString(" D1"));
        // Items the record lacks show as empty text.
        QCOMPARE(etiquetas(d), QStringList({"Uno", "", ""}));
        QCOMPARE(control<QListWidget>(d, "ListBox1")->count(), 0);
        QVERIFY(d.close());
        QCOMPARE(QString::fromStdString(d.PlantillaElegida), QString("D1"));
    }

    // An error inside a handler is shown once; the dialog stays open and still closes.
    // Coming back from the error box is no new activation; a genuine one reads the file again.
    void aDocumentThatFailsToLoadIsReportedAndTheDialogStays() {
        // The file stops after two opening tags, so loading it fails when the dialog is activated.
        qv::TPlantillas d(nullptr, ruta(escribir("<SERVICIO><BLOQUE_DATOS>", "roto.xml")));
        Contestador contestador;
        d.show();
        d.activateWindow();
        // Waits for the first error box, which Contestador answers by clicking its only button.
        QTRY_COMPARE(contestador.textos.size(), 1);
        // Activating again right after the error box has closed must not bring up a second box
        // within 300 ms.
        d.activateWindow();
        QTest::qWait(300);
        QCOMPARE(contestador.textos.size(), 1);
        QCOMPARE(contestador.titulos[0], QString("Quorvane"));
        QCOMPARE(contestador.iconos[0], QMessageBox::Critical);
        QCOMPARE(contestador.botones[0], QString("Aceptar"));
        // The XML service's own text, with the full stop the error handler adds.
        std::string error;
        // The expected text comes from loading the same file with XmlDocument, so the check does
        // not depend on the XML service's exact wording.
        try {
            qv::XmlDocument().load(m_carpeta / "roto.xml");
        } catch (const qv::XmlError& e) {
            error = e.what();
        }
        // Guards against both texts being empty and the comparison passing on nothing.
        QVERIFY(!error.empty());
        QCOMPARE(contestador.textos[0], QString::fromStdString(qv::withFullStop(error)));
        QVERIFY(d.isVisible());
        QCOMPARE(etiquetas(d), QStringList({"-", "-", "-"}));

        // Moving activation to another window and back is a genuine activation: the file is read
        // again and fails again, which gives the second box.
        QWidget otra;
        otra.show();
        otra.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&otra));
        d.activateWindow();
        QTRY_COMPARE(contestador.textos.size(), 2);
        QVERIFY(d.isVisible());

        QVERIFY(d.close());
        // Nothing was loaded, so no key is handed back.
        QVERIFY(d.PlantillaElegida.empty());
    }

    // Every activation reads the document again and starts from its first school day.
    void everyActivationReadsTheDocumentAgain() {
        const QString archivo = escribir(documento(dosJornadas, tramosDeAmbas));
        qv::TPlantillas d(nullptr, ruta(archivo));
        abrir(d);
        auto* combo = control<QComboBox>(d, "ComboBoxPlantilla");
        // Picks D2 so that the next activation can be seen resetting to the first entry.
        combo->setCurrentIndex(1);
        QCOMPARE(combo->currentText(), QString("D2"));

        const QList<Registro> otras = {{"N1", "Nueva", "a", "b"}, {"N2", "Otra", "c", "d"}};
        // Rewrites the same file, under the default name, while the dialog stays open, with
        // different keys and slots.
        escribir(documento(otras, {{"S1", "Sola", "1", "2", "N1"}, {"S2", "X", "1", "2", "N2"}}));
        QWidget otra;
        otra.show();
        otra.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&otra));
        d.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&d));
        // The new keys replace the old ones rather than being added to them, and the earlier
        // choice of D2 is forgotten.
        QCOMPARE(elementos(combo), QStringList({"N1", "N2"}));
        QCOMPARE(combo->currentText(), QString("N1"));
        QCOMPARE(etiquetas(d), QStringList({"Nueva", "a", "b"}));
        QCOMPARE(elementos(control<QListWidget>(d, "ListBox1")), QStringList({"Sola"}));
    }

    // Shown without getting the focus, the dialog still reads the document.
    void fillsItselfWithoutTheFocus() {
        qv::TPlantillas d(nullptr, ruta(escribir(documento(dosJornadas, tramosDeAmbas))));
        // Asks the platform not to activate the window when it is shown.
        d.setAttribute(Qt::WA_ShowWithoutActivating);
        d.show();
        QTest::qWait(100);
        // Where showing activates the window anyway, this case would not test reading without
        // focus, so it is skipped.
        if (d.isActiveWindow()) {
            QSKIP("this platform activates every window it shows");
        }
        QTRY_COMPARE(control<QComboBox>(d, "ComboBoxPlantilla")->count(), 2);
        QCOMPARE(etiquetas(d), QStringList({"Mañana", "01/09/2026", "30/06/2027"}));
    }

    // The modal entry point the export step uses.
    void elegirPlantillaHandsBackTheChoice() {
        const QString archivo = escribir(documento(dosJornadas, tramosDeAmbas));
        bool elegido = false;
        // elegirPlantilla blocks in the dialog's modal loop, so the answer is queued with a
        // zero-delay timer and runs inside that loop. It polls up to 5 s for the dialog; if none
        // appears it returns with elegido still false, and the check below fails.
        QTimer::singleShot(0, [&] {
            QElapsedTimer reloj;
            reloj.start();
            while (!qobject_cast<qv::TPlantillas*>(QApplication::activeModalWidget()) &&
                   reloj.elapsed() < 5000) {
                QTest::qWait(20);
            }
            auto* d = qobject_cast<qv::TPlantillas*>(QApplication::activeModalWidget());
            if (d == nullptr) {
                return;
            }
            QTRY_COMPARE(control<QComboBox>(*d, "ComboBoxPlantilla")->count(), 2);
            control<QComboBox>(*d, "ComboBoxPlantilla")->setCurrentIndex(1);
            elegido = true;
            // The dialog is closed rather than Continuar being pressed, so the D2 handed back
            // comes from the close path.
            d->close();
        });
        const std::string elegida = qv::elegirPlantilla(nullptr, ruta(archivo));
        QVERIFY(elegido);
        QCOMPARE(QString::fromStdString(elegida), QString("D2"));
    }

    // The look: sizes, the gradient, the yellow combo box, the coloured labels. The picture is
    // left in the temporary folder for a person to look at.
    void looksAsDesigned() {
        qv::TPlantillas d(nullptr, ruta(escribir(documento(dosJornadas, tramosDeAmbas))));
        abrir(d);
        // The size includes the window frame.
        QCOMPARE(d.frameGeometry().size(), QSize(378, 269));
        // The gradient covers the whole client area: no band of another colour around it.
        auto* panel = control<QWidget>(d, "Draw3D4");
        QCOMPARE(panel->geometry(), d.rect());
        QCOMPARE(control<QWidget>(d, "ComboBoxPlantilla")->geometry(), QRect(8, 87, 81, 21));
        QCOMPARE(control<QWidget>(d, "ListBox1")->geometry(), QRect(152, 85, 193, 114));
        QCOMPARE(control<QWidget>(d, "BitBtnContinuar")->geometry(), QRect(255, 203, 89, 25));

        const QImage imagen = d.grab().toImage();
        imagen.save(QDir::temp().filePath("plantillas.png"));
        const int x = imagen.width() - 1;
        const int abajo = imagen.height() - 1;
        // Samples the rightmost column at the top, middle and bottom, which checks the gradient's
        // three colours and that it runs from top to bottom.
        QVERIFY2(cerca(imagen.pixelColor(x, 0), QColor(166, 202, 240)),
                 qPrintable(imagen.pixelColor(x, 0).name()));
        QVERIFY2(cerca(imagen.pixelColor(x, abajo / 2), Qt::white),
                 qPrintable(imagen.pixelColor(x, abajo / 2).name()));
        QVERIFY2(cerca(imagen.pixelColor(x, abajo), QColor(212, 208, 200)),
                 qPrintable(imagen.pixelColor(x, abajo).name()));
        // (50, 97) lies inside the combo box's rectangle (8, 87, 81, 21), which spans x 8 to 88
        // and y 87 to 107.
        QCOMPARE(imagen.pixelColor(50, 97), QColor(Qt::yellow));

        auto color = [&](const char* nombre) {
            return control<QLabel>(d, nombre)->palette().color(QPalette::WindowText);
        };
        QCOMPARE(color("LabelNombre"), QColor(128, 0, 0));
        QCOMPARE(color("Label1"), QColor(128, 0, 0));
        QCOMPARE(color("Label2"), QColor(Qt::red));
        QCOMPARE(control<QLabel>(d, "Label1")->text(), QString("HORAS"));
        // The texts are painted in those colours.
        auto pintadoCon = [&](const char* nombre, const QColor& tinta) {
            const QRect zona = control<QLabel>(d, nombre)->geometry();
            for (int y = zona.top(); y <= zona.bottom(); ++y) {
                for (int x = zona.left(); x <= zona.right(); ++x) {
                    if (cerca(imagen.pixelColor(x, y), tinta)) {
                        return true;
                    }
                }
            }
            return false;
        };
        QVERIFY(pintadoCon("Label2", Qt::red));
        QVERIFY(pintadoCon("LabelNombre", QColor(128, 0, 0)));
        QVERIFY(pintadoCon("Label1", QColor(128, 0, 0)));
        // Label2 must show no near-black pixel, so its text is not drawn in the default ink.
        QVERIFY(!pintadoCon("Label2", Qt::black));
    }
};

QTEST_MAIN(PlantillasTest)
#include "PlantillasTest.moc"
