/*
 * Tests that the entry form TForm1 keeps an unsaved record in a draft file in its folder and
 * offers it back at the next start. Each test builds the form through the FormFixture, types or
 * sets a record, writes or leaves a draft, destroys the form and builds a new one on the same
 * folder; RecordingMessages records every message the form shows and answers them from a scripted
 * list. shownRecord takes a snapshot of all visible fields so that two forms can be compared. The
 * same binary also runs as a child process, chosen by an environment variable in main, so that one
 * test can kill a live program with SIGKILL.
 */
#include <QClipboard>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>

#include <csignal>

#include <unistd.h>

#include "RecordDraft.h"
#include "TStringGrid.h"
#include "WidgetTest.h"

using Kind = Messages::Kind;

namespace {

// Lists written into the folder by the fixture; the umlauts make the draft and its restore carry
// non-ASCII text.
const QStringList Taxa = {"Abies alba", "Achillea millefolium ssp. sudetica", "Quercus robur"};
const QStringList Observers = {"Müller, Hans", "Schäfer, Jürgen", "Böhm, Käthe"};

// Types a whole record into the form with real keys, as a user would.
void typeRecord(TForm1 &form)
{
    // Focus comes first so that keys go where a user's would; Return is sent only for the two
    // Edit1 entries.
    auto type = [&](const char *name, const QString &text, bool enter = false) {
        QWidget *w = controlOf(form, name);
        w->setFocus();
        QTest::keyClicks(w, text);
        if (enter)
            QTest::keyClick(w, Qt::Key_Return);
    };
    type("Edit1", "abi alb.2.am Weg.5", true);
    type("Edit1", "que rob", true);
    type("Edit3", "Große Ähre");
    type("Edit4", "01.05.2010");
    type("Edit5", "49,45187N;6,66072E");
    // Lists are set directly instead of clicked; index 2 of the observer list is the third
    // observer, which the killed-child test later expects to find checked.
    controlOf<QComboBox>(form, "ComboBox1")->setCurrentIndex(0);
    type("Edit2", "25");
    type("Edit6", "5408/132");
    controlOf<QComboBox>(form, "ComboBox2")->setCurrentIndex(0);
    controlOf<QListWidget>(form, "CheckListBox1")->item(2)->setCheckState(Qt::Checked);
    controlOf<QComboBox>(form, "LMDImageComboBox1")->setCurrentIndex(2);
    type("Edit7", "300-450");
    // The description has a line break, so the restore must keep multi-line text.
    controlOf<QPlainTextEdit>(form, "Memo1")->setPlainText("Hang\nsonnig");
}

// Everything the user sees of the record, to compare two forms.
QStringList shownRecord(const TForm1 &form)
{
    // Each line is name=value, so a difference points at its field; observers show [x] or [ ], and
    // each grid row becomes its first four cells joined by |.
    QStringList out;
    for (const char *name : {"Edit1", "Edit2", "Edit3", "Edit4", "Edit5", "Edit6", "Edit7"})
        out << QString::fromLatin1(name) + '=' + controlOf<QLineEdit>(form, name)->text();
    for (const char *name : {"ComboBox1", "ComboBox2", "LMDImageComboBox1"})
        out << QString::fromLatin1(name) + '=' + controlOf<QComboBox>(form, name)->currentText();
    out << "Memo1=" + controlOf<QPlainTextEdit>(form, "Memo1")->toPlainText();
    auto *observers = controlOf<QListWidget>(form, "CheckListBox1");
    for (int i = 0; i < observers->count(); ++i)
        out << observers->item(i)->text() + (observers->item(i)->checkState() == Qt::Checked ? " [x]" : " [ ]");
    auto *grid = controlOf<TStringGrid>(form, "ArtenStrGr1");
    for (int row = 0; row < grid->RowCount(); ++row)
        out << QStringList{grid->Cells(0, row), grid->Cells(1, row), grid->Cells(2, row), grid->Cells(3, row)}.join(
            '|');
    return out;
}

QString draftPath(const AppFolder &app)
{
    // path() must end with a separator, since every path in this file is built by plain
    // concatenation.
    return app.path() + QLatin1String(Draft::FileName);
}

// The child process of killedProgramsRecordIsOfferedBack: holds a typed
// record until it is killed.
int runChild(int argc, char *argv[], const QString &folder)
{
    // The child builds the same objects the parent later uses, on the folder passed in.
    NembraApplication app(argc, argv);
    RecordingMessages msgs;
    TForm1 form(folder);
    showActive(form);
    typeRecord(form);
    // The snapshot is printed before the event loop starts and ends with a "--" line that the
    // parent waits for; flush sends it to the pipe at once.
    QTextStream(stdout) << shownRecord(form).join('\n') << "\n--\n" << Qt::flush;
    // The event loop runs until the parent kills the process, so in the test this call does not
    // return.
    return QCoreApplication::exec();
}

} // namespace

