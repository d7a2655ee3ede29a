/*
 * Drives the observation form TForm1 through Qt Test. Most tests build a fresh AppFolder, usually
 * write the default reference lists into it, and install a RecordingMessages whose shown list the
 * test reads back. They then construct the form on the folder's path. Controls are looked up by
 * object name through control(), so the names used here are what ties the tests to the form's
 * layout. Tests that need the program to end or keep going queue their action with a zero-delay
 * timer and run the real event loop through runEventLoop(), whose exit code tells whether the form
 * quit by itself.
 */
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <QTimer>
#include <QToolButton>
#include <sys/stat.h>

#include "AppFolder.h"
#include "DozadiRad.h"
#include "ErrorGuard.h"
#include "KeyPressFilter.h"
#include "NembraApplication.h"
#include "RecordingMessages.h"
#include "TStringGrid.h"
#include "WidgetTest.h"

using Kind = Messages::Kind;

// Qt Test runs each private slot as one test function. A slot whose name ends in _data supplies
// the rows for the slot of the same name without that suffix, which then runs once per row.
class TestObservationForm : public QObject {
    Q_OBJECT
private slots:
    void windowBelongsToItsMenuEntry();
    void controlsAndInitialContents();
    void requiredFieldsAreYellow_data();
    void requiredFieldsAreYellow();
    void tabOrderFollowsTheForm();
    void tabIntoObserversHighlightsFirst();
    void endAsksFirst_data();
    void endAsksFirst();
    void titleBarCloseEndsAtOnce();
    void missingListsEndTheProgram_data();
    void missingListsEndTheProgram();
    void usageNoticeHasBothSections();
    void aboutBoxFromTheMenu();
    void everyMenuItemDoesItsWork_data();
    void everyMenuItemDoesItsWork();
    void errorInHandlerIsShownAndProgramGoesOn();
};

namespace {

// Shorthand over controlOf with QWidget as the default type, so calls that only need geometry,
// palette or focus can leave out the template argument.
template<class T = QWidget>
T *control(QWidget &form, const char *name)
{
    return controlOf<T>(form, name);
}

// Runs the application's event loop as the program does; StillRunning when
// the program did not end by itself within a while.
constexpr int StillRunning = 99;
// A single-shot timer armed for one second exits the loop with StillRunning. If the form ends the
// program first, exec() returns that exit code instead, for example 0 from a normal quit. The
// timer lives on this stack frame, so it is stopped when the function returns and cannot fire into
// a later test.
int runEventLoop()
{
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, qApp, [] { QCoreApplication::exit(StillRunning); });
    guard.start(1000);
    return QCoreApplication::exec();
}

} // namespace

