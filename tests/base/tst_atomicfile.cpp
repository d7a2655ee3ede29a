/*
 * Tests writeFileAtomically and its helpers. A file is replaced as a whole or left exactly as it
 * was, and every failure carries a German reason. Symbolic links are followed or refused on
 * request, and stale temporaries of killed writes are removed by name and age. File names that are
 * no valid UTF-8 survive the round trip through QString. Failures are caused without privileges:
 * FileSizeLimit makes a write fail with EFBIG, and a separate small tmpfs gives a really full
 * disk. leftovers() lists the folder after each case to show that no temporary file stays behind.
 */
#include <cerrno>
#include <csignal>

#include <sys/resource.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include "AppSettings.h"
#include "AtomicFile.h"
#include "MapSettings.h"

namespace {

// Returns the marker "<fehlt>" when the file cannot be opened, so a missing file differs from
// every expected content, including empty.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<fehlt>");
}

// Writes directly, not atomically, to set up the old content that a test then tries to replace.
void writePlain(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Files may grow to `bytes` at most while it lives: a write beyond fails as
// on a full disk, without any privilege.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        // Going past RLIMIT_FSIZE otherwise sends SIGXFSZ, whose default action ends the process.
        // With the signal ignored, the write fails with EFBIG instead.
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &old_);
        rlimit limit = old_;
        // Only the soft limit is lowered and the hard limit is kept, so the destructor can raise
        // the soft limit back to old_.
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &old_); }

private:
    // The limits in force before construction, restored by the destructor.
    rlimit old_{};
};

QStringList leftovers(const QString &dir)
{
    // Hidden is needed because the temporaries begin with a dot, as the names in
    // staleTemporariesRemoved show. Sorting by name makes comparisons with fixed lists stable.
    return QDir(dir).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

} // namespace

// Replacing a file as a whole: the new content or, on any failure, the old
// file byte for byte, no temporary file left behind, and the reason.
class TestAtomicFile : public QObject {
    Q_OBJECT
private slots:
    void writesAndReplaces();
    void failedWriteKeepsOldFile();
    void linksFollowedOrRefused_data();
    void linksFollowedOrRefused();
    void missingFolder();
    void staleTemporariesRemoved();
    void namesAsTheDiskHasThem_data();
    void namesAsTheDiskHasThem();
    void oddAndLongNamesWrittenAndMoved();
    void reasonsInGerman();
    void fullDiskKeepsOldFiles();
};

void TestAtomicFile::writesAndReplaces()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("a.csv");
    QVERIFY(writeFileAtomically(path, "eins\r\n").ok());
    QCOMPARE(readFile(path), QByteArray("eins\r\n"));
    QVERIFY(writeFileAtomically(path, "zwei\r\n").ok());
    QCOMPARE(readFile(path), QByteArray("zwei\r\n"));
    QCOMPARE(leftovers(dir.path()), QStringList{"a.csv"});
}

void TestAtomicFile::failedWriteKeepsOldFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("a.csv");
    writePlain(path, "alter Inhalt");
    // Declared outside the block so the result outlives the limit. The limit ends before the
    // checks, so reading and listing run without it.
    Outcome<> written = Outcome<>::success();
    {
        FileSizeLimit limit(1000);
        written = writeFileAtomically(path, QByteArray(5000, 'x'));
    }
    QVERIFY(!written);
    // 5000 bytes against a limit of 1000 makes the write fail with EFBIG, which is reported as
    // this text.
    QCOMPARE(written.reason(), QStringLiteral("Die Datei ist zu groß."));
    QCOMPARE(readFile(path), QByteArray("alter Inhalt"));
    // The old content is intact and only a.csv remains, so the temporary was removed after the
    // failed write.
    QCOMPARE(leftovers(dir.path()), QStringList{"a.csv"});
}

void TestAtomicFile::linksFollowedOrRefused_data()
{
    QTest::addColumn<bool>("refuse");
    QTest::addColumn<bool>("dangling");
    QTest::newRow("followed to its file") << false << false;
    QTest::newRow("refused, pointing to a file") << true << false;
    QTest::newRow("refused, pointing nowhere") << true << true;
}

