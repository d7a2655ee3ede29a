// A saved record read back: any bytes give a record, a combined file or a
// reason; what is taken writes back to the same bytes, record by record.
#include "FuzzInput.h"
#include "RecordDate.h"
#include "RecordFile.h"
#include "RecordValues.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const RecordFile::Read read = RecordFile::parse(bytes);
    if (read.outcome == RecordFile::Read::Outcome::Foreign) {
        FUZZ_ASSERT(!read.reason.isEmpty() && read.records.isEmpty());
        return 0;
    }
    QList<QByteArray> files;
    for (const RecordFile::SavedRecord &record : read.records) {
        FUZZ_ASSERT(!record.taxa.isEmpty());
        files.append(RecordFile::fileBytes(record));
        FUZZ_ASSERT(RecordFile::parse(files.constLast()).outcome == RecordFile::Read::Outcome::Record);
    }
    FUZZ_ASSERT(RecordFile::combine(files) == bytes);
    FUZZ_ASSERT((read.outcome == RecordFile::Read::Outcome::Record) == (read.records.size() == 1));
    RecordFile::dateKey(read.records.constFirst().date);
    // The typed values every exchange takes: a date that reads has its ISO
    // text and days in order, an altitude its lower end first, a count no sign.
    for (const RecordFile::SavedRecord &record : read.records) {
        if (const auto date = RecordDate::read(record.date)) {
            FUZZ_ASSERT(!date->iso().isEmpty() && (date->start || date->end));
            if (date->start && date->end && date->start->firstDay().isValid() && date->end->lastDay().isValid()
                && !date->period)
                FUZZ_ASSERT(date->start->firstDay() <= date->end->lastDay());
        }
        if (const auto altitude = altitudeRangeOf(record.altitude))
            FUZZ_ASSERT(altitude->low.toInt() <= altitude->high.toInt());
        for (const auto &taxon : record.taxa)
            if (const auto count = wholeCountOf(taxon.count))
                FUZZ_ASSERT(*count >= 0);
    }
    return 0;
}