// Builds the form on the default lists without showing it. It checks that construction reported
// nothing and did not ask to end, and that every listed control sits on Panel1 at a fixed pixel
// rectangle.
void TestObservationForm::controlsAndInitialContents()
{
    AppFolder app;
    app.writeDefaultLists();
    RecordingMessages msgs;
    TForm1 form(app.path());
    QVERIFY(msgs.shown.isEmpty());
    QVERIFY(!form.terminateRequested());
    QCOMPARE(form.windowTitle(), QStringLiteral("Nembra"));

    // Each entry is a control's object name and its geometry as x, y, width and height relative to
    // Panel1. For example, Edit3 sits at 85,13 and is 244 wide and 21 high.
    const struct {
        const char *name;
        QRect geometry;
    } placed[] = {
        {"Edit3", {85, 13, 244, 21}},
        {"Edit4", {512, 13, 121, 21}},
        {"Edit5", {85, 45, 148, 21}},
        {"ComboBox1", {360, 45, 177, 21}},
        {"Edit2", {574, 45, 59, 21}},
        {"Edit6", {85, 72, 148, 21}},
        {"ComboBox2", {360, 72, 177, 21}},
        {"CheckListBox1", {85, 99, 148, 86}},
        {"LMDImageComboBox1", {386, 101, 151, 24}},
        {"Edit7", {543, 101, 90, 21}},
        {"Memo1", {282, 147, 351, 62}},
        {"Edit1", {114, 236, 263, 21}},
        {"ArtenStrGr1", {16, 271, 507, 233}},
        {"BtnSippeLoeschen", {529, 271, 104, 25}},
        {"BtnAlleSippenLoeschen", {529, 302, 104, 25}},
        {"BtnSpeichern", {529, 448, 104, 25}},
        {"BtnEnde", {529, 479, 104, 25}},
        {"LMDButton1", {239, 40, 26, 26}},
    };
    for (const auto &p : placed) {
        QWidget *w = control(form, p.name);
        QCOMPARE(w->geometry(), p.geometry);
        // All listed controls must be direct children of Panel1; otherwise their geometry would be
        // relative to another widget and the rectangles above would not apply.
        QCOMPARE(w->parentWidget()->objectName(), QStringLiteral("Panel1"));
    }
    for (const char *edit : {"Edit1", "Edit2", "Edit3", "Edit4", "Edit5", "Edit6", "Edit7"})
        QVERIFY(control<QLineEdit>(form, edit)->text().isEmpty());
    QCOMPARE(control<QToolButton>(form, "LMDButton1")->toolTip(),
             QStringLiteral("Koordinatenpicker aufrufen (Strg+K)"));

    // ComboBox1 holds seven coordinate systems and is editable. An entry other than item 0 is
    // preselected.
    auto *systems = control<QComboBox>(form, "ComboBox1");
    QCOMPARE(systems->count(), 7);
    QCOMPARE(systems->itemText(0), QStringLiteral("Breite/Länge - WGS84 (LTLN)"));
    QCOMPARE(systems->itemText(5), QStringLiteral("MTBQQQ -Quadrantenteilung (QQQ)"));
    QCOMPARE(systems->currentText(), QStringLiteral("Gauß-Krüger-Streifen 3 (GKr3)"));
    QVERIFY(systems->isEditable());
    auto *grids = control<QComboBox>(form, "ComboBox2");
    QCOMPARE(grids->count(), 2);
    QCOMPARE(grids->currentText(), QStringLiteral("MTBQYX - Minutenfelder (QYX)"));

    // LMDImageComboBox1 starts with no selection (index -1, empty text). Each item's data keeps
    // the full stored string, and its text is the part before the first '|'; for example,
    // "FlorKart Kurznotiz|2" is shown as "FlorKart Kurznotiz". Every item must also carry an icon.
    auto *sampleTypes = control<QComboBox>(form, "LMDImageComboBox1");
    QCOMPARE(sampleTypes->currentIndex(), -1);
    QCOMPARE(sampleTypes->currentText(), QString());
    const QStringList stored = {"Florist. Kartierung|0", "FlorKart Kurznotiz|2", "FlorKart Einzelnotiz|1",
                                "FlorKart Punktdaten|3"};
    QCOMPARE(sampleTypes->count(), 4);
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(sampleTypes->itemData(i).toString(), stored[i]);
        QCOMPARE(sampleTypes->itemText(i), stored[i].section(u'|', 0, 0));
        QVERIFY(!sampleTypes->itemIcon(i).isNull());
    }

    // The observer list mirrors QuarnelList() in the same order, with all items unchecked at the
    // start. The default taxon list yields two entries in TaxList().
    auto *observers = control<QListWidget>(form, "CheckListBox1");
    QCOMPARE(observers->count(), 3);
    const QStringList expected = {"Müller, Hans", "Schäfer, Jürgen", "Böhm, Käthe"};
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(observers->item(i)->text(), expected[i]);
        QCOMPARE(observers->item(i)->checkState(), Qt::Unchecked);
    }
    QCOMPARE(form.QuarnelList(), expected);
    QCOMPARE(form.TaxList().size(), 2);

    // The grid starts with a header row and one empty data row, so RowCount() is 2. Row 0 holds
    // the four headers, whose columns are 200, 45, 160 and 45 pixels wide. Cells cannot be edited
    // in place, and a click selects the whole row.
    auto *grid = control<TStringGrid>(form, "ArtenStrGr1");
    QCOMPARE(grid->RowCount(), 2);
    QCOMPARE(grid->columnCount(), 4);
    const QStringList headers = {"Sippenname", "Status", "Bemerkung", "Anzahl"};
    const int widths[] = {200, 45, 160, 45};
    for (int col = 0; col < 4; ++col) {
        QCOMPARE(grid->Cells(col, 0), headers[col]);
        QCOMPARE(grid->columnWidth(col), widths[col]);
        QCOMPARE(grid->Cells(col, 1), QString());
    }
    QCOMPARE(grid->editTriggers(), QAbstractItemView::NoEditTriggers);
    QCOMPARE(grid->selectionBehavior(), QAbstractItemView::SelectRows);

    // Menu: Datei (Neue Aufnahme, Aufnahmen…, Position aus Datei…, the Darwin
    // Core export and its dataset, Zählung der Sippen zurücksetzen…,
    // Speichern, Beenden), Hilfe (Info über die Nutzung, Über...).
    auto *file = control<QMenu>(form, "MenuItemFile");
    auto *help = control<QMenu>(form, "MenuItemHelp");
    // Displayed as the words; the mnemonic's "&" only underlines a letter.
    auto shown = [](QString text) { return text.remove(u'&'); };
    QCOMPARE(shown(file->title()), QStringLiteral("Datei"));
    QCOMPARE(shown(help->title()), QStringLiteral("Hilfe"));
    // The object names of the Datei menu's actions are compared in order, so the indices used
    // below (3 for the export, 5 for the portal, 8 for Beenden) rely on this order.
    QStringList items;
    for (const QAction *action : file->actions())
        items.append(action->objectName());
    QCOMPARE(items,
             QStringList({"MenuItemNewRecord", "MenuItemRecords", "MenuItemPositionFile", "MenuItemDarwinCore",
                          "MenuItemDarwinCoreDataset", "MenuItemPortal", "MenuItemResetTaxonUse", "MenuItemSave",
                          "MenuItemEnd"}));
    QCOMPARE(shown(file->actions()[3]->text()), QStringLiteral("Als Darwin Core exportieren…"));
    QCOMPARE(shown(file->actions()[5]->text()), QStringLiteral("Portal einrichten…"));
    QCOMPARE(shown(file->actions()[8]->text()), QStringLiteral("Beenden"));
    QCOMPARE(shown(help->actions()[0]->text()), QStringLiteral("Info über die Nutzung"));
    QCOMPARE(shown(help->actions()[1]->text()), QStringLiteral("Über..."));
}

