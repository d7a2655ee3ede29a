// A warehouse's answers: any body and status give one of the kinds, never a
// saved sample from a body that is no JSON object naming its ids, and the
// warehouse's words on one line, within reason. The first two bytes choose
// the status. The same body as the journal of what was sent: a journal or
// the reason why it is none, never a crash; a sample and its occurrences
// read back and compared with a record; the user's choices of names.
#include <QJsonArray>
#include <QJsonDocument>

#include "FuzzInput.h"
#include "IndiciaSample.h"
#include "PortalReview.h"
#include "PortalTaxa.h"
#include "SendJournal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    static const int statuses[] = {200, 201, 204, 400, 401, 404, 405, 409, 412, 500};
    const int status = statuses[data[0] % std::size(statuses)];
    const int expected = data[1] % 4;
    const QByteArray body(reinterpret_cast<const char *>(data + 2), qsizetype(size - 2));
    const Indicia::SampleAnswer answer = Indicia::readSampleAnswer(status, "1955", body, expected);
    if (answer.kind == Indicia::SampleAnswer::Kind::Saved) {
        FUZZ_ASSERT(status == 200 || status == 201);
        FUZZ_ASSERT(QJsonDocument::fromJson(body).isObject());
        FUZZ_ASSERT(!answer.sampleId.isEmpty() && answer.occurrenceIds.size() == expected);
    } else if (answer.kind != Indicia::SampleAnswer::Kind::Duplicate) {
        FUZZ_ASSERT(!answer.message.isEmpty());
        FUZZ_ASSERT(!answer.message.contains(u'\n') && answer.message.size() <= 340);
    }
    (void)Indicia::readTaxonSearch(body, QStringLiteral("Quercus robur"));
    (void)Indicia::readIds(body);
    (void)Indicia::readTerms(body);
    (void)Indicia::readOccurrenceKeys(body);
    if (const auto rows = Indicia::readTaxonRows(body))
        for (const Indicia::PortalTaxon &row : *rows) {
            FUZZ_ASSERT(row.id > 0);
            (void)row.label();
        }
    if (const auto comments = Indicia::readComments(body))
        for (const QString &comment : *comments)
            FUZZ_ASSERT(!comment.isEmpty() && !comment.contains(u'\n'));
    // What a portal holds, read back, against a record: a difference whose
    // every occurrence names an id or is new with its key.
    const auto values = Indicia::readSampleValues(body);
    const auto occurrences = Indicia::readOccurrences(body);
    if (values || occurrences) {
        RecordFile::SavedRecord record;
        record.date = QStringLiteral("12.06.2024");
        record.spatialReference = QStringLiteral("6505/23");
        record.systemCode = QStringLiteral("QQQ");
        record.taxa = {{QStringLiteral("Abies alba"), QString(), QString(), QStringLiteral("3")}};
        Indicia::PortalSettings settings;
        settings.countAttribute = QStringLiteral("occAttr:3");
        Indicia::SampleContext context{settings, {}, QStringLiteral("f"), {{QStringLiteral("Abies alba"), 10}}, {}, {}};
        const auto wanted = Indicia::sampleRequest(record, context);
        FUZZ_ASSERT(bool(wanted));
        QList<Indicia::PortalOccurrence> held = occurrences ? *occurrences : QList<Indicia::PortalOccurrence>();
        QMap<QString, QString> known;
        if (!held.isEmpty())
            known.insert(QStringLiteral("Carex flacca"), held.constFirst().id);
        const Indicia::Correction correction = Indicia::correctionOf(*wanted, settings,
                                                                     values ? *values : QJsonObject(), held, known);
        for (const QJsonValue &o : correction.body.value(QStringLiteral("occurrences")).toArray()) {
            const QJsonObject v = o.toObject().value(QStringLiteral("values")).toObject();
            FUZZ_ASSERT(v.contains(QStringLiteral("id")) || v.contains(QStringLiteral("external_key")));
        }
    }
    // What the verifiers said, as kept: read back the same as written.
    if (const auto reviews = Indicia::ReviewFile::parse(body)) {
        const auto again = Indicia::ReviewFile::parse(reviews->bytes());
        FUZZ_ASSERT(bool(again));
    }
    // The user's choices of names: a file or the reason why it is none; what
    // is read is written and read back the same.
    if (const auto taxa = Indicia::PortalTaxa::parse(body, QStringLiteral("t"))) {
        const auto again = Indicia::PortalTaxa::parse(taxa->bytes(), QStringLiteral("t"));
        FUZZ_ASSERT(again && *again == *taxa);
    }
    if (const auto journal = Indicia::SendJournal::parse(body, QStringLiteral("j")); !journal)
        FUZZ_ASSERT(!journal.reason().isEmpty());
    else
        (void)journal->stateOfHash(QStringLiteral("u"), QStringLiteral("f"), QByteArray(64, 'a'));
    return 0;
}
