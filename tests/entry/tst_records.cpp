// The season's records: the list of saved records, reopening one, saving it
// back, combining several, the same event saved twice, the next record and
// the trash folder, driven with real keys where the user drives them.
#include <functional>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>

#include <fcntl.h>
#include <unistd.h>

#include "AppSettings.h"
#include "CsvExport.h"
#include "DarwinCoreCheck.h"
#include "ExchangeSettings.h"
#include "FakeWarehouse.h"
#include "PortalTaxa.h"
#include "ProfileFile.h"
#include "RecordFile.h"
#include "RecordsWindow.h"
#include "SampleRecord.h"
#include "SecretStore.h"
#include "SendJournal.h"
#include "TStringGrid.h"
#include "WidgetTest.h"
#include "exchange/DarwinCoreDialog.h"
#include "exchange/PortalDialog.h"
#include "exchange/PortalWindows.h"

// QTest::addColumn and QFETCH keep ObservationRecord in a QVariant for unchangedRoundTrip, which
// needs it declared as a metatype.
Q_DECLARE_METATYPE(ObservationRecord)

using Kind = Messages::Kind;

// Each private slot is one test. init builds a fresh form before each test and cleanup resets the
// fixture after it.
class TestRecords : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void findReopenChangeSaveBackByKeyboard();
    void unchangedRoundTrip_data();
    void unchangedRoundTrip();
    void listShowsEveryFile();
    void unsavedFormIsAskedAbout();
    void combineThree();
    void combineAllLeavesOutWhatIsNoSingleRecord();
    void sameEventIsAskedAbout();
    void fileChangedSinceOpeningIsAskedAbout();
    void nextRecordKeepsTheFieldDay();
    void deleteMovesToTrash();
    void oddNamesListedCombinedCheckedAndDeleted();
    void trashThatIsALinkAndVanishedFiles();
    void darwinCoreOfThreeByKeyboard();
    void darwinCoreOfTheSavedRecordFromTheMenu();
    void sendToThePortalByKeyboard();
    void portalSetUpByNameAndAnUnknownNameChosen();
    void newWindowsShowEveryControlWhole();
    void summaryOfManyRecordsFitsTheScreen();

private:
    template<class T = QWidget>
    T *control(const char *name) const
    {
        return controlOf<T>(*fx_.form, name);
    }
    // Path under the application's Data folder. With an empty name it is the folder itself with a
    // trailing slash, which oddNamesListedCombinedCheckedAndDeleted joins raw byte names onto.
    QString data(const QString &name) const { return fx_.app->path() + "Data/" + name; }
    // Writes the bytes CsvExport::prepareFile makes for the record, as unchangedRoundTrip shows a
    // save writes them too, and returns the full path.
    QString writeRecord(const QString &name, const ObservationRecord &record) const
    {
        const CsvExport::PreparedFile prepared = CsvExport::prepareFile(record);
        writeBytes(data(name), prepared.bytes);
        return data(name);
    }
    // A failed open writes nothing and reports nothing; the test only notices through the file's
    // content later.
    static void writeBytes(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes);
    }
    // A missing or unreadable file reads as an empty array, so a comparison with it fails instead
    // of stopping the test run.
    static QByteArray bytesOf(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Ctrl+O; whileOpen runs on the records window once it is shown.
    void openRecords(const std::function<void(TRecordsWindow *)> &whileOpen)
    {
        // Set only if the timer found the records window, so a Ctrl+O that opened nothing fails at
        // the QVERIFY below.
        bool seen = false;
        // A zero-interval single shot fires at the first pass of an event loop, which is the
        // records window's own modal loop started by the key below. By then the window is the
        // active modal widget.
        QTimer::singleShot(0, this, [&] {
            auto *window = qobject_cast<TRecordsWindow *>(QApplication::activeModalWidget());
            if (!window)
                return;
            seen = true;
            QVERIFY(showActive(*window));
            whileOpen(window);
            // A window that whileOpen left open is rejected so its modal loop ends and the key
            // click returns.
            if (window->isVisible())
                window->reject();
        });
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_O, Qt::ControlModifier);
        QVERIFY(seen);
        QApplication::setActiveWindow(fx_.form.get());
    }
    // Reads one column's displayed text for each row in model order, which follows any sort the
    // view applied, such as newest date first.
    static QStringList column(TRecordsWindow *window, int col)
    {
        auto *table = controlOf<QTableView>(*window, "TabelleAufnahmen");
        QStringList out;
        for (int row = 0; row < table->model()->rowCount(); ++row)
            out << table->model()->index(row, col).data().toString();
        return out;
    }
    // Ctrl+S goes to the focused control, which must be inside the form for its shortcut to fire.
    void save() { QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier); }
    // The class of each dialog that came up over `under` while the timer
    // ran, with what a user typed into it: answer(dialog) types, Enter
    // when it does nothing.
    struct DialogsTyped {
        QStringList seen;
        QTimer timer;
    };
    // Every 50 ms, acts on the active modal widget unless it is under itself, hidden, or not yet
    // holding the focus. Each tick that acts appends the class name, so a dialog still open after
    // one answer is listed again at the next tick. answer returns true when it handled the dialog
    // itself; otherwise Enter goes to the focused control.
    static void typeIntoDialogs(DialogsTyped &typed, QWidget *under, std::function<bool(QWidget *)> answer = {})
    {
        QObject::connect(&typed.timer, &QTimer::timeout, [&typed, under, answer] {
            QWidget *modal = QApplication::activeModalWidget();
            // A dialog that is still opening, with the focus not yet inside it, is left for a
            // later tick, so keys never land in the window beneath.
            if (!modal || modal == under || !modal->isVisible() || !modal->isAncestorOf(QApplication::focusWidget()))
                return;
            typed.seen.append(QString::fromLatin1(modal->metaObject()->className()));
            if (!answer || !answer(modal))
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        });
        typed.timer.start(50);
    }

    FormFixture fx_;
};

namespace {

// The form's observer list. Some records below name observers that are not in it.
const QStringList Observers = {"Müller, Hans", "Schäfer, Jürgen", "Böhm, Käthe"};

// A record with two taxa, one observer, and a fixed reference, radius, sample type and grid
// system. Only locality and date come from the arguments; tests change further fields on the copy.
ObservationRecord record(const QString &locality = "Wegrand", const QString &date = "01.05.2010")
{
    ObservationRecord r = sampleRecord();
    r.taxa = {{"Abies alba", "*", "", ""}, {"Quercus robur", "2", "am Weg", "5"}};
    r.observers = {"Müller, Hans"};
    r.date = date;
    r.locality = locality;
    r.spatialReference = "3512345;5412345";
    r.radius = "25";
    r.sampleType = "Florist. Kartierung";
    r.gridSystem = SystemChoice::grid("QQQ");
    return r;
}

} // namespace

void TestRecords::init()
{
    fx_.make({"Abies alba", "Quercus robur", "Carex acuta"}, Observers);
    // Today is pinned after every record date used here.
    fx_.fixToday(QDate(2011, 3, 15));
    QVERIFY(showActive(*fx_.form));
    // With the focus in Edit3, focusWidget() is a form control for Ctrl+O, Ctrl+S and Ctrl+N.
    control("Edit3")->setFocus();
}

void TestRecords::cleanup()
{
    fx_.reset();
}

