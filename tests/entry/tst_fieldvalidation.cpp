/*
 * Tests the data-entry form's field checks by driving it with real key events, mouse clicks,
 * clipboard pastes and input-method events through QTest. Before each slot, init builds a fresh
 * form with one taxon entry, two observer names and a fixed "today", and cleanup resets that
 * fixture. The form's messages, save dialogs and confirmation answers go through a recording
 * object, fx_.msgs. The tests read what it recorded and set the path and answers it returns. So
 * each check's outcome is asserted as message text, kind and caption, whether a file was written,
 * and which control holds the focus afterwards. Helpers find controls by object name, type text
 * key by key into whatever has the focus, and fill a complete record so that a single field can be
 * spoiled before saving.
 */
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "AppFolder.h"
#include "DozadiRad.h"
#include "MapGrid.h"
#include "NembraApplication.h"
#include "RecordingMessages.h"
#include "TStringGrid.h"
#include "WidgetTest.h"

using Kind = Messages::Kind;

// The keystroke filters, the checks on Enter, Tab and leaving a field, and the
// completeness check before saving, driven with real key events.
class TestFieldValidation : public QObject {
    Q_OBJECT
private slots:
    // init and cleanup run around every test slot by QTest's convention, and each slot ending in
    // _data fills the table that its namesake fetches row by row.
    void init();
    void cleanup();
    void filtersSwallowAndPass_data();
    void filtersSwallowAndPass();
    void escapeEmpties_data();
    void escapeEmpties();
    void enterMovesOn_data();
    void enterMovesOn();
    void dateNormalisedOnEnter();
    void invalidDateKeepsTheFocus();
    void boxTakingTheFocusIsNoLeaving();
    void spatialReferenceCheckedInCombo_data();
    void spatialReferenceCheckedInCombo();
    void gridReferenceCheckedInCombo_data();
    void gridReferenceCheckedInCombo();
    void altitudeOnEnter_data();
    void altitudeOnEnter();
    void completenessInOrder();
    void optionalRadius_data();
    void optionalRadius();
    void pastedRadiusThatIsNoInteger();
    void completeRecordHandsOverToExport();
    void saveRunsTheFieldChecksFirst_data();
    void saveRunsTheFieldChecksFirst();
    void pastedLineBreaksBecomeBlanks();
    void pastedCellIsItsValue_data();
    void pastedCellIsItsValue();
    void saveChecksCompletenessFirst();
    void gridReferenceFollowsThePick();
    void coordinatesAsGpsUnitsWriteThem_data();
    void coordinatesAsGpsUnitsWriteThem();
    void locationsMustAgreeBeforeSaving_data();
    void locationsMustAgreeBeforeSaving();
    void inputMethodAndAltGrFiltered();

private:
    // Finds a child of the form by its object name and casts it to T. The QWidget default lets
    // focus and mouse calls go without naming a type.
    template<class T = QWidget>
    T *control(const char *name) const
    {
        return controlOf<T>(*fx_.form, name);
    }
    QLineEdit *edit(const char *name) const { return control<QLineEdit>(name); }
    // Returns the focused control as a string that the tests compare with object names such as
    // "Edit4". QTRY_COMPARE polls it while queued focus changes settle.
    static QString focused() { return focusedControl(); }
    // Focuses the named control, then sends every character to whichever widget has the focus at
    // that moment. If a key moves the focus, the following characters go to the new field, just as
    // they would for a user.
    void focusAndType(const char *name, const QString &text)
    {
        QWidget *w = control(name);
        w->setFocus();
        for (QChar c : text) {
            // QTest types ASCII only; other characters go as a key with text.
            if (c.unicode() < 128)
                QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
            else
                QTest::sendKeyEvent(QTest::Click, QApplication::focusWidget(), Qt::Key_unknown, QString(c),
                                    Qt::NoModifier);
        }
    }
    // Sends to the current focus widget, not a fixed one, so a key press after a focus move
    // reaches the field the form chose.
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
    }
    // Types a shortened name into Edit1 and confirms it with Return. completenessInOrder shows
    // that after this, saving no longer stops at the missing-taxon message.
    void addTaxon()
    {
        focusAndType("Edit1", "abi alba");
        press(Qt::Key_Return);
    }
    // A complete record with one taxon; the save dialog will answer with the
    // path returned.
    QString fillRecord()
    {
        addTaxon();
        // setText bypasses the keystroke filters and the leave checks, so these values go in
        // unvalidated. They are checked only when a save runs.
        edit("Edit3")->setText("Wegrand");
        edit("Edit4")->setText("01.05.2010");
        // ComboBox1 is left at its start item, and that item accepts this reference with strip
        // number 3, as the first rows of spatialReferenceCheckedInCombo show.
        edit("Edit5")->setText("3512345;5412345");
        edit("Edit2")->setText("25");
        // The observer in row 1 is checked. completeRecordHandsOverToExport shows that the
        // proposed file name is built from this observer.
        control<QListWidget>("CheckListBox1")->item(1)->setCheckState(Qt::Checked);
        // The recorded save dialog answers with this path. The caller gets the path back so it can
        // test whether the file was written.
        fx_.msgs->savePath = fx_.app->path() + "Data/x.csv";
        return fx_.msgs->savePath;
    }

    // Owns the form, the application paths and the message recorder. init rebuilds it and cleanup
    // resets it, so no test sees another test's text, settings or recorded messages.
    FormFixture fx_;
};

void TestFieldValidation::init()
{
    fx_.make({"Abies alba"}, {"Müller, Hans", "Schäfer, Jürgen"});
    // With today fixed at 15 March 2011, "16.3.2011" is one day in the future and is refused,
    // while "1.3.2011" and dates in 2010 pass.
    fx_.fixToday(QDate(2011, 3, 15));
    // Key events need an active window, so a form that cannot be shown active aborts the slot here
    // rather than failing later on lost keys.
    QVERIFY(showActive(*fx_.form));
}

void TestFieldValidation::cleanup()
{
    fx_.reset();
}