// Only Edit2's colour depends on the settings. With no ini file, or with USR=false in lower case,
// it is yellow; only the upper-case USR=FALSE turns it white, so the rows expect the value to be
// matched case-sensitively.
void TestObservationForm::requiredFieldsAreYellow_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<bool>("radiusYellow");
    // An empty byte array means no ini file is written at all, through the isEmpty() check in the
    // test.
    QTest::newRow("no settings file") << QByteArray() << true;
    QTest::newRow("USR FALSE") << QByteArray("[Settings]\r\nUSR=FALSE\r\n") << false;
    QTest::newRow("USR false") << QByteArray("[Settings]\r\nUSR=false\r\n") << true;
}

// Required fields are recognised by a QPalette::Base colour of pure yellow (255,255,0). The
// optional ones may have any other base colour, while Edit2 must be exactly white when it is not
// required.
void TestObservationForm::requiredFieldsAreYellow()
{
    QFETCH(QByteArray, ini);
    QFETCH(bool, radiusYellow);
    AppFolder app;
    app.writeDefaultLists();
    if (!ini.isEmpty())
        app.writeIni(ini);
    RecordingMessages msgs;
    TForm1 form(app.path());
    const QColor yellow(255, 255, 0);
    for (const char *name : {"Edit3", "Edit4", "Edit5", "ComboBox1", "CheckListBox1", "LMDImageComboBox1", "Edit1"})
        QVERIFY2(control(form, name)->palette().color(QPalette::Base) == yellow, name);
    for (const char *name : {"Edit6", "ComboBox2", "Edit7", "Memo1"})
        QVERIFY2(control(form, name)->palette().color(QPalette::Base) != yellow, name);
    QCOMPARE(control(form, "Edit2")->palette().color(QPalette::Base), radiusYellow ? yellow : QColor(Qt::white));
}