void TestRecords::findReopenChangeSaveBackByKeyboard()
{
    writeRecord("a.csv", record("Bachufer"));
    const QString path = writeRecord("b.csv", record("Große Ähre am Hang", "02.05.2010"));
    writeRecord("c.csv", record("Waldrand", "03.05.2010"));
    // The file's bytes before any change, to show that saving back changes only the typed
    // description.
    const QByteArray before = bytesOf(path);

    openRecords([&](TRecordsWindow *window) {
        QCOMPARE(window->windowTitle(), QStringLiteral("Aufnahmen"));
        // The search field holds the focus on opening, so typing filters at once.
        QCOMPARE(focusedControl(), QStringLiteral("EditSuchen"));
        QCOMPARE(column(window, TRecordsWindow::Date), QStringList({"03.05.2010", "02.05.2010", "01.05.2010"}));
        // "hang" matches "Große Ähre am Hang" regardless of case and leaves only b.csv.
        QTest::keyClicks(QApplication::focusWidget(), "hang");
        QCOMPARE(column(window, TRecordsWindow::FileName), QStringList({"b.csv"}));
        // Enter in the search field opens the one remaining row and closes the window.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QVERIFY(!window->isVisible());
    });
    QCOMPARE(fx_.form->reopenedFile(), path);
    QCOMPARE(control<QLineEdit>("Edit3")->text(), QStringLiteral("Große Ähre am Hang"));
    // Cell (2, 2) of the taxon grid shows the second taxon's comment, so the taxa were read back
    // too.
    QCOMPARE(controlOf<TStringGrid>(*fx_.form, "ArtenStrGr1")->Cells(2, 2), QStringLiteral("am Weg"));

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_B, Qt::AltModifier); // "Beschreibung"
    QCOMPARE(focusedControl(), QStringLiteral("Memo1"));
    QTest::keyClicks(QApplication::focusWidget(), "sonnig");
    // The save dialog is answered with the reopened file's own path. With no answers queued the
    // replace question gets Yes, as sameEventIsAskedAbout relies on too.
    fx_.msgs->savePath = path;
    fx_.msgs->shown.clear();
    save();
    // The proposal is the reopened file's name without its extension, in the Data folder.
    QCOMPARE(fx_.msgs->saveDialogs.constLast().fileName, QStringLiteral("b"));
    QCOMPARE(fx_.msgs->saveDialogs.constLast().directory, fx_.app->path() + "Data");
    QVERIFY2(fx_.msgs->texts().join('|').contains("existiert bereits"), qPrintable(fx_.msgs->texts().join('|')));
    QCOMPARE(fx_.msgs->shown.constLast().text, "Datei gespeichert: " + path);
    // The expected file is the old one with the description field filled in; every other byte must
    // match.
    QByteArray expected = before;
    expected.replace("\",\"\",\"\"\r\n", "\",\"sonnig\",\"\"\r\n");
    QCOMPARE(bytesOf(path), expected);
    // Still three files: saving back left no second file beside the old one.
    QCOMPARE(QDir(fx_.app->path() + "Data").entryList(QDir::Files).size(), 3);
}

void TestRecords::unchangedRoundTrip_data()
{
    // Each row is a record that must survive reading and saving back byte for byte.
    QTest::addColumn<ObservationRecord>("saved");
    QTest::newRow("plain") << record();
    {
        // Quotes inside fields and characters such as the en dash and €, which CSV quoting and the
        // Windows-1252 encoding must carry.
        ObservationRecord r = record("Straße \"Am Bach\" – Süd");
        r.taxa[1].comment = "\"viel\" am Hang";
        r.taxa[0].count = "ca. 20 €";
        // A CRLF and a double blank inside the description, which must stay as they are.
        r.description = "Ein \"alter\" Weg\r\nmit  Blanks";
        QTest::newRow("quotes and Windows-1252 characters") << r;
    }
    {
        ObservationRecord r = record();
        r.observers = {"Müller, Hans", "Böhm, Käthe"};
        QTest::newRow("several observers") << r;
        // Observers missing from the form's list must still be saved back, in their order.
        r.observers = {"Neu, Nina", "Müller, Hans", "Zuletzt, Zora"};
        QTest::newRow("observers not in the list") << r;
    }
    // One row per spatial system, each with a reference in that system's format.
    const struct {
        const char *system, *reference;
    } systems[] = {{"LTLN", "49,45187N;6,66072E"}, {"GKr2", "2512345;5412345"}, {"GKr4", "4512345;5412345"},
                   {"GKr5", "5512345;5412345"},    {"QQQ", "5408/132"},         {"QYX", "5408/235"}};
    for (const auto &s : systems) {
        ObservationRecord r = record();
        r.system = SystemChoice::spatial(QString::fromUtf8(s.system));
        r.spatialReference = QString::fromUtf8(s.reference);
        QTest::addRow("%s", s.system) << r;
    }
    {
        // Spatial and grid reference both set, once for each grid system.
        ObservationRecord r = record();
        r.system = SystemChoice::spatial("QQQ");
        r.spatialReference = "5408/132";
        r.gridReference = "5408/132";
        QTest::newRow("grid reference QQQ") << r;
        r.system = SystemChoice::spatial("QYX");
        r.spatialReference = "5408/235";
        r.gridReference = "5408/235";
        r.gridSystem = SystemChoice::grid("QYX");
        QTest::newRow("grid reference QYX") << r;
    }
    {
        // A period instead of a day, an altitude range, and no radius or sample type.
        ObservationRecord r = record("Wegrand", "04.2010-05.2010");
        r.radius.clear();
        r.sampleType.clear();
        r.altitude = "300-450";
        QTest::newRow("period, no radius, no sample type") << r;
    }
}

void TestRecords::unchangedRoundTrip()
{
    QFETCH(ObservationRecord, saved);
    // Where the settings allow a record without its radius.
    if (saved.radius.isEmpty())
        fx_.app->writeIni("[Settings]\r\nUSR=FALSE\r\n");
    const QString path = writeRecord("r.csv", saved);
    const QByteArray before = bytesOf(path);
    QVERIFY(!before.isEmpty());
    // Opening succeeds and leaves the form marked as saved, so only reading and writing are in
    // play.
    QVERIFY(fx_.form->openRecord(path));
    QVERIFY(!fx_.form->recordUnsaved());
    // Saving onto the same path. The replace question is answered Yes, since no answers are
    // queued.
    fx_.msgs->savePath = path;
    fx_.msgs->shown.clear();
    save();
    QCOMPARE(fx_.msgs->shown.constLast().text, "Datei gespeichert: " + path);
    // Identical bytes: reading and writing lose nothing for this row.
    QCOMPARE(bytesOf(path), before);
}

void TestRecords::listShowsEveryFile()
{
    writeRecord("a.csv", record());
    // A file of another program, whose first line is not a record's header.
    writeBytes(data("fremd.csv"), "Name;Wert\r\n");
    // Two records with the same locality joined into one file by RecordFile::combine.
    writeBytes(data("zusammen.csv"),
               RecordFile::combine({CsvExport::prepareFile(record("Bach", "03.05.2010")).bytes,
                                    CsvExport::prepareFile(record("Bach", "02.05.2010")).bytes}));
    openRecords([&](TRecordsWindow *window) {
        // The combined file, whose records are newer than a.csv, comes first. The foreign file,
        // having no date, comes last.
        QCOMPARE(column(window, TRecordsWindow::FileName), QStringList({"zusammen.csv", "a.csv", "fremd.csv"}));
        QCOMPARE(column(window, TRecordsWindow::Locality),
                 QStringList({"Zusammenfassung von 2 Aufnahmen", "Wegrand",
                              "Die erste Zeile ist nicht die Kopfzeile einer Aufnahme."}));
        // Taxa counted per file: 2 records × 2 taxa give 4 for the combined file, and the foreign
        // file shows none.
        QCOMPARE(column(window, TRecordsWindow::Taxa), QStringList({"4", "2", ""}));
        // A click on a header sorts by that column.
        auto *table = controlOf<QTableView>(*window, "TabelleAufnahmen");
        table->sortByColumn(TRecordsWindow::FileName, Qt::AscendingOrder);
        QCOMPARE(column(window, TRecordsWindow::FileName), QStringList({"a.csv", "fremd.csv", "zusammen.csv"}));
        // A foreign file says why it cannot be opened, and the window stays.
        table->setCurrentIndex(table->model()->index(1, 0));
        QTest::keyClick(table, Qt::Key_Return);
        QVERIFY(window->isVisible());
        QVERIFY(fx_.msgs->shown.constLast().text.contains("kann nicht geöffnet werden"));
    });
    // Nothing was reopened, since the only Enter went to the foreign file.
    QVERIFY(fx_.form->reopenedFile().isEmpty());
}

void TestRecords::unsavedFormIsAskedAbout()
{
    const QString path = writeRecord("a.csv", record());
    // A typed locality makes the form unsaved, so opening a record first asks about it.
    control<QLineEdit>("Edit3")->setText("Getippt");
    fx_.msgs->answers = {Messages::Answer::Cancel};
    // The queued Cancel refuses the open, and the form keeps the typed text.
    QVERIFY(!fx_.form->openRecord(path));
    QCOMPARE(fx_.msgs->shown.constLast().buttons.no, QStringLiteral("Abbrechen"));
    for (const RecordingMessages::Shown &box : std::as_const(fx_.msgs->shown))
        if (box.text.contains("existiert bereits"))
            QVERIFY(!box.buttons.yesIsDefault);
    QCOMPARE(control<QLineEdit>("Edit3")->text(), QStringLiteral("Getippt"));
    // With the answer list used up, the question is answered Yes and the record replaces the typed
    // text.
    QVERIFY(fx_.form->openRecord(path));
    QCOMPARE(control<QLineEdit>("Edit3")->text(), QStringLiteral("Wegrand"));
    // The reopened record is in its file: no draft until it changes.
    fx_.form->writeDraft();
    QVERIFY(!QFile::exists(fx_.form->draftPath()));
    // A change after opening makes a draft appear and the record count as unsaved.
    control<QLineEdit>("Edit3")->setText("Wegrand, geändert");
    fx_.form->writeDraft();
    QVERIFY(QFile::exists(fx_.form->draftPath()));
    QVERIFY(fx_.form->recordUnsaved());
}