void TestFieldValidation::filtersSwallowAndPass_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("text");
    // The Edit5 rows run with the start system selected. With the latitude/longitude item,
    // coordinatesAsGpsUnitsWriteThem shows that '.' becomes ',' and a lower-case 'n' becomes 'N'
    // instead of being dropped.
    QTest::newRow("Edit5 swallows a n . blank") << "Edit5"
                                                << "a5n.1 2"
                                                << "512";
    QTest::newRow("Edit5 passes , ; N E S W - /") << "Edit5"
                                                  << "49,5N;6,6E-S/W"
                                                  << "49,5N;6,6E-S/W";
    QTest::newRow("Edit5 swallows umlauts and lower case") << "Edit5"
                                                           << "äe5"
                                                           << "5";
    // Of "1a.5/2 x-,3", the digits and '.', '/' and '-' survive, while 'a', 'x', the blank and ','
    // are dropped, giving "1.5/2-3".
    QTest::newRow("Edit4 date characters only") << "Edit4"
                                                << "1a.5/2 x-,3"
                                                << "1.5/2-3";
    QTest::newRow("Edit6 digits and slash") << "Edit6"
                                            << "5408/1a-,N "
                                            << "5408/1";
    QTest::newRow("Edit7 digits and dash") << "Edit7"
                                           << "4a5 .0-x9"
                                           << "450-9";
    QTest::newRow("Edit2 digits only") << "Edit2"
                                       << "a-5x3 ."
                                       << "53";
    QTest::newRow("Edit3 takes everything") << "Edit3"
                                            << "Am Weg, 3. Ecke!"
                                            << "Am Weg, 3. Ecke!";
}

// Each row types its text into a field and checks what the filter kept. A Backspace must still
// delete one character, so editing keys pass the filter. The filters drop characters silently and
// show no message.
void TestFieldValidation::filtersSwallowAndPass()
{
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, text);
    focusAndType(qPrintable(field), typed);
    QCOMPARE(edit(qPrintable(field))->text(), text);
    press(Qt::Key_Backspace);
    // chopped(1) drops the last kept character, for example "512" becomes "51" for the first row.
    QCOMPARE(edit(qPrintable(field))->text(), text.chopped(1));
    QVERIFY(fx_.msgs->shown.isEmpty());
}

// Escape clears the date, both references, the altitude and the taxon input, but leaves the radius
// and the locality as typed.
void TestFieldValidation::escapeEmpties_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("emptied");
    QTest::newRow("date") << "Edit4"
                          << "1.5" << true;
    QTest::newRow("spatial reference") << "Edit5"
                                       << "49N" << true;
    QTest::newRow("grid reference") << "Edit6"
                                    << "5408" << true;
    QTest::newRow("altitude") << "Edit7"
                              << "450" << true;
    QTest::newRow("taxon input") << "Edit1"
                                 << "abi" << true;
    QTest::newRow("radius stays") << "Edit2"
                                  << "25" << false;
    QTest::newRow("locality stays") << "Edit3"
                                    << "Weg" << false;
}

void TestFieldValidation::escapeEmpties()
{
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(bool, emptied);
    focusAndType(qPrintable(field), typed);
    press(Qt::Key_Escape);
    // A default QString compares equal to an emptied line edit's text, so "emptied" means no text
    // at all.
    QCOMPARE(edit(qPrintable(field))->text(), emptied ? QString() : typed);
}

// Enter moves forward along a fixed chain: Edit3 to Edit4 to Edit5 to ComboBox1, Edit2 to Edit6 to
// ComboBox2, and Edit7 to Memo1. An empty date or altitude moves on as well.
void TestFieldValidation::enterMovesOn_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("next");
    QTest::newRow("locality") << "Edit3"
                              << "Weg"
                              << "Edit4";
    QTest::newRow("empty date") << "Edit4"
                                << ""
                                << "Edit5";
    QTest::newRow("valid date") << "Edit4"
                                << "1.3.2011"
                                << "Edit5";
    // The reference "1" is not valid, yet Enter in Edit5 moves on without a message. The spatial
    // reference is checked when ComboBox1 is left, not here.
    QTest::newRow("spatial reference, unchecked") << "Edit5"
                                                  << "1"
                                                  << "ComboBox1";
    QTest::newRow("radius") << "Edit2"
                            << "25"
                            << "Edit6";
    QTest::newRow("grid reference, unchecked") << "Edit6"
                                               << "1"
                                               << "ComboBox2";
    QTest::newRow("empty altitude") << "Edit7"
                                    << ""
                                    << "Memo1";
    QTest::newRow("valid altitude") << "Edit7"
                                    << "450"
                                    << "Memo1";
}

void TestFieldValidation::enterMovesOn()
{
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, next);
    focusAndType(qPrintable(field), typed);
    press(Qt::Key_Return);
    // The focus move can be queued, so it is polled with a timeout. The message list must stay
    // empty for every row.
    QTRY_COMPARE(focused(), next);
    QVERIFY(fx_.msgs->shown.isEmpty());
}

void TestFieldValidation::dateNormalisedOnEnter()
{
    focusAndType("Edit4", "5/3/11-");
    press(Qt::Key_Return);
    // "5/3/11-" becomes "05.03.2011-": day and month are padded to two digits, '/' becomes '.',
    // the year 11 becomes 2011, and the trailing dash stays.
    QCOMPARE(edit("Edit4")->text(), QStringLiteral("05.03.2011-"));
    QTRY_COMPARE(focused(), QStringLiteral("Edit5"));
    // Leaving by Tab normalises as well.
    focusAndType("Edit4", QString());
    edit("Edit4")->setText("1.5.10-3.5.10");
    press(Qt::Key_Tab);
    QTRY_COMPARE(focused(), QStringLiteral("Edit5"));
    // Both ends of the range are normalised: "1.5.10-3.5.10" becomes "01.05.2010-03.05.2010".
    QCOMPARE(edit("Edit4")->text(), QStringLiteral("01.05.2010-03.05.2010"));
    QVERIFY(fx_.msgs->shown.isEmpty());
}

