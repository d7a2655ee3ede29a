// A saved record read back: any bytes give a record, a combined file or a
// reason; what is taken writes back to the same bytes, record by record.
#include "FuzzInput.h"
#include "RecordFile.h"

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
    return 0;
}