// The unsaved record survives a crash, a kill and the title-bar close.
class TestDraft : public QObject {
    Q_OBJECT
private slots:
    // Resets the fixture after every test, including one that fails partway or one that does not
    // reset it itself.
    void cleanup() { fx_.reset(); }
    void killedProgramsRecordIsOfferedBack();
    void titleBarCloseKeepsTheRecord();
    void declinedDraftIsPutAside();
    void unreadableDraftIsKeptAside();
    void savedOrEmptiedRecordLeavesNoDraft();
    void everyDeclinedDraftIsKept();
    void draftWithoutItsTimeNamesTheFileTime();
    void lostProtectionIsSaidOnceAndAtTheClose();
    void twoCopiesKeepTwoDrafts();
    void oneDraftWaitingIsSaidAsOne();
    void lockFolderKeepsNoDraftFromBeingOffered_data();
    void lockFolderKeepsNoDraftFromBeingOffered();
    void killedCountWriteLeavesNothing();
    void savedRecordIsNotOfferedAgain_data();
    void savedRecordIsNotOfferedAgain();
    void failedSaveIsOfferedAgain();
    void unreadableDraftThatCannotMoveIsSaidSo();
    void endlessWordIsShownUnwrappedAndKept();

private:
    FormFixture fx_;
};

void TestDraft::killedProgramsRecordIsOfferedBack()
{
    AppFolder app;
    app.writeTaxa(Taxa);
    app.writeObservers(Observers);
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The variable makes main run runChild on this folder instead of the tests; offscreen lets the
    // child show its form without a display.
    env.insert("NEMBRA_DRAFT_CHILD", app.path());
    env.insert("QT_QPA_PLATFORM", "offscreen");
    child.setProcessEnvironment(env);
    // The child is this test binary itself.
    child.start(QCoreApplication::applicationFilePath(), {});
    QVERIFY(child.waitForStarted());
    QByteArray typed;
    // Output can arrive in pieces, so each poll appends to typed until the end marker appears, for
    // up to ten seconds.
    QTRY_VERIFY_WITH_TIMEOUT((typed += child.readAllStandardOutput()).contains("\n--\n"), 10000);
    // At most a second after the last change the draft is on disk.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(draftPath(app)), 3000);
    // The file may already exist from an earlier change; waiting the draft delay plus 200 ms lets
    // the write after the last change happen too.
    QTest::qWait(TForm1::DraftDelayMs + 200);
    ::kill(pid_t(child.processId()), SIGKILL);
    QVERIFY(child.waitForFinished());

    RecordingMessages msgs;
    TForm1 form(app.path());
    // The new form in the parent finds the child's draft and asks exactly once.
    QCOMPARE(msgs.shown.size(), 1);
    QCOMPARE(msgs.shown[0].kind, Kind::Confirmation);
    QVERIFY2(msgs.shown[0].text.startsWith("Es gibt einen nicht gespeicherten Datensatz vom "),
             qPrintable(msgs.shown[0].text));
    QVERIFY(msgs.shown[0].text.endsWith(" Uhr.\n\rSoll er wiederhergestellt werden?"));
    // The child's printed snapshot, up to the marker, is what the restored form must show, line
    // for line.
    const QStringList expected = QString::fromUtf8(typed.left(typed.indexOf("\n--\n"))).split('\n');
    QCOMPARE(shownRecord(form).join('\n'), expected.join('\n'));
    // The snapshot must hold the second grid entry and the checked third observer, so the
    // comparison is not between two empty forms.
    QVERIFY(expected.contains("Quercus robur|*||"));
    QVERIFY(expected.contains("Böhm, Käthe [x]"));
}

