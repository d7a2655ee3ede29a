// A warehouse's answers: any body and status give one of the kinds, never a
// saved sample from a body that is no JSON object naming its ids, and the
// warehouse's words on one line, within reason. The first two bytes choose
// the status. The same body as the journal of what was sent: a journal or
// the reason why it is none, never a crash.
#include <QJsonDocument>

#include "FuzzInput.h"
#include "IndiciaSample.h"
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
    if (const auto journal = Indicia::SendJournal::parse(body, QStringLiteral("j")); !journal)
        FUZZ_ASSERT(!journal.reason().isEmpty());
    else
        (void)journal->stateOfHash(QStringLiteral("u"), QStringLiteral("f"), QByteArray(64, 'a'));
    return 0;
}
