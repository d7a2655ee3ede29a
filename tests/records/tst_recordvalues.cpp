/*
 * Data-driven tests of three readers of record fields: RecordDate::read for dates and periods,
 * altitudeRangeOf for altitudes and wholeCountOf for counts. Each row gives the text and what must
 * come out of it, with an empty string or -1 standing for text that is not read at all.
 */
#include <QTest>

#include "RecordDate.h"
#include "RecordValues.h"

// The record's date, altitude and counts read from their fields, as every
// exchange takes them.
class TestRecordValues : public QObject {
    Q_OBJECT
private slots:
    void date_data();
    void date();
    void altitude_data();
    void altitude();
    void count_data();
    void count();
};

// Beside the ISO form, each row gives the first day of the start and the last day of the end, so a
// month or year covers its whole span: 02.2024 runs to 29 February because 2024 is a leap year.
void TestRecordValues::date_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("iso"); // empty: no date
    QTest::addColumn<QDate>("first");
    QTest::addColumn<QDate>("last");
    QTest::newRow("day") << "01.05.2010"
                         << "2010-05-01" << QDate(2010, 5, 1) << QDate(2010, 5, 1);
    QTest::newRow("month") << "02.2024"
                           << "2024-02" << QDate(2024, 2, 1) << QDate(2024, 2, 29);
    QTest::newRow("year") << " 2009 "
                          << "2009" << QDate(2009, 1, 1) << QDate(2009, 12, 31);
    QTest::newRow("period of days") << "01.04.2024-03.04.2024"
                                    << "2024-04-01/2024-04-03" << QDate(2024, 4, 1) << QDate(2024, 4, 3);
    // The two ends may differ in precision and may have blanks around the dash; the ISO form joins
    // them with a slash.
    QTest::newRow("period of a month and a year") << "05.2010 - 2011"
                                                  << "2010-05/2011" << QDate(2010, 5, 1) << QDate(2011, 12, 31);
    // A missing end is written as .. in the ISO form and has no day.
    QTest::newRow("open end") << "2009-"
                              << "2009/.." << QDate(2009, 1, 1) << QDate();
    QTest::newRow("open start") << "-2018"
                                << "../2018" << QDate() << QDate(2018, 12, 31);
    // The calendar has no year 0: the date reads, its days are none.
    QTest::newRow("year 0") << "0000"
                            << "0000" << QDate() << QDate();
    // A day or month that does not exist makes the whole text unreadable, unlike year 0, which
    // reads but gives no days.
    QTest::newRow("no such day") << "31.02.2010"
                                 << "" << QDate() << QDate();
    QTest::newRow("no such month") << "13.2010"
                                   << "" << QDate() << QDate();
    QTest::newRow("one digit: not the program's form") << "1.5.2010"
                                                       << "" << QDate() << QDate();
    QTest::newRow("two open ends") << "-"
                                   << "" << QDate() << QDate();
    QTest::newRow("three ends") << "2010-2011-2012"
                                << "" << QDate() << QDate();
    QTest::newRow("a dot too many") << "2010."
                                    << "" << QDate() << QDate();
    // Digits from another script are not read.
    QTest::newRow("other digits") << QString::fromUtf8("٢٠١٠") << "" << QDate() << QDate();
    QTest::newRow("empty") << ""
                           << "" << QDate() << QDate();
}

// A value must exist exactly when the row has an ISO form; then each present end is checked by its
// days, and open() must hold exactly when the ISO form contains two dots.
void TestRecordValues::date()
{
    QFETCH(QString, text);
    QFETCH(QString, iso);
    QFETCH(QDate, first);
    QFETCH(QDate, last);
    const auto date = RecordDate::read(text);
    QCOMPARE(date.has_value(), !iso.isEmpty());
    if (!date)
        return;
    QCOMPARE(date->iso(), iso);
    QCOMPARE(date->start ? date->start->firstDay() : QDate(), first);
    QCOMPARE(date->end ? date->end->lastDay() : QDate(), last);
    QCOMPARE(date->open(), iso.contains(QStringLiteral("..")));
}

void TestRecordValues::altitude_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("low"); // empty: none
    QTest::addColumn<QString>("high");
    QTest::newRow("one value") << "312"
                               << "312"
                               << "312";
    QTest::newRow("range") << "300-450"
                           << "300"
                           << "450";
    QTest::newRow("range with blanks") << " 300 - 450 "
                                       << "300"
                                       << "450";
    // Low and high are compared as text, and a range given high first comes back in order.
    QTest::newRow("the higher first") << "450-300"
                                      << "300"
                                      << "450";
    QTest::newRow("below the sea") << "-5"
                                   << "-5"
                                   << "-5";
    // A leading minus belongs to its number, so 10--5 reads as 10 and -5, and -5 becomes the low
    // end.
    QTest::newRow("down to below the sea") << "10--5"
                                           << "-5"
                                           << "10";
    // Six digits, an open range or words give no range.
    QTest::newRow("six digits") << "123456"
                                << ""
                                << "";
    QTest::newRow("open range") << "300-"
                                << ""
                                << "";
    QTest::newRow("words") << "ca. 300"
                           << ""
                           << "";
    QTest::newRow("empty") << ""
                           << ""
                           << "";
}

void TestRecordValues::altitude()
{
    QFETCH(QString, text);
    QFETCH(QString, low);
    QFETCH(QString, high);
    const auto range = altitudeRangeOf(text);
    QCOMPARE(range.has_value(), !low.isEmpty());
    if (range) {
        QCOMPARE(range->low, low);
        QCOMPARE(range->high, high);
    }
}

// Only a plain non-negative whole number of at most nine digits, with blanks around allowed, reads
// as a count; -1 marks every other row, since no count read here can be negative.
void TestRecordValues::count_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("whole"); // -1: written as text
    QTest::newRow("none") << "0" << 0;
    QTest::newRow("with blanks") << " 12 " << 12;
    QTest::newRow("nine digits") << "999999999" << 999999999;
    QTest::newRow("ten digits") << "1000000000" << -1;
    QTest::newRow("about") << "ca. 20" << -1;
    QTest::newRow("range") << "2-3" << -1;
    QTest::newRow("negative") << "-1" << -1;
    QTest::newRow("empty") << "" << -1;
}

void TestRecordValues::count()
{
    QFETCH(QString, text);
    QFETCH(int, whole);
    // value_or(-1) maps an empty optional onto the table's -1.
    QCOMPARE(wholeCountOf(text).value_or(-1), whole);
}

QTEST_GUILESS_MAIN(TestRecordValues)
#include "tst_recordvalues.moc"
