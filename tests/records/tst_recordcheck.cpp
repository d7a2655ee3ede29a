/*
 * Checks checkCompleteness, which takes a record and whether a radius is required. It returns no
 * fault, or a RecordFault with the message, the field to focus and whether the entry itself is
 * invalid. complete() builds a record that passes, and with() copies it and applies one lambda, so
 * each row spoils just what its lambda touches. Rows that spoil two fields show which check is
 * reported first. A radius too large for an integer makes the check throw NembraError instead of
 * returning a fault.
 */
#include <QTest>

#include "NembraError.h"
#include "RecordCheck.h"
#include "SampleRecord.h"

// Lets ObservationRecord be a column type in QTest data tables.
Q_DECLARE_METATYPE(ObservationRecord)

namespace {

// A record that passes every check; each row of the table spoils one thing.
ObservationRecord complete()
{
    // The reference must fit the sample's system for the record to pass; the "another strip" row
    // changes only the system.
    ObservationRecord r = sampleRecord();
    r.taxa = {{"Abies alba", "", "", ""}};
    r.observers = {"Müller, Hans"};
    r.spatialReference = "3512345;5412345";
    r.radius = "25";
    return r;
}

// The change is applied to a fresh copy of complete(), so rows never affect each other.
template<class F>
ObservationRecord with(F change)
{
    ObservationRecord r = complete();
    change(r);
    return r;
}

} // namespace

// The completeness check before saving, against the core alone: which check
// fails first, with its message, and the field the form then focuses.
class TestRecordCheck : public QObject {
    Q_OBJECT
private slots:
    void firstFault_data();
    void firstFault();
    void radiusThatIsNoIntegerThrows();
};

void TestRecordCheck::firstFault_data()
{
    QTest::addColumn<ObservationRecord>("record");
    QTest::addColumn<bool>("radiusRequired");
    QTest::addColumn<QString>("message"); // empty: complete
    QTest::addColumn<int>("field");
    QTest::addColumn<bool>("invalidEntry");

    using F = RecordField;
    QTest::newRow("complete") << complete() << true << "" << 0 << false;
    // Both taxa and locality are missing; only the taxa message is expected, so taxa are checked
    // first.
    QTest::newRow("no taxa, no locality: taxa first") << with([](auto &r) {
        r.taxa.clear();
        r.locality.clear();
    }) << true << "Ohne Arten macht das Ganze keinen Sinn!"
                                                      << int(F::TaxonInput) << false;
    QTest::newRow("no locality") << with([](auto &r) { r.locality.clear(); }) << true
                                 << "Sie müssen einen Fundort eingeben" << int(F::Locality) << false;
    QTest::newRow("no date") << with([](auto &r) { r.date.clear(); }) << true << "Sie müssen ein Datum eingeben"
                             << int(F::Date) << false;
    // Missing both gives one combined message, with focus on the reference.
    QTest::newRow("neither reference nor system") << with([](auto &r) {
        r.spatialReference.clear();
        r.system = {};
    }) << true << "Sie müssen einen Raumbezug und ein passendes Raumbezugssystem eingeben"
                                                  << int(F::SpatialReference) << false;
    QTest::newRow("reference without system")
        << with([](auto &r) { r.system = {}; }) << true << "Sie müssen ein Raumbezugssystem auswählen"
        << int(F::ReferenceSystem) << false;
    QTest::newRow("system without reference")
        << with([](auto &r) { r.spatialReference.clear(); }) << true << "Sie müssen einen Raumbezug eingeben"
        << int(F::SpatialReference) << false;
    // The only row where invalidEntry is true; the message keeps its "\n\r" pairs exactly as
    // shown.
    QTest::newRow("reference of another strip")
        << with([](auto &r) { r.system = SystemChoice::spatial("GKr2"); }) << true
        << "Der unter \"Raumbezug\" eingegebene Wert gehört nicht \n\rzu dem ausgewählten Raumbezugssystem oder\n\rdie "
           "Eingabe ist fehlerhaft\n\r\n\rStreifennummer 2 erwartet"
        << int(F::SpatialReference) << true;
    QTest::newRow("no radius, required") << with([](auto &r) { r.radius.clear(); }) << true
                                         << "Sie müssen einen Unschärferadius eingeben" << int(F::Radius) << false;
    // An optional radius may be empty, so the next fault found is the missing observers.
    QTest::newRow("no radius, optional: observers next") << with([](auto &r) {
        r.radius.clear();
        r.observers.clear();
    }) << false << "Sie müssen mindestens einen Kartierer auswählen"
                                                         << int(F::Observers) << false;
    // "00" is read as 0 and refused even when the radius is optional.
    QTest::newRow("radius 0 even when optional")
        << with([](auto &r) { r.radius = "00"; }) << false << "Ein Unschärferadius von 0 ist nicht möglich"
        << int(F::Radius) << false;
    QTest::newRow("no observer") << with([](auto &r) { r.observers.clear(); }) << true
                                 << "Sie müssen mindestens einen Kartierer auswählen" << int(F::Observers) << false;
}

void TestRecordCheck::firstFault()
{
    QFETCH(ObservationRecord, record);
    QFETCH(bool, radiusRequired);
    QFETCH(QString, message);
    QFETCH(int, field);
    QFETCH(bool, invalidEntry);
    // An empty optional means the record is complete.
    const std::optional<RecordFault> fault = checkCompleteness(record, radiusRequired);
    if (message.isEmpty()) {
        // On failure the unexpected message is printed.
        QVERIFY2(!fault, fault ? qPrintable(fault->verdict.message) : "");
        return;
    }
    QVERIFY(fault);
    QCOMPARE(fault->verdict.message, message);
    QCOMPARE(int(fault->field), field);
    QCOMPARE(fault->invalidEntry, invalidEntry);
}

void TestRecordCheck::radiusThatIsNoIntegerThrows()
{
    try {
        // 99999999999 is beyond the 32-bit int range, so the check throws instead of returning a
        // fault.
        checkCompleteness(with([](auto &r) { r.radius = "99999999999"; }), true);
        QFAIL("no error");
    } catch (const NembraError &error) {
        // The value appears between doubled apostrophes, as shown.
        QCOMPARE(error.message(), QStringLiteral("''99999999999'' ist kein gültiger Integer-Wert"));
    }
}

QTEST_APPLESS_MAIN(TestRecordCheck)
#include "tst_recordcheck.moc"