void TestDraft::titleBarCloseKeepsTheRecord()
{
    fx_.make(Taxa, Observers);
    QVERIFY(showActive(*fx_.form));
    typeRecord(*fx_.form);
    const QStringList typed = shownRecord(*fx_.form);
    // Closed at once, before the second has passed.
    fx_.form->close();
    // close() itself writes the draft, since no timer has run yet.
    QVERIFY(QFile::exists(draftPath(*fx_.app)));
    fx_.form.reset();
    fx_.form = std::make_unique<TForm1>(fx_.app->path());
    // The fresh form shows one message, and the typed record comes back in full.
    QCOMPARE(fx_.msgs->shown.size(), 1);
    QCOMPARE(shownRecord(*fx_.form), typed);
    fx_.reset();
}

void TestDraft::declinedDraftIsPutAside()
{
    fx_.make(Taxa, Observers);
    typeRecord(*fx_.form);
    // writeDraft writes at once, without waiting for the delay.
    fx_.form->writeDraft();
    // The bytes are read while the form still exists, so they can be compared with the file that
    // is put aside later.
    const QByteArray draft = [&] {
        QFile f(draftPath(*fx_.app));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    QVERIFY(!draft.isEmpty());
    fx_.form.reset();
    // Cancel answers the offer, so the record is declined.
    fx_.msgs->answers = {Messages::Answer::Cancel};
    fx_.form = std::make_unique<TForm1>(fx_.app->path());
    QVERIFY(!QFile::exists(draftPath(*fx_.app)));
    // A declined draft is renamed instead of deleted, and its bytes stay unchanged.
    QFile aside(fx_.app->path() + "Nembra-Entwurf-verworfen.json");
    QVERIFY(aside.open(QIODevice::ReadOnly));
    QCOMPARE(aside.readAll(), draft);
    fx_.reset();
}

void TestDraft::unreadableDraftIsKeptAside()
{
    fx_.make(Taxa, Observers);
    fx_.form.reset();
    // Bytes that are not a valid draft, written while no form exists.
    fx_.app->write(Draft::FileName, "{ kaputt");
    fx_.form = std::make_unique<TForm1>(fx_.app->path());
    // An unreadable draft does not end the program; one warning is shown instead.
    QVERIFY(!fx_.form->terminateRequested());
    QCOMPARE(fx_.msgs->shown.size(), 1);
    QCOMPARE(fx_.msgs->shown[0].kind, Kind::Warning);
    QVERIFY(!QFile::exists(draftPath(*fx_.app)));
    // The broken file is moved under a name with a varying part; exactly one such file must exist,
    // and the warning must name it.
    const QStringList kept = QDir(fx_.app->path()).entryList({"Nembra-Entwurf-unlesbar-*.json"});
    QCOMPARE(kept.size(), 1);
    QVERIFY(fx_.msgs->shown[0].text.contains(kept[0]));
    QFile f(fx_.app->path() + kept[0]);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("{ kaputt"));
    fx_.reset();
}