// Shows the form, checks the central widget's size and that Edit3 has the initial focus, then
// presses Tab eighteen times. The order list ends with Edit3 again, so the chain must wrap round
// from LMDButton1 back to the first field.
void TestObservationForm::tabOrderFollowsTheForm()
{
    AppFolder app;
    app.writeDefaultLists();
    RecordingMessages msgs;
    TForm1 form(app.path());
    QVERIFY(showActive(form));
    QCOMPARE(form.centralWidget()->size(), QSize(652, 528));
    QCOMPARE(QApplication::focusWidget(), control(form, "Edit3"));
    const QStringList order = {"Edit4",
                               "Edit5",
                               "ComboBox1",
                               "Edit2",
                               "Edit6",
                               "ComboBox2",
                               "CheckListBox1",
                               "LMDImageComboBox1",
                               "Edit7",
                               "Memo1",
                               "Edit1",
                               "ArtenStrGr1",
                               "BtnSippeLoeschen",
                               "BtnAlleSippenLoeschen",
                               "BtnSpeichern",
                               "BtnEnde",
                               "LMDButton1",
                               "Edit3"};
    // Returns the object name of the focused control, or an empty string when nothing has focus.
    // Focus held by a child of a combo box is mapped back to the combo box, so ComboBox1 compares
    // by its own name.
    auto focusedControl = [] {
        QWidget *w = QApplication::focusWidget();
        // An editable combo box takes the focus in its line edit.
        if (w && qobject_cast<QComboBox *>(w->parentWidget()))
            w = w->parentWidget();
        return w ? w->objectName() : QString();
    };
    for (const QString &next : order) {
        // Each Tab goes to whichever widget has the focus at that moment, so one step that lands
        // on the wrong control makes every later comparison fail as well.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(focusedControl(), next);
    }
    // Leaving each field by Tab must raise no message at all.
    QVERIFY(msgs.shown.isEmpty());
}

// Makes the last observer current and checks the second one, then tabs in from ComboBox2. Entering
// the list must make row 0 current while leaving the check marks as they were.
void TestObservationForm::tabIntoObserversHighlightsFirst()
{
    AppFolder app;
    app.writeDefaultLists();
    RecordingMessages msgs;
    TForm1 form(app.path());
    QVERIFY(showActive(form));
    auto *observers = control<QListWidget>(form, "CheckListBox1");
    observers->setCurrentRow(2);
    observers->item(1)->setCheckState(Qt::Checked);
    control(form, "ComboBox2")->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), observers);
    QCOMPARE(observers->currentRow(), 0);
    QCOMPARE(observers->item(1)->checkState(), Qt::Checked);
}

// Both the BtnEnde button and the Beenden menu item are tried with each answer. Answers are
// carried as int and turned back with Messages::Answer(answer) in the test.
void TestObservationForm::endAsksFirst_data()
{
    QTest::addColumn<bool>("viaMenu");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("closed");
    QTest::newRow("button, Abbrechen") << false << int(Messages::Answer::Cancel) << false;
    QTest::newRow("button, Ja") << false << int(Messages::Answer::Yes) << true;
    QTest::newRow("menu, Abbrechen") << true << int(Messages::Answer::Cancel) << false;
    QTest::newRow("menu, Ja") << true << int(Messages::Answer::Yes) << true;
}