void TestFieldValidation::invalidDateKeepsTheFocus()
{
    focusAndType("Edit4", "16.3.2011");
    press(Qt::Key_Return);
    // The date prefix and the reason are joined by "\n\r". The whole text must match, because the
    // recorder stores it as shown.
    QCOMPARE(fx_.msgs->texts(), QStringList{"Datumsangabe nicht korrekt: \n\rSie haben in der Zukunft kartiert!"});
    QCOMPARE(fx_.msgs->shown[0].kind, Kind::Warning);
    QCOMPARE(fx_.msgs->shown[0].caption, QStringLiteral("Warnung"));
    QCOMPARE(focused(), QStringLiteral("Edit4"));
    // A refused date keeps its text as typed and is not normalised.
    QCOMPARE(edit("Edit4")->text(), QStringLiteral("16.3.2011"));

    // Tab away: the check runs again and the focus comes back.
    press(Qt::Key_Tab);
    QTRY_COMPARE(focused(), QStringLiteral("Edit4"));
    QCOMPARE(fx_.msgs->shown.size(), 2);
    // So does a click into another field.
    QTest::mouseClick(edit("Edit3"), Qt::LeftButton);
    QTRY_COMPARE(focused(), QStringLiteral("Edit4"));
    QCOMPARE(fx_.msgs->shown.size(), 3);
    QCOMPARE(edit("Edit4")->text(), QStringLiteral("16.3.2011"));

    // An emptied field may be left without a check.
    press(Qt::Key_Escape);
    press(Qt::Key_Tab);
    QTRY_COMPARE(focused(), QStringLiteral("Edit5"));
    // The count staying at 3 proves that leaving an emptied date field records no new message.
    QCOMPARE(fx_.msgs->shown.size(), 3);

    // A pasted part that mixes digits and letters is refused, the text kept.
    edit("Edit4")->setFocus();
    // setText is used because the keystroke filter would drop the 'a'. Only text that bypasses the
    // filter can reach this part of the check.
    edit("Edit4")->setText("1a.5.2010");
    press(Qt::Key_Return);
    QCOMPARE(fx_.msgs->shown.constLast().text,
             QStringLiteral("Datumsangabe nicht korrekt: \n\rDatum enthält eine "
                            "ungültige Tages-, Monats- oder Jahresangabe"));
    QCOMPARE(edit("Edit4")->text(), QStringLiteral("1a.5.2010"));
}

void TestFieldValidation::boxTakingTheFocusIsNoLeaving()
{
    // A real message box takes the focus into its own window; that is no
    // leaving of the date field, so the fault is shown once.
    QLineEdit box;
    // Runs while a message is being shown. It moves activation and focus to another window and
    // back, as a modal box would, with events processed at each stage so that the form receives
    // its focus-out events.
    fx_.msgs->onShow = [&](const RecordingMessages::Shown &) {
        box.show();
        QApplication::setActiveWindow(&box);
        box.setFocus();
        QCoreApplication::processEvents();
        box.hide();
        QApplication::setActiveWindow(fx_.form.get());
        QCoreApplication::processEvents();
    };
    focusAndType("Edit4", "16.3.2011");
    press(Qt::Key_Return);
    QCoreApplication::processEvents();
    // A second recorded message here would mean the form treated the box's window as leaving the
    // date field and checked it again.
    QCOMPARE(fx_.msgs->shown.size(), 1);
    QTRY_COMPARE(focused(), QStringLiteral("Edit4"));
}

void TestFieldValidation::spatialReferenceCheckedInCombo_data()
{
    QTest::addColumn<QString>("system"); // combo text, empty: the start item
    QTest::addColumn<QString>("reference");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("message"); // empty: none
    QTest::addColumn<QString>("focus");
    // The two headers differ only at their end: the latitude/longitude one ends with ";" and a
    // blank separator before the reason.
    const QString gkHead = QStringLiteral("Der unter \"Raumbezug\" eingegebene Wert gehört nicht \n\rzu dem "
                                          "ausgewählten Raumbezugssystem oder\n\rdie Eingabe ist fehlerhaft\n\r");
    const QString ltlnHead = QStringLiteral(
        "Der unter \"Raumbezug\" eingegebene Wert gehört nicht \n\rzu dem "
        "ausgewählten Raumbezugssystem oder\n\rdie Eingabe ist fehlerhaft;\n\r\n\r");
    // The keys are stored as int because the table column is int. They are cast back to Qt::Key
    // when pressed.
    const int enter = Qt::Key_Return, tab = Qt::Key_Tab, backtab = Qt::Key_Backtab;
    QTest::newRow("GKr3 valid, Enter") << ""
                                       << "3512345;5412345" << enter << ""
                                       << "Edit2";
    QTest::newRow("GKr3 valid, Tab") << ""
                                     << "3512345;5412345" << tab << ""
                                     << "Edit2";
    // "2512345" starts with strip 2 while the start item expects strip 3. The error returns the
    // focus to Edit5, not to the combo, so the user can correct the reference.
    QTest::newRow("GKr3 wrong strip, Enter") << ""
                                             << "2512345;5412345" << enter << gkHead + "\n\rStreifennummer 3 erwartet"
                                             << "Edit5";
    QTest::newRow("GKr3 wrong strip, Tab") << ""
                                           << "2512345;5412345" << tab << gkHead + "\n\rStreifennummer 3 erwartet"
                                           << "Edit5";
    QTest::newRow("empty reference, Enter") << ""
                                            << "" << enter << ""
                                            << "Edit2";
    // Shift+Tab from ComboBox1 goes back to Edit5. An invalid reference is still reported on the
    // way back, and the focus ends in Edit5 either way.
    QTest::newRow("Shift+Tab valid") << ""
                                     << "3512345;5412345" << backtab << ""
                                     << "Edit5";
    QTest::newRow("Shift+Tab invalid") << ""
                                       << "351;5412345" << backtab << gkHead + "\n\rx-Wert hat keine 7 Stellen"
                                       << "Edit5";
    // A system text that matches no known item, such as "xyz", runs no check and lets the focus
    // move on.
    QTest::newRow("xyz checks nothing") << "xyz"
                                        << "1" << tab << ""
                                        << "Edit2";
    // With an edit text naming two systems, the Gauss-Krüger check runs. "49N;6E" fails all three
    // of its rules, and the reasons are listed in order.
    QTest::newRow("GKr3 LTLN runs Gauss-Krüger") << "GKr3 LTLN"
                                                 << "49N;6E" << enter
                                                 << gkHead
            + "\n\rx-Wert hat keine 7 Stellen\n\ry-Wert hat keine 7 "
              "Stellen\n\rStreifennummer 3 erwartet"
                                                 << "Edit5";
    QTest::newRow("QQQ and QYX: QYX") << "QQQ QYX"
                                      << "5408/13" << enter << "Raumbezug falsch: \n\rMinutenfeld nicht korrekt"
                                      << "Edit5";
    // 180E is refused, so the accepted longitude range excludes 180.
    QTest::newRow("LTLN item") << "Breite/Länge - WGS84 (LTLN)"
                               << "49N;180E" << enter << ltlnHead + "Länge nicht zwischen 0° und 180°"
                               << "Edit5";
}