void TestDraft::savedOrEmptiedRecordLeavesNoDraft()
{
    fx_.make(Taxa, Observers);
    QVERIFY(showActive(*fx_.form));
    typeRecord(*fx_.form);
    fx_.form->writeDraft();
    QVERIFY(QFile::exists(draftPath(*fx_.app)));
    // Clicking BtnSpeichern saves to this path, and a successful save removes the draft.
    fx_.msgs->savePath = fx_.app->path() + "Data/x.csv";
    QTest::mouseClick(controlOf(*fx_.form, "BtnSpeichern"), Qt::LeftButton);
    QVERIFY(QFile::exists(fx_.msgs->savePath));
    QVERIFY(!QFile::exists(draftPath(*fx_.app)));

    // Changed again, then emptied by hand: back to the empty form, no draft.
    controlOf<QLineEdit>(*fx_.form, "Edit3")->setText("anderswo");
    fx_.form->writeDraft();
    QVERIFY(QFile::exists(draftPath(*fx_.app)));
    for (const char *name : {"Edit1", "Edit2", "Edit3", "Edit4", "Edit5", "Edit6", "Edit7"})
        controlOf<QLineEdit>(*fx_.form, name)->clear();
    // These indices are taken as the values of an empty form, so together with the cleared fields,
    // memo, observer and grid the record counts as empty.
    controlOf<QComboBox>(*fx_.form, "ComboBox1")->setCurrentIndex(2);
    controlOf<QComboBox>(*fx_.form, "ComboBox2")->setCurrentIndex(1);
    controlOf<QComboBox>(*fx_.form, "LMDImageComboBox1")->setCurrentIndex(-1);
    controlOf<QPlainTextEdit>(*fx_.form, "Memo1")->clear();
    controlOf<QListWidget>(*fx_.form, "CheckListBox1")->item(2)->setCheckState(Qt::Unchecked);
    // Clearing the grid is the last step back to the empty form.
    QTest::mouseClick(controlOf(*fx_.form, "BtnAlleSippenLoeschen"), Qt::LeftButton);
    // Removal is polled for up to three seconds, so it need not follow the click at once.
    QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(draftPath(*fx_.app)), 3000);
    fx_.reset();
}

namespace {

QByteArray contentOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

void TestDraft::everyDeclinedDraftIsKept()
{
    fx_.make(Taxa, Observers);
    // Two rounds, each writing a draft that differs in Edit3 and declining it at the next start.
    QByteArray drafts[2];
    for (QByteArray &draft : drafts) {
        typeRecord(*fx_.form);
        // &draft == drafts is true only in the first round.
        controlOf<QLineEdit>(*fx_.form, "Edit3")->setText(&draft == drafts ? "erster" : "zweiter");
        fx_.form->writeDraft();
        draft = contentOf(draftPath(*fx_.app));
        fx_.form.reset();
        // Messages of the earlier form are cleared so that the count below covers this start only.
        fx_.msgs->shown.clear();
        fx_.msgs->answers = {Messages::Answer::Cancel};
        fx_.form = std::make_unique<TForm1>(fx_.app->path());
        // The buttons say what they do.
        QCOMPARE(fx_.msgs->shown.size(), 1);
        QCOMPARE(fx_.msgs->shown[0].buttons.yes, QStringLiteral("&Wiederherstellen"));
        QCOMPARE(fx_.msgs->shown[0].buttons.no, QStringLiteral("&Verwerfen"));
    }
    QVERIFY(!QFile::exists(draftPath(*fx_.app)));
    QCOMPARE(contentOf(fx_.app->path() + "Nembra-Entwurf-verworfen.json"), drafts[0]);
    // The second declined draft gets a numbered name, so the first one put aside is not
    // overwritten.
    QCOMPARE(contentOf(fx_.app->path() + "Nembra-Entwurf-verworfen-2.json"), drafts[1]);
    fx_.reset();
}

void TestDraft::draftWithoutItsTimeNamesTheFileTime()
{
    fx_.make(Taxa, Observers);
    fx_.form.reset();
    // A default draft with only the locality set is written directly, so the message has to take
    // its time from the file's modification time.
    RecordDraft draft;
    draft.record.locality = "ohne Zeit";
    fx_.app->write(Draft::FileName, Draft::toBytes(draft));
    // The file time is set to a fixed moment, which the message shows as day.month.year,
    // hour:minute.
    const QDateTime written(QDate(2024, 6, 3), QTime(17, 45));
    QFile file(draftPath(*fx_.app));
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(written, QFileDevice::FileModificationTime));
    file.close();
    fx_.form = std::make_unique<TForm1>(fx_.app->path());
    QCOMPARE(fx_.msgs->texts(),
             QStringList{"Es gibt einen nicht gespeicherten Datensatz vom 03.06.2024, 17:45 Uhr.\n\r"
                         "Soll er wiederhergestellt werden?"});
    // The locality lands in Edit3, which shows that the draft was restored.
    QCOMPARE(controlOf<QLineEdit>(*fx_.form, "Edit3")->text(), QStringLiteral("ohne Zeit"));
    fx_.reset();
}