// The typed text stands for unsaved work. The end request is queued with a zero-delay timer so
// that it runs inside runEventLoop(). With Ja the loop returns 0 and the form is hidden; with
// Abbrechen the guard's StillRunning comes back and the form stays visible. Either way, exactly
// one confirmation is shown and the typed text is kept.
void TestObservationForm::endAsksFirst()
{
    QFETCH(bool, viaMenu);
    QFETCH(int, answer);
    QFETCH(bool, closed);
    AppFolder app;
    app.writeDefaultLists();
    RecordingMessages msgs;
    // One prepared answer, for the single confirmation that the end request raises.
    msgs.answers = {Messages::Answer(answer)};
    TForm1 form(app.path());
    QVERIFY(showActive(form));
    QTest::keyClicks(control(form, "Edit3"), QStringLiteral("Wegrand"));
    QTimer::singleShot(0, &form, [&] {
        if (viaMenu)
            control<QAction>(form, "MenuItemEnd")->trigger();
        else
            QTest::mouseClick(control(form, "BtnEnde"), Qt::LeftButton);
    });
    QCOMPARE(runEventLoop(), closed ? 0 : StillRunning);

    QCOMPARE(msgs.shown.size(), 1);
    QCOMPARE(msgs.shown[0].kind, Kind::Confirmation);
    QCOMPARE(msgs.shown[0].caption, QStringLiteral("Bestätigen"));
    // The text uses \n\r line breaks, not \r\n, and the comparison is exact, so the order of those
    // two characters matters.
    QCOMPARE(msgs.shown[0].text,
             QStringLiteral("Sie möchten das Programm beenden? \n\rHaben Sie Ihre Daten gespeichert?\n\r"
                            "Wenn nicht, klicken Sie auf \"Abbrechen\" und speichern Sie zuerst!"));
    QCOMPARE(form.isVisible(), !closed);
    QCOMPARE(control<QLineEdit>(form, "Edit3")->text(), QStringLiteral("Wegrand"));
}

// Unlike BtnEnde and the Beenden item, closing the window directly ends the loop and asks nothing,
// even with text typed into Edit3.
void TestObservationForm::titleBarCloseEndsAtOnce()
{
    AppFolder app;
    app.writeDefaultLists();
    RecordingMessages msgs;
    TForm1 form(app.path());
    QVERIFY(showActive(form));
    QTest::keyClicks(control(form, "Edit3"), QStringLiteral("ungespeichert"));
    QTimer::singleShot(0, &form, [&] { form.close(); });
    // A return of 0 means the loop ended through the window closing, not through the guard timer.
    QCOMPARE(runEventLoop(), 0);
    QVERIFY(msgs.shown.isEmpty());
}

// Each row says whether the taxon and observer lists exist, and gives the expected warnings in
// order. With both lists missing, the taxon warning comes before the observer one. The FIFO row's
// text holds %1, which the test fills with the folder path at run time.
void TestObservationForm::missingListsEndTheProgram_data()
{
    QTest::addColumn<bool>("taxa");
    QTest::addColumn<bool>("observers");
    QTest::addColumn<QStringList>("warnings");
    const QString taxaMissing = QStringLiteral("Artendatei nicht gefunden\n\rProgramm wird beendet");
    const QString observersMissing = QStringLiteral(
        "Datei mit Liste der Beobachter nicht gefunden\n\rProgramm wird beendet");
    QTest::newRow("taxon list missing") << false << true << QStringList{taxaMissing};
    QTest::newRow("observer list missing") << true << false << QStringList{observersMissing};
    QTest::newRow("both missing") << false << false << QStringList{taxaMissing, observersMissing};
    QTest::newRow("taxon list is a FIFO") << false << true
                                          << QStringList{"Artendatei \"%1RefList/TaxList.txt\" kann nicht gelesen "
                                                         "werden: Es ist keine gewöhnliche Datei.\n\rProgramm wird "
                                                         "beendet"};
}

