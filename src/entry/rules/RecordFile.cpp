#include "RecordFile.h"

#include <QRegularExpression>
#include <QStringDecoder>

#include "CsvExport.h"

namespace RecordFile {

namespace {

const QByteArray LineEnd("\r\n");
const QString Separator = QStringLiteral("\",\"");

// A line as the export writes it: the 14 fields, each in double quotes.
bool splitLine(const QString &line, QStringList &fields)
{
    if (line.size() < 2 || !line.startsWith(u'"') || !line.endsWith(u'"'))
        return false;
    fields = line.sliced(1, line.size() - 2).split(Separator);
    if (fields.size() != CsvExport::FieldCount)
        return false;
    for (const QString &field : std::as_const(fields))
        if (field.contains(u'"'))
            return false;
    return true;
}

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
    QStringDecoder decoder("windows-1252", QStringConverter::Flag::Stateless);
    if (QString(decoder.decode(lines.constFirst())) != CsvExport::headerLine())
        return foreign(QStringLiteral("Die erste Zeile ist nicht die Kopfzeile einer Aufnahme."));
    if (lines.size() < 2)
        return foreign(QStringLiteral("Die Datei enthält keine Sippe."));

    Read read;
    QList<qsizetype> firstLines; // of each record, from 1
    QStringList lastEvent;
    for (qsizetype n = 1; n < lines.size(); ++n) {
        const QString line = decoder.decode(lines[n]);
        for (QChar c : line)
            if (c.unicode() >= 0x80 && c.unicode() < 0xA0)
                return foreign(
                    QStringLiteral("Zeile %1 enthält ein Byte, das in Windows-1252 kein Zeichen ist.").arg(n + 1));
        QStringList fields;
        if (!splitLine(line, fields))
            return foreign(QStringLiteral("Zeile %1 hat nicht 14 Felder in Anführungszeichen.").arg(n + 1));
        const QStringList event = fields.mid(4);
        if (read.records.isEmpty() || event != lastEvent) {
            read.records.append(eventOf(fields));
            firstLines.append(n + 1);
            lastEvent = event;
        }
        read.records.last().taxa.append({fields[0], fields[1], fields[2], fields[3]});
    }
    // What the program would write for each record must be what is there.
    QList<QByteArray> written;
    for (const SavedRecord &record : std::as_const(read.records))
        written.append(fileBytes(record));
    if (combine(written) != bytes) {
        qsizetype at = 0, line = 1;
        const QByteArray again = combine(written);
        while (at < bytes.size() && at < again.size() && bytes[at] == again[at])
            line += bytes[at++] == '\n';
        return foreign(QStringLiteral("Zeile %1 weicht vom Format des Programms ab.").arg(line));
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