// The link in dir points to a file in another folder, or to nothing. Following writes the new
// bytes into the target. Refusing fails with a reason that mentions the link and changes nothing.
// In every row the link itself stays a link and is not replaced by a regular file.
void TestAtomicFile::linksFollowedOrRefused()
{
    QFETCH(bool, refuse);
    QFETCH(bool, dangling);
    QTemporaryDir dir, elsewhere;
    const QString target = elsewhere.filePath("ziel.csv");
    if (!dangling)
        writePlain(target, "fremd");
    const QString link = dir.filePath("a.csv");
    QVERIFY(QFile::link(target, link));
    const Outcome<> written = writeFileAtomically(link, "neu", refuse ? Links::Refuse : Links::Follow);
    QCOMPARE(written.ok(), !refuse);
    QVERIFY(QFileInfo(link).isSymLink());
    if (refuse) {
        QVERIFY2(written.reason().contains("Verweis"), qPrintable(written.reason()));
        QCOMPARE(QFile::exists(target), !dangling);
        if (!dangling)
            QCOMPARE(readFile(target), QByteArray("fremd"));
    } else {
        QCOMPARE(readFile(target), QByteArray("neu"));
    }
    // The target's folder holds only the target, or nothing at all in the dangling row, so no file
    // was created there.
    QCOMPARE(leftovers(elsewhere.path()), dangling ? QStringList() : QStringList{"ziel.csv"});
}

void TestAtomicFile::missingFolder()
{
    QTemporaryDir dir;
    // The parent folder is not created on the caller's behalf, so the write fails and still gives
    // a reason.
    const Outcome<> written = writeFileAtomically(dir.filePath("fehlt/a.csv"), "x");
    QVERIFY(!written);
    QVERIFY(!written.reason().isEmpty());
}

void TestAtomicFile::staleTemporariesRemoved()
{
    QTemporaryDir dir;
    const QDateTime old = QDateTime::currentDateTime().addSecs(-3600);
    auto make = [&](const QString &name, bool stale) {
        QFile f(dir.filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("x");
        // Without this flush, the buffered byte would be written when the file closes, after
        // setFileTime, and would reset the modification time just set.
        f.flush();
        if (stale)
            QVERIFY(f.setFileTime(old, QFileDevice::FileModificationTime));
    };
    make("Nembra.ini", true);
    make(".Nembra.ini.nembra-tmp-aB3dE9", true); // a killed write of the settings
    make(".a_001.csv.nembra-tmp-Zz0099", true);  // a killed save
    // The only fresh file. Despite its program-like name it must stay, because a write may still
    // be using it.
    make(".b_002.csv.nembra-tmp-Qw12er", false); // another copy is writing right now
    make("a_001.csv", true);
    make(".notiz.txt.nembra-tmp-abcdef", true); // not a file of the program's
    // The user's own files, however much they look like temporary ones.
    make("Nembra.ini.backup", true);
    make("Nembra.ini.2024ab", true);
    make("aufnahme.csv.orig12", true);
    make("x_001.csv.kopie1", true);
    make("a_001.csv.bak", true);
    make(".a_001.csv.nembra-tmp-kurz", true);
    // Only files that start with a dot, match one of the patterns plus the nembra-tmp- part and a
    // six-character tail like the ones removed here, and are old are deleted. The two stale
    // temporaries of Nembra.ini and a_001.csv go. The four-character "kurz", the fresh b_002, the
    // .txt one and every other name stay.
    removeStaleTemporaries(dir.path(), {"Nembra.ini", "*.csv"});
    QCOMPARE(leftovers(dir.path()),
             QStringList({".a_001.csv.nembra-tmp-kurz", ".b_002.csv.nembra-tmp-Qw12er", ".notiz.txt.nembra-tmp-abcdef",
                          "Nembra.ini", "Nembra.ini.2024ab", "Nembra.ini.backup", "a_001.csv", "a_001.csv.bak",
                          "aufnahme.csv.orig12", "x_001.csv.kopie1"}));
}

void TestAtomicFile::namesAsTheDiskHasThem_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("readable");
    // Each row gives raw name bytes and the text readableName() should show. In every row except
    // the first, the bytes are not valid UTF-8, and the expected text shows each byte as one
    // Latin-1 character.
    QTest::newRow("UTF-8") << QByteArray("Aufnahme_Müller_€_𝄞.csv") << QStringLiteral("Aufnahme_Müller_€_𝄞.csv");
    QTest::newRow("Latin-1") << QByteArray("caf\xe9.csv") << QStringLiteral("café.csv");
    QTest::newRow("cut sequence") << QByteArray("a\xc3.csv") << QStringLiteral("aÃ.csv");
    QTest::newRow("overlong") << QByteArray("\xc0\xaf.csv") << QStringLiteral("À¯.csv");
    QTest::newRow("encoded surrogate") << QByteArray("\xed\xa0\x80.csv") << QStringLiteral("í\u00a0\u0080.csv");
    QTest::newRow("beyond U+10FFFF") << QByteArray("\xf4\x90\x80\x80") << QStringLiteral("ô\u0090\u0080\u0080");
}