void TestDraft::lostProtectionIsSaidOnceAndAtTheClose()
{
    fx_.make(Taxa, Observers);
    QVERIFY(showActive(*fx_.form));
    // A folder where the draft goes: no write can replace it, not even root's.
    QVERIFY(QDir().mkdir(draftPath(*fx_.app)));
    typeRecord(*fx_.form);
    fx_.form->writeDraft();
    controlOf<QLineEdit>(*fx_.form, "Edit3")->setText("noch einmal");
    // A second failed write shows no second warning.
    fx_.form->writeDraft();
    QCOMPARE(fx_.msgs->shown.size(), 1);
    QCOMPARE(fx_.msgs->shown[0].kind, Kind::Warning);
    QVERIFY2(fx_.msgs->shown[0].text.startsWith("Der Datensatz kann zur Zeit nicht als Entwurf gesichert werden: "),
             qPrintable(fx_.msgs->shown[0].text));

    // The title-bar close asks, Enter keeps the window.
    fx_.msgs->shown.clear();
    // Cancel answers the question asked at the close.
    fx_.msgs->answers = {Messages::Answer::Cancel};
    // When the user declines to quit without protection, close() returns false and the window
    // stays open.
    QVERIFY(!fx_.form->close());
    QVERIFY(fx_.form->isVisible());
    QCOMPARE(fx_.msgs->shown.size(), 1);
    QCOMPARE(fx_.msgs->shown[0].kind, Kind::Confirmation);
    QVERIFY(fx_.msgs->shown[0].text.endsWith("Beim Beenden geht er verloren. Trotzdem beenden?"));
    QVERIFY(!fx_.msgs->shown[0].buttons.yesIsDefault);
    fx_.msgs->answers = {Messages::Answer::Yes};
    // Answered yes, the close goes ahead.
    QVERIFY(fx_.form->close());

    // Once the draft can be written again, nothing more is asked.
    fx_.form.reset();
    // Removing the folder lets drafts be written again.
    QVERIFY(QDir().rmdir(draftPath(*fx_.app)));
    fx_.msgs->shown.clear();
    fx_.form = std::make_unique<TForm1>(fx_.app->path());
    QVERIFY(showActive(*fx_.form));
    typeRecord(*fx_.form);
    QVERIFY(fx_.form->close());
    // With the draft written at the close, nothing is asked.
    QVERIFY(fx_.msgs->shown.isEmpty());
    fx_.reset();
}

// Two copies left their records; the next start takes the first and says
// that one more waits, in the singular.
void TestDraft::oneDraftWaitingIsSaidAsOne()
{
    fx_.make(Taxa, Observers);
    // A second form on the same folder while the first one exists, each writing its own draft.
    auto second = std::make_unique<TForm1>(fx_.app->path());
    typeRecord(*fx_.form);
    fx_.form->writeDraft();
    typeRecord(*second);
    controlOf<QLineEdit>(*second, "Edit3")->setText("zweite Kopie");
    second->writeDraft();
    fx_.form.reset();
    second.reset();
    fx_.msgs->shown.clear();
    // One Yes for the first offer; the second message is the notice that another draft is waiting.
    fx_.msgs->answers = {Messages::Answer::Yes};
    fx_.form = std::make_unique<TForm1>(fx_.app->path());
    QCOMPARE(fx_.msgs->shown.size(), 2);
    QCOMPARE(fx_.msgs->shown[1].text,
             QStringLiteral("Es gibt einen weiteren nicht gespeicherten Datensatz eines "
                            "anderen Programmfensters.\n\rEr wird beim nächsten Start "
                            "angeboten."));
    fx_.reset();
}