void TestRecords::combineThree()
{
    const QList<ObservationRecord> records = {record("A", "01.05.2010"), record("B", "03.06.2010"),
                                              record("C", "02.05.2010")};
    for (int i = 0; i < records.size(); ++i)
        writeRecord(QStringLiteral("%1.csv").arg(i), records[i]);
    // The name the save dialog proposes: the earliest and latest of the three dates, here A's and
    // B's, with dots turned into underscores.
    const QString target = data("Zusammenfassung_01_05_2010_bis_03_06_2010.csv");
    fx_.msgs->savePath = target;
    openRecords([&](TRecordsWindow *window) {
        auto *table = controlOf<QTableView>(*window, "TabelleAufnahmen");
        // Ctrl+A in the table selects every row; Alt+Z then presses the combine button.
        table->setFocus();
        QTest::keyClick(table, Qt::Key_A, Qt::ControlModifier);
        // A mnemonic presses its button after the button's press animation.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::AltModifier);
        // QTRY waits for the delayed button press and the save that follows it.
        QTRY_VERIFY2(!fx_.msgs->saveDialogs.isEmpty(), qPrintable(fx_.msgs->texts().join('|')));
        QCOMPARE(fx_.msgs->saveDialogs.constLast().title, QStringLiteral("Daten speichern"));
        QCOMPARE(fx_.msgs->saveDialogs.constLast().fileName,
                 QStringLiteral("Zusammenfassung_01_05_2010_bis_03_06_2010"));
        // Listed as what it is, never as a record of its own.
        const QStringList localities = column(window, TRecordsWindow::Locality);
        // Four rows: the three records and the new combined file.
        QCOMPARE(localities.size(), 4);
        QVERIFY(localities.contains(QStringLiteral("Zusammenfassung von 3 Aufnahmen")));
    });
    const QByteArray combined = bytesOf(target);
    // One header line for the whole combined file.
    QCOMPARE(combined.count("\"Sippe\",\"Status\""), 1);
    // 1 header + 3 records × 2 taxa = 7 lines, each ending in CRLF.
    QCOMPARE(combined.count("\r\n"), 1 + 3 * 2);
    // In the table's order: newest date first.
    const RecordFile::Read read = RecordFile::parse(combined);
    QCOMPARE(read.outcome, RecordFile::Read::Outcome::Combined);
    QStringList localities;
    for (const RecordFile::SavedRecord &r : read.records)
        localities << r.locality;
    // Newest first, by the records' dates: B, then C, then A.
    QCOMPARE(localities, QStringList({"B", "C", "A"}));
}

// Ctrl+A in a folder that holds an earlier combined file and a file of
// another program: the single records are combined, the two named.
void TestRecords::combineAllLeavesOutWhatIsNoSingleRecord()
{
    writeRecord("a.csv", record("A", "01.05.2010"));
    writeRecord("b.csv", record("B", "02.05.2010"));
    // c.csv in full, followed by a.csv without its first line. indexOf("\r\n") + 2 skips the
    // header and its CRLF, which gives a combined file of two records.
    QByteArray earlier = bytesOf(writeRecord("c.csv", record("C", "03.05.2010")));
    earlier += bytesOf(data("a.csv")).mid(bytesOf(data("a.csv")).indexOf("\r\n") + 2);
    QFile combined(data("Zusammenfassung_alt.csv"));
    QVERIFY(combined.open(QIODevice::WriteOnly));
    combined.write(earlier);
    combined.close();
    QFile foreign(data("fremd.csv"));
    QVERIFY(foreign.open(QIODevice::WriteOnly));
    foreign.write("Art;Anzahl\r\nAbies alba;3\r\n");
    foreign.close();
    const QString target = data("Zusammenfassung_neu.csv");
    fx_.msgs->savePath = target;
    openRecords([&](TRecordsWindow *window) {
        auto *table = controlOf<QTableView>(*window, "TabelleAufnahmen");
        table->setFocus();
        QTest::keyClick(table, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::AltModifier);
        QTRY_VERIFY2(!fx_.msgs->saveDialogs.isEmpty(), qPrintable(fx_.msgs->texts().join('|')));
        // The proposed name spans only the dates of a, b and c. Neither the earlier combined file
        // nor the foreign one counted.
        QCOMPARE(fx_.msgs->saveDialogs.constLast().fileName,
                 QStringLiteral("Zusammenfassung_01_05_2010_bis_03_05_2010"));
    });
    const RecordFile::Read read = RecordFile::parse(bytesOf(target));
    QCOMPARE(read.outcome, RecordFile::Read::Outcome::Combined);
    // Three records: only the single files, not the two inside the earlier combined file.
    QCOMPARE(read.records.size(), 3);
    const QString said = fx_.msgs->texts().constLast();
    // One message reports the combination and names each left-out file with its reason.
    QVERIFY2(said.startsWith("3 Aufnahmen zusammengefasst. Datei gespeichert: " + target), qPrintable(said));
    QVERIFY2(said.contains("Zusammenfassung_alt.csv (fasst 2 Aufnahmen zusammen)"), qPrintable(said));
    QVERIFY2(said.contains("fremd.csv ("), qPrintable(said));
}

void TestRecords::sameEventIsAskedAbout()
{
    const QString first = writeRecord("erste.csv", record());
    QVERIFY(fx_.form->openRecord(first));
    // A new record after an open keeps the date, as nextRecordKeepsTheFieldDay shows. With the
    // same locality, reference and radius below, it is the same event as erste.csv.
    fx_.form->MenuItemNewRecordClick(nullptr);
    // The same date, locality and spatial reference once more.
    control<QLineEdit>("Edit3")->setText("Wegrand");
    control<QLineEdit>("Edit5")->setText("3512345;5412345");
    control<QLineEdit>("Edit2")->setText("25");
    control("Edit1")->setFocus();
    // Typed into the taxon entry and confirmed, so the record has a taxon to save.
    QTest::keyClicks(control("Edit1"), "car acu");
    QTest::keyClick(control("Edit1"), Qt::Key_Return);
    fx_.msgs->savePath = data("zweite.csv");
    // The queued Cancel goes to the same-event question, which is asked before anything is
    // written.
    fx_.msgs->answers = {Messages::Answer::Cancel};
    save();
    const QStringList texts = fx_.msgs->texts();
    QVERIFY2(texts.join('|').contains("erste.csv"), qPrintable(texts.join('|')));
    // The next-to-last box is that question; the last one reports the cancelled save.
    QCOMPARE(fx_.msgs->shown[fx_.msgs->shown.size() - 2].buttons.yes, QStringLiteral("&Trotzdem speichern"));
    QVERIFY(!fx_.msgs->shown[fx_.msgs->shown.size() - 2].buttons.yesIsDefault);
    QCOMPARE(texts.constLast(), QStringLiteral("Speichern abgebrochen"));
    QVERIFY(!QFile::exists(data("zweite.csv")));

    // Saved after "Ja"; a second Ctrl+S with nothing changed asks again.
    fx_.msgs->answers.clear();
    // No answers are queued, so the question gets Yes and the file is written.
    save();
    QVERIFY(QFile::exists(data("zweite.csv")));
    fx_.msgs->savePath = data("dritte.csv");
    fx_.msgs->answers = {Messages::Answer::Cancel};
    fx_.msgs->shown.clear();
    save();
    // erste.csv and zweite.csv now both hold this event, so the question may name either of them.
    QVERIFY(fx_.msgs->texts().join('|').contains("zweite.csv") || fx_.msgs->texts().join('|').contains("erste.csv"));
    QVERIFY(!QFile::exists(data("dritte.csv")));
}

// The file was edited from outside after it was opened: saving back asks,
// and Enter keeps the other edit; asked to, it replaces it, and a second
// save of the form's own file asks no more.
void TestRecords::fileChangedSinceOpeningIsAskedAbout()
{
    const QString path = writeRecord("a.csv", record("Bachufer"));
    QVERIFY(fx_.form->openRecord(path));
    control<QLineEdit>("Edit3")->setText("Bachufer, Nordseite");
    QByteArray outside = bytesOf(path);
    // The outside edit changes the locality in the file behind the form's back.
    outside.replace("Bachufer", "Bachaue");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(outside);
    file.close();

    const QString question = "Die Datei \"" + path
        + "\" wurde seit dem Öffnen geändert.\n\r"
          "Soll sie trotzdem durch die Aufnahme im Formular ersetzt werden?";
    fx_.msgs->savePath = path;
    fx_.msgs->shown.clear();
    // Answers go to the boxes in the order they come up. With a Cancel among them the save stops,
    // and the outside edit stays.
    fx_.msgs->answers = {Messages::Answer::Yes, Messages::Answer::Cancel};
    QVERIFY(fx_.form->DatenSpeichern());
    QVERIFY2(fx_.msgs->texts().contains(question), qPrintable(fx_.msgs->texts().join('|')));
    QCOMPARE(fx_.msgs->texts().constLast(), QStringLiteral("Speichern abgebrochen"));
    QCOMPARE(bytesOf(path), outside);

    fx_.msgs->shown.clear();
    // Yes to both questions: the form's record replaces the file.
    fx_.msgs->answers = {Messages::Answer::Yes, Messages::Answer::Yes};
    QVERIFY(fx_.form->DatenSpeichern());
    QVERIFY(fx_.msgs->texts().contains(question));
    QCOMPARE(fx_.msgs->texts().constLast(), "Datei gespeichert: " + path);
    QVERIFY(bytesOf(path).contains("Bachufer, Nordseite"));

    fx_.msgs->shown.clear();
    // After its own save the form knows the file's current state, so only the replace question is
    // left.
    fx_.msgs->answers = {Messages::Answer::Yes};
    QVERIFY(fx_.form->DatenSpeichern());
    QVERIFY(!fx_.msgs->texts().contains(question));
    QCOMPARE(fx_.msgs->texts().constLast(), "Datei gespeichert: " + path);
}

