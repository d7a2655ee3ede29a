/*
 * Tests ProfileFile, which reads and writes an INI file, and AppSettings built on top of it for
 * the USR flag and the map start location. Reading ignores the case of section and key names,
 * trims blanks and quotes, and cuts long values. Writing changes only the lines of the keys it
 * writes, and keeps comments, other sections, the file's encoding and its line ends. Control
 * characters and invalid coordinates are refused, and a settings file that cannot be read is never
 * replaced. init() gives each test and data row an empty temporary folder, and writeIni() and
 * readIni() handle its Nembra.ini as raw bytes.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

#include "../support/Immutable.h"
#include "AppSettings.h"
#include "MapSettings.h"
#include "ProfileFile.h"

class TestProfileFile : public QObject {
    Q_OBJECT
private slots:
    // QTest calls init() before every test function and before every data row.
    void init();
    void usrSetting_data();
    void usrSetting();
    void readsWithoutRegardToCase();
    void missingFileSectionOrKeyGiveDefault();
    void valuesAreCutAt2047Characters();
    void writeCreatesMissingFile();
    void writeKeepsCommentsAndOtherSections();
    void failedWriteLeavesOldFileAndReportsIt();
    void failedReplaceKeepsTheOldFile();
    void mapStartLocationRoundTrip();
    void writeChangesOnlyItsLines_data();
    void writeChangesOnlyItsLines();
    void controlCharactersAreRefused();
    void startLocationMustBePlainNumbers_data();
    void startLocationMustBePlainNumbers();
    void unreadableFileIsNeverReplaced_data();
    void unreadableFileIsNeverReplaced();

private:
    // Both paths are built from dir_, so they are valid only after init(). appDir() ends in '/',
    // the folder form the AppSettings calls here are given.
    QString iniPath() const { return dir_->filePath(QStringLiteral("Nembra.ini")); }
    QString appDir() const { return dir_->path() + u'/'; }
    void writeIni(const QByteArray &bytes) const;
    QByteArray readIni() const;

    // Replaced in init(), so each test starts in an empty folder, and the previous folder is
    // deleted when its pointer is released.
    std::unique_ptr<QTemporaryDir> dir_;
};

void TestProfileFile::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
}

void TestProfileFile::writeIni(const QByteArray &bytes) const
{
    QFile file(iniPath());
    // Truncate, so a shorter content fully replaces an earlier, longer one.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

QByteArray TestProfileFile::readIni() const
{
    QFile file(iniPath());
    // Gives an empty array when the file cannot be opened, just as for an empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void TestProfileFile::usrSetting_data()
{
    // The rows show that the radius is optional only when the value is FALSE in upper case, after
    // blanks are trimmed, under [Settings] named in any case. A missing file, an empty value,
    // other spellings, or the key in another section all mean it is required.
    QTest::addColumn<QByteArray>("ini"); // empty: no file
    QTest::addColumn<bool>("required");

    QTest::newRow("no file") << QByteArray() << true;
    QTest::newRow("FALSE") << QByteArray("[Settings]\r\nUSR=FALSE\r\n") << false;
    QTest::newRow("blanks around FALSE removed") << QByteArray("[Settings]\r\nUSR =  FALSE  \r\n") << false;
    QTest::newRow("TRUE") << QByteArray("[Settings]\r\nUSR=TRUE\r\n") << true;
    QTest::newRow("false") << QByteArray("[Settings]\r\nUSR=false\r\n") << true;
    QTest::newRow("False") << QByteArray("[Settings]\r\nUSR=False\r\n") << true;
    QTest::newRow("0") << QByteArray("[Settings]\r\nUSR=0\r\n") << true;
    QTest::newRow("no") << QByteArray("[Settings]\r\nUSR=no\r\n") << true;
    QTest::newRow("empty value") << QByteArray("[Settings]\r\nUSR=\r\n") << true;
    QTest::newRow("section and key in other case") << QByteArray("[settings]\r\nusr=FALSE\r\n") << false;
    QTest::newRow("key in another section") << QByteArray("[Map]\r\nUSR=FALSE\r\n") << true;
    QTest::newRow("LF line ends") << QByteArray("[Settings]\nUSR=FALSE\n") << false;
    // A UTF-8 byte-order mark before the first section does not hide it.
    QTest::newRow("UTF-8 with mark") << QByteArray("\xEF\xBB\xBF[Settings]\r\nUSR=FALSE\r\n") << false;
}

void TestProfileFile::usrSetting()
{
    QFETCH(QByteArray, ini);
    QFETCH(bool, required);
    if (!ini.isEmpty())
        writeIni(ini);
    // uncertaintyRadiusRequired() reads Nembra.ini from the folder it is given.
    QCOMPARE(AppSettings::uncertaintyRadiusRequired(appDir()), required);
}

void TestProfileFile::readsWithoutRegardToCase()
{
    writeIni("; comment\r\n[MAP]\r\nstartinglocationlat = 50.1 \r\nStartingLocationLong=\"7.2\"\r\n"
             "[Namen]\r\nOrt=K\xF6ln\r\n");
    const ProfileFile profile(iniPath());
    QCOMPARE(profile.readString("Map", "StartingLocationLat", "x"), QStringLiteral("50.1"));
    QCOMPARE(profile.readString("map", "STARTINGLOCATIONLONG", "x"), QStringLiteral("7.2"));
    // Without a byte-order mark the file is Windows-1252.
    QCOMPARE(profile.readString("namen", "ort", "x"), QStringLiteral("Köln"));
}

void TestProfileFile::missingFileSectionOrKeyGiveDefault()
{
    // No file at all: the given default comes back.
    QCOMPARE(ProfileFile(iniPath()).readString("Map", "StartingLocationLat", "d1"), QStringLiteral("d1"));
    writeIni("[Settings]\r\nUSR=TRUE\r\n");
    const ProfileFile profile(iniPath());
    QCOMPARE(profile.readString("Map", "StartingLocationLat", "d2"), QStringLiteral("d2"));
    QCOMPARE(profile.readString("Settings", "Other", "d3"), QStringLiteral("d3"));
    // Without the map keys, readStartLocation() falls back to its fixed default pair, which is
    // compared here.
    const AppSettings::MapLocation start = AppSettings::readStartLocation(appDir());
    QCOMPARE(start.lat, QStringLiteral("49.451870"));
    QCOMPARE(start.lng, QStringLiteral("6.6607189"));
}

void TestProfileFile::valuesAreCutAt2047Characters()
{
    writeIni("[S]\r\nK=" + QByteArray(3000, 'x') + "\r\n");
    // A 3000-character value is read back as exactly 2047 characters.
    QCOMPARE(ProfileFile(iniPath()).readString("S", "K", "").size(), 2047);
}

void TestProfileFile::writeCreatesMissingFile()
{
    QString error;
    // The file does not exist yet. writeString creates it, while its folder, the temporary
    // directory, already exists.
    const Outcome<> written = ProfileFile(iniPath()).writeString("Map", "StartingLocationLat", "51.5");
    error = written.reason();
    QVERIFY(written.ok());
    QCOMPARE(ProfileFile(iniPath()).readString("Map", "StartingLocationLat", ""), QStringLiteral("51.5"));
}

void TestProfileFile::writeKeepsCommentsAndOtherSections()
{
    // The starting file has comments, a blank line, the key spelled in lower case, and a foreign
    // section holding a non-ASCII byte.
    writeIni("; Einstellungen\r\n[Settings]\r\n; Radius optional?\r\nUSR=FALSE\r\n\r\n"
             "[Map]\r\nstartinglocationlat=1\r\nStartingLocationLong=2\r\n[Fremd]\r\nA=\xE4\r\n");
    QVERIFY(ProfileFile(iniPath()).writeString("Map", "StartingLocationLat", "49.5"));
    const QByteArray after = readIni();
    QVERIFY2(after.contains("; Einstellungen"), after.constData());
    QVERIFY2(after.contains("; Radius optional?"), after.constData());
    // The USR line may be rewritten with blanks around '=', so either form is accepted.
    QVERIFY(after.contains("USR=FALSE") || after.contains("USR = FALSE"));
    // The lower-case key is rewritten in place, not kept beside a second copy.
    QVERIFY(!after.contains("startinglocationlat=1"));
    // Sections stay in their original order.
    QVERIFY(after.indexOf("[Settings]") < after.indexOf("[Map]"));
    QVERIFY(after.indexOf("[Map]") < after.indexOf("[Fremd]"));
    const ProfileFile profile(iniPath());
    QCOMPARE(profile.readString("Map", "StartingLocationLat", ""), QStringLiteral("49.5"));
    QCOMPARE(profile.readString("Map", "StartingLocationLong", ""), QStringLiteral("2"));
    // Still Windows-1252: the umlaut stays one byte.
    QCOMPARE(profile.readString("Fremd", "A", ""), QStringLiteral("ä"));
    // Writing adds no byte-order mark to a file that had none.
    QVERIFY(!after.startsWith("\xEF\xBB\xBF"));
    // USR=FALSE in [Settings] still reads as set after the map keys were written.
    QVERIFY(!AppSettings::uncertaintyRadiusRequired(appDir()));
}

void TestProfileFile::failedWriteLeavesOldFileAndReportsIt()
{
    // As root no permission stops a write, so the folder of the target is a
    // plain file here.
    const QString notAFolder = dir_->filePath(QStringLiteral("plain"));
    {
        QFile f(notAFolder);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    QString error;
    // The parent of the target is a regular file, so not even the temporary can be created and the
    // write must fail with a reason.
    const Outcome<> written2 = ProfileFile(notAFolder + QStringLiteral("/Nembra.ini")).writeString("Map", "A", "1");
    error = written2.reason();
    QVERIFY(!written2.ok());
    QVERIFY(!error.isEmpty());

    // A target that cannot be replaced (here a folder in its place) stays as
    // it was, and no temporary file is left beside it.
    QVERIFY(QDir(dir_->path()).mkpath(QStringLiteral("sub/Nembra.ini")));
    const Outcome<> written3 = ProfileFile(dir_->filePath(QStringLiteral("sub/Nembra.ini")))
                                   .writeString("Map", "A", "1");
    error = written3.reason();
    QVERIFY(!written3.ok());
    // The folder standing in the target's place is still a folder, and sub holds no files, hidden
    // temporaries included.
    QVERIFY(QFileInfo(dir_->filePath(QStringLiteral("sub/Nembra.ini"))).isDir());
    QCOMPARE(QDir(dir_->filePath(QStringLiteral("sub"))).entryList(QDir::Files | QDir::Hidden), QStringList());
}

void TestProfileFile::failedReplaceKeepsTheOldFile()
{
    const QByteArray old = "; Notiz\r\n[Map]\r\nStartingLocationLat=1\r\n";
    writeIni(old);
    // The skip message shows ImmutableFile relies on chattr +i. An immutable file cannot be
    // replaced even by root, so the final rename fails after the new content was written.
    ImmutableFile locked(iniPath());
    if (!locked.ok())
        QSKIP("chattr +i is not available here");
    QString error;
    const Outcome<> written4 = ProfileFile(iniPath()).writeString("Map", "StartingLocationLat", "50.1");
    error = written4.reason();
    QVERIFY(!written4.ok());
    QVERIFY(!error.isEmpty());
    QCOMPARE(readIni(), old);
    QCOMPARE(QDir(dir_->path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Nembra.ini"});
}

void TestProfileFile::mapStartLocationRoundTrip()
{
    writeIni("[Settings]\r\nUSR=FALSE\r\n");
    // The Outcome of writeStartLocation tests true in QVERIFY on success.
    QVERIFY(AppSettings::writeStartLocation(appDir(), {QStringLiteral("52.52"), QStringLiteral("13.405")}));
    const AppSettings::MapLocation start = AppSettings::readStartLocation(appDir());
    QCOMPARE(start.lat, QStringLiteral("52.52"));
    QCOMPARE(start.lng, QStringLiteral("13.405"));
    // The USR line written before survives the write of the map keys.
    QVERIFY(!AppSettings::uncertaintyRadiusRequired(appDir()));
}

void TestProfileFile::writeChangesOnlyItsLines_data()
{
    // Each row gives a file, or no file when empty, and its exact bytes after writing latitude "1"
    // and longitude "2".
    QTest::addColumn<QByteArray>("before"); // empty: no file
    QTest::addColumn<QByteArray>("after");
    const QByteArray mark = "\xEF\xBB\xBF";
    // With no file, a [Map] section is created and CRLF line ends are used.
    QTest::newRow("no file") << QByteArray()
                             << QByteArray("[Map]\r\nStartingLocationLat=1\r\nStartingLocationLong=2\r\n");
    // Existing keys are rewritten in place in canonical case without blanks. A comment after the
    // section header, '#' lines and lines without '=' are kept unchanged.
    QTest::newRow("keys replaced in place, comments and odd lines kept")
        << QByteArray("; Kopf\r\n[Map] ; Karte\r\n# Notiz\r\nstartinglocationlat = 9 \r\nohne Gleichheitszeichen\r\n"
                      "\r\nStartingLocationLong=8\r\n\r\n[Settings]\r\nUSR=FALSE\r\n")
        << QByteArray("; Kopf\r\n[Map] ; Karte\r\n# Notiz\r\nStartingLocationLat=1\r\nohne Gleichheitszeichen\r\n"
                      "\r\nStartingLocationLong=2\r\n\r\n[Settings]\r\nUSR=FALSE\r\n");
    // The new keys go after the section's last non-blank line, so the blank line that separates
    // sections stays in place.
    QTest::newRow("missing keys appended to the section, before its blank lines")
        << QByteArray("[Map]\r\nGeoNamesUser=feld\r\n\r\n[Settings]\r\nUSR=FALSE\r\n")
        << QByteArray("[Map]\r\nGeoNamesUser=feld\r\nStartingLocationLat=1\r\nStartingLocationLong=2\r\n\r\n"
                      "[Settings]\r\nUSR=FALSE\r\n");
    // The file uses LF and its last line has no line end. The writer ends that line with LF first,
    // then appends the new section in LF.
    QTest::newRow("missing section appended, last line ended first")
        << QByteArray("[Settings]\nUSR=FALSE")
        << QByteArray("[Settings]\nUSR=FALSE\n[Map]\nStartingLocationLat=1\n"
                      "StartingLocationLong=2\n");
    // Only the first section whose name matches without regard to case is written. It gains the
    // missing key even though [MAP] already has one, and [MAP] stays as it was.
    QTest::newRow("second section of the name in other case stays")
        << QByteArray("[Map]\r\nStartingLocationLat=7\r\n[MAP]\r\nStartingLocationLong=5\r\n")
        << QByteArray(
               "[Map]\r\nStartingLocationLat=1\r\nStartingLocationLong=2\r\n[MAP]\r\nStartingLocationLong=5\r\n");
    // The byte-order mark and the UTF-8 bytes are kept as they were.
    QTest::newRow("UTF-8 with mark stays")
        << mark + "[Map]\r\nOrt=K\xC3\xB6ln\r\nStartingLocationLat=7\r\n"
        << mark + "[Map]\r\nOrt=K\xC3\xB6ln\r\nStartingLocationLat=1\r\nStartingLocationLong=2\r\n";
    QTest::newRow("UTF-8 without mark stays")
        << QByteArray("; \xC3\xBC\n[Map]\nStartingLocationLat=7\n")
        << QByteArray("; \xC3\xBC\n[Map]\nStartingLocationLat=1\nStartingLocationLong=2\n");
    // The single Windows-1252 byte stays one byte and is not converted to UTF-8.
    QTest::newRow("Windows-1252 stays") << QByteArray("; K\xF6ln\r\n[Map]\r\n")
                                        << QByteArray("; K\xF6ln\r\n[Map]\r\nStartingLocationLat=1\r\n"
                                                      "StartingLocationLong=2\r\n");
}

void TestProfileFile::writeChangesOnlyItsLines()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    if (!before.isEmpty())
        writeIni(before);
    // Plain numbers pass the start-location check, so this write goes through in every row.
    QVERIFY(AppSettings::writeStartLocation(appDir(), {QStringLiteral("1"), QStringLiteral("2")}));
    QCOMPARE(readIni(), after);
}

void TestProfileFile::controlCharactersAreRefused()
{
    const QByteArray old = "[Settings]\r\nUSR=TRUE\r\n";
    writeIni(old);
    QString error;
    // A line break in the value would inject a [Settings] line and switch USR off, so the value is
    // refused with this exact reason.
    const Outcome<> written5 = AppSettings::writeStartLocation(appDir(),
                                                               {QStringLiteral("1\r\n[Settings]\r\nUSR=FALSE"), "2"});
    error = written5.reason();
    QVERIFY(!written5.ok());
    QCOMPARE(error, QStringLiteral("Ungültiger Eintrag"));
    // A line break in a section name is refused as well.
    QVERIFY(!ProfileFile(iniPath()).writeString("Map\n", "A", "1"));
    // Found by fuzzing: blanks around a name do not make another key.
    QVERIFY(ProfileFile(iniPath()).writeString(" Neu ", "Schluessel ", "x"));
    // Blanks around section and key names are trimmed both on writing and on reading, so " Neu "
    // and "Schluessel " are found as neu and " schluessel".
    QCOMPARE(ProfileFile(iniPath()).readString("neu", " schluessel", "d"), QStringLiteral("x"));
    writeIni(old);
    // A tab inside a key name counts as a control character and is refused.
    QVERIFY(!ProfileFile(iniPath()).writeString("Map", "A\tB", "1"));
    QCOMPARE(readIni(), old);
}

// This defines main. The slot definitions after it still belong to the class and run like the
// others.
QTEST_APPLESS_MAIN(TestProfileFile)
// A settings file that exists and cannot be read is not "no file": writing
// the map keys would replace every other setting and comment.
void TestProfileFile::unreadableFileIsNeverReplaced_data()
{
    // A true value gives Nembra.ini owner-write permission only; a false value puts a folder of
    // that name in its place.
    QTest::addColumn<bool>("writeOnly"); // mode 0200, else a folder of that name
    QTest::addColumn<QString>("reason");
    QTest::newRow("write-only file") << true << "Zugriff verweigert.";
    QTest::newRow("a folder") << false << "Es ist keine gewöhnliche Datei.";
}

void TestProfileFile::unreadableFileIsNeverReplaced()
{
    QFETCH(bool, writeOnly);
    QFETCH(QString, reason);
    const QByteArray content = "; von Hand\r\n[Settings]\r\nUSR=FALSE\r\n[Map]\r\nGeoNamesUser=feld\r\n";
    if (writeOnly) {
        // Root ignores read permission, so the file would be readable and nothing would fail.
        if (::geteuid() == 0)
            QSKIP("root reads every file; runs as a normal user in tst_profilefile_user");
        writeIni(content);
        QVERIFY(QFile::setPermissions(iniPath(), QFile::WriteOwner));
    } else {
        // A folder at the settings path cannot be read as a file and gives the "no regular file"
        // reason.
        QVERIFY(QDir().mkdir(iniPath()));
    }
    QString error;
    const Outcome<> written6 = AppSettings::writeStartLocation(appDir(),
                                                               {QStringLiteral("52.52"), QStringLiteral("13.405")});
    error = written6.reason();
    QVERIFY(!written6.ok());
    // The reason joins a fixed prefix about reading with the cause given in the data row.
    QCOMPARE(error, "Die Datei kann nicht gelesen werden: " + reason);
    if (writeOnly) {
        // Read permission is restored so the content can be compared and the folder deleted.
        QVERIFY(QFile::setPermissions(iniPath(), QFile::ReadOwner | QFile::WriteOwner));
        QCOMPARE(readIni(), content);
    } else {
        QVERIFY(QFileInfo(iniPath()).isDir());
    }
    // In the write-only row only Nembra.ini remains. In the folder row no file exists at all,
    // because QDir::Files does not list folders. Either way no temporary stayed.
    QCOMPARE(QDir(appDir()).entryList(QDir::Files | QDir::Hidden),
             writeOnly ? QStringList{"Nembra.ini"} : QStringList());
}

#include "tst_profilefile.moc"

void TestProfileFile::startLocationMustBePlainNumbers_data()
{
    // An empty readLat means the pair must be rejected when read and when written. The rows show
    // that signs, whole degrees and exponent form are accepted, while a comma, a blank, trailing
    // script text, Infinity, an empty value, latitude beyond 90 or longitude beyond 180 are
    // refused.
    QTest::addColumn<QString>("lat");
    QTest::addColumn<QString>("lng");
    QTest::addColumn<QString>("readLat"); // empty: the default pair
    QTest::addColumn<QString>("readLng");
    QTest::newRow("as the page reports them") << "49.451870"
                                              << "-6.6607189"
                                              << "49.451870"
                                              << "-6.6607189";
    QTest::newRow("whole degrees") << "90"
                                   << "-180"
                                   << "90"
                                   << "-180";
    // The exponent form comes back in plain decimal form. In this case it is cut after the ninth
    // decimal place, 0.00000012345 becoming 0.000000123.
    QTest::newRow("a hair from the equator") << "1.2345e-7"
                                             << "0"
                                             << "0.000000123"
                                             << "0";
    QTest::newRow("script") << "49.4);alert(1);//"
                            << "6.6"
                            << ""
                            << "";
    QTest::newRow("comma") << "49,45"
                           << "6.6"
                           << ""
                           << "";
    QTest::newRow("blank") << "49 45"
                           << "6.6"
                           << ""
                           << "";
    QTest::newRow("out of range") << "91"
                                  << "6.6"
                                  << ""
                                  << "";
    // A valid latitude with an invalid longitude is refused as a whole pair.
    QTest::newRow("longitude out of range") << "49"
                                            << "180.5"
                                            << ""
                                            << "";
    QTest::newRow("infinity") << "Infinity"
                              << "6.6"
                              << ""
                              << "";
    QTest::newRow("empty") << ""
                           << "6.6"
                           << ""
                           << "";
}

void TestProfileFile::startLocationMustBePlainNumbers()
{
    QFETCH(QString, lat);
    QFETCH(QString, lng);
    QFETCH(QString, readLat);
    QFETCH(QString, readLng);
    // An empty readLat marks the rows that must be refused.
    const bool valid = !readLat.isEmpty();
    // Stored by hand (or by an older program): read back or the default.
    writeIni(("[Map]\r\nStartingLocationLat=" + lat + "\r\nStartingLocationLong=" + lng + "\r\n").toLatin1());
    const AppSettings::MapLocation start = AppSettings::readStartLocation(appDir());
    // A single bad coordinate makes the reader return the whole default pair: in the "empty" and
    // "out of range" rows the valid "6.6" is dropped too.
    QCOMPARE(start.lat, valid ? readLat : QStringLiteral("49.451870"));
    QCOMPARE(start.lng, valid ? readLng : QStringLiteral("6.6607189"));
    // Given by the page: stored as read, or refused with the file unchanged.
    const QByteArray before = readIni();
    QString error;
    const Outcome<> written = AppSettings::writeStartLocation(appDir(), {lat, lng});
    error = written.reason();
    // The write succeeds exactly for the rows the reader accepts, and the stored latitude then
    // reads back as readLat.
    QCOMPARE(written.ok(), valid);
    if (valid)
        QCOMPARE(AppSettings::readStartLocation(appDir()).lat, readLat);
    else
        QCOMPARE(readIni(), before);
}