// A folder where the draft's lock file belongs, empty or not: the record
// left is offered all the same.
void TestDraft::lockFolderKeepsNoDraftFromBeingOffered_data()
{
    QTest::addColumn<bool>("empty");
    QTest::newRow("empty folder") << true;
    QTest::newRow("folder with a file") << false;
}

void TestDraft::lockFolderKeepsNoDraftFromBeingOffered()
{
    QFETCH(bool, empty);
    fx_.make(Taxa, Observers);
    typeRecord(*fx_.form);
    fx_.form->writeDraft();
    const QStringList typed = shownRecord(*fx_.form);
    fx_.form.reset();
    // The lock file next to the draft still exists after the form is gone, so it can be removed
    // and replaced by a folder.
    const QString lock = fx_.app->path() + ".Nembra-Entwurf.lock";
    QVERIFY(QFile::remove(lock));
    QVERIFY(QDir().mkpath(lock));
    if (!empty)
        QVERIFY(QFile(lock + "/notiz.txt").open(QIODevice::WriteOnly));
    fx_.msgs->shown.clear();
    fx_.msgs->answers = {Messages::Answer::Yes};
    fx_.form = std::make_unique<TForm1>(fx_.app->path());
    QCOMPARE(fx_.msgs->shown.size(), 1);
    QVERIFY(fx_.msgs->shown[0].text.startsWith("Es gibt einen nicht gespeicherten Datensatz vom"));
    // Despite the folder, the draft is offered and restored exactly as typed.
    QCOMPARE(shownRecord(*fx_.form), typed);
    fx_.reset();
}

// What a killed write of the season's counts left is gone soon after the
// next start.
void TestDraft::killedCountWriteLeavesNothing()
{
    fx_.make(Taxa, Observers);
    fx_.form.reset();
    // A file named like what a killed write of the counts file leaves behind.
    const QString left = fx_.app->path() + ".Nembra-Sippen.txt.nembra-tmp-a1B2c3";
    fx_.app->write(".Nembra-Sippen.txt.nembra-tmp-a1B2c3", "3\tAbies alba\n");
    QFile file(left);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(-120), QFileDevice::FileModificationTime));
    file.close();
    fx_.form = std::make_unique<TForm1>(fx_.app->path());
    // Once the form is up.
    QTRY_VERIFY(!QFile::exists(left));
    fx_.reset();
}

void TestDraft::twoCopiesKeepTwoDrafts()
{
    fx_.make(Taxa, Observers);
    // A second copy started on the same folder while the first runs.
    auto second = std::make_unique<TForm1>(fx_.app->path());
    typeRecord(*fx_.form);
    controlOf<QLineEdit>(*fx_.form, "Edit3")->setText("erste Kopie");
    fx_.form->writeDraft();
    typeRecord(*second);
    controlOf<QLineEdit>(*second, "Edit3")->setText("zweite Kopie");
    second->writeDraft();
    // Two live forms on one folder write to different draft files, so neither overwrites the
    // other.
    QVERIFY(second->draftPath() != fx_.form->draftPath());
    const QStringList first = shownRecord(*fx_.form), other = shownRecord(*second);
    // Both end without a save (a crash would leave the same).
    fx_.form.reset();
    second.reset();

    // The next start offers both: the first declined, the second taken.
    fx_.msgs->shown.clear();
    // Answers are used in order: the first offer is declined and the second is taken.
    fx_.msgs->answers = {Messages::Answer::Cancel, Messages::Answer::Yes};
    fx_.form = std::make_unique<TForm1>(fx_.app->path());
    QCOMPARE(fx_.msgs->shown.size(), 2);
    // The form shows the second copy's record.
    QCOMPARE(shownRecord(*fx_.form), other);
    // The declined draft is put aside, the taken one now lies under the main draft name, and no
    // numbered draft is left.
    QVERIFY(contentOf(fx_.app->path() + "Nembra-Entwurf-verworfen.json").contains("erste Kopie"));
    QVERIFY(contentOf(draftPath(*fx_.app)).contains("zweite Kopie"));
    QVERIFY(!QFile::exists(fx_.app->path() + "Nembra-Entwurf-2.json"));
    Q_UNUSED(first);
    fx_.reset();
}