void TestRecords::nextRecordKeepsTheFieldDay()
{
    ObservationRecord r = record();
    // One observer from the list and one not in it.
    r.observers = {"Schäfer, Jürgen", "Nicht, Gelistet"};
    r.gridReference = "5408/132";
    r.description = "Hang";
    r.altitude = "300";
    QVERIFY(fx_.form->openRecord(writeRecord("a.csv", r)));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_N, Qt::ControlModifier);
    const ObservationRecord next = fx_.form->currentRecord();
    QCOMPARE(next.observers, r.observers);
    QCOMPARE(next.system, r.system);
    QCOMPARE(next.gridSystem, r.gridSystem);
    QCOMPARE(next.sampleType, r.sampleType);
    QCOMPARE(next.date, r.date);
    // Everything tied to one place is emptied.
    for (const QString &emptied :
         {next.locality, next.spatialReference, next.radius, next.gridReference, next.description, next.altitude})
        QCOMPARE(emptied, QString());
    QVERIFY(next.taxa.isEmpty());
    // The next record belongs to no file, so saving it cannot replace the one just opened.
    QVERIFY(fx_.form->reopenedFile().isEmpty());
    QCOMPARE(focusedControl(), QStringLiteral("Edit3"));
    // The observer the list lacks is shown marked.
    auto *observers = control<QListWidget>("CheckListBox1");
    QCOMPARE(observers->item(2)->text(), QStringLiteral("Nicht, Gelistet (nicht in der Liste)"));

    // With something typed, it asks first; "Abbrechen" keeps the form.
    control<QLineEdit>("Edit3")->setText("Neu");
    // Cancel to the unsaved-form question keeps the typed locality.
    fx_.msgs->answers = {Messages::Answer::Cancel};
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_N, Qt::ControlModifier);
    QCOMPARE(control<QLineEdit>("Edit3")->text(), QStringLiteral("Neu"));
}

void TestRecords::deleteMovesToTrash()
{
    const QString keep = writeRecord("bleibt.csv", record("A", "01.05.2010"));
    const QString gone = writeRecord("weg.csv", record("B", "02.05.2010"));
    const QByteArray bytes = bytesOf(gone);
    openRecords([&](TRecordsWindow *window) {
        auto *table = controlOf<QTableView>(*window, "TabelleAufnahmen");
        table->setFocus();
        // Row 0 is weg.csv, the newer date.
        table->selectRow(0);
        // Cancel to the move question leaves the file in place.
        fx_.msgs->answers = {Messages::Answer::Cancel};
        QTest::keyClick(table, Qt::Key_Delete);
        QVERIFY(QFile::exists(gone));
        table->selectRow(0);
        // The answer list is empty again, so this question gets Yes and the file moves.
        QTest::keyClick(table, Qt::Key_Delete);
        QCOMPARE(fx_.msgs->shown.constLast().buttons.yes, QStringLiteral("&Verschieben"));
        QCOMPARE(column(window, TRecordsWindow::FileName), QStringList({"bleibt.csv"}));
    });
    QVERIFY(QFile::exists(keep));
    QVERIFY(!QFile::exists(gone));
    // The trash folder Papierkorb inside Data holds the file with its bytes unchanged.
    QCOMPARE(bytesOf(data("Papierkorb/weg.csv")), bytes);
}