// Writes only the lists a row asks for. For the FIFO row it then creates a named pipe at
// RefList/TaxList.txt, so the taxon file exists but is not a regular file.
void TestObservationForm::missingListsEndTheProgram()
{
    QFETCH(bool, taxa);
    QFETCH(bool, observers);
    QFETCH(QStringList, warnings);
    AppFolder app;
    if (taxa)
        app.writeTaxa({"Abies alba"});
    if (observers)
        app.writeObservers({"Müller, Hans"});
    // The row is picked by its tag because the FIFO case needs a filesystem step that the data
    // columns cannot express; mkfifo returns 0 on success.
    if (QTest::currentDataTag() == QByteArray("taxon list is a FIFO")) {
        QVERIFY(::mkfifo(QFile::encodeName(app.path() + "RefList/TaxList.txt").constData(), 0600) == 0);
        // app.path() is joined directly to RefList/ both here and in the mkfifo call, so the
        // expected message names the same path as the pipe.
        warnings[0] = warnings[0].arg(app.path());
    }
    RecordingMessages msgs;
    TForm1 form(app.path());
    // Every warning is compared in order, and each must be of kind Warning with the caption
    // Warnung.
    QCOMPARE(msgs.texts(), warnings);
    for (const auto &shown : msgs.shown) {
        QCOMPARE(shown.kind, Kind::Warning);
        QCOMPARE(shown.caption, QStringLiteral("Warnung"));
    }
    // The constructor returns normally and only sets the request to end; the end itself happens
    // once the loop runs, as checked below.
    QVERIFY(form.terminateRequested());
    // The rest of the start still ran: the grid is set up.
    QCOMPARE(controlOf<TStringGrid>(form, "ArtenStrGr1")->RowCount(), 2);

    // The event loop ends as soon as it starts, before the user can work.
    QCOMPARE(runEventLoop(), 0);
}

// Triggers the first Hilfe action without showing the form. The single Information message must
// open with the NUTZUNGSVEREINBARUNG heading and also contain a HAFTUNGSHINWEIS heading, each
// followed by two \n\r breaks.
void TestObservationForm::usageNoticeHasBothSections()
{
    AppFolder app;
    app.writeDefaultLists();
    RecordingMessages msgs;
    TForm1 form(app.path());
    control<QMenu>(form, "MenuItemHelp")->actions()[0]->trigger();
    QCOMPARE(msgs.shown.size(), 1);
    QCOMPARE(msgs.shown[0].kind, Kind::Information);
    QCOMPARE(msgs.shown[0].caption, QStringLiteral("Informationen"));
    const QString text = msgs.shown[0].text;
    QVERIFY(text.startsWith(QStringLiteral("NUTZUNGSVEREINBARUNG\n\r\n\r")));
    QVERIFY(text.contains(QStringLiteral("\n\rHAFTUNGSHINWEIS\n\r\n\r")));
}

// "Über..." shows the about box over the form, the same box each time.
void TestObservationForm::aboutBoxFromTheMenu()
{
    AppFolder app;
    app.writeDefaultLists();
    TForm1 form(app.path());
    QList<QWidget *> shown;
    // Queues a check for when the about box runs its own event loop. It records the active modal
    // widget, which is null if none is open, and closes it with Escape so that trigger() can
    // return.
    const auto closeWhenShown = [&] {
        QTimer::singleShot(0, [&] {
            QWidget *box = QApplication::activeModalWidget();
            shown.append(box);
            if (box)
                QTest::keyClick(box, Qt::Key_Escape);
        });
    };
    // Opening the box twice and comparing the pointers checks that the form keeps one about box
    // and reuses it.
    for (int i = 0; i < 2; ++i) {
        closeWhenShown();
        control<QMenu>(form, "MenuItemHelp")->actions()[1]->trigger();
    }
    QCOMPARE(shown.size(), 2);
    QVERIFY(shown[0]);
    QCOMPARE(shown[0]->metaObject()->className(), "TFormAbout");
    QCOMPARE(shown[0]->parentWidget(), &form);
    QCOMPARE(shown[1], shown[0]);
}