void TestAtomicFile::namesAsTheDiskHasThem()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, readable);
    // Every byte comes back, and the name to show reads as expected.
    const QString name = fromNativeName(bytes);
    // Even when the shown text differs from the bytes, nativeName() must give back every original
    // byte.
    QCOMPARE(nativeName(name), bytes);
    QCOMPARE(readableName(name), readable);
}

void TestAtomicFile::oddAndLongNamesWrittenAndMoved()
{
    QTemporaryDir dir;
    // Raw bytes of the folder path, used to compare complete native names at the end.
    const QByteArray folder = QFile::encodeName(dir.path()) + '/';
    // A record under a name that is no UTF-8 is read, saved back under the
    // very same name, and moved.
    const QString odd = dir.path() + u'/' + fromNativeName("caf\xe9.csv");
    QVERIFY(writeFileAtomically(odd, "eins"));
    // Decoding the raw bytes as Latin-1 gives a QString that QFile turns into other bytes, so
    // plain QFile does not find the file.
    QCOMPARE(readFile(QString::fromLatin1(folder + "caf\xe9.csv")), QByteArray("<fehlt>")); // Qt cannot name it
    // readRegularFile reads at most 100 bytes here; the double dereference yields the bytes read.
    QCOMPARE(**readRegularFile(odd, 100), QByteArray("eins"));
    QVERIFY(writeFileAtomically(odd, "zwei", Links::Refuse));
    QCOMPARE(**readRegularFile(odd, 100), QByteArray("zwei"));
    QVERIFY(QDir().mkpath(dir.filePath("Papierkorb")));
    const Outcome<QString> moved = keepUnderFreeName(odd, dir.filePath("Papierkorb/"), fromNativeName("caf\xe9"),
                                                     ".csv");
    QVERIFY2(moved, qPrintable(moved.reason()));
    QCOMPARE(**readRegularFile(*moved, 100), QByteArray("zwei"));
    QCOMPARE(nativeName(*moved), folder + "Papierkorb/caf\xe9.csv");

    // A name of 254 bytes: saved back (its temporary name is shortened) and
    // moved twice under the same name (the second shortened for its number).
    const QString stem = QString(125, QChar(u'ä')) + u'x'; // 251 bytes
    // 251 bytes of stem plus 4 of ".csv" make 255 bytes, so any longer temporary or numbered name
    // built from it has to be shortened to fit.
    QCOMPARE(nativeName(stem + ".csv").size(), 255);
    // The second round finds the first round's file already in Papierkorb, so its copy must take a
    // number.
    for (int round = 1; round <= 2; ++round) {
        const QString longName = dir.filePath(stem + ".csv");
        QVERIFY(writeFileAtomically(longName, "alt"));
        const Outcome<> saved = writeFileAtomically(longName, "neu", Links::Refuse);
        QVERIFY2(saved, qPrintable(saved.reason()));
        QCOMPARE(readFile(longName), QByteArray("neu"));
        const Outcome<QString> kept = keepUnderFreeName(longName, dir.filePath("Papierkorb/"), stem, ".csv");
        QVERIFY2(kept, qPrintable(kept.reason()));
        QVERIFY(nativeName(QFileInfo(*kept).fileName()).size() <= 255);
        // Round 1 keeps the name as it is, ending in "x.csv". Round 2 adds "-2", and the stem
        // loses bytes so the whole name still stays within 255.
        QCOMPARE(QFileInfo(*kept).fileName().endsWith(round == 1 ? "x.csv" : "-2.csv"), true);
        QCOMPARE(readFile(*kept), QByteArray("neu"));
    }
    // Every file written into dir was moved into Papierkorb, which is a folder and not listed, so
    // anything left here would be a temporary.
    QCOMPARE(leftovers(dir.path()), QStringList()); // no temporary file stays
}