// A record under a name from an old system (Latin-1, no UTF-8) is listed
// under its readable form, combined with "Alle", found by the duplicate
// check and moved into the trash under its own bytes.
void TestRecords::oddNamesListedCombinedCheckedAndDeleted()
{
    // The name is built as raw bytes rather than as a QString, because the last byte before ".csv"
    // is not valid UTF-8.
    const QByteArray odd = QFile::encodeName(data(QString())) + "caf\xe9.csv";
    const QByteArray bytes = CsvExport::prepareFile(record("Café am Hang", "03.05.2010")).bytes;
    // POSIX open with O_EXCL creates the file under exactly these bytes and fails if it already
    // exists.
    const int fd = ::open(odd.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    QVERIFY(fd >= 0);
    QCOMPARE(::write(fd, bytes.constData(), size_t(bytes.size())), ssize_t(bytes.size()));
    ::close(fd);
    writeRecord("a.csv", record("A", "01.05.2010"));

    // The duplicate check knows it.
    RecordFolder::Catalog catalog;
    // The duplicate check searches the Data folder for an event matching this record.
    const auto found = catalog.sameEvent(data(QString()), record("Café am Hang", "03.05.2010"), QString());
    QVERIFY(found);
    // Reported under its readable name, not its raw bytes.
    QCOMPARE(found->fileName, QStringLiteral("café.csv"));

    const QString target = data("Zusammenfassung.csv");
    fx_.msgs->savePath = target;
    openRecords([&](TRecordsWindow *window) {
        QCOMPARE(column(window, TRecordsWindow::FileName), QStringList({"café.csv", "a.csv"}));
        auto *table = controlOf<QTableView>(*window, "TabelleAufnahmen");
        table->setFocus();
        QTest::keyClick(table, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::AltModifier);
        // Waits until the combined file exists before its records are counted.
        QTRY_VERIFY2(QFile::exists(target), qPrintable(fx_.msgs->texts().join('|')));
        QCOMPARE(RecordFile::parse(bytesOf(target)).records.size(), 2);
        // Both go into the trash, the odd one under its own name.
        table->setFocus();
        table->clearSelection();
        // Selects every row except the new combined file, which stays.
        for (int row = 0; row < table->model()->rowCount(); ++row)
            if (table->model()->index(row, TRecordsWindow::FileName).data().toString() != "Zusammenfassung.csv")
                table->selectionModel()->select(table->model()->index(row, 0),
                                                QItemSelectionModel::Select | QItemSelectionModel::Rows);
        fx_.msgs->shown.clear();
        QTest::keyClick(table, Qt::Key_Delete);
        QCOMPARE(fx_.msgs->shown.size(), 1); // the question only, no failure
        QCOMPARE(column(window, TRecordsWindow::FileName), QStringList({"Zusammenfassung.csv"}));
    });
    // The trash holds the file under the same bytes, and the original path no longer exists.
    QCOMPARE(::access((QFile::encodeName(data("Papierkorb/")) + "caf\xe9.csv").constData(), F_OK), 0);
    QCOMPARE(::access(odd.constData(), F_OK), -1);
}

// A trash folder that is a link elsewhere is not used; a file deleted from
// outside after the list was shown is named with a German reason.
void TestRecords::trashThatIsALinkAndVanishedFiles()
{
    QTemporaryDir elsewhere;
    // Data/Papierkorb is made a symbolic link to another folder before anything is deleted.
    QVERIFY(QFile::link(elsewhere.path(), data("Papierkorb")));
    const QString kept = writeRecord("bleibt.csv", record("A", "01.05.2010"));
    openRecords([&](TRecordsWindow *window) {
        auto *table = controlOf<QTableView>(*window, "TabelleAufnahmen");
        table->setFocus();
        QTest::keyClick(table, Qt::Key_A, Qt::ControlModifier);
        // The move question is answered Yes, since no answers are queued.
        QTest::keyClick(table, Qt::Key_Delete);
        const QString said = fx_.msgs->texts().constLast();
        // The move is refused per file with the reason, and the row stays in the table.
        QVERIFY2(said.contains("bleibt.csv: Der Ordner \"Papierkorb\" ist ein Verweis"), qPrintable(said));
        QCOMPARE(column(window, TRecordsWindow::FileName), QStringList({"bleibt.csv"}));
    });
    QVERIFY(QFile::exists(kept));
    // Nothing was moved through the link.
    QVERIFY(QDir(elsewhere.path()).isEmpty());

    // Removes the link, not its target; the next delete has to create a real trash folder.
    QVERIFY(QFile::remove(data("Papierkorb")));
    const QString gone = writeRecord("weg.csv", record("B", "02.05.2010"));
    openRecords([&](TRecordsWindow *window) {
        auto *table = controlOf<QTableView>(*window, "TabelleAufnahmen");
        table->setFocus();
        QTest::keyClick(table, Qt::Key_A, Qt::ControlModifier);
        // The file vanishes after the list was read, so the window still shows its row.
        QVERIFY(QFile::remove(gone));
        fx_.msgs->shown.clear();
        QTest::keyClick(table, Qt::Key_Delete);
        const QString said = fx_.msgs->texts().constLast();
        QVERIFY2(said.endsWith("weg.csv: Die Datei existiert nicht mehr."), qPrintable(said));
        // Both rows go: bleibt.csv into the new trash folder, and weg.csv dropped from the list
        // with its reason.
        QCOMPARE(column(window, TRecordsWindow::FileName), QStringList());
    });
    QVERIFY(!QFile::exists(kept));
    QVERIFY(QFile::exists(data("Papierkorb/bleibt.csv")));
}

// "Aufnahmen", three records chosen with Shift+Down (a single day in
// LTLN, a period in Gauss-Krüger, an MTB quadrant), Alt+D, Enter in the
// dataset dialog of the first export and in the desktop's save dialog: one
// zip of three events and their occurrences whose descriptors validate.
void TestRecords::darwinCoreOfThreeByKeyboard()
{
    ObservationRecord day = record("Bachufer", "01.05.2010");
    day.spatialReference = "49,45187N;6,66071E";
    day.system = SystemChoice::spatial("LTLN");
    ObservationRecord period = record("Hangwiese", "03.06.2010-05.06.2010");
    period.spatialReference = "3512345;5412345";
    period.system = SystemChoice::spatial("GKr3");
    ObservationRecord quadrant = record("Quadrant", "06.2010");
    quadrant.spatialReference = "5408/1";
    quadrant.system = SystemChoice::spatial("QQQ");
    // A third taxon, so the three records hold 2 + 2 + 3 = 7 taxa.
    quadrant.taxa.append({"Carex acuta", "", "", "ca. 20"});
    writeRecord("tag.csv", day);
    writeRecord("zeitraum.csv", period);
    writeRecord("quadrant.csv", quadrant);
    // A foreign file, to show that it is never part of the export.
    writeBytes(data("fremd.csv"), "Art;Anzahl\r\nAbies alba;3\r\n");
    // The save dialog is a real QFileDialog, which typeIntoDialogs answers with Enter, instead of
    // a recorded path.
    fx_.msgs->desktopSaveDialog = true;
    // Named for the first and the last day the records cover (June 2010 ends
    // on the 30th).
    const QString zipPath = data("Nembra_01_05_2010_bis_30_06_2010.zip");

    QStringList eventIds;
    // Selects the top three rows and exports them. dialogs lists the dialog classes expected to
    // come up, in order.
    auto exportChosen = [&](TRecordsWindow *window, const QStringList &dialogs) {
        auto *table = controlOf<QTableView>(*window, "TabelleAufnahmen");
        table->setFocus();
        // Newest first; the foreign file, without a date, last.
        QTest::keyClick(table, Qt::Key_Home);
        // Two Shift+Down presses extend the selection from the first row to the third.
        QTest::keyClick(table, Qt::Key_Down, Qt::ShiftModifier);
        QTest::keyClick(table, Qt::Key_Down, Qt::ShiftModifier);
        QCOMPARE(table->selectionModel()->selectedRows().size(), 3);
        DialogsTyped typed;
        typeIntoDialogs(typed, window);
        // The export counts as finished once a new message box has been recorded.
        const qsizetype before = fx_.msgs->shown.size();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_D, Qt::AltModifier);
        QTRY_VERIFY_WITH_TIMEOUT(fx_.msgs->shown.size() > before, 20000);
        QCOMPARE(typed.seen, dialogs);
        QCOMPARE(fx_.msgs->saveDialogs.constLast().title, QStringLiteral("Darwin-Core-Archiv speichern"));
        QCOMPARE(fx_.msgs->saveDialogs.constLast().filterPattern, QStringLiteral("*.zip"));
    };
    // First export: the dataset dialog comes up, then the save dialog.
    openRecords([&](TRecordsWindow *window) { exportChosen(window, {"TDarwinCoreDialog", "QFileDialog"}); });
    QCOMPARE(fx_.msgs->texts().constLast(),
             "3 Aufnahmen mit 7 Sippen exportiert.\n\rDatei gespeichert: " + QFileInfo(zipPath).absoluteFilePath());

    const QMap<QString, QByteArray> files = DarwinCoreCheck::unzipStored(bytesOf(zipPath));
    QCOMPARE(files.keys(), QStringList({"eml.xml", "event.txt", "meta.xml", "occurrence.txt"}));
    const QStringList events = QString::fromUtf8(files["event.txt"]).split('\n', Qt::SkipEmptyParts);
    const QStringList occurrences = QString::fromUtf8(files["occurrence.txt"]).split('\n', Qt::SkipEmptyParts);
    // One header line plus one line per event, and one plus one per taxon for the occurrences.
    QCOMPARE(events.size(), 1 + 3);
    QCOMPARE(occurrences.size(), 1 + 7);
    for (const QString &event : events.mid(1)) {
        // The first tab-separated column is the event's identifier, and it must appear in exactly
        // one event line.
        eventIds.append(event.section('\t', 0, 0));
        QCOMPARE(events.filter(eventIds.constLast()).size(), 1);
    }
    // Every occurrence points by its first column at one of the events.
    for (const QString &occurrence : occurrences.mid(1))
        QVERIFY(eventIds.contains(occurrence.section('\t', 0, 0)));
    // The schemas are checked only where DarwinCoreCheck can validate; otherwise a warning records
    // the skip.
    if (DarwinCoreCheck::canValidate()) {
        QCOMPARE(DarwinCoreCheck::schemaErrors(files["meta.xml"], DarwinCoreCheck::MetaSchema), QString());
        QCOMPARE(DarwinCoreCheck::schemaErrors(files["eml.xml"], DarwinCoreCheck::EmlSchema), QString());
    } else {
        qWarning("skipped: xmllint is not on this machine, the descriptors are not checked against the schemas");
    }
    // The first export stored a dataset namespace, which must parse as a UUID, and the licence in
    // the ini.
    const ProfileFile ini(fx_.app->path() + "Nembra.ini");
    QVERIFY(!QUuid::fromString(ini.readString("DarwinCore", "Namespace", QString())).isNull());
    QCOMPARE(ini.readString("DarwinCore", "Licence", QString()), QStringLiteral("CC-BY-4.0"));

    // Again: no dataset dialog, the replace question, the same identifiers.
    openRecords([&](TRecordsWindow *window) { exportChosen(window, {"QFileDialog"}); });
    QVERIFY2(fx_.msgs->texts().join('|').contains("existiert bereits"), qPrintable(fx_.msgs->texts().join('|')));
    // The replace question is the cautious one: Enter keeps the file.
    for (const RecordingMessages::Shown &box : std::as_const(fx_.msgs->shown))
        if (box.text.contains("existiert bereits"))
            QVERIFY(!box.buttons.yesIsDefault);
    // The second archive holds every event identifier of the first, so identifiers stay the same
    // across exports.
    const QByteArray again = DarwinCoreCheck::unzipStored(bytesOf(zipPath))["event.txt"];
    for (const QString &id : std::as_const(eventIds))
        QVERIFY(again.contains(id.toUtf8()));

    // An archive under a record file's name is refused before anything is
    // asked about replacing that file, which stays as it was.
    fx_.msgs->shown.clear();
    // From here the recorder answers the save dialog with a record's .csv path.
    fx_.msgs->desktopSaveDialog = false;
    fx_.msgs->savePath = data("quadrant.csv");
    const QByteArray recordBefore = bytesOf(data("quadrant.csv"));
    QVERIFY(!recordBefore.isEmpty());
    openRecords([&](TRecordsWindow *) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_D, Qt::AltModifier);
        QTRY_VERIFY(!fx_.msgs->shown.isEmpty());
    });
    // Only the refusal is shown; no replace question is asked.
    QCOMPARE(fx_.msgs->shown.size(), 1);
    QVERIFY2(fx_.msgs->shown.constFirst().text.startsWith("Ein Darwin-Core-Archiv wird als .zip-Datei gespeichert"),
             qPrintable(fx_.msgs->shown.constFirst().text));
    QCOMPARE(bytesOf(data("quadrant.csv")), recordBefore);
}