// Each menu item, triggered, does what it says: the window it opens, the
// question or message it asks, the dialog it offers; none does nothing.
void TestObservationForm::everyMenuItemDoesItsWork_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("window");  // the title of the window it opens
    QTest::addColumn<QString>("message"); // the beginning of what it says
    // An empty window means no modal window may open. An empty message means no message may be
    // shown, except for Speichern, which the test checks separately.
    QTest::newRow("Neue Aufnahme") << "MenuItemNewRecord"
                                   << ""
                                   << "Die Aufnahme im Formular ist nicht gespeichert.";
    QTest::newRow("Aufnahmen") << "MenuItemRecords"
                               << "Aufnahmen"
                               << "";
    QTest::newRow("Position aus Datei") << "MenuItemPositionFile"
                                        << ""
                                        << "";
    QTest::newRow("Darwin Core exportieren") << "MenuItemDarwinCore"
                                             << ""
                                             << "Bitte speichern Sie die Aufnahme zuerst";
    QTest::newRow("Darwin Core: Datensatz") << "MenuItemDarwinCoreDataset"
                                            << "Darwin Core: Datensatz"
                                            << "";
    QTest::newRow("Portal einrichten") << "MenuItemPortal"
                                       << "Portal einrichten"
                                       << "";
    QTest::newRow("Zählung zurücksetzen") << "MenuItemResetTaxonUse"
                                          << ""
                                          << "Die Zählung der Sippen dieser Saison wird gelöscht";
    QTest::newRow("Speichern") << "MenuItemSave"
                               << ""
                               << "";
    QTest::newRow("Beenden") << "MenuItemEnd"
                             << ""
                             << "Sie möchten das Programm beenden?";
    QTest::newRow("Info über die Nutzung") << "MenuItemUsage"
                                           << ""
                                           << "NUTZUNGSVEREINBARUNG";
    QTest::newRow("Über") << "MenuItemAbout"
                          << "Über Nembra"
                          << "";
}

// Puts text in Memo1, prepares four Cancel answers, and queues a zero-delay check that notes the
// title of any modal window other than the form and closes it with Escape. The named action is
// then triggered. The test compares the window title, the start of the first message, and the
// number of open dialogs requested.
void TestObservationForm::everyMenuItemDoesItsWork()
{
    QFETCH(QString, item);
    QFETCH(QString, window);
    QFETCH(QString, message);
    AppFolder app;
    app.writeDefaultLists();
    RecordingMessages msgs;
    // Every question is answered "Abbrechen", every dialog cancelled: what
    // is looked at is that the item got to it.
    msgs.answers = QList<Messages::Answer>(4, Messages::Answer::Cancel);
    TForm1 form(app.path());
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    auto *memo = control<QPlainTextEdit>(form, "Memo1");
    memo->setPlainText(QStringLiteral("Notiz"));

    QString opened;
    QTimer::singleShot(0, [&] {
        // If the item opens nothing modal, no event loop runs before the comparisons below, so
        // opened stays empty.
        if (QWidget *shown = QApplication::activeModalWidget(); shown && shown != &form) {
            opened = shown->windowTitle();
            QTest::keyClick(shown, Qt::Key_Escape);
        }
    });
    // qPrintable yields a char pointer to a temporary that lives until the end of this full
    // expression, which is long enough for the lookup.
    controlOf<QAction>(form, qPrintable(item))->trigger();

    QCOMPARE(opened, window);
    if (message.isEmpty())
        QVERIFY2(msgs.shown.isEmpty() || item == "MenuItemSave", qPrintable(msgs.texts().join(u'|')));
    else
        QVERIFY2(!msgs.shown.isEmpty() && msgs.shown[0].text.startsWith(message), qPrintable(msgs.texts().join(u'|')));
    // Only Position aus Datei may request an open-file dialog; every other item must request none.
    if (item == "MenuItemPositionFile")
        QCOMPARE(msgs.openDialogs.size(), 1);
    else
        QCOMPARE(msgs.openDialogs.size(), 0);
    if (item == "MenuItemSave") // the empty form is not saved: it says why
        QVERIFY(!msgs.shown.isEmpty());
    // Cancelled, nothing was lost: "Beenden" and "Neue Aufnahme" keep the form.
    QVERIFY(form.isVisible());
    QCOMPARE(memo->toPlainText(), QStringLiteral("Notiz"));
}

