// The season's count of taxa against the core alone: what is on disk is
// added to, never replaced by a stale copy, and a file that cannot be read
// whole is never replaced.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "TaxonUse.h"

namespace {

QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The child of twoProcessesCountEverySave: `times` saves of these taxa, each
// from the counts this copy read at its own start.
int addAsChild(const QString &dir, int times, const QStringList &taxa)
{
    TaxonUse::Counts counts = TaxonUse::read(dir);
    for (int i = 0; i < times; ++i)
        if (!TaxonUse::add(dir, counts, taxa))
            return 1;
    return 0;
}

} // namespace

class TestTaxonUse : public QObject {
    Q_OBJECT
private slots:
    void staleCopyNeverWins();
    void twoProcessesCountEverySave();
    void fileThatCannotBeReadWholeIsKept_data();
    void fileThatCannotBeReadWholeIsKept();
};

void TestTaxonUse::staleCopyNeverWins()
{
    QTemporaryDir dir;
    const QString folder = dir.path() + u'/';
    // Both copies read the counts at their start, before either saved.
    TaxonUse::Counts a = TaxonUse::read(folder), b = TaxonUse::read(folder);
    QVERIFY(TaxonUse::add(folder, a, {"Achillea ptarmica"}));
    QVERIFY(TaxonUse::add(folder, b, {"Achillea ptarmica", "Abies alba"}));
    const TaxonUse::Counts expected{{"Achillea ptarmica", 2}, {"Abies alba", 1}};
    QCOMPARE(TaxonUse::read(folder), expected);
    // The copy that saved last knows what the file holds.
    QCOMPARE(b, expected);
}

void TestTaxonUse::twoProcessesCountEverySave()
{
    QTemporaryDir dir;
    const QString folder = dir.path() + u'/';
    constexpr int Saves = 40;
    QProcess first, second;
    first.start(QCoreApplication::applicationFilePath(),
                {"--add", folder, QString::number(Saves), "Achillea ptarmica"});
    second.start(QCoreApplication::applicationFilePath(),
                 {"--add", folder, QString::number(Saves), "Achillea ptarmica", "Abies alba"});
    QVERIFY(first.waitForFinished(30000) && second.waitForFinished(30000));
    QCOMPARE(first.exitCode(), 0);
    QCOMPARE(second.exitCode(), 0);
    QCOMPARE(TaxonUse::read(folder), TaxonUse::Counts({{"Achillea ptarmica", 2 * Saves}, {"Abies alba", Saves}}));
}

void TestTaxonUse::fileThatCannotBeReadWholeIsKept_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("larger than a count file") << "large"
                                              << "größer als 16 MB";
    QTest::newRow("a link to a file elsewhere") << "link"
                                                << "Verweis";
    QTest::newRow("a folder in its place") << "folder"
                                           << "keine gewöhnliche Datei";
}

void TestTaxonUse::fileThatCannotBeReadWholeIsKept()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    QTemporaryDir dir, elsewhere;
    const QString folder = dir.path() + u'/';
    const QString path = folder + QLatin1String(TaxonUse::FileName);
    const QString target = elsewhere.filePath("fremd.txt");
    QByteArray before = "3\tAbies alba\n";
    if (kind == "large") {
        before += QByteArray(TaxonUse::MaxBytes, '#');
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(before);
    } else if (kind == "link") {
        QFile file(target);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(before);
        file.close();
        QVERIFY(QFile::link(target, path));
    } else {
        QVERIFY(QDir().mkpath(path));
    }
    TaxonUse::Counts counts;
    const Outcome<> added = TaxonUse::add(folder, counts, {"Quercus robur"});
    QVERIFY(!added);
    QVERIFY2(added.reason().contains(reason), qPrintable(added.reason()));
    QVERIFY(added.reason().contains("nur im Speicher"));
    // Counted for the run all the same.
    QCOMPARE(counts, TaxonUse::Counts({{"Quercus robur", 1}}));
    if (kind == "large")
        QCOMPARE(QFileInfo(path).size(), before.size());
    if (kind == "link") {
        QCOMPARE(contentOf(target), before);
        QVERIFY(QFileInfo(path).isSymLink());
    }
    if (kind == "folder")
        QVERIFY(QFileInfo(path).isDir());
}

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() >= 4 && args[1] == "--add")
        return addAsChild(args[2], args[3].toInt(), args.mid(4));
    TestTaxonUse test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_taxonuse.moc"