// "Als Darwin Core exportieren…" in the menu: only for a saved record, and
// at the first export the dataset dialog, which keeps OK from taking a
// missing rights holder.
void TestRecords::darwinCoreOfTheSavedRecordFromTheMenu()
{
    const QString path = writeRecord("tag.csv", record("Bachufer", "01.05.2010"));
    fx_.msgs->savePath = data("eine.zip");
    // Alt+D opens the menu. When several items share a letter, QMenu moves to the next one instead
    // of triggering it, so the two presses of D end on the Darwin Core item, and Return triggers
    // it.
    auto chooseFromMenu = [&] {
        QTest::keyClick(fx_.form.get(), Qt::Key_D, Qt::AltModifier);
        QTRY_VERIFY(qobject_cast<QMenu *>(QApplication::activePopupWidget()));
        // "Position aus Datei…" comes first with the same letter.
        QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_D);
        QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_D);
        QCOMPARE(qobject_cast<QMenu *>(QApplication::activePopupWidget())->activeAction()->objectName(),
                 QStringLiteral("MenuItemDarwinCore"));
        QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Return);
    };

    // A typed, unsaved form, for which the export asks to save first.
    control<QLineEdit>("Edit3")->setText("Bachufer");
    chooseFromMenu();
    QTRY_COMPARE(fx_.msgs->texts().size(), 1);
    QVERIFY(fx_.msgs->texts().constFirst().startsWith("Bitte speichern Sie die Aufnahme zuerst"));
    QVERIFY(fx_.msgs->saveDialogs.isEmpty());

    QVERIFY(fx_.form->openRecord(path));
    fx_.msgs->shown.clear();
    DialogsTyped typed;
    // On its first visit, the answer clears the rights holder and presses Enter itself. On later
    // visits it returns false, so the timer presses Enter.
    bool holderAsked = false;
    typeIntoDialogs(typed, fx_.form.get(), [&](QWidget *dialog) {
        auto *holder = controlOf<QLineEdit>(*dialog, "EditRechteinhaber");
        if (holderAsked)
            return false;
        holderAsked = true;
        holder->clear();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        // Still open, at the field that is missing.
        if (dialog->isVisible() && QApplication::focusWidget() == holder)
            QTest::keyClicks(holder, "AG Flora");
        // true tells the timer to press no Enter for this tick.
        return true;
    });
    chooseFromMenu();
    QTRY_VERIFY_WITH_TIMEOUT(!fx_.msgs->saveDialogs.isEmpty(), 20000);
    QTRY_VERIFY(fx_.msgs->texts().constLast().startsWith("1 Aufnahme mit 2 Sippen exportiert."));
    // Listed twice: the dataset dialog stayed open after the refused OK and got Enter at the next
    // tick.
    QCOMPARE(typed.seen, QStringList({"TDarwinCoreDialog", "TDarwinCoreDialog"}));
    // The first box is the input check about the missing rights holder.
    QCOMPARE(fx_.msgs->shown.constFirst().kind, Kind::InputCheck);
    QVERIFY(fx_.msgs->texts().constFirst().startsWith("Bitte geben Sie den Rechteinhaber an"));
    // The proposed name carries the saved record's date.
    QCOMPARE(fx_.msgs->saveDialogs.constLast().fileName, QStringLiteral("Nembra_01_05_2010"));
    QCOMPARE(ProfileFile(fx_.app->path() + "Nembra.ini").readString("DarwinCore", "RightsHolder", QString()),
             QStringLiteral("AG Flora"));
    // Four entries, as in the export from the records window.
    QCOMPARE(DarwinCoreCheck::unzipStored(bytesOf(data("eine.zip"))).size(), 4);
}

// "Aufnahmen", Ctrl+A, Alt+E: the password asked (a wrong one first, then
// asked again), three samples in the warehouse and the one with a taxon it
// lacks held back with its message; again: nothing new. The password is in
// no file the program wrote.
// A desktop keyring that never keeps anything in time, and says what it
// was asked.
struct SlowKeyring : SecretStore {
    // Each call appended in order, so the test can check which calls came.
    QStringList asked;
    // Finds nothing, like a keyring with no stored password.
    std::optional<QString> read(const QString &) override
    {
        asked.append("read");
        return std::nullopt;
    }
    // Reports that the password could not be kept.
    bool write(const QString &, const QString &) override
    {
        asked.append("write");
        return false;
    }
    void forget(const QString &) override { asked.append("forget"); }
};

