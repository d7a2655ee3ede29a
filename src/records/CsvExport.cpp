/*
 * Builds the CSV file of an observation record: a fixed header, then one line of fourteen quoted
 * fields per taxon row, with CR LF line ends and Windows-1252 bytes. prepareFile runs the steps in
 * order: it checks the system code, builds the grid field, looks for a character Windows-1252
 * cannot hold, and only then encodes the text. Fields are quoted but never escaped, so singleLine
 * and noQuotes keep line ends and double quotes out of them. proposeFileName finds a free name in
 * the data folder.
 */
#include "CsvExport.h"

#include <QFileInfo>
#include <QStringEncoder>

#include "StrExt.h"
#include "TextFile.h"

namespace CsvExport {

namespace {

const CharSet Parentheses{u'(', u')'};

// Fourteen column names in the order of dataFields and FieldLabels; the header is written as it
// stands, not through asWritten.
const char *const Header = "\"Sippe\",\"Status\",\"Kommentar\",\"Anzahl\",\"Kartierer\",\"Datum\",\"Fundortname\","
                           "\"Raumreferenz\",\"Raumreferenzsystem\",\"USR\",\"Aufnahmemethode\","
                           "\"Aufnahmereferenz\",\"Beschreibung\",\"Höhenlage\"";

// The names the user knows the fields by, in file order.
const char *const FieldLabels[FieldCount] = {"Sippenname",      "Status",  "Bemerkung",    "Anzahl",       "Kartierer",
                                             "Datum",           "Fundort", "Raumbezug",    "Bezugssystem", "USR",
                                             "Aufnahmemethode", "Raster",  "Beschreibung", "Höhenlage"};

QString noQuotes(QString text)
{
    // A double quote would end the field's quoting early.
    return text.replace(u'"', u'\'');
}

bool representable(const QString &text)
{
    bool lossy = false;
    // encodeText reports through lossy whether any character had no Windows-1252 byte.
    encodeText(text, TextEncoding::Windows1252, &lossy);
    return !lossy;
}

} // namespace

QString headerLine()
{
    return QString::fromUtf8(Header);
}

QString systemCode(const QString &comboText)
{
    // Both parentheses delimit words, so "Gauß-Krüger (GK3)" gives "GK3".
    return ExtractWordN(2, comboText, Parentheses);
}

QString gridField(const QString &gridReference, const QString &code, bool *codeTooLong)
{
    *codeTooLong = false;
    if (gridReference.isEmpty())
        return QString();
    // This is the same four-character limit prepareFile puts on the system code, but here a longer
    // code only empties the field, and the save goes on.
    if (code.size() > 4) {
        *codeTooLong = true;
        return QString();
    }
    // "32UNA1234" with code "MGRS" gives "32UNA1234 (MGRS)".
    return gridReference + QStringLiteral(" (") + code + u')';
}

QString singleLine(const QString &text)
{
    QString out;
    out.reserve(text.size());
    bool inControlRun = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        // C0 controls, DEL and the C1 range U+0080 to U+009F all count as control characters.
        const bool control = c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0);
        if (c == u'\r' || c == u'\n') {
            // CR LF is one line end.
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            out += u' ';
        } else if (control) {
            // A tab between two words keeps them two words.
            if (!inControlRun)
                out += u' ';
        } else {
            out += text[i];
        }
        // A line end ends any control run, so "a\t\nb" gives "a  b", one blank for the tab and one
        // for the line end; "a\t\tb" gives "a b".
        inControlRun = control && c != u'\r' && c != u'\n';
    }
    return out;
}

QString cleanDescription(QString text)
{
    // Runs before asWritten's own pass; a lone CR or LF is left to singleLine, and the loop
    // shrinks blanks until no two stand together.
    text.replace(u'"', u'\'');
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    while (text.contains(QStringLiteral("  ")))
        text.replace(QStringLiteral("  "), QStringLiteral(" "));
    return text;
}

QStringList dataFields(const ObservationRecord &record, const TaxonRow &row, const QString &systemCode,
                       const QString &gridField)
{
    // This order is the file's column order and must match Header and FieldLabels; only the
    // description is cleaned here, and the rest in fileText.
    return {row.name,
            row.status,
            row.comment,
            row.count,
            record.observers.join(QStringLiteral("; ")),
            record.date,
            record.locality,
            record.spatialReference,
            systemCode,
            record.radius,
            record.sampleType,
            gridField,
            cleanDescription(record.description),
            record.altitude};
}

QString asWritten(const QString &field)
{
    return noQuotes(singleLine(field));
}