void TestDraft::savedRecordIsNotOfferedAgain_data()
{
    QTest::addColumn<bool>("fileAsSaved");
    // Both rows share the kill after the save; they differ only in whether the CSV still matches
    // the hash stored in the draft.
    QTest::newRow("file holds the record") << true;
    QTest::newRow("file differs: the save did not finish") << false;
}

// The draft names the file before the file is written; a save that fails
// leaves a draft that is offered again.
void TestDraft::failedSaveIsOfferedAgain()
{
    fx_.make(Taxa, Observers);
    QVERIFY(showActive(*fx_.form));
    typeRecord(*fx_.form);
    // The file lies in a folder that is not there, so the save cannot write it.
    const QString csv = fx_.app->path() + "Data/fehlt/x.csv";
    fx_.msgs->savePath = csv;
    QTest::mouseClick(controlOf(*fx_.form, "BtnSpeichern"), Qt::LeftButton);
    QVERIFY(!QFile::exists(csv));
    // The draft left behind already names the target, because it was written before the failed
    // write.
    const std::optional<RecordDraft> left = Draft::fromBytes(contentOf(draftPath(*fx_.app)));
    QVERIFY(left);
    QCOMPARE(left->savedTo, csv);
    fx_.form.reset();
    fx_.msgs->shown.clear();
    // Since the save did not finish, the next start offers the record again as a confirmation.
    fx_.form = std::make_unique<TForm1>(fx_.app->path());
    QCOMPARE(fx_.msgs->shown.size(), 1);
    QCOMPARE(fx_.msgs->shown[0].kind, Kind::Confirmation);
}

// A kill between the finished CSV file and the removal of the draft.
void TestDraft::savedRecordIsNotOfferedAgain()
{
    QFETCH(bool, fileAsSaved);
    fx_.make(Taxa, Observers);
    QVERIFY(showActive(*fx_.form));
    typeRecord(*fx_.form);
    fx_.form->writeDraft();
    // The draft as it stood before the save, used to rebuild what a kill would leave.
    const QByteArray draftBefore = contentOf(draftPath(*fx_.app));
    const QString csv = fx_.app->path() + "Data/x.csv";
    fx_.msgs->savePath = csv;
    QTest::mouseClick(controlOf(*fx_.form, "BtnSpeichern"), Qt::LeftButton);
    QVERIFY(QFile::exists(csv));
    fx_.form.reset();
    // What the draft said just before the file was written, as the kill left it.
    std::optional<RecordDraft> left = Draft::fromBytes(draftBefore);
    QVERIFY(left);
    left->savedTo = csv;
    // savedSha256 holds the hex SHA-256 of the CSV as written, so the next start can tell a
    // finished file from a changed one.
    left->savedSha256 = QString::fromLatin1(
        QCryptographicHash::hash(contentOf(csv), QCryptographicHash::Sha256).toHex());
    fx_.app->write(Draft::FileName, Draft::toBytes(*left));
    if (!fileAsSaved) {
        // The file is cut down to a partial line; the QFile closes at the end of the block, before
        // the new form reads it.
        QFile f(csv);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("\"halb");
    }

    fx_.msgs->shown.clear();
    fx_.form = std::make_unique<TForm1>(fx_.app->path());
    // A matching file means the save finished: no message is shown, and the draft is moved aside
    // as saved instead of being offered.
    if (fileAsSaved) {
        QVERIFY(fx_.msgs->shown.isEmpty());
        QVERIFY(!QFile::exists(draftPath(*fx_.app)));
        QVERIFY(QFile::exists(fx_.app->path() + "Nembra-Entwurf-gespeichert.json"));
    } else {
        // A file that differs means the save did not finish, so the record is offered again.
        QCOMPARE(fx_.msgs->shown.size(), 1);
        QCOMPARE(fx_.msgs->shown[0].kind, Kind::Confirmation);
    }
    fx_.reset();
}

