/*
 * Checks how AppPaths chooses between a portable layout beside the executable and an installed
 * layout in the user's standard folders, and where settings, reference lists, data and drafts go
 * in each layout. detect() is given a real folder and looks at what is in it. installedLayout()
 * and forExecutable() are given every folder directly, so each case can be built inside a
 * temporary directory. QStandardPaths test mode is switched on first, so the installed cases never
 * read or create anything in the real user folders.
 */
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

#include "AppPaths.h"

namespace {
// Creates an empty file at path and makes its parent folders first, because QFile::open fails when
// the folder is missing. A failing QVERIFY here returns only from this helper: the failure is
// recorded, but the calling test goes on.
void touch(const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
}
} // namespace

// Which layout applies, and where each file is then.
class TestAppPaths : public QObject {
    Q_OBJECT
private slots:
    // Runs once before all slots. From here on writableLocation() points to test folders, so this
    // must be set before any detect() call.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void besideTheExecutable();
    void installed();
    void listsFromTheUserThenTheSamples();
    void layoutFollowsTheFolder_data();
    void layoutFollowsTheFolder();
    void readOnlyProgramFolderKeepsItsLists();
};

// A RefList folder beside the executable is what makes detect() choose the portable layout.
// Settings, drafts and the Data folder then all stay in that same folder.
void TestAppPaths::besideTheExecutable()
{
    QTemporaryDir exe;
    QDir(exe.path()).mkdir("RefList");
    const AppPaths p = AppPaths::detect(exe.path());
    QVERIFY(!p.installed);
    const QString dir = exe.path() + '/';
    QCOMPARE(p.settingsFile(), dir + "Nembra.ini");
    QCOMPARE(p.listFile("TaxList.txt"), dir + "RefList/TaxList.txt");
    QCOMPARE(p.dataDir, dir + "Data/");
    QCOMPARE(p.draftDir, dir);
}

void TestAppPaths::installed()
{
    // No RefList/ beside the executable (as in /usr/bin): the user's folders.
    QTemporaryDir exe;
    const AppPaths p = AppPaths::detect(exe.path());
    QVERIFY(p.installed);
    const QString config = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + '/';
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + '/';
    const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + '/';
    QCOMPARE(p.settingsFile(), config + "Nembra.ini");
    // The user's writable RefList comes before the system-wide one, so a list the user saved there
    // shadows the shipped copy of the same name.
    QCOMPARE(p.listDirs, QStringList({data + "RefList/", AppPaths::systemListDir()}));
    QVERIFY(AppPaths::systemListDir().endsWith("/share/nembra/RefList/"));
    QCOMPARE(p.dataDir, docs + "Nembra/");
    // Drafts go directly into the application data folder, not into a subfolder of it.
    QCOMPARE(p.draftDir, data);
}

// listFile() searches listDirs in order. When no folder has the file, it falls back to the name in
// the first folder, the user's.
void TestAppPaths::listsFromTheUserThenTheSamples()
{
    QTemporaryDir root;
    const QString r = root.path() + '/';
    const AppPaths p = AppPaths::installedLayout(r + "config", r + "data", r + "docs", r + "share/RefList");
    // The files are created after installedLayout() has returned, so listFile() looks at the disk
    // on each call, not when the layout is built.
    touch(r + "share/RefList/TaxList.txt");
    touch(r + "share/RefList/QuarnelList.txt");
    touch(r + "data/RefList/QuarnelList.txt");
    // TaxList.txt exists only in share and is found there. QuarnelList.txt exists in both folders
    // and the user's copy wins. Fehlt.txt exists in neither, so the path in the user's folder is
    // returned.
    QCOMPARE(p.listFile("TaxList.txt"), r + "share/RefList/TaxList.txt");
    QCOMPARE(p.listFile("QuarnelList.txt"), r + "data/RefList/QuarnelList.txt");
    QCOMPARE(p.listFile("Fehlt.txt"), r + "data/RefList/Fehlt.txt");
    QVERIFY(p.makeFolders());
    // config and docs/Nembra were created by no touch() call, so they exist only because
    // makeFolders() made them.
    QVERIFY(QFileInfo(r + "config").isDir() && QFileInfo(r + "docs/Nembra").isDir() && QFileInfo(r + "data").isDir());
}

