// Dates, ranks and identifiers as Darwin Core writes them.
#include <QSet>
#include <QTest>

#include "DarwinCoreTerms.h"

class TestDarwinCoreTerms : public QObject {
    Q_OBJECT
private slots:
    void dates_data();
    void dates();
    void ranks_data();
    void ranks();
    void identifiers();
};

void TestDarwinCoreTerms::dates_data()
{
    QTest::addColumn<QString>("saved");
    QTest::addColumn<QString>("iso"); // empty: refused
    QTest::addColumn<QString>("year");
    QTest::addColumn<QString>("month");
    QTest::addColumn<QString>("day");
    QTest::newRow("a day") << "01.05.2010"
                           << "2010-05-01"
                           << "2010"
                           << "05"
                           << "01";
    QTest::newRow("a month") << "05.2010"
                             << "2010-05"
                             << "2010"
                             << "05"
                             << "";
    QTest::newRow("a year") << "2010"
                            << "2010"
                            << "2010"
                            << ""
                            << "";
    QTest::newRow("a period") << "01.04.2024-03.04.2024"
                              << "2024-04-01/2024-04-03"
                              << ""
                              << ""
                              << "";
    QTest::newRow("months") << "04.2024-06.2024"
                            << "2024-04/2024-06"
                            << ""
                            << ""
                            << "";
    QTest::newRow("open end") << "01.04.2024-"
                              << "2024-04-01/.."
                              << ""
                              << ""
                              << "";
    QTest::newRow("open start") << "-03.04.2024"
                                << "../2024-04-03"
                                << ""
                                << ""
                                << "";
    QTest::newRow("29 February of a leap year") << "29.02.2024"
                                                << "2024-02-29"
                                                << "2024"
                                                << "02"
                                                << "29";
    for (const char *bad : {"29.02.2023", "13.2010", "1.5.2010", "-", "", "heute", "01.05.2010-x"})
        QTest::addRow("refused %s", bad) << bad << ""
                                         << ""
                                         << ""
                                         << "";
}

void TestDarwinCoreTerms::dates()
{
    QFETCH(QString, saved);
    QFETCH(QString, iso);
    QFETCH(QString, year);
    QFETCH(QString, month);
    QFETCH(QString, day);
    const auto date = DarwinCore::eventDateOf(saved);
    QCOMPARE(date.has_value(), !iso.isEmpty());
    if (!date)
        return;
    QCOMPARE(date->iso, iso);
    QCOMPARE(date->year, year);
    QCOMPARE(date->month, month);
    QCOMPARE(date->day, day);
}

void TestDarwinCoreTerms::ranks_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("rank");
    QTest::newRow("species") << "Abies alba"
                             << "";
    QTest::newRow("ssp.") << "Achillea millefolium ssp. millefolium"
                          << "subspecies";
    QTest::newRow("subsp.") << "Achillea millefolium subsp. sudetica"
                            << "subspecies";
    QTest::newRow("var.") << "Abies alba var. pendula"
                          << "variety";
    QTest::newRow("f.") << "Fagus sylvatica f. purpurea"
                        << "form";
    QTest::newRow("agg.") << "Rubus fruticosus agg."
                          << "speciesAggregate";
    QTest::newRow("author's initial is no marker") << "Carex f. x"
                                                   << "";
    QTest::newRow("section") << "Taraxacum sect. Ruderalia"
                             << "";
}

void TestDarwinCoreTerms::ranks()
{
    QFETCH(QString, name);
    QFETCH(QString, rank);
    QCOMPARE(DarwinCore::taxonRankOf(name), rank);
}

void TestDarwinCoreTerms::identifiers()
{
    const QUuid installation = QUuid::fromString(QStringLiteral("{3f0d2a5e-8c1b-4d7e-9a42-6b5c1e0f9d21}"));
    const QUuid other = QUuid::fromString(QStringLiteral("{7a1e9c44-2b3d-4f60-8e15-0c9d2a6b7f38}"));
    // The same at every export; a URN of a name-based UUID.
    const QString event = DarwinCore::eventId(installation, "Mueller_2010-05-01.csv");
    QCOMPARE(DarwinCore::eventId(installation, "Mueller_2010-05-01.csv"), event);
    QVERIFY(event.startsWith("urn:uuid:"));
    QCOMPARE(QUuid::fromString(event.mid(9)).version(), QUuid::Sha1);
    // Never shared: other files, other taxa, another installation, and an
    // event never equals an occurrence.
    QSet<QString> seen{event};
    for (const QString &id :
         {DarwinCore::eventId(installation, "Mueller_2010-05-02.csv"),
          DarwinCore::eventId(other, "Mueller_2010-05-01.csv"),
          DarwinCore::occurrenceId(installation, "Mueller_2010-05-01.csv", "Abies alba"),
          DarwinCore::occurrenceId(installation, "Mueller_2010-05-01.csv", "Abies alba var. pendula"),
          DarwinCore::occurrenceId(installation, "Mueller_2010-05-02.csv", "Abies alba")})
        QVERIFY2(!seen.contains(id) && (seen.insert(id), true), qPrintable(id));
    // A file name and a taxon that run together the same way stay apart.
    QVERIFY(DarwinCore::occurrenceId(installation, "a", "b\nc") != DarwinCore::occurrenceId(installation, "a\nb", "c"));
}

QTEST_GUILESS_MAIN(TestDarwinCoreTerms)
#include "tst_darwincoreterms.moc"