// "… wurde als … aufbewahrt" only when it was: in a folder the user may not
// write to, the file keeps its name and the message says why.
void TestDraft::unreadableDraftThatCannotMoveIsSaidSo()
{
    if (::geteuid() == 0)
        QSKIP("root may rename in any folder; runs as a normal user in tst_draft_user");
    fx_.make(Taxa, Observers);
    fx_.form.reset();
    fx_.app->write(Draft::FileName, "{ kaputt");
    const QString folder = fx_.app->path();
    // Read and execute only: the draft can be read but not renamed inside the folder.
    QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
    fx_.form = std::make_unique<TForm1>(folder);
    // Write permission comes back right after construction, before any check can fail, so the
    // folder can still be removed in cleanup.
    QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    // The only message says that the draft cannot be read and that the file stays at its path,
    // together with the reason.
    QCOMPARE(fx_.msgs->texts(),
             QStringList{"Der nicht gespeicherte Datensatz der letzten Sitzung kann nicht gelesen werden.\n\r"
                         "Die Datei \""
                         + draftPath(*fx_.app) + "\" bleibt, wo sie ist: Zugriff verweigert."});
    QCOMPARE(contentOf(draftPath(*fx_.app)), QByteArray("{ kaputt"));
}

int main(int argc, char *argv[])
{
    // A non-empty variable means this process is the child of killedProgramsRecordIsOfferedBack.
    const QString child = qEnvironmentVariable("NEMBRA_DRAFT_CHILD");
    if (!child.isEmpty())
        return runChild(argc, argv, child);
    // main is written out instead of using a QTest macro, so the child path can be chosen before
    // any test runs.
    NembraApplication app(argc, argv);
    TestDraft test;
    return QTest::qExec(&test, argc, argv);
}

// A description of one endless word (in a draft, pasted) is shown unwrapped,
// where Qt's line breaking would take minutes, and is kept as it is; a
// description of words wraps as before.
void TestDraft::endlessWordIsShownUnwrappedAndKept()
{
    fx_.make(Taxa, Observers);
    QVERIFY(showActive(*fx_.form));
    auto *memo = controlOf<QPlainTextEdit>(*fx_.form, "Memo1");
    // One word of 20000 characters with no place to break.
    const QString word(20000, u'x');
    // Starts from the current form's draft and replaces only the description.
    RecordDraft draft = fx_.form->captureDraft();
    draft.record.description = word;
    fx_.form->restoreDraft(draft);
    QCOMPARE(memo->lineWrapMode(), QPlainTextEdit::NoWrap);
    QCOMPARE(fx_.form->captureDraft().record.description, word);

    // Emptied and typed into, it wraps again.
    memo->setFocus();
    // Ctrl+A then Delete empties the memo, and the typed words make it wrap again.
    QTest::keyClick(memo, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(memo, Qt::Key_Delete);
    QTest::keyClicks(memo, "Sonniger Hang");
    QCOMPARE(memo->lineWrapMode(), QPlainTextEdit::WidgetWidth);

    // Pasted with Ctrl+V: unwrapped before it arrives, and whole.
    QGuiApplication::clipboard()->setText(word);
    // The paste adds the word after the typed text, and the memo turns off wrapping for the
    // result.
    QTest::keyClick(memo, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(memo->lineWrapMode(), QPlainTextEdit::NoWrap);
    QCOMPARE(fx_.form->captureDraft().record.description, QStringLiteral("Sonniger Hang") + word);

    // Many words of the same length wrap.
    QString words;
    // "Wiesenrand " is 11 characters long, so 1819 copies, 20009 characters in all, are the first
    // to reach 20000.
    while (words.size() < word.size())
        words += QStringLiteral("Wiesenrand ");
    draft.record.description = words;
    // Restoring text with many break points turns wrapping back on.
    fx_.form->restoreDraft(draft);
    QCOMPARE(memo->lineWrapMode(), QPlainTextEdit::WidgetWidth);
}

#include "tst_draft.moc"
