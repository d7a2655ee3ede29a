/*
 * Turns saved records into a Darwin Core archive. buildArchive keeps each record whose date and
 * spatial reference can be read, writes one event row for it and one occurrence row per taxon, and
 * lists the rest in leftOut. The rows become tab-separated UTF-8 tables whose column order is set
 * by eventTerms and occurrenceTerms. metaXml numbers the fields of its descriptor from those same
 * lists, so a row and its term list must change together. emlXml adds the dataset's metadata, and
 * archiveZip packs the four parts into an uncompressed ZIP built byte by byte, with a CRC-32 for
 * each entry and a fixed timestamp.
 */
#include "DarwinCoreArchive.h"

#include <array>

#include <QXmlStreamWriter>

#include "DarwinCorePlace.h"
#include "DarwinCoreTerms.h"
#include "RecordValues.h"

namespace DarwinCore {

namespace {

// Prefixes for term IRIs: termIri puts the second one before the three terms it lists and the
// first one before all others.
const QString Dwc = QStringLiteral("http://rs.tdwg.org/dwc/terms/");
const QString Dcterms = QStringLiteral("http://purl.org/dc/terms/");

// A value in a tab-separated line: every control character one blank.
QString cell(const QString &value)
{
    QString out = value;
    // Tabs and line breaks are control characters too, so a value holding them can never split a
    // cell or a line: a tab followed by a newline becomes two blanks. The range 0x80 to 0x9F is
    // blanked as well.
    for (QChar &c : out)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || (c.unicode() >= 0x80 && c.unicode() < 0xA0))
            c = u' ';
    return out;
}

// Writes the header unchanged and each row through cell, with every line ended by a newline, the
// last included; this matches the one ignored header line and the line terminator that writeTable
// declares.
QByteArray table(const QStringList &header, const QList<QStringList> &rows)
{
    QString text = header.join(u'\t') + u'\n';
    for (const QStringList &row : rows) {
        QStringList cells;
        for (const QString &value : row)
            cells.append(cell(value));
        text += cells.join(u'\t') + u'\n';
    }
    return text.toUtf8();
}

QString coordinate(double degrees)
{
    // Fixed notation with seven decimals, so 52.5 becomes 52.5000000 and no value is ever written
    // in exponent form.
    return QString::number(degrees, 'f', 7);
}

QString json(const QString &key, const QString &value)
{
    QString escaped;
    // Only a quote or a backslash gets a backslash before it: a value of a"b is written as a\"b
    // inside the braces.
    for (const QChar c : value) {
        if (c == u'"' || c == u'\\')
            escaped += u'\\';
        escaped += c;
    }
    return QStringLiteral("{\"%1\":\"%2\"}").arg(key, escaped);
}

QString licenceTitle(Licence licence)
{
    // Cc0 and CcByNc4 have their own titles. CcBy4 breaks out of the switch, as any unlisted value
    // would, and gets the CC BY 4.0 title; licenceUrl splits the cases the same way.
    switch (licence) {
    case Licence::Cc0:
        return QStringLiteral("CC0 1.0");
    case Licence::CcByNc4:
        return QStringLiteral("CC BY-NC 4.0");
    case Licence::CcBy4:
        break;
    }
    return QStringLiteral("CC BY 4.0");
}

// The text guide's descriptor of one table.
void writeTable(QXmlStreamWriter &xml, const char *element, const QString &rowType, const QString &location,
                const QStringList &terms, bool extension)
{
    xml.writeStartElement(QString::fromLatin1(element));
    xml.writeAttribute(QStringLiteral("encoding"), QStringLiteral("UTF-8"));
    xml.writeAttribute(QStringLiteral("fieldsTerminatedBy"), QStringLiteral("\\t"));
    xml.writeAttribute(QStringLiteral("linesTerminatedBy"), QStringLiteral("\\n"));
    // No enclosing character: values are never quoted, which is why cell blanks every tab and line
    // break.
    xml.writeAttribute(QStringLiteral("fieldsEnclosedBy"), QString());
    // Skips the header line that table writes first.
    xml.writeAttribute(QStringLiteral("ignoreHeaderLines"), QStringLiteral("1"));
    xml.writeAttribute(QStringLiteral("rowType"), rowType);
    xml.writeStartElement(QStringLiteral("files"));
    xml.writeTextElement(QStringLiteral("location"), location);
    xml.writeEndElement();
    // The row's key is column 0 in both tables: the event's own id in the core, and in the
    // extension the eventID that ties each occurrence to its event.
    xml.writeEmptyElement(extension ? QStringLiteral("coreid") : QStringLiteral("id"));
    xml.writeAttribute(QStringLiteral("index"), QStringLiteral("0"));
    // Field i names column i, so these term lists and the rows built in buildArchive must keep the
    // same order.
    for (qsizetype i = 0; i < terms.size(); ++i) {
        xml.writeEmptyElement(QStringLiteral("field"));
        xml.writeAttribute(QStringLiteral("index"), QString::number(i));
        xml.writeAttribute(QStringLiteral("term"), termIri(terms[i]));
    }
    xml.writeEndElement();
}

QByteArray metaXml()
{
    QByteArray out;
    QXmlStreamWriter xml(&out);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeDefaultNamespace(QStringLiteral("http://rs.tdwg.org/dwc/text/"));
    xml.writeStartElement(QStringLiteral("archive"));
    // Event is the core table and Occurrence its extension; the metadata attribute names the
    // eml.xml entry that archiveZip packs beside them.
    xml.writeAttribute(QStringLiteral("metadata"), QStringLiteral("eml.xml"));
    writeTable(xml, "core", Dwc + QStringLiteral("Event"), QStringLiteral("event.txt"), eventTerms(), false);
    writeTable(xml, "extension", Dwc + QStringLiteral("Occurrence"), QStringLiteral("occurrence.txt"),
               occurrenceTerms(), true);
    xml.writeEndElement();
    xml.writeEndDocument();
    return out;
}

QByteArray emlXml(const Dataset &dataset, const QUuid &installation)
{
    const QString eml = QStringLiteral("eml://ecoinformatics.org/eml-2.1.1");
    QByteArray out;
    QXmlStreamWriter xml(&out);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeNamespace(eml, QStringLiteral("eml"));
    xml.writeNamespace(QStringLiteral("http://www.w3.org/2001/XMLSchema-instance"), QStringLiteral("xsi"));
    xml.writeStartElement(eml, QStringLiteral("eml"));
    xml.writeAttribute(QStringLiteral("http://www.w3.org/2001/XMLSchema-instance"), QStringLiteral("schemaLocation"),
                       eml + QStringLiteral(" http://rs.gbif.org/schema/eml-gbif-profile/1.2/eml.xsd"));
    // A name-based UUID derived from the installation's id, so every export from the same
    // installation carries the same packageId.
    xml.writeAttribute(QStringLiteral("packageId"),
                       QUuid::createUuidV5(installation, QStringLiteral("dataset")).toString(QUuid::WithoutBraces));
    xml.writeAttribute(QStringLiteral("system"), QStringLiteral("https://nembra.de/"));
    xml.writeAttribute(QStringLiteral("scope"), QStringLiteral("system"));
    xml.writeAttribute(QStringLiteral("xml:lang"), QStringLiteral("de"));
    xml.writeStartElement(QStringLiteral("dataset"));
    xml.writeTextElement(QStringLiteral("title"), dataset.title);
    // Writes the creator and the contact with the same name and mail address; the mail element is
    // left out when the address is empty.
    const auto person = [&](const char *element) {
        xml.writeStartElement(QString::fromLatin1(element));
        xml.writeStartElement(QStringLiteral("individualName"));
        xml.writeTextElement(QStringLiteral("surName"), dataset.creator);
        xml.writeEndElement();
        if (!dataset.contactEmail.isEmpty())
            xml.writeTextElement(QStringLiteral("electronicMailAddress"), dataset.contactEmail);
        xml.writeEndElement();
    };
    person("creator");
    xml.writeTextElement(QStringLiteral("pubDate"), dataset.published.toString(Qt::ISODate));
    xml.writeTextElement(QStringLiteral("language"), QStringLiteral("de"));
    xml.writeStartElement(QStringLiteral("abstract"));
    xml.writeTextElement(QStringLiteral("para"), dataset.abstract);
    xml.writeEndElement();
    xml.writeStartElement(QStringLiteral("intellectualRights"));
    xml.writeStartElement(QStringLiteral("para"));
    // Mixed content: the rights holder as text, then a link element holding the licence's title
    // inside the same paragraph.
    xml.writeCharacters(QStringLiteral("Rechteinhaber: %1. Lizenz: ").arg(dataset.rightsHolder));
    xml.writeStartElement(QStringLiteral("ulink"));
    xml.writeAttribute(QStringLiteral("url"), licenceUrl(dataset.licence));
    xml.writeTextElement(QStringLiteral("citetitle"), licenceTitle(dataset.licence));
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndElement();
    person("contact");
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndDocument();
    return out;
}

quint32 crc32(const QByteArray &bytes)
{
    // The lookup table is built once, at the first call, for the reflected CRC-32 that ZIP entries
    // carry; entry n is byte n run through eight shift-and-xor steps.
    static const std::array<quint32, 256> table = [] {
        std::array<quint32, 256> t{};
        for (quint32 n = 0; n < 256; ++n) {
            quint32 c = n;
            for (int k = 0; k < 8; ++k)
                c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    // The register starts with every bit set and is inverted at the end, as ZIP's CRC-32 requires.
    quint32 c = 0xFFFFFFFFu;
    for (const char b : bytes)
        c = table[(c ^ quint8(b)) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

// Little-endian, low byte first: put16 with 0x0800 appends 0x00 then 0x08, and put32 writes its
// low half before its high half, so 0x12345678 becomes 78 56 34 12.
void put16(QByteArray &out, quint32 v)
{
    out += char(v & 0xFF);
    out += char((v >> 8) & 0xFF);
}

void put32(QByteArray &out, quint32 v)
{
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

} // namespace

QString licenceUrl(Licence licence)
{
    switch (licence) {
    case Licence::Cc0:
        return QStringLiteral("http://creativecommons.org/publicdomain/zero/1.0/legalcode");
    case Licence::CcByNc4:
        return QStringLiteral("http://creativecommons.org/licenses/by-nc/4.0/legalcode");
    case Licence::CcBy4:
        break;
    }
    return QStringLiteral("http://creativecommons.org/licenses/by/4.0/legalcode");
}

QStringList eventTerms()
{
    // The order here is the column order of event.txt: buildArchive lists an event row's values in
    // exactly this sequence.
    return {QStringLiteral("eventID"),
            QStringLiteral("eventDate"),
            QStringLiteral("year"),
            QStringLiteral("month"),
            QStringLiteral("day"),
            QStringLiteral("verbatimEventDate"),
            QStringLiteral("countryCode"),
            QStringLiteral("locality"),
            QStringLiteral("decimalLatitude"),
            QStringLiteral("decimalLongitude"),
            QStringLiteral("geodeticDatum"),
            QStringLiteral("coordinateUncertaintyInMeters"),
            QStringLiteral("verbatimCoordinates"),
            QStringLiteral("verbatimCoordinateSystem"),
            QStringLiteral("verbatimSRS"),
            QStringLiteral("footprintWKT"),
            QStringLiteral("footprintSRS"),
            QStringLiteral("minimumElevationInMeters"),
            QStringLiteral("maximumElevationInMeters"),
            QStringLiteral("samplingProtocol"),
            QStringLiteral("eventRemarks"),
            QStringLiteral("recordedBy"),
            QStringLiteral("language"),
            QStringLiteral("license"),
            QStringLiteral("rightsHolder"),
            QStringLiteral("datasetName")};
}

QStringList occurrenceTerms()
{
    // The column order of occurrence.txt; eventID comes first, so column 0 is the key that
    // writeTable declares as coreid.
    return {
        QStringLiteral("eventID"),           QStringLiteral("occurrenceID"),     QStringLiteral("basisOfRecord"),
        QStringLiteral("occurrenceStatus"),  QStringLiteral("scientificName"),   QStringLiteral("taxonRank"),
        QStringLiteral("individualCount"),   QStringLiteral("organismQuantity"), QStringLiteral("organismQuantityType"),
        QStringLiteral("occurrenceRemarks"), QStringLiteral("dynamicProperties")};
}

QString termIri(const QString &term)
{
    // These three are Dublin Core terms; every other term, an unknown one included, gets the
    // Darwin Core prefix.
    static const QStringList dublinCore{QStringLiteral("language"), QStringLiteral("license"),
                                        QStringLiteral("rightsHolder")};
    return (dublinCore.contains(term) ? Dcterms : Dwc) + term;
}

Archive buildArchive(const QList<SourceRecord> &records, const QUuid &installation, const Dataset &dataset)
{
    Archive archive;
    QList<QStringList> events, occurrences;
    for (const SourceRecord &source : records) {
        const RecordFile::SavedRecord &r = source.record;
        const auto date = eventDateOf(r.date);
        const auto place = placeOf(r.spatialReference, r.systemCode, r.radius);
        // A record whose date or spatial reference can't be read is not exported. Its file name
        // and a German reason go to leftOut, and when both fail the date is the one named.
        if (!date || !place) {
            archive.leftOut.append(QStringLiteral("%1 (%2)").arg(source.fileName,
                                                                 !date ? QStringLiteral("das Datum ist keines")
                                                                       : QStringLiteral("der Raumbezug ist keiner")));
            continue;
        }
        // Derived from only the installation and the file name; occurrenceId adds the taxon name
        // to these.
        const QString id = eventId(installation, source.fileName);
        const AltitudeRange elevation = altitudeRangeOf(r.altitude).value_or(AltitudeRange{});
        const QString &low = elevation.low, &high = elevation.high;
        // An open period goes as its known end, the record's words beside it.
        const IsoDate iso = isoDateOf(*date, r.date);
        QStringList remarks;
        // The description and the open period's remark, when they are not empty, are joined with a
        // semicolon into eventRemarks; when both are empty the column is empty.
        for (const QString &remark : {r.description, iso.openRemark})
            if (!remark.isEmpty())
                remarks.append(remark);
        const QString observers = r.observerList().join(QStringLiteral(" | "));
        // One value for each eventTerms entry, in its order. The uncertainty column stays empty
        // unless the value is above 0, and footprintSRS is filled only when there is a footprint.
        events.append({id,
                       iso.eventDate,
                       date->year,
                       date->month,
                       date->day,
                       r.date.trimmed(),
                       QStringLiteral("DE"),
                       r.locality,
                       coordinate(place->latitude),
                       coordinate(place->longitude),
                       QStringLiteral("EPSG:4326"),
                       place->uncertaintyMetres > 0 ? QString::number(place->uncertaintyMetres) : QString(),
                       place->verbatimCoordinates,
                       place->verbatimCoordinateSystem,
                       place->verbatimSRS,
                       place->footprintWKT,
                       place->footprintWKT.isEmpty() ? QString() : QStringLiteral("EPSG:4326"),
                       low,
                       high,
                       r.sampleType,
                       remarks.join(QStringLiteral("; ")),
                       observers,
                       QStringLiteral("de"),
                       licenceUrl(dataset.licence),
                       dataset.rightsHolder,
                       dataset.title});
        for (const TaxonRow &taxon : r.taxa) {
            // Three cases. A whole count such as 3 goes to individualCount, and 0 also marks the
            // occurrence absent. A count for which wholeCountOf gives no value, such as a word,
            // goes verbatim to organismQuantity with a type saying it is as noted. An empty count
            // leaves all three columns empty.
            const std::optional<int> whole = wholeCountOf(taxon.count);
            const bool counted = whole.has_value();
            // A count of 0 is an absence: "present" beside it is a conflict.
            const bool absent = counted && *whole == 0;
            // The taxon's status goes to dynamicProperties as a one-key JSON object, and only when
            // it is not empty.
            occurrences.append(
                {id, occurrenceId(installation, source.fileName, taxon.name), QStringLiteral("HumanObservation"),
                 absent ? QStringLiteral("absent") : QStringLiteral("present"), taxon.name, taxonRankOf(taxon.name),
                 counted ? taxon.count.trimmed() : QString(),
                 counted || taxon.count.trimmed().isEmpty() ? QString() : taxon.count,
                 counted || taxon.count.trimmed().isEmpty() ? QString() : QStringLiteral("Anzahl wie notiert"),
                 taxon.comment, taxon.status.isEmpty() ? QString() : json(QStringLiteral("status"), taxon.status)});
        }
    }
    // Counts of the rows written; left-out records are counted in neither.
    archive.events = int(events.size());
    archive.occurrences = int(occurrences.size());
    archive.eventTxt = table(eventTerms(), events);
    archive.occurrenceTxt = table(occurrenceTerms(), occurrences);
    archive.metaXml = metaXml();
    archive.emlXml = emlXml(dataset, installation);
    return archive;
}

QByteArray zipStored(const QList<QPair<QString, QByteArray>> &files)
{
    // Entries are stored uncompressed. Each local header and its data go to out, each central
    // directory entry goes to directory, which follows all the data, and the end record closes the
    // file.
    QByteArray out, directory;
    for (const QPair<QString, QByteArray> &file : files) {
        const QByteArray &bytes = file.second;
        const QByteArray fileName = file.first.toUtf8();
        const quint32 crc = crc32(bytes);
        // The local header's offset is taken before the header is written, for the central entry
        // that points back at it.
        const quint32 offset = quint32(out.size());
        const auto header = [&](QByteArray &to, bool central) {
            // The signature tells a central directory entry from a local header; only the central
            // entry carries the creator version and the fields after the extra-field length.
            put32(to, central ? 0x02014b50 : 0x04034b50);
            if (central)
                put16(to, 20); // made by
            put16(to, 20);     // needed to extract
            put16(to, 0x0800); // names in UTF-8
            put16(to, 0);      // stored
            put16(to, 0);      // 00:00
            put16(to, 0x21);   // 1 January 1980: the same bytes at every export
            put32(to, crc);
            // The compressed and uncompressed sizes are equal because nothing is compressed.
            put32(to, quint32(bytes.size()));
            put32(to, quint32(bytes.size()));
            put16(to, quint32(fileName.size()));
            put16(to, 0); // no extra field
            if (central) {
                put16(to, 0); // no comment
                put16(to, 0); // disk
                put16(to, 0); // internal attributes
                put32(to, 0); // external attributes
                put32(to, offset);
            }
            to += fileName;
        };
        header(out, false);
        out += bytes;
        header(directory, true);
    }
    // The end record: disk numbers 0, the entry count twice, the directory's size, the offset
    // where it begins, and no comment.
    const quint32 directoryAt = quint32(out.size());
    out += directory;
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    put16(out, quint32(files.size()));
    put16(out, quint32(files.size()));
    put32(out, quint32(directory.size()));
    put32(out, directoryAt);
    put16(out, 0);
    return out;
}

QByteArray archiveZip(const Archive &archive)
{
    // Four entries, meta.xml first; their names match the ones that metaXml and writeTable point
    // to.
    return zipStored({{QStringLiteral("meta.xml"), archive.metaXml},
                      {QStringLiteral("eml.xml"), archive.emlXml},
                      {QStringLiteral("event.txt"), archive.eventTxt},
                      {QStringLiteral("occurrence.txt"), archive.occurrenceTxt}});
}

} // namespace DarwinCore
