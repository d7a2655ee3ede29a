#include "RecordFile.h"

#include <QRegularExpression>
#include <QStringDecoder>

#include "CsvExport.h"

namespace RecordFile {

namespace {

const QByteArray LineEnd("\r\n");
const QString Separator = QStringLiteral("\",\"");

SavedRecord eventOf(const QStringList &fields)
{
    SavedRecord record;
    record.observers = fields[4];
    record.date = fields[5];
    record.locality = fields[6];
    record.spatialReference = fields[7];
    record.systemCode = fields[8];
    record.radius = fields[9];
    record.sampleType = fields[10];
    // "5706/143 (QYX)": the reference, then its system's code.
    const QString &grid = fields[11];
    const qsizetype open = grid.lastIndexOf(QStringLiteral(" ("));
    if (open >= 0 && grid.endsWith(u')')) {
        record.gridReference = grid.first(open);
        record.gridCode = grid.sliced(open + 2, grid.size() - open - 3);
    } else {
        record.gridReference = grid;
    }
    record.description = fields[12];
    record.altitude = fields[13];
    return record;
}

// Windows-1252 as the files are written in: a table instead of a converter
// looked up by name for every file of the list. The five bytes without a
// character become the C1 controls of the same number, which no record holds.
QString decodeWindows1252(QByteArrayView bytes)
{
    static constexpr char16_t High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                          0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                          0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                          0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    QString text(bytes.size(), Qt::Uninitialized);
    char16_t *out = reinterpret_cast<char16_t *>(text.data());
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        *out++ = b >= 0x80 && b < 0xA0 ? High[b - 0x80] : char16_t(b);
    }
    return text;
}

// The line the program writes for a record's first taxon. Each record's
// lines share its event and every taxon field is written as it stands (no
// control character, no quote: both refused before), so a record whose first
// line comes out the same is written exactly as it was read.
QString firstLineAsWritten(const SavedRecord &saved)
{
    ObservationRecord record = toObservationRecord(saved);
    record.taxa = record.taxa.mid(0, 1);
    bool tooLong = false;
    const QString grid = CsvExport::gridField(record.gridReference, record.gridSystem.code, &tooLong);
    const QString text = CsvExport::fileText(record, record.system.code, grid);
    const qsizetype start = text.indexOf(u'\n') + 1;
    return text.sliced(start, text.size() - start - 2);
}

Read foreign(const QString &reason)
{
    Read read;
    read.reason = reason;
    return read;
}

} // namespace

ObservationRecord toObservationRecord(const SavedRecord &saved)
{
    ObservationRecord record;
    record.taxa = saved.taxa;
    if (!saved.observers.isEmpty())
        record.observers = QStringList{saved.observers};
    record.date = saved.date;
    record.locality = saved.locality;
    record.spatialReference = saved.spatialReference;
    record.system = SystemChoice::spatial(saved.systemCode);
    record.radius = saved.radius;
    record.sampleType = saved.sampleType;
    record.gridReference = saved.gridReference;
    record.gridSystem = SystemChoice::grid(saved.gridCode);
    record.description = saved.description;
    record.altitude = saved.altitude;
    return record;
}

QByteArray fileBytes(const SavedRecord &saved)
{
    const ObservationRecord record = toObservationRecord(saved);
    bool tooLong = false;
    const QString grid = CsvExport::gridField(record.gridReference, record.gridSystem.code, &tooLong);
    return CsvExport::encodeFile(CsvExport::fileText(record, record.system.code, grid));
}