void TestAppPaths::layoutFollowsTheFolder_data()
{
    // In each row, the first three columns set what exists beside the executable and whether its
    // folder counts as writable. The rest give the expected choice. The rows show a settings file
    // is seeded only when lists and a settings file lie beside a folder the user cannot write.
    QTest::addColumn<bool>("lists");       // RefList/ beside the executable
    QTest::addColumn<bool>("iniBeside");   // Nembra.ini beside it
    QTest::addColumn<bool>("writable");    // the user may write to its folder
    QTest::addColumn<QString>("settings"); // "exe" or "user"
    QTest::addColumn<QString>("firstList");
    QTest::addColumn<bool>("seeded");
    QTest::newRow("portable") << true << true << true << "exe"
                              << "exe/RefList/" << false;
    // The lists are still read from beside the program, but settings move to the user's config
    // folder and start as a copy of the shared file.
    QTest::newRow("lists beside a read-only program") << true << true << false << "user"
                                                      << "exe/RefList/" << true;
    QTest::newRow("read-only, no settings beside") << true << false << false << "user"
                                                   << "exe/RefList/" << false;
    QTest::newRow("installed") << false << true << true << "user"
                               << "data/RefList/" << false;
    QTest::newRow("installed, read-only") << false << false << false << "user"
                                          << "data/RefList/" << false;
}

void TestAppPaths::layoutFollowsTheFolder()
{
    QFETCH(bool, lists);
    QFETCH(bool, iniBeside);
    QFETCH(bool, writable);
    QFETCH(QString, settings);
    QFETCH(QString, firstList);
    QFETCH(bool, seeded);
    QTemporaryDir root;
    const QString r = root.path() + '/';
    if (lists)
        touch(r + "exe/RefList/TaxList.txt");
    if (iniBeside) {
        QDir().mkpath(r + "exe");
        QFile ini(r + "exe/Nembra.ini");
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[Settings]\r\nUSR=FALSE\r\n");
    }
    // Writability is passed in rather than probed, so the read-only rows need no permission change
    // and behave the same under root.
    const AppPaths p = AppPaths::forExecutable(r + "exe", writable, r + "config", r + "data", r + "docs", r + "share");
    QCOMPARE(p.settingsDir, settings == "exe" ? r + "exe/" : r + "config/");
    // value(0) gives an empty string for an empty list, so the comparison fails instead of
    // indexing out of range.
    QCOMPARE(p.listDirs.value(0), r + firstList);
    if (lists)
        QCOMPARE(p.listFile("TaxList.txt"), r + "exe/RefList/TaxList.txt");
    QCOMPARE(p.draftDir, settings == "exe" ? r + "exe/" : r + "data/");
    QCOMPARE(p.dataDir, settings == "exe" ? r + "exe/Data/" : r + "docs/Nembra/");
    // settingsSeed names the file to copy. It is non-empty only in the seeded row.
    QCOMPARE(!p.settingsSeed.isEmpty(), seeded);
    if (settings == "user") {
        QVERIFY(p.makeFolders());
        // makeFolders() performs the copy. A settings file exists afterwards only when a seed was
        // named.
        QCOMPARE(QFileInfo::exists(p.settingsFile()), seeded);
        if (seeded) {
            // The user's own copy from now on, the shared one untouched.
            QFile own(p.settingsFile());
            // Opening the copy for writing proves the user owns a writable file, while its content
            // matches the shared file byte for byte.
            QVERIFY(own.open(QIODevice::ReadWrite));
            QCOMPARE(own.readAll(), QByteArray("[Settings]\r\nUSR=FALSE\r\n"));
        }
    }
}

// A shared installation the user may not write to, as a normal user sees it.
void TestAppPaths::readOnlyProgramFolderKeepsItsLists()
{
    // Permission bits do not stop root, so detect() would see a writable folder and the case would
    // not arise.
    if (::geteuid() == 0)
        QSKIP("root may write to any folder; runs as a normal user in tst_apppaths_user");
    QTemporaryDir exe;
    touch(exe.path() + "/RefList/TaxList.txt");
    touch(exe.path() + "/RefList/QuarnelList.txt");
    QVERIFY(QFile::setPermissions(exe.path(), QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther));
    const AppPaths p = AppPaths::detect(exe.path());
    QVERIFY(QFile::setPermissions(exe.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    // The folder holds lists but is read-only, so the layout counts as installed. Lists are still
    // taken from beside the executable, and nothing the program writes goes there.
    QVERIFY(p.installed);
    QCOMPARE(p.listFile("TaxList.txt"), exe.path() + "/RefList/TaxList.txt");
    QCOMPARE(p.listFile("QuarnelList.txt"), exe.path() + "/RefList/QuarnelList.txt");
    QVERIFY(!p.settingsFile().startsWith(exe.path()));
    QVERIFY(!p.dataDir.startsWith(exe.path()));
    QVERIFY(!p.draftDir.startsWith(exe.path()));
}

QTEST_GUILESS_MAIN(TestAppPaths)
#include "tst_apppaths.moc"