void TestRecords::sendToThePortalByKeyboard()
{
    FakeWarehouse warehouse;
    SlowKeyring keyring;
    // Installs the keyring for this test. Restore below removes it on every way out of the test,
    // including a failed check's early return.
    setSecretStore(&keyring);
    struct Restore {
        ~Restore() { setSecretStore(nullptr); }
    } restore;
    {
        // Portal settings appended to the ini, pointing at the fake warehouse.
        QFile ini(fx_.app->path() + "Nembra.ini");
        QVERIFY(ini.open(QIODevice::Append));
        ini.write("[Portal]\r\nUrl=" + warehouse.url().toUtf8()
                  + "\r\nWebsiteId=1\r\nUserId=1\r\nSurveyId=1\r\nTaxonListId=1\r\nAltitudeAttribute=smpAttr:21\r\n"
                    "CountAttribute=occAttr:3\r\n");
    }
    ObservationRecord quadrant = record("Quadrant", "17.05.2010");
    quadrant.spatialReference = "6505/2";
    quadrant.system = SystemChoice::spatial("QQQ");
    ObservationRecord strip = record("Streifen", "18.05.2010");
    // Keeps record()'s reference, now in system GKr3.
    strip.system = SystemChoice::spatial("GKr3");
    ObservationRecord period = record("Zeitraum", "01.04.2010-15.04.2010");
    period.spatialReference = "49,47000N;6,62000E";
    period.system = SystemChoice::spatial("LTLN");
    ObservationRecord beech = record("Buchen", "19.05.2010");
    // Only a taxon the warehouse does not know, so this record is held back.
    beech.taxa = {{"Fagus sylvatica", "", "", ""}};
    writeRecord("quadrant.csv", quadrant);
    writeRecord("streifen.csv", strip);
    writeRecord("zeitraum.csv", period);
    writeRecord("buchen.csv", beech);

    QString said;
    // Each login dialog that comes up gets the next password, typed in order. datesShown is how
    // many rows show today's date in the Sent column afterwards.
    auto sendAll = [&](const QStringList &passwords, int datesShown = 3) {
        QStringList asked;
        said.clear();
        openRecords([&](TRecordsWindow *window) {
            auto *table = controlOf<QTableView>(*window, "TabelleAufnahmen");
            table->setFocus();
            QTest::keyClick(table, Qt::Key_A, Qt::ControlModifier);
            DialogsTyped typed;
            typeIntoDialogs(typed, window, [&](QWidget *dialog) {
                // The run's summary: what it says, then Enter closes it.
                if (auto *summary = qobject_cast<TPortalSummary *>(dialog)) {
                    said = summary->text();
                    return false;
                }
                auto *field = dialog->findChild<QLineEdit *>("EditPasswort");
                // Once there are more login dialogs than passwords, Enter is pressed instead of
                // typing.
                if (!field || asked.size() >= passwords.size())
                    return false;
                QTest::keyClicks(field, passwords[asked.size()]);
                asked.append(dialog->windowTitle());
                QTest::keyClick(field, Qt::Key_Return);
                return true;
            });
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_E, Qt::AltModifier);
            // Up to 30 seconds for the whole run against the fake warehouse.
            QTRY_VERIFY_WITH_TIMEOUT(!said.isEmpty(), 30000);
            // Back at the records window once the summary has closed.
            QTRY_VERIFY_WITH_TIMEOUT(QApplication::activeModalWidget() == window, 10000);
            // One login dialog per password given: the wrong password brings a second one.
            QCOMPARE(asked, QStringList(passwords.size(), "Anmeldung beim Portal"));
            QCOMPARE(column(window, TRecordsWindow::Sent).count(QDate::currentDate().toString("dd.MM.yyyy")),
                     datesShown);
        });
    };
    sendAll({"falsch", warehouse.secret});
    QCOMPARE(warehouse.faults, QStringList());
    // Three samples are created; the fourth record, with only the unknown taxon, is not sent.
    QCOMPARE(warehouse.created, 3);
    QVERIFY2(said.startsWith("3 Aufnahmen gesendet, 0 aktualisiert, 0 schon gesendet."), qPrintable(said));
    QVERIFY2(said.contains("Die Aufnahme \"buchen.csv\" wird nicht gesendet: Das Portal kennt die Sippe nicht: "
                           "Fagus sylvatica"),
             qPrintable(said));
    // The keyring was not asked before the user typed (nothing was stored
    // there), could not keep what was typed, and the run went on with it;
    // the user is told the password was not kept.
    QCOMPARE(keyring.asked, QStringList({"write", "forget", "write"}));
    QVERIFY2(said.contains("nicht im Schlüsselbund"), qPrintable(said));

    // Again: the password kept for the run, nothing new.
    sendAll({});
    // With an empty password list no login may come up, and nothing already sent is sent again.
    QVERIFY2(said.startsWith("0 Aufnahmen gesendet, 0 aktualisiert, 3 schon gesendet."), qPrintable(said));
    QCOMPARE(warehouse.created, 3);

    // A verifier rejects a taxon: "Prüfstatus holen" by keys shows it in
    // "Prüfung", the reason in the row's tooltip and below the table.
    const auto journal = Indicia::SendJournal::read(fx_.app->path() + Indicia::SendJournal::FileName);
    const Indicia::Sent *quadrantSent = journal->find(warehouse.url(), "quadrant.csv");
    // The warehouse marks one occurrence of quadrant.csv as rejected, with a reason.
    warehouse.verify(quadrantSent->occurrenceIds.value("Quercus robur").toInt(), "R", "", "Nicht Quercus robur.");
    openRecords([&](TRecordsWindow *window) {
        QCOMPARE(column(window, TRecordsWindow::Review).count("offen"), 3); // read after the run
        // Alt+P reads the review state of every sent record.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_P, Qt::AltModifier);
        QTRY_VERIFY2_WITH_TIMEOUT(fx_.msgs->texts().join('|').contains("Prüfstatus von 3 Aufnahmen gelesen"),
                                  qPrintable(fx_.msgs->texts().join('|')), 10000);
        QVERIFY2(fx_.msgs->texts().constLast().startsWith(
                     "Prüfstatus von 3 Aufnahmen gelesen: 0 angenommen, 1 abgelehnt, 0 fraglich, 2 offen."),
                 qPrintable(fx_.msgs->texts().constLast()));
        const int row = int(column(window, TRecordsWindow::FileName).indexOf("quadrant.csv"));
        auto *table = controlOf<QTableView>(*window, "TabelleAufnahmen");
        QCOMPARE(table->model()->index(row, TRecordsWindow::Review).data().toString(), QStringLiteral("abgelehnt"));
        QVERIFY(table->model()
                    ->index(row, TRecordsWindow::Review)
                    .data(Qt::ToolTipRole)
                    .toString()
                    .contains("Quercus robur: core admin: Nicht Quercus robur."));
        // Making the row current shows its review reason below the table.
        table->setCurrentIndex(table->model()->index(row, 0));
        QVERIFY(window->findChild<QLabel *>("LabelPruefung")->text().contains("Nicht Quercus robur."));
    });

    // Deleted in the portal and corrected here: shown as such, never as
    // "geändert"; "Senden…" asks once, and "Erneut senden" makes a new
    // sample under a new key.
    warehouse.deleteSample(quadrantSent->sampleId.toInt());
    // The file changes as well, so the record is changed here and deleted there at once.
    ObservationRecord corrected = quadrant;
    corrected.description = "nachgetragen";
    writeRecord("quadrant.csv", corrected);
    // Only two rows show today's date; the quadrant row shows the deletion instead.
    sendAll({}, 2);
    // Nothing is sent again without asking.
    QCOMPARE(warehouse.created, 3);
    QVERIFY2(said.contains("im Portal gelöscht"), qPrintable(said));
    openRecords(
        [&](TRecordsWindow *window) { QVERIFY(column(window, TRecordsWindow::Sent).contains("im Portal gelöscht")); });
    // Yes to the question whether to send the deleted record again.
    fx_.msgs->answers = {Messages::Answer::Yes};
    const qsizetype asked = fx_.msgs->shown.size();
    sendAll({});
    // Exactly one more box: the question about the deleted record.
    QCOMPARE(fx_.msgs->shown.size(), asked + 1);
    QVERIFY(fx_.msgs->shown.constLast().text.startsWith("Diese Aufnahme wurde im Portal gelöscht: quadrant.csv"));
    for (const RecordingMessages::Shown &box : std::as_const(fx_.msgs->shown))
        if (box.text.contains("existiert bereits"))
            QVERIFY(!box.buttons.yesIsDefault);
    // A fourth sample: the record sent again under a new key.
    QCOMPARE(warehouse.created, 4);
    // A further run asks nothing and creates nothing.
    sendAll({});
    QCOMPARE(warehouse.created, 4);
    QCOMPARE(fx_.msgs->shown.size(), asked + 1);

    // No file the program wrote holds the password.
    QVERIFY(QFile::exists(fx_.app->path() + Indicia::SendJournal::FileName));
    // Every file under the application folder, hidden files and subfolders included, is searched
    // for the password's bytes.
    QDirIterator files(fx_.app->path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        QVERIFY2(!bytesOf(path).contains(warehouse.secret.toUtf8()), qPrintable(path));
    }
}

// "Datei" → "Portal einrichten…" by keys: address, website, user, password,
// "Verbinden", the survey by its title, the taxon list's number, OK; the attributes proposed by their
// captions. Then "Aufnahmen", Ctrl+A, "Senden…" with a name the portal's list
// lacks: "Sippen zuordnen" lists the list's Carex names, Enter takes the
// first, the record is sent with it, and the choice is kept.
void TestRecords::portalSetUpByNameAndAnUnknownNameChosen()
{
    FakeWarehouse warehouse;
    ObservationRecord sedge = record("Seggenried", "17.05.2010");
    sedge.spatialReference = "6505/2";
    sedge.system = SystemChoice::spatial("QQQ");
    sedge.taxa = {{"Carex flavescens", "*", "", "3"}, {"Abies alba", "*", "", ""}};
    writeRecord("segge.csv", sedge);

    DialogsTyped typed;
    QString connected;
    bool surveyFocused = false;
    bool started = false;
    // Before the set-up starts, any other dialog gets false and so an Enter. Once started is true,
    // every dialog gets true, so the timer presses nothing while the set-up dialog waits for the
    // portal, or afterwards.
    typeIntoDialogs(typed, fx_.form.get(), [&](QWidget *dialog) {
        // Once; "Verbinden" waits for the portal while the timer goes on.
        if (dialog->windowTitle() != u"Portal einrichten" || started)
            return started;
        // Set before anything waits. The waits below run the event loop, and the timer's next
        // ticks re-enter this lambda for the same dialog.
        started = true;
        // The menu's popup has just closed: keys go to the dialog once it is
        // the active window, as on a desktop.
        (void)QTest::qWaitForWindowActive(dialog);
        QTest::keyClicks(QApplication::focusWidget(), warehouse.url());
        // Each Tab moves on to the website, the user and then the password.
        for (const QString &typedText : {QStringLiteral("1"), QStringLiteral("1"), warehouse.secret}) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QTest::keyClicks(QApplication::focusWidget(), typedText);
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_V, Qt::AltModifier);
        // A button's mnemonic clicks it a moment later, as a click is shown.
        auto *state = dialog->findChild<QLabel *>("LabelVerbindung");
        (void)QTest::qWaitFor([&] { return state->text().startsWith("Verbunden"); }, 10000);
        connected = state->text();
        // After connecting, the survey list should hold the focus.
        surveyFocused = QApplication::focusWidget()->objectName() == u"ComboErhebung";
        // D selects the survey whose title starts with that letter, as a combo box does with typed
        // keys.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_D);
        // The taxon list is listed nowhere: its number as the operator gives it.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTest::keyClicks(QApplication::focusWidget(), "1");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        return true;
    });
    QTest::keyClick(fx_.form.get(), Qt::Key_D, Qt::AltModifier);
    QTRY_VERIFY(qobject_cast<QMenu *>(QApplication::activePopupWidget()));
    // P triggers "Portal einrichten…" in the open menu.
    QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_P);
    QTRY_VERIFY(!connected.isEmpty());
    QCOMPARE(connected, QStringLiteral("Verbunden: 1 Erhebung."));
    QVERIFY(surveyFocused);
    QTRY_VERIFY(!QApplication::activeModalWidget());
    const auto portal = AppSettings::readPortal(fx_.app->path());
    QVERIFY(portal);
    QCOMPARE(portal->url, warehouse.url());
    QCOMPARE(portal->surveyId, 1);
    // The altitude and count attributes were never typed: they were proposed from the portal's
    // captions.
    QCOMPARE(portal->altitudeAttribute, QStringLiteral("smpAttr:21"));
    QCOMPARE(portal->countAttribute, QStringLiteral("occAttr:3"));
    QCOMPARE(portal->statusAttribute, QString());
    // Stopped so the set-up's handler sees no later dialog.
    typed.timer.stop();
    QApplication::setActiveWindow(fx_.form.get());
    QTRY_VERIFY(QApplication::focusWidget());

    QStringList candidates;
    QString said;
    openRecords([&](TRecordsWindow *window) {
        auto *table = controlOf<QTableView>(*window, "TabelleAufnahmen");
        table->setFocus();
        QTest::keyClick(table, Qt::Key_A, Qt::ControlModifier);
        DialogsTyped sending;
        typeIntoDialogs(sending, window, [&](QWidget *dialog) {
            if (auto *summary = qobject_cast<TPortalSummary *>(dialog))
                said = summary->text();
            // The choices of the first taxon combo, read on the first visit only.
            if (dialog->windowTitle() == u"Sippen zuordnen" && candidates.isEmpty()) {
                auto *combo = dialog->findChild<QComboBox *>("ComboSippe1");
                for (int i = 0; i < combo->count(); ++i)
                    candidates.append(combo->itemText(i));
            }
            return false; // Enter
        });
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_E, Qt::AltModifier);
        QTRY_VERIFY_WITH_TIMEOUT(!said.isEmpty(), 30000);
        QCOMPARE(sending.seen.filter("TPortalLogin").size(), 0); // the password of the set-up holds
    });
    QCOMPARE(warehouse.faults, QStringList());
    // The portal's names come first, then the two fixed choices.
    QCOMPARE(candidates.mid(candidates.size() - 2), QStringList({"nicht senden", "später entscheiden"}));
    QVERIFY2(candidates.contains("Carex flava L.") && candidates.contains("Carex flacca Schreb."),
             qPrintable(candidates.join('|')));
    QVERIFY2(said.startsWith("1 Aufnahme gesendet"), qPrintable(said));
    QCOMPARE(warehouse.created, 1);
    const QJsonArray occurrences = warehouse.occurrencesOf(25);
    QCOMPARE(occurrences.size(), 2);
    // The first two words of the first candidate; for "Carex flava L." this gives "Carex flava".
    const QString first = candidates.constFirst().section(' ', 0, 1);
    QCOMPARE(occurrences[0].toObject().value("values").toObject().value("taxon").toString(), first);
    const auto kept = Indicia::PortalTaxa::read(fx_.app->path() + Indicia::PortalTaxa::FileName);
    QVERIFY(kept);
    // The choice is kept in the portal taxa file, under this portal, taxon list 1 and the record's
    // name.
    QCOMPARE(kept->find(warehouse.url(), 1, "Carex flavescens")->portalName, candidates.constFirst());
}