Read parse(const QByteArray &bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return foreign(QStringLiteral("Die Datei ist als UTF-8 gespeichert, nicht als Windows-1252."));
    if (bytes.isEmpty())
        return foreign(QStringLiteral("Die Datei ist leer."));
    // Every line ends with CR LF, and nothing else ends one.
    QList<QByteArrayView> lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
            lines.append(QByteArrayView(bytes).sliced(start, i - start));
            start = i + 2;
            ++i;
        } else if (c == '\r' || c == '\n') {
            return foreign(QStringLiteral("Zeile %1 endet nicht mit CR LF.").arg(lines.size() + 1));
        } else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            return foreign(QStringLiteral("Zeile %1 enthält ein Steuerzeichen.").arg(lines.size() + 1));
        }
    }
    if (start != bytes.size())
        return foreign(QStringLiteral("Die letzte Zeile endet nicht mit CR LF."));
    static const QString header = CsvExport::headerLine();
    if (decodeWindows1252(lines.constFirst()) != header)
        return foreign(QStringLiteral("Die erste Zeile ist nicht die Kopfzeile einer Aufnahme."));
    if (lines.size() < 2)
        return foreign(QStringLiteral("Die Datei enthält keine Sippe."));

    Read read;
    QString lastEvent; // the event part of the line before, from its fifth field on
    for (qsizetype n = 1; n < lines.size(); ++n) {
        const QString line = decodeWindows1252(lines[n]);
        // A line is 14 fields in double quotes, with no quote and no byte
        // outside Windows-1252 within them.
        qsizetype quotes = 0;
        for (const QChar c : line) {
            if (c.unicode() >= 0x80 && c.unicode() < 0xA0)
                return foreign(
                    QStringLiteral("Zeile %1 enthält ein Byte, das in Windows-1252 kein Zeichen ist.").arg(n + 1));
            quotes += c == u'"';
        }
        if (quotes != 2 * CsvExport::FieldCount || !line.startsWith(u'"') || !line.endsWith(u'"'))
            return foreign(QStringLiteral("Zeile %1 hat nicht 14 Felder in Anführungszeichen.").arg(n + 1));
        // The quotes stand only around the fields: 13 separators, and from the
        // fifth field on the line names its record's event.
        qsizetype separators[CsvExport::FieldCount - 1];
        qsizetype at = 1;
        for (qsizetype &separator : separators) {
            separator = line.indexOf(Separator, at);
            if (separator < 0)
                return foreign(QStringLiteral("Zeile %1 hat nicht 14 Felder in Anführungszeichen.").arg(n + 1));
            at = separator + Separator.size();
        }
        const QStringView event = QStringView(line).sliced(separators[3] + Separator.size());
        const auto field = [&](int f) {
            const qsizetype start = f == 0 ? 1 : separators[f - 1] + Separator.size();
            const qsizetype end = f + 1 < CsvExport::FieldCount ? separators[f] : line.size() - 1;
            return line.sliced(start, end - start);
        };
        const bool firstOfRecord = read.records.isEmpty() || event != lastEvent;
        if (firstOfRecord) {
            QStringList fields;
            for (int f = 0; f < CsvExport::FieldCount; ++f)
                fields.append(field(f));
            read.records.append(eventOf(fields));
            lastEvent = event.toString();
        }
        read.records.last().taxa.append({field(0), field(1), field(2), field(3)});
        // What the program would write must be what is there.
        if (firstOfRecord && firstLineAsWritten(read.records.constLast()) != line)
            return foreign(QStringLiteral("Zeile %1 weicht vom Format des Programms ab.").arg(n + 1));
    }
    read.outcome = read.records.size() == 1 ? Read::Outcome::Record : Read::Outcome::Combined;
    return read;
}

QByteArray combine(const QList<QByteArray> &files)
{
    QByteArray out;
    for (const QByteArray &file : files) {
        const qsizetype headerEnd = file.indexOf(LineEnd);
        if (headerEnd < 0)
            continue;
        if (out.isEmpty())
            out = file;
        else
            out += QByteArrayView(file).sliced(headerEnd + 2);
    }
    return out;
}

QString dateKey(const QString &date)
{
    // "1.5.2010", "05.2010", "2010", or a period starting with one of them.
    static const QRegularExpression first(QStringLiteral("^\\s*(?:(\\d{1,2})\\.)?(?:(\\d{1,2})\\.)?(\\d{4})"));
    const QRegularExpressionMatch m = first.match(date);
    if (!m.hasMatch())
        return QString();
    const QString a = m.captured(1), b = m.captured(2);
    // One number before the year is the month.
    const QString day = b.isEmpty() ? QString() : a;
    const QString month = b.isEmpty() ? a : b;
    auto two = [](const QString &n) { return n.isEmpty() ? QStringLiteral("00") : n.rightJustified(2, u'0'); };
    return m.captured(3) + u'-' + two(month) + u'-' + two(day);
}

QStringList splitObservers(const QString &joined, const QStringList &known)
{
    const QString separator = QStringLiteral("; ");
    QStringList names;
    qsizetype at = 0;
    while (at < joined.size()) {
        // The longest known name that stands here whole.
        qsizetype best = -1;
        for (const QString &name : known) {
            if (name.size() > best && QStringView(joined).sliced(at).startsWith(name)) {
                const qsizetype end = at + name.size();
                if (end == joined.size() || QStringView(joined).sliced(end).startsWith(separator))
                    best = name.size();
            }
        }
        if (best < 0) {
            const qsizetype end = joined.indexOf(separator, at);
            best = (end < 0 ? joined.size() : end) - at;
        }
        names.append(joined.sliced(at, best));
        at += best + separator.size();
    }
    return names;
}

} // namespace RecordFile