// Checks that an exception thrown from a KeyPressFilter callback becomes one AppError message
// captioned Nembra and does not end the program. The handler is called for both keys, only x
// throws, and the later a still reaches the line edit.
void TestObservationForm::errorInHandlerIsShownAndProgramGoesOn()
{
    RecordingMessages msgs;
    QLineEdit edit;
    int calls = 0;
    // The callback counts every key it sees and receives the key as a QChar reference.
    new KeyPressFilter(&edit, [&](QObject *, QChar &key) {
        ++calls;
        if (key == u'x')
            throw NembraError(QStringLiteral("Datei \"/x\" kann nicht erstellt werden."));
    });
    edit.show();
    // No Shift is held, so the filter sees the lower-case characters x and a.
    QTest::keyClick(&edit, Qt::Key_X);
    QTest::keyClick(&edit, Qt::Key_A);
    QCOMPARE(calls, 2);
    QCOMPARE(msgs.shown.size(), 1);
    QCOMPARE(msgs.shown[0].kind, Kind::AppError);
    QCOMPARE(msgs.shown[0].caption, QStringLiteral("Nembra"));
    QCOMPARE(msgs.shown[0].text, QStringLiteral("Datei \"/x\" kann nicht erstellt werden."));
    // The failing handler ended; the next key went on as usual.
    QVERIFY(edit.text().endsWith(u'a'));

    // A slot's error is caught where the slot starts, before it could unwind
    // through Qt's frames.
    QPushButton button;
    // guarded() wraps the lambda body, so the NembraError arrives as the second recorded message
    // with its text unchanged, and the button stays shown.
    connect(&button, &QPushButton::clicked, [] { guarded([] { throw NembraError(QStringLiteral("unerwartet")); }); });
    button.show();
    QTest::mouseClick(&button, Qt::LeftButton);
    QCOMPARE(msgs.shown.size(), 2);
    QCOMPARE(msgs.shown[1].text, QStringLiteral("unerwartet"));
    QVERIFY(button.isVisible());
}

// Docks and task bars find the menu entry of the window: by the desktop
// file's id (Wayland) and by the window class (X11).
void TestObservationForm::windowBelongsToItsMenuEntry()
{
    // NEMBRA_SOURCE_DIR is joined by string-literal concatenation, so the desktop file is read
    // from the source tree.
    QFile entry(QStringLiteral(NEMBRA_SOURCE_DIR "/packaging/de.nembra.Nembra.desktop"));
    QVERIFY(entry.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(entry.readAll());
    // The application's desktop file name plus .desktop must equal the packaged file's name. The
    // file must also carry a StartupWMClass line equal to the application name, bounded by
    // newlines so that a longer value cannot match.
    QCOMPARE(QGuiApplication::desktopFileName() + ".desktop", QFileInfo(entry.fileName()).fileName());
    QVERIFY(text.contains("\nStartupWMClass=" + QCoreApplication::applicationName() + "\n"));
}

// Turns TestObservationForm into the test program's entry point.
NEMBRA_WIDGET_TEST_MAIN(TestObservationForm)

#include "tst_observationform.moc"
