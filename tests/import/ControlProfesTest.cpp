// The teacher data dialog driven offscreen: texts, columns, masks, read-only columns, posting
// into PROFT.DBF and what closing does to an edit.
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <functional>

#include "Fixtures.h"
#include "app/EntornoEspanol.h"
#include "dbase/Table.h"
#include "formats/WorkTables.h"
#include "import/ui/ControlProfes.h"
#include "import/ui/NavegadorRegistros.h"
#include "import/ui/ProftModel.h"
#include "support/Herramientas.h"
#include "support/Proceso.h"
#include "support/TextoCompleto.h"

using namespace qv;

namespace {

// Answers every modal message box that shows up within about two seconds and keeps their texts.
class Contestador : public QObject {
public:
    explicit Contestador(QObject* parent = nullptr) : QObject(parent) {
        connect(&m_timer, &QTimer::timeout, this, [this] {
            // The counter rises on every tick, whether or not a box appeared, so the answering
            // window is fixed at 40 × 50 ms ≈ 2 s from construction. A box that shows up later
            // stays open.
            if (++m_intentos > 40) {
                m_timer.stop();
                return;
            }
            if (auto* caja = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                textos << caja->text();
                // value(0) yields null when the box has no buttons; in that case done(0) closes it
                // instead.
                if (QAbstractButton* b = caja->buttons().value(0)) {
                    b->click();
                } else {
                    caja->done(0);
                }
            }
        });
        m_timer.start(50);
    }
    // Texts in the order the boxes appeared. Tests count its entries to prove exactly one box was
    // shown.
    QStringList textos;

private:
    QTimer m_timer;
    int m_intentos = 0;
};

// A fresh Shared handle opened on each call reads what is on disk, not what the dialog still holds
// in memory. fila is the record number: tests read record 1 for model row 0, so row 0 "ANA" is
// record 1 and row 2 "PEP" is record 3.
std::string campo(const std::filesystem::path& carpeta, int fila, const char* nombre) {
    Table t(carpeta, "PROFT.DBF");
    t.open(OpenMode::Shared);
    t.setRecNo(fila);
    return t.asString(nombre);
}

}  // namespace

class ControlProfesTest : public QObject {
    Q_OBJECT

private:
    // Created once before any dialog and released after the last test.
    std::unique_ptr<EntornoEspanol> m_entorno;
    std::unique_ptr<prueba::CarpetaTemporal> m_carpeta;
    // cleanup resets this before m_carpeta, so the dialog is gone before the folder it reads from
    // is released.
    std::unique_ptr<TControlProfesores> m_dlg;

    const std::filesystem::path& carpeta() const { return m_carpeta->path(); }

    QModelIndex celda(int fila, int columna) const { return m_dlg->modelo()->index(fila, columna); }

    // Opens the editor of a cell and returns it.
    QLineEdit* editar(int fila, int columna) {
        QTableView* grid = m_dlg->rejilla();
        grid->setCurrentIndex(celda(fila, columna));
        grid->edit(celda(fila, columna));
        return qobject_cast<QLineEdit*>(grid->indexWidget(celda(fila, columna)));
    }

    // Giving the grid the focus puts the current row in edit mode (see
    // alEntrarEnLaRejillaSeEdita). So after mostrar every test starts editing, and tests that need
    // the browse state click Cancel first.
    void mostrar() {
        m_dlg->show();
        m_dlg->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_dlg.get()));
        QTRY_VERIFY(m_dlg->rejilla()->hasFocus());
    }