void TestFieldValidation::spatialReferenceCheckedInCombo()
{
    QFETCH(QString, system);
    QFETCH(QString, reference);
    QFETCH(int, key);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    auto *combo = control<QComboBox>("ComboBox1");
    if (!system.isEmpty())
        combo->setEditText(system);
    edit("Edit5")->setText(reference);
    combo->setFocus();
    // A real Shift+Tab arrives as Key_Backtab with Shift held, so both are sent together.
    press(Qt::Key(key), key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
    QCOMPARE(fx_.msgs->texts(), message.isEmpty() ? QStringList() : QStringList{message});
    if (!message.isEmpty()) {
        QCOMPARE(fx_.msgs->shown[0].kind, Kind::Error);
        QCOMPARE(fx_.msgs->shown[0].caption, QStringLiteral("Fehler"));
    }
    QTRY_COMPARE(focused(), focus);
    // The check never rewrites the reference, whether it passes or fails.
    QCOMPARE(edit("Edit5")->text(), reference);
}

void TestFieldValidation::gridReferenceCheckedInCombo_data()
{
    QTest::addColumn<QString>("reference");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");
    // "5408/13" has a minute field the grid rejects, and the focus returns to Edit6. "5408/235"
    // passes, and Tab moves on to CheckListBox1.
    QTest::newRow("QYX invalid, Enter") << "5408/13" << int(Qt::Key_Return)
                                        << "Raumbezug falsch: \n\rMinutenfeld nicht korrekt"
                                        << "Edit6";
    QTest::newRow("QYX valid, Tab") << "5408/235" << int(Qt::Key_Tab) << ""
                                    << "CheckListBox1";
    QTest::newRow("empty, Tab") << "" << int(Qt::Key_Tab) << ""
                                << "CheckListBox1";
    QTest::newRow("Shift+Tab") << "5408/235" << int(Qt::Key_Backtab) << ""
                               << "Edit6";
}

void TestFieldValidation::gridReferenceCheckedInCombo()
{
    QFETCH(QString, reference);
    QFETCH(int, key);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    edit("Edit6")->setText(reference);
    control("ComboBox2")->setFocus();
    press(Qt::Key(key), key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
    QCOMPARE(fx_.msgs->texts(), message.isEmpty() ? QStringList() : QStringList{message});
    QTRY_COMPARE(focused(), focus);
}

void TestFieldValidation::altitudeOnEnter_data()
{
    QTest::addColumn<QString>("typed");
    // An empty line means the value must be accepted silently and the focus must go to Memo1.
    // Otherwise the line is the reason expected after the altitude prefix.
    QTest::addColumn<QString>("line"); // empty: valid, focus to Memo1
    QTest::newRow("450") << "450"
                         << "";
    QTest::newRow("8848") << "8848"
                          << "";
    // The upper limit is inclusive: 8848 passes and 8849 is refused.
    QTest::newRow("8849") << "8849"
                          << "Sie haben über dem Mt.Everest kartiert";
    QTest::newRow("300-450") << "300-450"
                             << "";
    // In a range the second value must be strictly greater, so "450-300" and "450-450" each fail
    // with their own reason.
    QTest::newRow("450-300") << "450-300"
                             << "2. Wert der Höhenspanne unter erstem Wert";
    QTest::newRow("450-450") << "450-450"
                             << "2. Wert der Höhenspanne gleich erstem Wert";
    QTest::newRow("-450") << "-450"
                          << "Zeichen \"-\" am Anfang";
    QTest::newRow("450-") << "450-"
                          << "Zeichen \"-\" am Ende";
    QTest::newRow("1-2-3") << "1-2-3"
                           << "Zeichen \"-\" doppelt in der Höhenspanne";
}

void TestFieldValidation::altitudeOnEnter()
{
    QFETCH(QString, typed);
    QFETCH(QString, line);
    focusAndType("Edit7", typed);
    press(Qt::Key_Return);
    if (line.isEmpty()) {
        QVERIFY(fx_.msgs->shown.isEmpty());
        QCOMPARE(focused(), QStringLiteral("Memo1"));
    } else {
        // Altitude faults are warnings and keep the focus in Edit7. Like the date, the text is
        // never altered.
        QCOMPARE(fx_.msgs->texts(), QStringList{"Höhenlage nicht korrekt: \n\r" + line});
        QCOMPARE(fx_.msgs->shown[0].kind, Kind::Warning);
        QCOMPARE(focused(), QStringLiteral("Edit7"));
    }
    QCOMPARE(edit("Edit7")->text(), typed);
}

void TestFieldValidation::completenessInOrder()
{
    // Each step adds one more piece of the record before the next save, so that every save stops
    // at the first piece still missing.
    struct Step {
        std::function<void()> fill; // what the user enters before this save
        const char *message;
        const char *focus;
    };
    auto *observers = control<QListWidget>("CheckListBox1");
    const Step steps[] = {
        {[] {}, "Ohne Arten macht das Ganze keinen Sinn!", "Edit1"},
        {[&] { addTaxon(); }, "Sie müssen einen Fundort eingeben", "Edit3"},
        {[&] { edit("Edit3")->setText("Wegrand"); }, "Sie müssen ein Datum eingeben", "Edit4"},
        {[&] { edit("Edit4")->setText("01.05.2010"); }, "Sie müssen einen Raumbezug eingeben", "Edit5"},
        {[&] { control<QComboBox>("ComboBox1")->setEditText(""); },
         "Sie müssen einen Raumbezug und ein passendes Raumbezugssystem eingeben", "Edit5"},
        {[&] { edit("Edit5")->setText("3512345;5412345"); }, "Sie müssen ein Raumbezugssystem auswählen", "ComboBox1"},
        {[&] { control<QComboBox>("ComboBox1")->setCurrentIndex(1); },
         "Der unter \"Raumbezug\" eingegebene Wert gehört nicht \n\rzu dem ausgewählten Raumbezugssystem oder\n\rdie "
         "Eingabe ist fehlerhaft\n\r\n\rStreifennummer 2 erwartet",
         "Edit5"},
        {[&] { control<QComboBox>("ComboBox1")->setCurrentIndex(2); }, "Sie müssen einen Unschärferadius eingeben",
         "Edit2"},
        {[&] { edit("Edit2")->setText("00"); }, "Ein Unschärferadius von 0 ist nicht möglich", "Edit2"},
        {[&] {
             edit("Edit2")->setText("25");
             // Selecting row 1 without ticking it is not choosing an observer. The observer
             // message still comes, because only the check state counts.
             observers->setCurrentRow(1);
         },
         "Sie müssen mindestens einen Kartierer auswählen", "CheckListBox1"},
    };
    for (const Step &step : steps) {
        step.fill();
        // Cleared before each save so that texts() holds only this save's message and shown[0] is
        // that message.
        fx_.msgs->shown.clear();
        // Puts the focus on the button first, so the click starts from the button rather than from
        // whichever field the previous step left focused.
        control("BtnSpeichern")->setFocus();
        QTest::mouseClick(control("BtnSpeichern"), Qt::LeftButton);
        QCOMPARE(fx_.msgs->texts(), QStringList{QString::fromUtf8(step.message)});
        // Only the spatial-reference validator's message is an Error captioned "Fehler". Every
        // completeness message is an InputCheck captioned "Eingabekontrolle".
        const bool validatorMessage = QString::fromUtf8(step.message).startsWith("Der unter");
        QCOMPARE(fx_.msgs->shown[0].kind, validatorMessage ? Kind::Error : Kind::InputCheck);
        QCOMPARE(fx_.msgs->shown[0].caption,
                 validatorMessage ? QStringLiteral("Fehler") : QStringLiteral("Eingabekontrolle"));
        QCOMPARE(focused(), QString::fromUtf8(step.focus));
        // No step may reach the save dialog, because each save stops at its one message.
        QVERIFY(fx_.msgs->saveDialogs.isEmpty());
    }
    // The failed observer check leaves the current row at 0, although the last step had set it to
    // 1.
    QCOMPARE(observers->currentRow(), 0);

    // After "Alle Sippen löschen" the first message comes again.
    QTest::mouseClick(control("BtnAlleSippenLoeschen"), Qt::LeftButton);
    fx_.msgs->shown.clear();
    // The menu action runs the same completeness check as the button. With the taxa deleted, it
    // stops at the first message again.
    control<QAction>("MenuItemSave")->trigger();
    QCOMPARE(fx_.msgs->texts(), QStringList{"Ohne Arten macht das Ganze keinen Sinn!"});
}

// With USR=FALSE in the settings, an empty radius is allowed, but 0 is still refused.
void TestFieldValidation::optionalRadius_data()
{
    QTest::addColumn<QString>("radius");
    QTest::addColumn<QString>("message"); // empty: passes on to the export
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("0") << "0"
                       << "Ein Unschärferadius von 0 ist nicht möglich";
    QTest::newRow("25") << "25"
                        << "";
}

void TestFieldValidation::optionalRadius()
{
    QFETCH(QString, radius);
    QFETCH(QString, message);
    addTaxon();
    edit("Edit3")->setText("Wegrand");
    edit("Edit4")->setText("01.05.2010");
    edit("Edit5")->setText("3512345;5412345");
    edit("Edit2")->setText(radius);
    control<QListWidget>("CheckListBox1")->item(0)->setCheckState(Qt::Checked);
    // The settings file is read at every save.
    fx_.app->writeIni("[Settings]\r\nUSR=FALSE\r\n");
    QTest::mouseClick(control("BtnSpeichern"), Qt::LeftButton);
    if (message.isEmpty()) {
        // This test sets no save path, and the save ends with "Speichern abgebrochen" after one
        // dialog. Reaching the dialog is the proof that the checks passed.
        QCOMPARE(fx_.msgs->saveDialogs.size(), 1);
        QCOMPARE(fx_.msgs->texts(), QStringList{"Speichern abgebrochen"});
    } else {
        QCOMPARE(fx_.msgs->texts(), QStringList{message});
        QVERIFY(fx_.msgs->saveDialogs.isEmpty());
    }
    // USR=TRUE makes the radius mandatory again without rebuilding the form. So for the empty row
    // the second save stops at the missing-radius message.
    fx_.app->writeIni("[Settings]\r\nUSR=TRUE\r\n");
    fx_.msgs->shown.clear();
    QTest::mouseClick(control("BtnSpeichern"), Qt::LeftButton);
    QCOMPARE(fx_.msgs->texts().constFirst(),
             radius.isEmpty() ? QStringLiteral("Sie müssen einen Unschärferadius eingeben")
                              : fx_.msgs->texts().constFirst());
}

void TestFieldValidation::pastedRadiusThatIsNoInteger()
{
    addTaxon();
    edit("Edit3")->setText("Wegrand");
    edit("Edit4")->setText("01.05.2010");
    edit("Edit5")->setText("3512345;5412345");
    // 99999999999 is larger than a 32-bit int can hold (2147483647). The conversion fails, and the
    // fault is reported as an AppError. The save dialog is never opened and the form stays open.
    edit("Edit2")->setText("99999999999");
    control<QListWidget>("CheckListBox1")->item(0)->setCheckState(Qt::Checked);
    QTest::mouseClick(control("BtnSpeichern"), Qt::LeftButton);
    QCOMPARE(fx_.msgs->texts(), QStringList{"''99999999999'' ist kein gültiger Integer-Wert"});
    QCOMPARE(fx_.msgs->shown[0].kind, Kind::AppError);
    QVERIFY(fx_.msgs->saveDialogs.isEmpty());
    QVERIFY(fx_.form->isVisible());
}

void TestFieldValidation::completeRecordHandsOverToExport()
{
    const QString target = fillRecord();
    QTest::mouseClick(control("BtnSpeichern"), Qt::LeftButton);
    QCOMPARE(fx_.msgs->saveDialogs.size(), 1);
    // The proposed name is the checked observer's name with umlauts written out and the blank
    // turned into '_', then the date with '.' turned into '_', then "_001".
    QCOMPARE(fx_.msgs->saveDialogs[0].fileName, QStringLiteral("Schaefer,_Juergen-01_05_2010_001"));
    // The confirmation names the path the recorded dialog returned, and the file must exist there.
    QCOMPARE(fx_.msgs->texts(), QStringList{"Datei gespeichert: " + target});
    QVERIFY(QFile::exists(target));
}

void TestFieldValidation::saveRunsTheFieldChecksFirst_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    // The value "?" stands for any message: only the count of one message is checked, not its
    // text.
    QTest::addColumn<QString>("message"); // empty: saved
    QTest::addColumn<QString>("after");   // the field's text afterwards
    QTest::newRow("impossible date")
        << "Edit4"
        << "99.99.2099"
        << "Datumsangabe nicht korrekt: \n\rDatum enthält eine ungültige Tages-, Monats- oder Jahresangabe"
        << "99.99.2099";
    QTest::newRow("future date") << "Edit4"
                                 << "16.3.2011"
                                 << "Datumsangabe nicht korrekt: \n\rSie haben in der Zukunft kartiert!"
                                 << "16.3.2011";
    // A short but valid date typed into the focused field is normalised by the save itself and
    // then saved.
    QTest::newRow("short date normalised and saved") << "Edit4"
                                                     << "1.5.2010"
                                                     << ""
                                                     << "01.05.2010";
    QTest::newRow("altitude above Everest") << "Edit7"
                                            << "9000"
                                            << "Höhenlage nicht korrekt: \n\rSie haben über dem Mt.Everest kartiert"
                                            << "9000";
    QTest::newRow("grid reference of another system") << "Edit6"
                                                      << "5408/9"
                                                      << "?"
                                                      << "5408/9";
}

void TestFieldValidation::saveRunsTheFieldChecksFirst()
{
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(QString, message);
    QFETCH(QString, after);
    const QString target = fillRecord();
    // Typed into the field, which keeps the focus: the menu saves.
    edit(qPrintable(field))->clear();
    focusAndType(qPrintable(field), text);
    // The menu action is found by object name like any widget, and triggering it saves while the
    // spoiled field keeps the focus.
    auto *save = controlOf<QAction>(*fx_.form, "MenuItemSave");
    QVERIFY(save);
    save->trigger();
    QCOMPARE(edit(qPrintable(field))->text(), after);
    if (message.isEmpty()) {
        QVERIFY(QFile::exists(target));
        return;
    }
    // A failed field check stops the save before the dialog, shows exactly one message, and
    // returns the focus to the spoiled field.
    QVERIFY(!QFile::exists(target));
    QCOMPARE(fx_.msgs->saveDialogs.size(), 0);
    QCOMPARE(fx_.msgs->shown.size(), 1);
    if (message != "?")
        QCOMPARE(fx_.msgs->texts(), QStringList{message});
    QCOMPARE(focused(), field);
}

void TestFieldValidation::locationsMustAgreeBeforeSaving_data()
{
    QTest::addColumn<QString>("reference");
    QTest::addColumn<int>("system"); // index of ComboBox1
    QTest::addColumn<QString>("grid");
    QTest::addColumn<int>("answer");    // to the question, when one comes
    QTest::addColumn<QString>("named"); // the cell the question names; empty: no question
    QTest::addColumn<bool>("saved");
    // 49 4.5' N, 10 2.4' E on the grid's datum: minute field 6926/123.
    const auto point = MapGrid::toWgs84({49.075, 10.04});
    QVERIFY(point);
    // If the point has no strip-3 value, "?" becomes the reference and will not pass as a
    // coordinate.
    const QString gk3 = MapGrid::gaussKrueger(*point, 3).value_or("?");
    const int yes = int(Messages::Answer::Yes), cancel = int(Messages::Answer::Cancel);
    QTest::newRow("Gauss-Krüger in its cell") << gk3 << 2 << "6926/123" << yes << "" << true;
    QTest::newRow("Gauss-Krüger in its sheet") << gk3 << 2 << "6926" << yes << "" << true;
    // Field 124 is next to the computed 123. The question names the computed cell, and the answer
    // decides whether the file is written.
    QTest::newRow("next field, cancelled") << gk3 << 2 << "6926/124" << cancel << "6926/123" << false;
    QTest::newRow("next field, saved anyway") << gk3 << 2 << "6926/124" << yes << "6926/123" << true;
    // The latitude/longitude point lies in sheet 6505, so the question names a "6505/" cell while
    // the typed grid reference is "6926/1".
    QTest::newRow("LTLN far from its sheet") << "49,45187N;6,66071E" << 0 << "6926/1" << cancel << "6505/" << false;
    QTest::newRow("no grid reference") << gk3 << 2 << "" << yes << "" << true;
}

void TestFieldValidation::locationsMustAgreeBeforeSaving()
{
    QFETCH(QString, reference);
    QFETCH(int, system);
    QFETCH(QString, grid);
    QFETCH(int, answer);
    QFETCH(QString, named);
    QFETCH(bool, saved);
    const QString target = fillRecord();
    control<QComboBox>("ComboBox1")->setCurrentIndex(system);
    edit("Edit5")->setText(reference);
    edit("Edit6")->setText(grid);
    // One canned answer is queued. It is consumed only if a confirmation question actually comes.
    fx_.msgs->answers = {Messages::Answer(answer)};
    QTest::mouseClick(control("BtnSpeichern"), Qt::LeftButton);
    QCOMPARE(QFile::exists(target), saved);
    if (named.isEmpty()) {
        // Without a question, the first recorded message must be an Information.
        QCOMPARE(fx_.msgs->shown.constFirst().kind, Messages::Kind::Information);
        return;
    }
    const RecordingMessages::Shown &question = fx_.msgs->shown.constFirst();
    QCOMPARE(question.kind, Messages::Kind::Confirmation);
    QCOMPARE(question.caption, QStringLiteral("Bestätigen"));
    // Enter out of habit cancels; "Ja" is Alt+J away.
    QCOMPARE(question.buttons.yes, QStringLiteral("&Ja"));
    QVERIFY(!question.buttons.yesIsDefault);
    // The typed grid reference must appear quoted. The named cell is matched without its closing
    // quote, so "6505/" matches any cell of that sheet.
    QVERIFY2(question.text.contains("\"" + grid + "\"") && question.text.contains("im Raster \"" + named),
             qPrintable(question.text));
    if (!saved) {
        // After Cancel, the question is the only message and the focus goes to Edit6 for
        // correction.
        QCOMPARE(fx_.msgs->shown.size(), 1);
        QCOMPARE(focused(), QStringLiteral("Edit6"));
    }
}

// A spreadsheet cell comes with a line end: what is pasted is the value,
// wherever the cursor stands; inside, a line end stays a blank.
void TestFieldValidation::pastedCellIsItsValue_data()
{
    QTest::addColumn<QString>("field");
    // The '|' in "before" marks the cursor position. It is removed from the text before the paste.
    QTest::addColumn<QString>("before"); // the field's text, the cursor at "|"
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QString>("after");
    QTest::newRow("radius with its line end") << "Edit2"
                                              << "|"
                                              << "25\n"
                                              << "25";
    QTest::newRow("coordinate with CR LF") << "Edit5"
                                           << "|"
                                           << "3512345;5412345\r\n"
                                           << "3512345;5412345";
    QTest::newRow("blanks and line ends around") << "Edit3"
                                                 << "|"
                                                 << " \r\n Wald \r\n"
                                                 << "Wald";
    // The cell's trailing line end is dropped, and the value is inserted at the cursor: "am |Rand"
    // plus "Weg\n" gives "am WegRand".
    QTest::newRow("into the middle") << "Edit3"
                                     << "am |Rand"
                                     << "Weg\n"
                                     << "am WegRand";
    QTest::newRow("line end inside stays a blank") << "Edit3"
                                                   << "|"
                                                   << "Wald\r\nRand\n"
                                                   << "Wald Rand";
    // Without any line end the text is pasted as is, so its surrounding blanks stay.
    QTest::newRow("blanks without a line end stay") << "Edit3"
                                                    << "am|"
                                                    << " Weg "
                                                    << "am Weg ";
}

void TestFieldValidation::pastedCellIsItsValue()
{
    QFETCH(QString, field);
    QFETCH(QString, before);
    QFETCH(QString, pasted);
    QFETCH(QString, after);
    QLineEdit *target = edit(qPrintable(field));
    target->setText(QString(before).remove(u'|'));
    target->setFocus();
    // For "am |Rand" the marker's index is 3, which puts the cursor right before "Rand".
    target->setCursorPosition(int(before.indexOf(u'|')));
    QApplication::clipboard()->setText(pasted);
    // Ctrl+V is sent as a key press so that the field's own paste handling runs, not a direct text
    // change.
    press(Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(target->text(), after);
}

// The map picker stands in as a function.
void TestFieldValidation::gridReferenceFollowsThePick()
{
    QList<MapPickResult> picks;
    fx_.form->setMapPicker([&picks](const MapPickRequest &) -> std::optional<MapPickResult> {
        return picks.isEmpty() ? std::nullopt : std::optional(picks.takeFirst());
    });
    auto pick = [&](const QString &cell) {
        // Every pick queues exactly one result carrying the same point and the given cell, and
        // then presses the map button.
        picks = {{WgsPoint{49.45187, 6.660718, 5, 6}, cell}};
        QTest::mouseClick(control("LMDButton1"), Qt::LeftButton);
    };
    pick("6505/143");
    QCOMPARE(edit("Edit6")->text(), QStringLiteral("6505/143"));
    // The second pick's cell replaces the first one's, which nobody typed.
    pick("6505/144");
    QCOMPARE(edit("Edit6")->text(), QStringLiteral("6505/144"));
    // A point outside the grid leaves no cell of an earlier point behind.
    pick("");
    QCOMPARE(edit("Edit6")->text(), QString());
    pick("6505/211");
    // Typed by the user: it stays, whatever is picked.
    edit("Edit6")->setText("6505/2");
    pick("6505/144");
    QCOMPARE(edit("Edit6")->text(), QStringLiteral("6505/2"));
    QVERIFY(fx_.msgs->shown.isEmpty());
}

void TestFieldValidation::coordinatesAsGpsUnitsWriteThem_data()
{
    QTest::addColumn<int>("system"); // index of ComboBox1
    QTest::addColumn<bool>("paste");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("shown");
    QTest::newRow("LTLN typed") << 0 << false << "49.75123n;6.64321e"
                                << "49,75123N;6,64321E";
    QTest::newRow("LTLN pasted") << 0 << true << "49.75123n;6.64321e"
                                 << "49,75123N;6,64321E";
    QTest::newRow("south and west") << 0 << false << "12.5s;3.25w"
                                    << "12,5S;3,25W";
    // With the Gauss-Krüger item the '.' is dropped, not converted, so "3512345.5" becomes
    // "35123455".
    QTest::newRow("Gauss-Krüger typed: no change") << 2 << false << "3512345.5;5412345"
                                                   << "35123455;5412345";
    // For item 6 a pasted "5408.2n" stays unchanged, dot and lower-case letter included.
    QTest::newRow("grid system pasted: no change") << 6 << true << "5408.2n"
                                                   << "5408.2n";
}

void TestFieldValidation::coordinatesAsGpsUnitsWriteThem()
{
    QFETCH(int, system);
    QFETCH(bool, paste);
    QFETCH(QString, input);
    QFETCH(QString, shown);
    control<QComboBox>("ComboBox1")->setCurrentIndex(system);
    edit("Edit5")->setFocus();
    if (paste) {
        QApplication::clipboard()->setText(input);
        press(Qt::Key_V, Qt::ControlModifier);
    } else {
        // keyClicks types into Edit5 directly. The input is plain ASCII, so no key-with-text
        // events are needed.
        QTest::keyClicks(edit("Edit5"), input);
    }
    QCOMPARE(edit("Edit5")->text(), shown);
}

// An empty form with a bad date hears first what the record lacks.
void TestFieldValidation::saveChecksCompletenessFirst()
{
    edit("Edit4")->setText("99.99.2099");
    QTest::mouseClick(control("BtnSpeichern"), Qt::LeftButton);
    // The date is never checked: the completeness message for the missing taxa comes first.
    QCOMPARE(fx_.msgs->texts(), QStringList{"Ohne Arten macht das Ganze keinen Sinn!"});
    QCOMPARE(fx_.msgs->shown[0].kind, Messages::Kind::InputCheck);
}

void TestFieldValidation::pastedLineBreaksBecomeBlanks()
{
    QApplication::clipboard()->setText("Wald am\r\nRand\tNord\n");
    edit("Edit3")->setFocus();
    press(Qt::Key_V, Qt::ControlModifier);
    // The CR LF and the tab each become one blank, and the trailing line end is dropped.
    QCOMPARE(edit("Edit3")->text(), QStringLiteral("Wald am Rand Nord"));

    // The whole record saved: every line of the file has its 14 fields.
    addTaxon();
    edit("Edit4")->setText("01.05.2010");
    edit("Edit5")->setText("3512345;5412345");
    edit("Edit2")->setText("25");
    control<QListWidget>("CheckListBox1")->item(0)->setCheckState(Qt::Checked);
    QApplication::clipboard()->setText("Hang\r\noben");
    control("Memo1")->setFocus();
    press(Qt::Key_V, Qt::ControlModifier);
    const QString target = fx_.app->path() + "Data/x.csv";
    fx_.msgs->savePath = target;
    QTest::mouseClick(control("BtnSpeichern"), Qt::LeftButton);
    QFile file(target);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Splitting at '\n' gives the header, one data line and the empty text after the final line
    // end.
    const QList<QByteArray> lines = file.readAll().split('\n');
    QCOMPARE(lines.size(), 3); // header, one taxon, nothing after the last line end
    for (const QByteArray &line : lines.mid(0, 2))
        QCOMPARE(line.count("\",\""), 13);
    QVERIFY(lines[1].contains("\"Wald am Rand Nord\""));
    // The memo's pasted CR LF was written as a blank, so the record stays on one line.
    QVERIFY(lines[1].contains("\"Hang oben\""));
}

void TestFieldValidation::inputMethodAndAltGrFiltered()
{
    // Sends a commit string straight to the widget as an input method would. No key event is
    // involved, so the field's filter must handle this event as well.
    auto commit = [](QWidget *w, const QString &text) {
        QInputMethodEvent event;
        event.setCommitString(text);
        QCoreApplication::sendEvent(w, &event);
    };
    // A dead key's "^" and a composed "é" do not reach the date; digits do.
    edit("Edit4")->setFocus();
    commit(edit("Edit4"), "^");
    // Of "1é2" only the digits reach the date. With the "^" dropped as well, the field holds "12".
    commit(edit("Edit4"), "1é2");
    // AltGr+E arrives with Ctrl and Alt held.
    QTest::sendKeyEvent(QTest::Click, edit("Edit4"), Qt::Key_E, QString("€"), Qt::ControlModifier | Qt::AltModifier);
    // A character beyond the first plane, as one key.
    QTest::sendKeyEvent(QTest::Click, edit("Edit4"), Qt::Key_unknown, QString::fromUtf8("\xF0\x9F\x8C\xBF"),
                        Qt::NoModifier);
    // Neither the AltGr character nor the character beyond the first plane changed the date
    // field's text.
    QCOMPARE(edit("Edit4")->text(), QStringLiteral("12"));

    // The locality takes every character, the same ways.
    edit("Edit3")->setFocus();
    commit(edit("Edit3"), "é");
    // Ctrl+Alt with text is taken as typing, not as a shortcut, so the locality keeps the
    // character.
    QTest::sendKeyEvent(QTest::Click, edit("Edit3"), Qt::Key_E, QString("€"), Qt::ControlModifier | Qt::AltModifier);
    QTest::sendKeyEvent(QTest::Click, edit("Edit3"), Qt::Key_unknown, QString::fromUtf8("\xF0\x9F\x8C\xBF"),
                        Qt::NoModifier);
    // The character beyond the first plane is kept whole, as both of its UTF-16 units, after "é€".
    QCOMPARE(edit("Edit3")->text(), QString::fromUtf8("é€\xF0\x9F\x8C\xBF"));
}

NEMBRA_WIDGET_TEST_MAIN(TestFieldValidation)

#include "tst_fieldvalidation.moc"
