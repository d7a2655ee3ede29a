/*
 * Checks Draft::toBytes and Draft::fromBytes, which write a RecordDraft as JSON and read it back.
 * A RecordDraft holds the form's record, the typed taxon input, the save time, and the file last
 * saved to with its checksum. A round trip must give a draft equal to the original, also when
 * reference systems were typed rather than chosen. fromBytes also reads the older format, whose
 * texts are keyed by control name, and maps them to record fields. For bytes that are not JSON,
 * carry another format name or break the expected structure, it returns an empty optional.
 */
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include "RecordDraft.h"
#include "SampleRecord.h"

// Lets RecordDraft be a column type in QTest data tables.
Q_DECLARE_METATYPE(RecordDraft)

// The draft file against the core alone: what a draft keeps comes back
// whole, drafts of the first format (fields by control name) are still
// offered, and what is no draft of ours is refused.
class TestRecordDraft : public QObject {
    Q_OBJECT
private slots:
    void roundTrip_data();
    void roundTrip();
    void firstFormatIsRead();
    void foreignBytesAreRefused_data();
    void foreignBytesAreRefused();
};

void TestRecordDraft::roundTrip_data()
{
    QTest::addColumn<RecordDraft>("draft");
    RecordDraft full;
    full.saved = QDateTime(QDate(2024, 6, 3), QTime(17, 45));
    full.record = sampleRecord();
    full.record.taxa.append({"Quercus robur", "2", "am Weg", "5"});
    full.record.observers = {"Müller, Hans", "Nicht, Gelistet"};
    full.record.sampleType = "FlorKart Kurznotiz";
    full.record.gridReference = "5408/235";
    // The CRLF inside the description must come back unchanged.
    full.record.description = "Hang\r\nsonnig";
    full.record.altitude = "300-450";
    full.taxonInput = "que rob.2";
    full.savedTo = "/home/u/Nembra/Data/a.csv";
    full.savedSha256 = "ab12";
    QTest::newRow("every field") << full;
    RecordDraft typed = full;
    // A typed text naming two codes, and an empty typed grid system that stands for a deleted
    // entry.
    typed.record.system = SystemChoice::spatialTyped("GKr3 LTLN");
    typed.record.gridSystem = SystemChoice::gridTyped("");
    QTest::newRow("systems typed over, one deleted") << typed;
    // A default draft, with every field empty, must survive the round trip as well.
    QTest::newRow("empty form") << RecordDraft();
}

void TestRecordDraft::roundTrip()
{
    QFETCH(RecordDraft, draft);
    const std::optional<RecordDraft> back = Draft::fromBytes(Draft::toBytes(draft));
    QVERIFY(back);
    QVERIFY(*back == draft);
    // Fields checked one by one, so a failure shows which one differs.
    QCOMPARE(back->record.system.system, draft.record.system.system);
    QCOMPARE(back->saved, draft.saved);
    QCOMPARE(back->savedTo, draft.savedTo);
    QCOMPARE(back->savedSha256, draft.savedSha256);
}

void TestRecordDraft::firstFormatIsRead()
{
    // Texts keyed by control name, the sample type as a number and taxa as rows of four cells.
    const QByteArray first = R"json({
        "format": "Nembra-Entwurf 1",
        "saved": "2024-06-03T17:45:00",
        "texts": {"Edit1": "abi", "Edit2": "25", "Edit3": "Große Ähre", "Edit4": "01.05.2010",
                  "Edit5": "49,45187N;6,66072E", "Edit6": "5408/132", "Edit7": "300",
                  "ComboBox1": "Breite/Länge - WGS84 (LTLN)", "ComboBox2": "eigenes System",
                  "Memo1": "Hang\nsonnig"},
        "sampleType": 2,
        "observers": ["Böhm, Käthe"],
        "taxa": [["Abies alba", "*", "", ""]]
    })json";
    const std::optional<RecordDraft> draft = Draft::fromBytes(first);
    QVERIFY(draft);
    const ObservationRecord &r = draft->record;
    QCOMPARE(draft->taxonInput, QStringLiteral("abi"));
    QCOMPARE(r.radius, QStringLiteral("25"));
    QCOMPARE(r.locality, QStringLiteral("Große Ähre"));
    QCOMPARE(r.date, QStringLiteral("01.05.2010"));
    QCOMPARE(r.spatialReference, QStringLiteral("49,45187N;6,66072E"));
    // The chosen list text yields both the code in its parentheses and the matching
    // ReferenceSystem value.
    QCOMPARE(r.system.code, QStringLiteral("LTLN"));
    QCOMPARE(r.system.system, ReferenceSystem::LTLN);
    QCOMPARE(r.gridReference, QStringLiteral("5408/132"));
    QCOMPARE(r.gridSystem.code, QString());
    // A grid system text without parentheses is kept as typed, with an empty code.
    QCOMPARE(r.gridSystem.typed, QStringLiteral("eigenes System"));
    QCOMPARE(r.altitude, QStringLiteral("300"));
    // The lone "\n" in the old memo is read back as "\r\n".
    QCOMPARE(r.description, QStringLiteral("Hang\r\nsonnig"));
    // The number 2 is turned into a sample-type text.
    QCOMPARE(r.sampleType, QStringLiteral("FlorKart Einzelnotiz"));
    QCOMPARE(r.observers, QStringList{"Böhm, Käthe"});
    QCOMPARE(r.taxa.size(), 1);
    QCOMPARE(draft->saved, QDateTime(QDate(2024, 6, 3), QTime(17, 45)));
}

void TestRecordDraft::foreignBytesAreRefused_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("no JSON") << QByteArray("{ kaputt");
    QTest::newRow("another format") << QByteArray(R"({"format": "Nembra-Entwurf 9", "record": {}})");
    // A known format name is not enough: a record with no fields is refused.
    QTest::newRow("record without fields") << QByteArray(R"({"format": "Nembra-Entwurf 2", "record": {}})");
    // Built from a valid empty draft so that only the three-cell taxon row is wrong.
    QJsonObject root = QJsonDocument::fromJson(Draft::toBytes(RecordDraft())).object();
    QJsonObject record = root.value("record").toObject();
    record.insert("taxa", QJsonArray{QJsonArray{"nur", "drei", "Zellen"}});
    root.insert("record", record);
    const QByteArray wrongTaxon = QJsonDocument(root).toJson();
    QTest::newRow("taxon row of three cells") << wrongTaxon;
    QByteArray halfSaved = Draft::toBytes(RecordDraft());
    // Inserts savedTo before the "format" key without a savedSha256, so the draft has a saved file
    // but no checksum.
    halfSaved.replace(R"("format")", R"("savedTo": "/a.csv", "format")");
    QTest::newRow("saved file without its checksum") << halfSaved;
}

void TestRecordDraft::foreignBytesAreRefused()
{
    QFETCH(QByteArray, bytes);
    QVERIFY(!Draft::fromBytes(bytes));
}

QTEST_APPLESS_MAIN(TestRecordDraft)
#include "tst_recorddraft.moc"