private slots:
    void initTestCase() { m_entorno = std::make_unique<EntornoEspanol>(); }
    void cleanupTestCase() { m_entorno.reset(); }

    void init() {
        m_carpeta = std::make_unique<prueba::CarpetaTemporal>();
        // Only LUI has X_EMPLEADO and F_TOMAPOS. NOMBRE values are single-byte ANSI text, which
        // the model shows as Unicode, for example "Álvarez, Ana" in textosYColumnas.
        prueba::crearTabla(carpeta(), tablas::PROFT,
                           {{{"ABREV", "ANA"}, {"NOMBRE", "\xC1lvarez, Ana"}},
                            {{"ABREV", "LUI"},
                             {"NOMBRE", "Luna, Luis"},
                             {"X_EMPLEADO", "77"},
                             {"F_TOMAPOS", "01/09/2001"}},
                            {{"ABREV", "PEP"}, {"NOMBRE", "P\xE9rez, Pepa"}}});
        m_dlg = std::make_unique<TControlProfesores>(nullptr, carpeta());
    }

    void cleanup() {
        m_dlg.reset();
        m_carpeta.reset();
    }

    // Runs without mostrar, so the grid never gets focus. The closing checks of the browse state
    // depend on that.
    void textosYColumnas() {
        QCOMPARE(m_dlg->windowTitle(), QStringLiteral("Control de Profesores"));
        QCOMPARE(m_dlg->objectName(), QStringLiteral("ControlProfesores"));
        QCOMPARE(m_dlg->size(), QSize(754, 499));
        // Equal minimum and maximum sizes mean the dialog cannot be resized.
        QCOMPARE(m_dlg->minimumSize(), m_dlg->maximumSize());
        const std::pair<const char*, const char*> textos[] = {
            {"Label1", "CONTROL DE DATOS DE LOS PROFESORES"},
            {"Label3", "INCIDENCIAS EN EL TRASPASO"},
            {"Label2",
             "Se ha detectado que existe algún Profesor sin todos los datos necesarios. "
             "(Seguramente hayan sido creados directamente desde VelkoRin.)      Para poder "
             "realizar correctamente la integración del Horario en ONDIVIA, deberán asignarlos "
             "en esta rejilla. "},
            {"Label4",
             "Los Profesores deberán estar creados previamente en ONDIVIA, con los mismos Datos "
             "de X_EMPLEADO y F_TOMAPOS. "},
            {"Label5",
             "ONDIVIA, dispone de un proceso mediante el cual pueden obtener la información de "
             "estos 2 datos mencionados. "},
            {"Label6",
             "Después de haber introducido los datos que faltan, pulsando \"Salir\", se "
             "reiniciará el proceso."},
        };
        for (const auto& [nombre, texto] : textos) {
            auto* label = m_dlg->findChild<QLabel*>(QString::fromUtf8(nombre));
            QVERIFY2(label, nombre);
            QCOMPARE(label->text(), QString::fromUtf8(texto));
            QVERIFY(label->font().bold());
        }
        auto* salir = m_dlg->findChild<QPushButton*>(QStringLiteral("BitBtn1"));
        QVERIFY(salir);
        QCOMPARE(salir->text(), QStringLiteral("Salir"));

        QTableView* grid = m_dlg->rejilla();
        QCOMPARE(grid->objectName(), QStringLiteral("ProftDBGrid"));
        QCOMPARE(grid->size(), QSize(490, 433));
        QCOMPARE(grid->model()->rowCount(), 3);
        const char* titulos[] = {"ABREV", "NOMBRE", "X_EMPLEADO", "F_TOMAPOS"};
        for (int c = 0; c < 4; ++c) {
            QCOMPARE(grid->model()->headerData(c, Qt::Horizontal).toString(),
                     QString::fromUtf8(titulos[c]));
        }
        // Widths are compared with the font's average character width, not exact pixels, so they
        // hold on any font. For example, at 7 px per character NOMBRE needs at least 280 px and
        // X_EMPLEADO at least 70 px.
        const int caracter = grid->fontMetrics().averageCharWidth();
        QVERIFY(grid->columnWidth(0) >= 4 * caracter);
        QVERIFY(grid->columnWidth(1) >= 40 * caracter);
        QVERIFY(grid->columnWidth(2) >= 10 * caracter);
        QVERIFY(grid->columnWidth(1) > 2 * grid->columnWidth(2));
        QCOMPARE(grid->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QCOMPARE(celda(0, 1).data().toString(), QStringLiteral("Álvarez, Ana"));
        QCOMPARE(celda(1, 3).data().toString(), QStringLiteral("01/09/2001"));

        const char* hints[] = {"Move to first record",
                               "Move backward 10 records",
                               "Move to prior record",
                               "Move to next record",
                               "Move forward 10 records",
                               "Move to last record",
                               "Edit current record",
                               "Post changes of current record",
                               "Cancel changes made to current record",
                               "Refresh the contents of the dataset"};
        // The loop casts 0 to 9 to Boton, so it assumes the enum follows the order of hints, from
        // First to Refresh.
        auto botones = m_dlg->navegador()->findChildren<QToolButton*>();
        QCOMPARE(botones.size(), 10);
        for (int i = 0; i < 10; ++i) {
            QToolButton* b = m_dlg->navegador()->boton(static_cast<NavegadorRegistros::Boton>(i));
            QCOMPARE(b->toolTip(), QString::fromUtf8(hints[i]));
            QCOMPARE(b->autoRepeatDelay(), 500);
            QCOMPARE(b->autoRepeatInterval(), 100);
        }
        // Before the grid has the focus the table browses: no Post, no Cancel.
        QVERIFY(!m_dlg->navegador()->boton(NavegadorRegistros::Post)->isEnabled());
        QVERIFY(!m_dlg->navegador()->boton(NavegadorRegistros::Cancel)->isEnabled());
    }

    void alEntrarEnLaRejillaSeEdita() {
        mostrar();
        QVERIFY(m_dlg->modelo()->editando());
        QVERIFY(m_dlg->navegador()->boton(NavegadorRegistros::Post)->isEnabled());
        QVERIFY(m_dlg->navegador()->boton(NavegadorRegistros::Cancel)->isEnabled());
        // Cancel leaves edit mode, and Post follows the state immediately.
        m_dlg->navegador()->boton(NavegadorRegistros::Cancel)->click();
        QVERIFY(!m_dlg->modelo()->editando());
        QVERIFY(!m_dlg->navegador()->boton(NavegadorRegistros::Post)->isEnabled());
    }

    void columnasDeSoloLectura() {
        mostrar();
        // For ABREV and NOMBRE, three separate refusals are checked: no editable flag, no editor,
        // and setData returning false. The closing check shows the value stayed "ANA".
        for (int c : {0, 1}) {
            QVERIFY(!(celda(0, c).flags() & Qt::ItemIsEditable));
            QVERIFY(editar(0, c) == nullptr);
            QVERIFY(!m_dlg->modelo()->setData(celda(0, c), QStringLiteral("XX"), Qt::EditRole));
        }
        QVERIFY(celda(0, 2).flags() & Qt::ItemIsEditable);
        QVERIFY(celda(0, 3).flags() & Qt::ItemIsEditable);
        QCOMPARE(celda(0, 0).data().toString(), QStringLiteral("ANA"));
    }

    // Column 2 takes digits only and at most ten. Column 3 inserts the slashes itself, and only
    // once a digit follows them: "1x2y" keeps "12" with no slash yet, while "1203" becomes "12/03"
    // elsewhere.
    void mascaras_data() {
        QTest::addColumn<int>("columna");
        QTest::addColumn<QString>("tecleado");
        QTest::addColumn<QString>("queda");
        QTest::newRow("digitos") << 2 << "0012345"
                                 << "0012345";
        QTest::newRow("letra rechazada") << 2 << "12a3"
                                         << "123";
        QTest::newRow("solo letras") << 2 << "abc"
                                     << "";
        QTest::newRow("más de diez") << 2 << "123456789012"
                                     << "1234567890";
        QTest::newRow("fecha con barras rellenas") << 3 << "12031999"
                                                   << "12/03/1999";
        QTest::newRow("barras tecleadas") << 3 << "12/03/1999"
                                          << "12/03/1999";
        QTest::newRow("letras en la fecha") << 3 << "1x2y"
                                            << "12";
    }

    void mascaras() {
        QFETCH(int, columna);
        QFETCH(QString, tecleado);
        QFETCH(QString, queda);
        mostrar();
        // Row 2 is PEP, whose two fields start empty. The editor is cleared anyway so only the
        // typed keys count.
        QLineEdit* editor = editar(2, columna);
        QVERIFY(editor);
        editor->clear();
        QTest::keyClicks(editor, tecleado);
        QCOMPARE(editor->text(), queda);
    }

    void grabarLlegaAlArchivo() {
        // Opened before the dialog shows, this handle checks that a reader already holding the
        // file sees the post after first() repositions it.
        Table otra(carpeta(), "PROFT.DBF");
        otra.open(OpenMode::Shared);
        mostrar();
        QLineEdit* editor = editar(0, 2);
        QVERIFY(editor);
        QTest::keyClicks(editor, "4321");
        // Enter leaves the cell like Tab, to the next column.
        QTest::keyClick(editor, Qt::Key_Return);
        // Leaving the cell moves on but does not post: the row stays in edit and record 1 is still
        // empty on disk.
        QCOMPARE(m_dlg->rejilla()->currentIndex(), celda(0, 3));
        QVERIFY(m_dlg->modelo()->editando());
        QCOMPARE(campo(carpeta(), 1, "X_EMPLEADO"), std::string());

        m_dlg->navegador()->boton(NavegadorRegistros::Post)->click();
        QVERIFY(!m_dlg->modelo()->editando());
        otra.first();
        QCOMPARE(otra.asString("X_EMPLEADO"), std::string("4321"));
        QCOMPARE(otra.asString("ABREV"), std::string("ANA"));

        // Moving to another row posts the one being edited.
        editor = editar(2, 3);
        QVERIFY(editor);
        QTest::keyClicks(editor, "05062007");
        QTest::keyClick(editor, Qt::Key_Return);
        // Changing the current row posts the row being left. The date is stored with its slashes,
        // and PEP's ANSI name bytes come back unchanged.
        m_dlg->rejilla()->setCurrentIndex(celda(1, 3));
        QCOMPARE(campo(carpeta(), 3, "F_TOMAPOS"), std::string("05/06/2007"));
        QCOMPARE(campo(carpeta(), 3, "NOMBRE"), std::string("P\xE9rez, Pepa"));

        // An independent reader sees the same rows.
        if (!prueba::hayPython("dbfread")) {
            if (prueba::faltarEsFallo()) {
                QFAIL("python3-dbfread is missing; CI must run this test");
            }
            QSKIP("python3-dbfread is missing");
        }
        const auto volcado = carpeta() / "volcado.txt";
        // Prints ABREV|X_EMPLEADO|F_TOMAPOS for each record and redirects the output to volcado.
        // Both paths are single-quoted for the shell. The expected dump shows ANA's employee
        // number with an empty date, LUI untouched, and PEP with only the new date.
        const std::string orden =
            std::string(prueba::kPython) +
            " -c \"import dbfread,sys; [print(r['ABREV'], r['X_EMPLEADO'], "
            "r['F_TOMAPOS'], sep='|') for r in dbfread.DBF(sys.argv[1])]\" '" +
            (carpeta() / "PROFT.DBF").string() + "' > '" + volcado.string() + "'";
        QCOMPARE(prueba::ejecutarEnShell(orden).estado, 0);
        QCOMPARE(prueba::leerArchivo(volcado),
                 std::string("ANA|4321|\nLUI|77|01/09/2001\nPEP||05/06/2007\n"));
    }

    void enterSinEditarVaALaSiguienteCelda() {
        mostrar();
        QTableView* grid = m_dlg->rejilla();
        grid->setCurrentIndex(celda(0, 0));
        // With no editor open, both Return and keypad Enter move one column right, from ABREV to
        // NOMBRE and then to X_EMPLEADO.
        QTest::keyClick(grid, Qt::Key_Return);
        QCOMPARE(grid->currentIndex(), celda(0, 1));
        QTest::keyClick(grid, Qt::Key_Enter);
        QCOMPARE(grid->currentIndex(), celda(0, 2));
    }

    void fechaIncompletaRechazadaAlGrabar() {
        mostrar();
        QLineEdit* editor = editar(0, 3);
        QVERIFY(editor);
        QTest::keyClicks(editor, "1203");
        // Created just before the click because the box runs its own event loop inside click().
        // The Contestador's ticks are what close it and let click() return.
        Contestador contestador;
        m_dlg->navegador()->boton(NavegadorRegistros::Post)->click();
        QTRY_COMPARE(contestador.textos.size(), 1);
        QCOMPARE(contestador.textos[0],
                 QStringLiteral("El valor '12/03' de F_TOMAPOS no cumple la máscara ##/##/####"));
        // A refused post keeps the row in edit and writes nothing to record 1.
        QVERIFY(m_dlg->modelo()->editando());
        QCOMPARE(campo(carpeta(), 1, "F_TOMAPOS"), std::string());

        // Corrected, it goes through.
        editor = editar(0, 3);
        QVERIFY(editor);
        editor->clear();
        QTest::keyClicks(editor, "12032004");
        m_dlg->navegador()->boton(NavegadorRegistros::Post)->click();
        // The full date posts with no box, so the checks here run without a Contestador.
        QCOMPARE(campo(carpeta(), 1, "F_TOMAPOS"), std::string("12/03/2004"));
    }

    // A date left incomplete is never dropped silently: however the cell is left, posting the
    // row refuses it with the message, the dialog stays open and the typed value stays.
    void fechaIncompletaNoDesaparece_data() {
        QTest::addColumn<QString>("salida");
        QTest::newRow("Salir") << "Salir";
        QTest::newRow("otra fila") << "otra fila";
        QTest::newRow("Tab") << "Tab";
        QTest::newRow("Enter") << "Enter";
    }

    void fechaIncompletaNoDesaparece() {
        QFETCH(QString, salida);
        mostrar();
        QTableView* grid = m_dlg->rejilla();
        QLineEdit* editor = editar(0, 3);
        QVERIFY(editor);
        QTest::keyClicks(editor, "0109");
        // Four digits typed show as "01/09": the mask adds the slash but the year is still
        // missing.
        QCOMPARE(editor->text(), QStringLiteral("01/09"));
        Contestador contestador;
        if (salida == "Salir") {
            QTest::mouseClick(m_dlg->findChild<QPushButton*>(QStringLiteral("BitBtn1")),
                              Qt::LeftButton);
        } else if (salida == "otra fila") {
            // Clicks the middle of PEP's NOMBRE cell. Although that column is read-only, the row
            // change alone triggers the post.
            const QRect celdaOtra = grid->visualRect(celda(2, 1));
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, celdaOtra.center());
        } else if (salida == "Tab") {
            QTest::keyClick(editor, Qt::Key_Tab);
        } else {
            QTest::keyClick(editor, Qt::Key_Return);
        }
        QTRY_COMPARE(contestador.textos.size(), 1);
        QCOMPARE(contestador.textos[0],
                 QStringLiteral("El valor '01/09' de F_TOMAPOS no cumple la máscara ##/##/####"));
        QVERIFY(m_dlg->isVisible());
        // The failed post leaves both the model's row and the grid's current row on row 0.
        QCOMPARE(m_dlg->modelo()->filaActual(), 0);
        QCOMPARE(grid->currentIndex().row(), 0);
        QVERIFY(m_dlg->modelo()->editando());
        QCOMPARE(celda(0, 3).data().toString(), QStringLiteral("01/09"));
        QCOMPARE(campo(carpeta(), 1, "F_TOMAPOS"), std::string());
    }

    // Typing into a cell puts the row in edit mode at once: Post and Cancel follow it, and
    // Cancel drops what is being typed.
    void grabarYCancelarDesdeLaPrimeraTecla() {
        mostrar();
        auto* post = m_dlg->navegador()->boton(NavegadorRegistros::Post);
        auto* cancel = m_dlg->navegador()->boton(NavegadorRegistros::Cancel);
        cancel->click();
        QVERIFY(!post->isEnabled());
        QLineEdit* editor = editar(0, 2);
        QVERIFY(editor);
        QVERIFY(!post->isEnabled());
        QTest::keyClick(editor, Qt::Key_5);
        QVERIFY(m_dlg->modelo()->editando());
        QVERIFY(post->isEnabled());
        QVERIFY(cancel->isEnabled());
        cancel->click();
        QVERIFY(!m_dlg->modelo()->editando());
        QVERIFY(!post->isEnabled());
        // Cancel also closes the open editor and throws away the "5", so the cell shows its stored
        // empty value.
        QCOMPARE(m_dlg->rejilla()->indexWidget(celda(0, 2)), nullptr);
        QCOMPARE(celda(0, 2).data().toString(), QString());
        // Destroying the dialog right after writes nothing either: record 1 stays empty.
        m_dlg.reset();
        QCOMPARE(campo(carpeta(), 1, "X_EMPLEADO"), std::string());
    }

    // Escape cancels the cell's edit, then the row's; it never closes the dialog.
    void escapeCancelaCeldaLuegoFila() {
        mostrar();
        QTableView* grid = m_dlg->rejilla();
        QLineEdit* editor = editar(1, 2);
        QVERIFY(editor);
        editor->clear();
        QTest::keyClicks(editor, "55");
        QTest::keyClick(editor, Qt::Key_Tab);
        QCOMPARE(celda(1, 2).data().toString(), QStringLiteral("55"));
        // The test accepts Tab either leaving an editor open on F_TOMAPOS or not, and opens one
        // itself if needed.
        editor = qobject_cast<QLineEdit*>(grid->indexWidget(celda(1, 3)));
        if (!editor) {
            editor = editar(1, 3);
        }
        QVERIFY(editor);
        editor->clear();
        QTest::keyClicks(editor, "02");
        // This Escape restores only the cell, back to "01/09/2001". The row stays in edit with the
        // "55" already committed to the model.
        QTest::keyClick(editor, Qt::Key_Escape);
        QCOMPARE(grid->indexWidget(celda(1, 3)), nullptr);
        QCOMPARE(celda(1, 3).data().toString(), QStringLiteral("01/09/2001"));
        QVERIFY(m_dlg->modelo()->editando());
        QCOMPARE(celda(1, 2).data().toString(), QStringLiteral("55"));
        QVERIFY(m_dlg->isVisible());

        // The second Escape, on the grid, cancels the row and brings back "77". A third one has
        // nothing to cancel and still leaves the dialog open.
        QTest::keyClick(grid, Qt::Key_Escape);
        QVERIFY(m_dlg->isVisible());
        QVERIFY(!m_dlg->modelo()->editando());
        QCOMPARE(celda(1, 2).data().toString(), QStringLiteral("77"));
        QTest::keyClick(grid, Qt::Key_Escape);
        QVERIFY(m_dlg->isVisible());
        QCOMPARE(campo(carpeta(), 2, "X_EMPLEADO"), std::string("77"));
    }

    // At the dialog's size all four columns, their titles and their values show whole, without
    // scrolling, in compact rows; every label shows its whole text.
    void todoSeLeeSinDesplazar() {
        // The dialog built in init is released before PROFT is rewritten with a single row of
        // longest values, then built again on the new table.
        m_dlg.reset();
        prueba::crearTabla(carpeta(), tablas::PROFT,
                           {{{"ABREV", "MART"},
                             {"NOMBRE",
                              "Mart\xEDnez Rodr\xEDguez de la Fuente, Mar\xED"
                              "a Jos\xE9"},
                             {"X_EMPLEADO", "1234567890"},
                             {"F_TOMAPOS", "30/08/2009"}}});
        m_dlg = std::make_unique<TControlProfesores>(nullptr, carpeta());
        mostrar();
        QTableView* grid = m_dlg->rejilla();
        // A maximum of 0 means nothing to scroll, even though the policy keeps the bar always
        // shown.
        QCOMPARE(grid->horizontalScrollBar()->maximum(), 0);
        const QFontMetrics medidas(grid->font());
        // Titles are measured in bold. Each column must fit its title and its value plus 6 px.
        QFont negrita = grid->horizontalHeader()->font();
        negrita.setBold(true);
        const QFontMetrics medidasTitulo(negrita);
        int total = 0;
        for (int c = 0; c < 4; ++c) {
            const QString titulo = grid->model()->headerData(c, Qt::Horizontal).toString();
            const QString valor = celda(0, c).data().toString();
            const int ancho = grid->columnWidth(c);
            QVERIFY2(ancho >= medidasTitulo.horizontalAdvance(titulo) + 6, qPrintable(titulo));
            QVERIFY2(ancho >= medidas.horizontalAdvance(valor) + 6, qPrintable(valor));
            total += ancho;
        }
        QVERIFY2(total <= grid->viewport()->width(),
                 qPrintable(QStringLiteral("%1 > %2").arg(total).arg(grid->viewport()->width())));
        const int alto = grid->rowHeight(0);
        QVERIFY2(alto >= medidas.height() && alto <= medidas.height() + 8,
                 qPrintable(QString::number(alto)));
        // The check passes if the bottom pixel row of the viewport holds no row, as with one short
        // row here, or if at least 20 rows of this height fit.
        QVERIFY2(grid->rowAt(grid->viewport()->height() - 1) == -1 ||
                     grid->viewport()->height() / alto >= 20,
                 qPrintable(QString::number(alto)));
        // On failure the message lists what etiquetasCortadas returned, joined by " | ".
        const QStringList cortadas = prueba::etiquetasCortadas(*m_dlg);
        QVERIFY2(cortadas.isEmpty(), qPrintable(cortadas.join(" | ")));
    }

    void cerrarConLaBarraPierdeLoNoGrabado() {
        mostrar();
        QLineEdit* editor = editar(0, 2);
        QVERIFY(editor);
        QTest::keyClicks(editor, "999");
        // close() hides the dialog without posting, so record 1 keeps its empty X_EMPLEADO.
        m_dlg->close();
        QVERIFY(!m_dlg->isVisible());
        m_dlg.reset();
        QCOMPARE(campo(carpeta(), 1, "X_EMPLEADO"), std::string());
    }

    void salirGrabaLaFila() {
        mostrar();
        QLineEdit* editor = editar(1, 2);
        QVERIFY(editor);
        editor->clear();
        QTest::keyClicks(editor, "8080");
        auto* salir = m_dlg->findChild<QPushButton*>(QStringLiteral("BitBtn1"));
        // Salir posts LUI's row before closing, and the dialog ends Accepted with "8080" in record
        // 2.
        QTest::mouseClick(salir, Qt::LeftButton);
        QVERIFY(!m_dlg->isVisible());
        QCOMPARE(m_dlg->result(), int(QDialog::Accepted));
        m_dlg.reset();
        QCOMPARE(campo(carpeta(), 2, "X_EMPLEADO"), std::string("8080"));
    }

    void controlarProfesoresEsModal() {
        // The dialog from init is released first, so only the one controlarProfesores makes holds
        // the table.
        m_dlg.reset();
        bool visto = false;
        // controlarProfesores blocks until its dialog closes, so this timer inspects the active
        // modal widget 100 ms later and clicks Salir on it.
        QTimer::singleShot(100, [&] {
            auto* dlg = qobject_cast<TControlProfesores*>(QApplication::activeModalWidget());
            visto = dlg != nullptr;
            if (dlg) {
                dlg->findChild<QPushButton*>(QStringLiteral("BitBtn1"))->click();
            }
        });
        QTimer guardia;
        guardia.setSingleShot(true);
        // If the dialog never closes, this closes any modal widget after 5 s so the run cannot
        // hang.
        connect(&guardia, &QTimer::timeout, [] {
            if (QWidget* w = QApplication::activeModalWidget()) {
                w->close();
            }
        });
        guardia.start(5000);
        controlarProfesores(nullptr, carpeta());
        QVERIFY(visto);
        // Destroyed on return: the table is free for an exclusive open.
        Table t(carpeta(), "PROFT.DBF");
        t.open(OpenMode::Exclusive);
        QVERIFY(t.active());
    }
};

QTEST_MAIN(ControlProfesTest)
#include "ControlProfesTest.moc"