// The records window with its new button and column, the dataset dialog,
// the portal's dialogs, "Sippen zuordnen" and a run's summary: at their smallest and at a large size every button,
// label and field is shown whole, inside the window. NEMBRA_SCREENSHOTS=dir
// keeps the pictures.
void TestRecords::newWindowsShowEveryControlWhole()
{
    writeRecord("a.csv", record("Ein Fundort mit einem langen Namen am Bach", "01.05.2010"));
    // Checks a window at its minimum size hint and at 1200 × 900. expandedTo keeps every size at
    // or above the minimum.
    const auto check = [](QWidget &window, const QString &name) {
        for (const QSize size : {window.minimumSizeHint(), QSize(1200, 900)}) {
            window.resize(size.expandedTo(window.minimumSizeHint()));
            QVERIFY(showActive(window));
            // A short wait lets the window lay out and paint before it is grabbed.
            QTest::qWait(50);
            const QImage shown = window.grab().toImage();
            // With NEMBRA_SCREENSHOTS set, each picture is saved in that folder as
            // name-widthxheight.png.
            if (qEnvironmentVariableIsSet("NEMBRA_SCREENSHOTS"))
                shown.save(QStringLiteral("%1/%2-%3x%4.png")
                               .arg(qEnvironmentVariable("NEMBRA_SCREENSHOTS"), name)
                               .arg(window.width())
                               .arg(window.height()));
            // Only visible buttons, labels, line edits and combo boxes are checked.
            for (QWidget *control : window.findChildren<QWidget *>()) {
                if (!control->isVisibleTo(&window)
                    || (!qobject_cast<QAbstractButton *>(control) && !qobject_cast<QLabel *>(control)
                        && !qobject_cast<QLineEdit *>(control) && !qobject_cast<QComboBox *>(control)))
                    continue;
                // The control's rectangle, mapped into window coordinates, must lie inside the
                // window.
                const QRect at(control->mapTo(&window, QPoint()), control->size());
                QVERIFY2(window.rect().contains(at), qPrintable(name + ": " + control->objectName()));
                // Word-wrapping labels may be narrower than their hint because they wrap. Every
                // other control must get at least its minimum width.
                if (!qobject_cast<QLabel *>(control) || !static_cast<QLabel *>(control)->wordWrap())
                    QVERIFY2(control->width() >= control->minimumSizeHint().width(),
                             qPrintable(name + ": " + control->objectName()));
            }
        }
    };
    openRecords([&](TRecordsWindow *window) {
        // The single record file is counted in the label.
        QCOMPARE(window->findChild<QLabel *>("LabelAnzahl")->text(), QStringLiteral("1 Datei"));
        check(*window, "aufnahmen");
    });
    // The other windows are built directly, with settings made up for this check, and checked the
    // same way.
    TDarwinCoreDialog dataset(DarwinCore::proposedSettings("Käthe Böhm"));
    check(dataset, "datensatz");
    TPortalDialog portal(
        Indicia::PortalSettings{"https://warehouse.example.org/", 1, 1, 1, 1, "smpAttr:21", "occAttr:3", {}, {}});
    check(portal, "portal");
    TPortalLogin login("Passwort für Benutzer 1 bei https://warehouse.example.org/:");
    check(login, "anmeldung");
    TPortalTaxaDialog taxa({{"Carex flavescens", {{8, "Carex flacca", "Schreb.", true, {}, {}}}, {}, {}},
                            {"Moos spec.", {}, "keine Verbindung zum Portal", {}}});
    check(taxa, "sippen");
    TPortalSummary summary("1 Aufnahme gesendet, 0 aktualisiert, 0 schon gesendet.", {{"a.csv", "gesendet", ""}}, true);
    check(summary, "ergebnis");
}

// The summary of a run of 200 records, each with the portal's words, on a
// screen of 1024 × 768: the window stays on the screen, its table scrolls,
// and its buttons are drawn inside it, where a user reaches them.
void TestRecords::summaryOfManyRecordsFitsTheScreen()
{
    QList<TPortalSummary::Row> rows;
    // Each row carries a long reason, so the table needs a scrollbar and wide text.
    for (int i = 0; i < 200; ++i)
        rows.append({QStringLiteral("aufnahme-%1.csv").arg(i), "vom Portal abgelehnt",
                     "Das Portal lehnt die Aufnahme ab: Spatial reference is not a recognisable grid square."});
    TPortalSummary summary("0 Aufnahmen gesendet, 0 aktualisiert, 0 schon gesendet.", rows, false);
    QVERIFY(showActive(summary));
    const QRect screen = summary.screen()->availableGeometry();
    // Meaningful only on a 1024 × 768 screen; skipped elsewhere.
    if (screen.size() != QSize(1024, 768))
        QSKIP("runs on the screen of 1024 × 768 that tst_records_xga gives it");
    // frameGeometry includes the title bar, so the whole window must fit the available height.
    QVERIFY2(summary.frameGeometry().height() <= screen.height(), qPrintable(QString::number(summary.height())));
    QVERIFY(summary.width() <= screen.width());
    const QImage shown = summary.grab().toImage();
    if (qEnvironmentVariableIsSet("NEMBRA_SCREENSHOTS"))
        shown.save(qEnvironmentVariable("NEMBRA_SCREENSHOTS") + "/ergebnis-200.png");
    auto *ok = summary.findChild<QPushButton *>("BtnOK");
    auto *copy = summary.findChild<QPushButton *>("BtnKopieren");
    for (QPushButton *button : {ok, copy}) {
        const QRect at(button->mapTo(&summary, QPoint()), button->size());
        QVERIFY(summary.rect().contains(at));
        // The button is drawn: its face differs from the window's background
        // somewhere along its middle line.
        const QColor background = shown.pixelColor(at.left() - 2 >= 0 ? at.left() - 2 : 0, at.center().y());
        bool drawn = false;
        // Scans the button's middle row for any pixel that differs from the background.
        for (int x = at.left(); x <= at.right() && !drawn; ++x)
            drawn = shown.pixelColor(x, at.center().y()) != background;
        QVERIFY(drawn);
    }
    auto *table = summary.findChild<QTableWidget *>("TabelleErgebnis");
    QCOMPARE(table->rowCount(), 200);
    QVERIFY(table->verticalScrollBar()->isVisible());
    // Enter takes OK; "Kopieren" gives every row.
    QVERIFY(summary.text().count('\n') == 200);
    // Enter takes OK and closes the summary.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QVERIFY(!summary.isVisible());
}

NEMBRA_WIDGET_TEST_MAIN(TestRecords)
#include "tst_records.moc"