QString fileText(const ObservationRecord &record, const QString &systemCode, const QString &gridField)
{
    QString text = headerLine() + QStringLiteral("\r\n");
    for (const TaxonRow &row : record.taxa) {
        QStringList fields = dataFields(record, row, systemCode, gridField);
        for (QString &field : fields)
            field = asWritten(field);
        // After asWritten no field holds a double quote, so quoting each and joining with "," is
        // enough: fields a and b give "a","b" and CR LF.
        text += u'"' + fields.join(QStringLiteral("\",\"")) + QStringLiteral("\"\r\n");
    }
    return text;
}

std::optional<Unrepresentable> findUnrepresentable(const ObservationRecord &record, const QString &systemCode,
                                                   const QString &gridField)
{
    for (const TaxonRow &row : record.taxa) {
        // Each field is tested whole first; only a field that fails is walked character by
        // character to name the first character that cannot be held.
        const QStringList fields = dataFields(record, row, systemCode, gridField);
        for (int f = 0; f < FieldCount; ++f) {
            if (representable(fields[f]))
                continue;
            for (qsizetype i = 0; i < fields[f].size(); ++i) {
                // A character outside the Basic Multilingual Plane is two code units.
                const qsizetype len = fields[f][i].isHighSurrogate() && i + 1 < fields[f].size() ? 2 : 1;
                // A high surrogate at the very end is tested on its own.
                const QString character = fields[f].mid(i, len);
                if (!representable(character))
                    return Unrepresentable{character, QString::fromUtf8(FieldLabels[f])};
                // Skips the low surrogate just tested with its pair.
                i += len - 1;
            }
        }
    }
    return std::nullopt;
}

QByteArray encodeFile(const QString &text)
{
    return encodeText(text, TextEncoding::Windows1252);
}

PreparedFile prepareFile(const ObservationRecord &record)
{
    PreparedFile prepared;
    const QString &code = record.system.code;
    // An empty code, or one over four characters, stops the save before anything is built.
    if (code.isEmpty() || code.size() > 4) {
        prepared.outcome = PreparedFile::Outcome::NoSystemCode;
        prepared.message = QStringLiteral(
            "Raumreferenzsystem konnte nicht extrahiert werden\n\rSpeichern wird abgebrochen");
        return prepared;
    }
    bool gridCodeTooLong = false;
    const QString grid = gridField(record.gridReference, record.gridSystem.code, &gridCodeTooLong);
    if (gridCodeTooLong)
        prepared.warnings.append(
            QStringLiteral("Rastersystem konnte nicht extrahiert werden\n\rSpeichere leere Angabe"));

    // A character the file cannot hold would be lost on the way: the user
    // changes it before anything is written.
    if (const auto lost = findUnrepresentable(record, code, grid)) {
        prepared.outcome = PreparedFile::Outcome::Unrepresentable;
        prepared.message = QStringLiteral("Das Zeichen \"%1\" im Feld \"%2\" kann in der Datei nicht gespeichert "
                                          "werden.\n\rSpeichern wird abgebrochen")
                               .arg(lost->character, lost->field);
        return prepared;
    }
    // Reached only when every character fits, so the encoding loses nothing.
    prepared.bytes = encodeFile(fileText(record, code, grid));
    return prepared;
}

QString proposeFileName(const QString &joinedObservers, const QString &date, const QString &dataDir)
{
    // Takes the part of the first observer before any ";", then a dash and the date; blanks and
    // dots then become underscores.
    QString name = ExtractWordN(1, joinedObservers, CharSet{u';'}) + u'-' + date;
    name.replace(u' ', u'_').replace(u'.', u'_');
    static const struct {
        const char16_t *from;
        const char16_t *to;
    } replacements[] = {{u"ä", u"ae"}, {u"ö", u"oe"}, {u"ü", u"ue"}, {u"ß", u"ss"}, {u"é", u"e"},
                        {u"è", u"e"},  {u"ê", u"e"},  {u"à", u"a"},  {u"á", u"a"},  {u"â", u"a"}};
    // Case-insensitive, so "Ä" becomes "ae" as well.
    for (const auto &r : replacements)
        name.replace(QString::fromUtf16(r.from), QString::fromUtf16(r.to), Qt::CaseInsensitive);
    // Characters no file name may hold on the systems the files travel to.
    for (QChar c : QStringLiteral("/\\:*?\"<>|"))
        name.replace(c, u'_');

    for (int n = 1;; ++n) {
        // Three digits up to 999; then on with 1000, 1001, … so a free name
        // is always found and no file is overwritten.
        const QString sequence = n < 1000 ? QStringLiteral("%1").arg(n, 3, 10, QChar(u'0')) : QString::number(n);
        const QString candidate = name + u'_' + sequence;
        // A link counts as taken, one that points nowhere too.
        const QFileInfo taken(dataDir + candidate + QStringLiteral(".csv"));
        // exists() follows links and is false for a dangling one, hence the isSymLink() check.
        if (!taken.exists() && !taken.isSymLink())
            return candidate;
    }
}

} // namespace CsvExport