void TestAtomicFile::reasonsInGerman()
{
    QTemporaryDir dir;
    // A file gone since it was listed is named as such.
    const Outcome<QString> gone = keepUnderFreeName(dir.filePath("weg.csv"), dir.path() + u'/', "neu", ".csv");
    QCOMPARE(gone.reason(), QStringLiteral("Die Datei existiert nicht mehr."));
    // A loop of links in the path.
    QVERIFY(QFile::link(dir.filePath("b"), dir.filePath("a")));
    // Two links pointing at each other make resolving a/x.csv fail with ELOOP, which has its own
    // German text.
    QVERIFY(QFile::link(dir.filePath("a"), dir.filePath("b")));
    const FileBytes looped = readRegularFile(dir.filePath("a/x.csv"), 100);
    QCOMPARE(looped.reason(), QStringLiteral("Der Pfad enthält zu viele Verweise (symbolische Links)."));
    // Every code the program meets has a German text; others say it is the system's.
    for (const int code : {EXDEV, ELOOP, ENAMETOOLONG, EISDIR, EEXIST, EBUSY, EMFILE, ENOSPC, EACCES, ENOENT})
        QVERIFY2(!fileErrorText(code).isEmpty(), qPrintable(QString::number(code)));
}

void TestAtomicFile::fullDiskKeepsOldFiles()
{
    // The test needs a folder on a small filesystem of its own, named by NEMBRA_FULL_DIR. Without
    // it the test is skipped, so it never fills a shared disk.
    const QString full = qEnvironmentVariable("NEMBRA_FULL_DIR");
    if (full.isEmpty())
        QSKIP("runs in a small tmpfs of its own (ctest: tst_atomicfile_fulldisk)");
    const QString csv = full + "/Mueller,_Hans-01_05_2010_001.csv";
    const QString ini = full + "/Nembra.ini";
    const QByteArray oldCsv = "\"Sippe\"\r\n\"Abies alba\"\r\n";
    const QByteArray oldIni = "[Settings]\r\nUSR=FALSE\r\n[Map]\r\nGeoNamesUser=feld\r\n";
    writePlain(csv, oldCsv);
    writePlain(ini, oldIni);
    // Fill the disk to the last byte.
    {
        QFile filler(full + "/filler");
        // Unbuffered, so each write reaches the filesystem at once and a short write shows the
        // disk is full. 512-byte blocks come first, then single bytes use up the last free bytes.
        QVERIFY(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const QByteArray block(512, 'f');
        while (filler.write(block) == block.size()) { }
        while (filler.write("f", 1) == 1) { }
    }
    // 4096 bytes need space the disk no longer has, so the write fails with the ENOSPC text.
    const Outcome<> written = writeFileAtomically(csv, QByteArray(4096, 'x'));
    QVERIFY(!written);
    QCOMPARE(written.reason(), QStringLiteral("Auf dem Datenträger ist kein Platz mehr frei."));
    QCOMPARE(readFile(csv), oldCsv);

    QString error;
    // Writing the settings through AppSettings on the same full disk must also fail, and
    // Nembra.ini must stay byte for byte as it was.
    const Outcome<> settingsWritten = AppSettings::writeStartLocation(full + "/", {"52.52", "13.405"});
    error = settingsWritten.reason();
    QVERIFY(!settingsWritten.ok());
    QVERIFY2(!error.isEmpty(), "no reason");
    QCOMPARE(readFile(ini), oldIni);
    // Only the two old files and the filler remain, so neither failed write left a temporary.
    QCOMPARE(leftovers(full), QStringList({"Mueller,_Hans-01_05_2010_001.csv", "Nembra.ini", "filler"}));
}

QTEST_APPLESS_MAIN(TestAtomicFile)
#include "tst_atomicfile.moc"
