/*
 * Turns a saved record into the JSON body the portal's warehouse takes for a sample with its
 * occurrences, and reads the warehouse's answers back. sampleRequest draws on spatialReferenceOf
 * and dateValuesOf and fails whole when either fails or any taxon has no list id; what it cannot
 * carry it lists in notSent instead. The readers below each parse one response body and fail with
 * the same fixed message when its shape is not the expected one, so a caller can tell a bad answer
 * from an empty one. correctionOf compares a fresh request with the sample and occurrences read
 * back from the portal and builds only the differences, recording which occurrence id each taxon
 * keeps. The verification helpers fold the verifiers' status codes into four states and rank them.
 */
#include "IndiciaSample.h"

#include <QDate>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QUrl>
#include <algorithm>

#include "DarwinCoreTerms.h"
#include "MapGrid.h"
#include "RecordDate.h"
#include "ReferenceSystem.h"

namespace Indicia {

namespace {

// "49,45187N" → "49.45187N": the number as typed, the point as decimal sign.
QString withPoint(QString text)
{
    // Only commas become points; spaces inside the text and any letter after the number stay as
    // they are.
    return text.trimmed().replace(u',', u'.');
}

// Qt::ISODate gives yyyy-MM-dd; an invalid date would give an empty string, so the callers check
// validity before calling this.
QString iso(const QDate &date)
{
    return date.toString(Qt::ISODate);
}

// The warehouse's message, whichever of its shapes: a text, an object of
// texts by field, or a text that is itself JSON. One line, within reason.
QString messageOf(const QJsonValue &value)
{
    QString text;
    // A string is tried as JSON first: an object or a non-empty array inside it is read by the
    // same rules, so a message encoded twice still comes out as its texts; any other string stays
    // as written.
    if (value.isString()) {
        text = value.toString();
        const QJsonDocument inner = QJsonDocument::fromJson(text.toUtf8());
        if (inner.isObject() || (inner.isArray() && !inner.array().isEmpty()))
            text = messageOf(inner.isObject() ? QJsonValue(inner.object()) : QJsonValue(inner.array()));
    } else if (value.isArray()) {
        QStringList parts;
        for (const QJsonValue &item : value.toArray())
            if (const QString part = messageOf(item); !part.isEmpty())
                parts.append(part);
        text = parts.join(QStringLiteral("; "));
    } else if (value.isObject()) {
        QStringList parts;
        const QJsonObject fields = value.toObject();
        // The field names are dropped and only the texts of the members are joined, in the order
        // the object iterates them.
        for (auto it = fields.constBegin(); it != fields.constEnd(); ++it)
            if (const QString part = messageOf(it.value()); !part.isEmpty())
                parts.append(part);
        text = parts.join(QStringLiteral("; "));
    } else if (value.isDouble()) {
        text = QString::number(value.toDouble());
    }
    // simplified turns line breaks and runs of spaces into single spaces. Booleans and null reach
    // here empty. A text over 300 characters is cut to 299 plus the ellipsis, 300 in all: a
    // 450-character message ends at its 299th character and "…".
    text = text.simplified();
    return text.size() > 300 ? text.left(299) + u'…' : text;
}

// An id as the warehouse writes it: a string of digits or a whole number.
QString idOf(const QJsonValue &value)
{
    if (value.isString()) {
        const QString text = value.toString();
        // A string counts only with 1 to 18 ASCII digits, which keeps it within qint64; a sign, a
        // space or a letter gives the empty string, and leading zeros are kept as written.
        const bool digits = !text.isEmpty() && text.size() <= 18
            && std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
        return digits ? text : QString();
    }
    if (value.isDouble()) {
        const double d = value.toDouble();
        // A number must be a non-negative whole value below 1e15, where a double still holds every
        // integer exactly: 12.0 gives "12", while 12.5, -3 or 1e15 give nothing.
        if (d >= 0 && d < 1e15 && d == double(qint64(d)))
            return QString::number(qint64(d));
    }
    // The empty string is every caller's sign of no usable id.
    return QString();
}

std::optional<QJsonDocument> json(const QByteArray &body)
{
    QJsonParseError error{};
    QJsonDocument document = QJsonDocument::fromJson(body, &error);
    // Only a parse error is refused; whether the document is an object or an array is left to each
    // caller to check.
    if (error.error != QJsonParseError::NoError)
        return std::nullopt;
    return document;
}

QString notAnAnswer()
{
    // The one message for every body whose shape is not the one expected, whatever the status.
    return QStringLiteral("Die Antwort des Portals ist nicht die erwartete.");
}

} // namespace

Outcome<SpatialReference> spatialReferenceOf(const QString &reference, const QString &systemCode)
{
    const ReferenceSystem system = systemOfCode(systemCode);
    const QString code = codeOf(system);
    const QString text = reference.trimmed();
    // Grid cells go exactly as typed; halfDiagonalMetres serves only as a check that the text
    // names a cell in that notation, and its value is not used.
    if (system == ReferenceSystem::QQQ || system == ReferenceSystem::QYX) {
        const auto notation = system == ReferenceSystem::QQQ ? MapGrid::Notation::QQQ : MapGrid::Notation::QYX;
        if (!MapGrid::halfDiagonalMetres(text, notation))
            return Outcome<SpatialReference>::failure(
                QStringLiteral("Der Raumbezug \"%1\" ist keine Rasterzelle (%2).").arg(text, code));
        return SpatialReference{text,
                                system == ReferenceSystem::QQQ ? QStringLiteral("mtbqqq") : QStringLiteral("mtbqyx")};
    }
    if (system == ReferenceSystem::LTLN) {
        if (!MapGrid::fromLtln(text))
            return Outcome<SpatialReference>::failure(
                QStringLiteral("Der Raumbezug \"%1\" ist keine Koordinate (LTLN).").arg(text));
        // The check has passed, so the text holds two parts split by a semicolon; each loses its
        // outer spaces and gains a decimal point, e.g. the parts "49,45187N" and " 11,07E" become
        // "49.45187N, 11.07E". parts.value(1) gives an empty string where no second part exists.
        const QStringList parts = text.split(u';');
        return SpatialReference{withPoint(parts[0]) + QStringLiteral(", ") + withPoint(parts.value(1)),
                                QStringLiteral("4326")};
    }
    // The branch is entered only when gaussKruegerStrip gives a non-zero strip number for the
    // system.
    if (const int strip = gaussKruegerStrip(system)) {
        const QStringList parts = text.split(u';');
        const auto none = [&] {
            return Outcome<SpatialReference>::failure(
                QStringLiteral("Der Raumbezug \"%1\" ist keine Gauß-Krüger-Koordinate (%2).").arg(text, code));
        };
        if (parts.size() != 2)
            return none();
        // The warehouse takes the numbers of any strip for any other and
        // puts the point hundreds of kilometres away: the strip digit of the
        // easting must be the system's.
        const QString easting = withPoint(parts[0]);
        // The check runs only on eastings of seven characters or more that start with a digit;
        // shorter or other texts are left to fromGaussKrueger. With strip 3, an easting
        // "4512345,2" fails here, since its first digit is 4.
        if (easting.size() >= 7 && easting[0].isDigit() && easting[0].digitValue() != strip)
            return Outcome<SpatialReference>::failure(
                QStringLiteral("Der Rechtswert \"%1\" liegt nicht im Streifen %2 (%3).")
                    .arg(easting)
                    .arg(strip)
                    .arg(code));
        if (!MapGrid::fromGaussKrueger(text, strip))
            return none();
        // The system code is 31464 plus the strip, e.g. 31467 for strip 3; the easting goes with
        // its decimal point, not as typed.
        return SpatialReference{easting + QStringLiteral(", ") + withPoint(parts[1]), QString::number(31464 + strip)};
    }
    return Outcome<SpatialReference>::failure(
        QStringLiteral("Das Bezugssystem \"%1\" kennt das Portal nicht.").arg(systemCode.trimmed()));
}

Outcome<QJsonObject> dateValuesOf(const QString &savedDate)
{
    const auto date = RecordDate::read(savedDate);
    const auto none = [&] {
        return Outcome<QJsonObject>::failure(QStringLiteral("Das Datum \"%1\" ist keines.").arg(savedDate));
    };
    // A text RecordDate cannot read fails before any field is built.
    if (!date)
        return none();
    if (!date->period) {
        const DatePoint &day = *date->start;
        // A first day outside the calendar, as in the year 0, makes a single date none as well.
        if (!day.firstDay().isValid())
            return none();
        // Precision 3 is a day and goes as one date; a month (2) or a year goes as the range of
        // its first and last day with type O or Y, e.g. a saved May 2020 gives 2020-05-01 to
        // 2020-05-31 and O.
        if (day.precision() == 3)
            return QJsonObject{{QStringLiteral("date"), iso(day.firstDay())}};
        return QJsonObject{
            {QStringLiteral("date_start"), iso(day.firstDay())},
            {QStringLiteral("date_end"), iso(day.lastDay())},
            {QStringLiteral("date_type"), day.precision() == 2 ? QStringLiteral("O") : QStringLiteral("Y")}};
    }
    // An end the calendar does not have (the year 0) is none.
    const auto valid = [](const std::optional<DatePoint> &end) {
        return end && end->firstDay().isValid() ? end : std::nullopt;
    };
    const std::optional<DatePoint> start = valid(date->start), end = valid(date->end);
    // An end that was stored but failed valid() fails the whole period rather than leaving that
    // side silently open.
    if ((date->start && !start) || (date->end && !end))
        return Outcome<QJsonObject>::failure(QStringLiteral("Der Zeitraum \"%1\" ist keiner.").arg(savedDate));
    // An open period is open by the year: the warehouse's types for it.
    // The warehouse reads both ends whenever a type is given: the open one
    // goes as null, or the sample is refused.
    if (!start && end)
        return QJsonObject{{QStringLiteral("date_start"), QJsonValue::Null},
                           {QStringLiteral("date_end"), iso(QDate(end->year, 12, 31))},
                           {QStringLiteral("date_type"), QStringLiteral("-Y")}};
    // An open end is widened to its whole year in the same way, e.g. a start in March 2020 gives
    // 2020-01-01, a null end and type Y-.
    if (start && !end)
        return QJsonObject{{QStringLiteral("date_start"), iso(QDate(start->year, 1, 1))},
                           {QStringLiteral("date_end"), QJsonValue::Null},
                           {QStringLiteral("date_type"), QStringLiteral("Y-")}};
    // Both ends are compared at their widest days, so a start on 2020-05-20 with an end in May
    // 2020 passes, while an end in April 2020 fails.
    if (end->lastDay() < start->firstDay())
        return Outcome<QJsonObject>::failure(QStringLiteral("Der Zeitraum \"%1\" ist keiner.").arg(savedDate));
    // Ends of different precision: the period at the coarser one, which
    // holds the record's period whole.
    const int precision = std::min(start->precision(), end->precision());
    // Example: a start on 2020-05-14 (day) and an end in March 2021 (month) give precision 2,
    // hence 2020-05-01 to 2021-03-31 with type OO; a day and a year give 2020-01-01 to 2021-12-31
    // with YY. A month's last day is its first plus one month less one day, so February 2024 ends
    // on the 29th.
    const QDate first = precision == 3 ? start->firstDay()
        : precision == 2               ? QDate(start->year, start->month, 1)
                                       : QDate(start->year, 1, 1);
    const QDate last = precision == 3 ? end->lastDay()
        : precision == 2              ? QDate(end->year, end->month, 1).addMonths(1).addDays(-1)
                                      : QDate(end->year, 12, 31);
    const char *type = precision == 3 ? "DD" : precision == 2 ? "OO" : "YY";
    return QJsonObject{{QStringLiteral("date_start"), iso(first)},
                       {QStringLiteral("date_end"), iso(last)},
                       {QStringLiteral("date_type"), QString::fromLatin1(type)}};
}

Outcome<SampleRequest> sampleRequest(const RecordFile::SavedRecord &record, const SampleContext &context)
{
    const auto place = spatialReferenceOf(record.spatialReference, record.systemCode);
    // The place and the date are checked first; their reasons pass through unchanged and no body
    // is built.
    if (!place)
        return Outcome<SampleRequest>::failure(place.reason());
    const auto dates = dateValuesOf(record.date);
    if (!dates)
        return Outcome<SampleRequest>::failure(dates.reason());
    SampleRequest request;
    QJsonObject values{
        {QStringLiteral("survey_id"), context.settings.surveyId},
        {QStringLiteral("external_key"), DarwinCore::eventId(context.installation, context.fileName)},
    };
    // The date keys are copied as dateValuesOf made them, a null for an open end included.
    for (auto it = dates->constBegin(); it != dates->constEnd(); ++it)
        values.insert(it.key(), it.value());
    values.insert(QStringLiteral("entered_sref"), place->sref);
    values.insert(QStringLiteral("entered_sref_system"), place->system);
    if (!record.locality.isEmpty())
        values.insert(QStringLiteral("location_name"), record.locality);
    // Observers go one per line, in the order observerList gives them.
    if (!record.observers.isEmpty())
        values.insert(QStringLiteral("recorder_names"), record.observerList().join(u'\n'));
    if (!record.description.isEmpty())
        values.insert(QStringLiteral("comment"), record.description);
    const QString altitude = record.altitude.trimmed();
    // Without an altitude attribute chosen, the altitude is left out without a note; with one,
    // only a whole number goes, as an integer under the attribute's own key: "350" is sent as 350,
    // while "350-400" is listed in notSent.
    if (!altitude.isEmpty() && !context.settings.altitudeAttribute.isEmpty()) {
        bool whole = false;
        const int metres = altitude.toInt(&whole);
        if (whole)
            values.insert(context.settings.altitudeAttribute, metres);
        else
            request.notSent.append(
                QStringLiteral("die Höhenlage \"%1\" (das Portal nimmt eine ganze Zahl)").arg(altitude));
    }
    if (!record.sampleType.isEmpty()) {
        // The method goes by the id found for it in the context; a type without one is noted in
        // notSent and does not fail the request.
        if (context.sampleMethodId)
            values.insert(QStringLiteral("sample_method_id"), *context.sampleMethodId);
        else
            request.notSent.append(
                QStringLiteral("die Aufnahmemethode \"%1\" (die Erhebung kennt sie nicht)").arg(record.sampleType));
    }
    QJsonArray occurrences;
    QStringList unknown;
    for (const TaxonRow &taxon : record.taxa) {
        // Taxa the user chose not to send are skipped before the id lookup, so they neither fail
        // the request nor appear among its occurrences.
        if (context.leftOut.contains(taxon.name))
            continue;
        const auto id = context.taxonIds.constFind(taxon.name);
        if (id == context.taxonIds.constEnd()) {
            // Unknown names are gathered instead of failing at the first, so the message lists all
            // of them.
            unknown.append(taxon.name);
            continue;
        }
        QJsonObject occurrence{
            {QStringLiteral("taxa_taxon_list_id"), *id},
            {QStringLiteral("external_key"),
             DarwinCore::occurrenceId(context.installation, context.fileName, taxon.name)},
        };
        if (!taxon.comment.isEmpty())
            occurrence.insert(QStringLiteral("comment"), taxon.comment);
        // The count goes as trimmed text, unlike the altitude, and is dropped without a note when
        // no count attribute is set.
        if (!taxon.count.trimmed().isEmpty() && !context.settings.countAttribute.isEmpty())
            occurrence.insert(context.settings.countAttribute, taxon.count.trimmed());
        // "*" is the form's mark of no status.
        const QString status = taxon.status.trimmed();
        if (!status.isEmpty() && status != u"*") {
            if (!context.settings.statusAttribute.isEmpty())
                occurrence.insert(context.settings.statusAttribute, status);
            else
                request.notSent.append(QStringLiteral("der Status \"%1\" der Sippe \"%2\" (kein Merkmal im Portal "
                                                      "gewählt)")
                                           .arg(status, taxon.name));
        }
        // request.taxa grows in step with occurrences, so index i names the taxon of occurrence i;
        // correctionOf relies on this pairing.
        occurrences.append(QJsonObject{{QStringLiteral("values"), occurrence}});
        request.taxa.append(taxon.name);
    }
    // A single unknown taxon fails the whole sample, so no body is returned for a record that
    // cannot go complete.
    if (!unknown.isEmpty())
        return Outcome<SampleRequest>::failure(
            QStringLiteral("Das Portal kennt %1 nicht: %2")
                .arg(unknown.size() == 1 ? QStringLiteral("die Sippe") : QStringLiteral("die Sippen"),
                     unknown.join(QStringLiteral(", "))));
    request.body = QJsonObject{{QStringLiteral("values"), values}, {QStringLiteral("occurrences"), occurrences}};
    return request;
}

SampleAnswer readSampleAnswer(int status, const QByteArray &etag, const QByteArray &body, int expectedOccurrences)
{
    SampleAnswer answer;
    const auto document = json(body);
    const QJsonObject object = document && document->isObject() ? document->object() : QJsonObject();
    // A body that is no JSON object carries no message to read: the status alone decides the text,
    // and only a 401 gets a kind here; every other such answer keeps SampleAnswer's default kind.
    if (!document || !document->isObject()) {
        answer.message = status >= 200 && status < 300
            ? notAnAnswer()
            : QStringLiteral("Das Portal antwortet mit dem Fehler %1.").arg(status);
        if (status == 401)
            answer.kind = SampleAnswer::Kind::Unauthorized;
        return answer;
    }
    // The warehouse's message is flattened once here and used by every branch below.
    const QString message = messageOf(object.value(QStringLiteral("message")));
    switch (status) {
    case 200:
    case 201: {
        answer.sampleId = idOf(object.value(QStringLiteral("values")).toObject().value(QStringLiteral("id")));
        const QJsonArray occurrences = object.value(QStringLiteral("occurrences")).toArray();
        for (const QJsonValue &occurrence : occurrences)
            answer.occurrenceIds.append(
                idOf(occurrence.toObject().value(QStringLiteral("values")).toObject().value(QStringLiteral("id"))));
        // A saved sample must come with a readable sample id and exactly one readable id per
        // occurrence sent; any shortfall discards the whole answer, ids included, as not the
        // expected one.
        if (answer.sampleId.isEmpty() || answer.occurrenceIds.size() != expectedOccurrences
            || answer.occurrenceIds.contains(QString())) {
            answer = SampleAnswer();
            answer.message = notAnAnswer();
            return answer;
        }
        // An ETag of plain characters, in quotes or not; anything else is
        // not kept (it goes back in If-Match).
        QByteArrayView tag = etag;
        // One quote is taken off each end only for the check; the tag is then kept as it came,
        // quotes included. A tag with a space, or longer than 64 characters, is dropped and the
        // answer carries no etag.
        if (tag.startsWith('"'))
            tag = tag.sliced(1);
        if (tag.endsWith('"'))
            tag.chop(1);
        const bool plain = !tag.isEmpty() && tag.size() <= 64 && std::all_of(tag.begin(), tag.end(), [](char c) {
            return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '.' || c == '_'
                || c == ':' || c == '-';
        });
        if (plain)
            answer.etag = QString::fromLatin1(etag);
        answer.kind = SampleAnswer::Kind::Saved;
        return answer;
    }
    case 409: {
        // A conflict counts as a duplicate only when it names the existing sample's id; otherwise
        // it falls through to the general 4xx handling below.
        const QString id = idOf(object.value(QStringLiteral("duplicate_of")).toObject().value(QStringLiteral("id")));
        if (!id.isEmpty()) {
            answer.kind = SampleAnswer::Kind::Duplicate;
            answer.sampleId = id;
            return answer;
        }
        break;
    }
    case 401:
        answer.kind = SampleAnswer::Kind::Unauthorized;
        answer.message = message.isEmpty() ? QStringLiteral("Anmeldung abgelehnt.") : message;
        return answer;
    case 412:
        answer.kind = SampleAnswer::Kind::Stale;
        answer.message = message.isEmpty() ? QStringLiteral("Die Aufnahme wurde im Portal inzwischen geändert.")
                                           : message;
        return answer;
    default:
        break;
    }
    // Any other 4xx, a 409 without a readable duplicate id included, is the portal refusing this
    // sample.
    if (status >= 400 && status < 500) {
        answer.kind = SampleAnswer::Kind::Rejected;
        answer.message = message.isEmpty() ? QStringLiteral("Fehler %1").arg(status) : message;
        return answer;
    }
    // Everything else, such as a 5xx or a 2xx other than 200 and 201, gives a message only, with
    // the status and the warehouse's text when it has one.
    answer.message = message.isEmpty() ? QStringLiteral("Das Portal antwortet mit dem Fehler %1.").arg(status)
                                       : QStringLiteral("Das Portal meldet (%1): %2").arg(status).arg(message);
    return answer;
}

QString PortalTaxon::label() const
{
    // Example: taxon "X y", authority "Z" and a different preferred name "X w" give "X y Z (= X
    // w)"; a preferred row, or one whose preferred name is empty or its own, shows only "X y Z".
    const QString name = (taxon + u' ' + authority).simplified();
    if (preferred || preferredTaxon.isEmpty() || preferredTaxon == taxon)
        return name;
    return QStringLiteral("%1 (= %2)").arg(name, preferredTaxon);
}

Outcome<QList<PortalTaxon>> readTaxonRows(const QByteArray &body)
{
    using Result = Outcome<QList<PortalTaxon>>;
    const auto document = json(body);
    // The rows must sit in an array under data; otherwise the whole search counts as not answered.
    if (!document || !document->isObject() || !document->object().value(QStringLiteral("data")).isArray())
        return Result::failure(notAnAnswer());
    QList<PortalTaxon> rows;
    for (const QJsonValue &row : document->object().value(QStringLiteral("data")).toArray()) {
        const QJsonObject r = row.toObject();
        // No list has a name 0: taken, it would read as "nicht senden".
        const QString id = idOf(r.value(QStringLiteral("taxa_taxon_list_id")));
        // An id must fit nine digits, so that toInt stays within int, and be above 0; a single bad
        // row fails the whole list rather than dropping that row.
        if (id.isEmpty() || id.size() > 9 || id.toInt() <= 0)
            return Result::failure(notAnAnswer());
        PortalTaxon taxon;
        taxon.id = id.toInt();
        taxon.taxon = r.value(QStringLiteral("taxon")).toString().simplified();
        taxon.authority = r.value(QStringLiteral("authority")).toString().simplified();
        // Only the text "t" reads as preferred; any other value, a JSON true included, reads as
        // not preferred.
        taxon.preferred = r.value(QStringLiteral("preferred")).toString() == u"t";
        taxon.preferredTaxon = r.value(QStringLiteral("preferred_taxon")).toString().simplified();
        taxon.commonName = r.value(QStringLiteral("default_common_name")).toString().simplified();
        // A row without a taxon takes its searchterm as name, so matchTaxon can still compare it.
        if (taxon.taxon.isEmpty())
            taxon.taxon = r.value(QStringLiteral("searchterm")).toString().simplified();
        rows.append(taxon);
    }
    return rows;
}

std::optional<int> matchTaxon(const QList<PortalTaxon> &rows, const QString &name)
{
    const QString wanted = name.simplified();
    std::optional<int> found;
    for (const PortalTaxon &row : rows) {
        // A row matches on its name alone or on its name with authority, compared
        // space-simplified. The first match is taken and a preferred match replaces it, so among
        // several preferred matches the last one wins; no match gives nothing.
        if (row.taxon != wanted && (row.taxon + u' ' + row.authority).simplified() != wanted)
            continue;
        // The accepted name before a synonym or a name of another language.
        if (!found || row.preferred)
            found = row.id;
    }
    return found;
}

bool mayHoldAuthority(const QString &name)
{
    // Three words or more, e.g. "Genus species Author", may end in an authority; one or two words
    // are taken as a name alone.
    return name.simplified().count(u' ') >= 2;
}

QStringList candidateQueries(const QString &name)
{
    // The queries run from narrow to wide: "Carex acuta" gives "Carex acu", "Carex" and "Car",
    // while a lone "Poa" gives only "Poa", as a genus of three letters or fewer is not cut. A
    // blank name gives no query.
    const QStringList words = name.simplified().split(u' ', Qt::SkipEmptyParts);
    if (words.isEmpty())
        return {};
    QStringList queries;
    if (words.size() >= 2)
        queries.append(words[0] + u' ' + words[1].left(3));
    queries.append(words[0]);
    // The genus's first letters, for a genus written a little wrong.
    if (words[0].size() > 3)
        queries.append(words[0].left(3));
    return queries;
}

Outcome<std::optional<int>> readTaxonSearch(const QByteArray &body, const QString &name)
{
    const auto rows = readTaxonRows(body);
    // A parse failure passes through; a parsed list without a match is a success carrying no id.
    if (!rows)
        return Outcome<std::optional<int>>::failure(rows.reason());
    return Outcome<std::optional<int>>(matchTaxon(*rows, name));
}

Outcome<QList<int>> readIds(const QByteArray &body)
{
    const auto document = json(body);
    if (!document || !document->isArray())
        return Outcome<QList<int>>::failure(notAnAnswer());
    QList<int> ids;
    for (const QJsonValue &item : document->array()) {
        const QString id = idOf(item.toObject().value(QStringLiteral("values")).toObject().value(QStringLiteral("id")));
        // Each item must carry values.id of at most nine digits, which keeps toInt within int; one
        // bad item fails the whole list.
        if (id.isEmpty() || id.size() > 9)
            return Outcome<QList<int>>::failure(notAnAnswer());
        ids.append(id.toInt());
    }
    return ids;
}

Outcome<QHash<QString, int>> readTerms(const QByteArray &body)
{
    const auto document = json(body);
    if (!document || !document->isArray())
        return Outcome<QHash<QString, int>>::failure(notAnAnswer());
    QHash<QString, int> terms;
    for (const QJsonValue &item : document->array()) {
        const QJsonObject values = item.toObject().value(QStringLiteral("values")).toObject();
        const QString id = idOf(values.value(QStringLiteral("id")));
        const QString term = values.value(QStringLiteral("term")).toString();
        // Ids are checked even for items without a term; of duplicate terms the first id is kept.
        if (id.isEmpty() || id.size() > 9)
            return Outcome<QHash<QString, int>>::failure(notAnAnswer());
        if (!term.isEmpty() && !terms.contains(term))
            terms.insert(term, id.toInt());
    }
    return terms;
}

Outcome<QHash<QString, QString>> readOccurrenceKeys(const QByteArray &body)
{
    const auto document = json(body);
    if (!document || !document->isArray())
        return Outcome<QHash<QString, QString>>::failure(notAnAnswer());
    QHash<QString, QString> ids;
    for (const QJsonValue &item : document->array()) {
        const QJsonObject values = item.toObject().value(QStringLiteral("values")).toObject();
        const QString id = idOf(values.value(QStringLiteral("id")));
        // Unlike readIds, the id stays a string within idOf's 18-digit limit; items without
        // external_key are skipped, and of two with the same key the later id replaces the earlier
        // one.
        if (id.isEmpty())
            return Outcome<QHash<QString, QString>>::failure(notAnAnswer());
        const QString key = values.value(QStringLiteral("external_key")).toString();
        if (!key.isEmpty())
            ids.insert(key, id);
    }
    return ids;
}

namespace {

// A value as the warehouse keeps it, for comparing: null and "" alike, a
// number as its digits.
QString plain(const QJsonValue &value)
{
    // A number is cut to its whole part, so 12.0 and 12.7 both give "12"; null, booleans, objects
    // and arrays all give the empty string, the same as an absent key.
    if (value.isDouble())
        return QString::number(qint64(value.toDouble()));
    return value.toString();
}

// A date's three fields: from "date" (a day), or from date_start, date_end
// and date_type; the warehouse's time stamps cut to the day.
struct DateFields {
    QString start, end, type;
    bool operator==(const DateFields &) const = default;
};
DateFields dateFieldsOf(const QJsonObject &values)
{
    // The warehouse's answers carry a "date" for display beside the fields.
    if (values.contains(QStringLiteral("date")) && !values.contains(QStringLiteral("date_type"))) {
        const QString day = values.value(QStringLiteral("date")).toString();
        return {day, day, QStringLiteral("D")};
    }
    // left(10) keeps the yyyy-MM-dd of a stamp such as "2020-05-14 00:00:00"; a null end gives the
    // empty string, as the open end of a request does.
    return {values.value(QStringLiteral("date_start")).toString().left(10),
            values.value(QStringLiteral("date_end")).toString().left(10),
            values.value(QStringLiteral("date_type")).toString()};
}

} // namespace

Outcome<QJsonObject> readSampleValues(const QByteArray &body)
{
    const auto document = json(body);
    // The sample must come as an object whose values hold a readable id; the values are returned
    // whole for correctionOf to compare.
    if (!document || !document->isObject() || !document->object().value(QStringLiteral("values")).isObject()
        || idOf(document->object().value(QStringLiteral("values")).toObject().value(QStringLiteral("id"))).isEmpty())
        return Outcome<QJsonObject>::failure(notAnAnswer());
    return document->object().value(QStringLiteral("values")).toObject();
}

Outcome<QList<PortalOccurrence>> readOccurrences(const QByteArray &body)
{
    const auto document = json(body);
    if (!document || !document->isArray())
        return Outcome<QList<PortalOccurrence>>::failure(notAnAnswer());
    QList<PortalOccurrence> occurrences;
    for (const QJsonValue &item : document->array()) {
        const QJsonObject values = item.toObject().value(QStringLiteral("values")).toObject();
        const QString id = idOf(values.value(QStringLiteral("id")));
        // Occurrence ids may have up to 15 digits here; correctionOf turns them into numbers with
        // toLongLong.
        if (id.isEmpty() || id.size() > 15)
            return Outcome<QList<PortalOccurrence>>::failure(notAnAnswer());
        occurrences.append({id, values});
    }
    return occurrences;
}

Correction correctionOf(const SampleRequest &wanted, const PortalSettings &settings, const QJsonObject &portalValues,
                        const QList<PortalOccurrence> &portalOccurrences, const QMap<QString, QString> &known)
{
    Correction correction;
    const QJsonObject want = wanted.body.value(QStringLiteral("values")).toObject();
    QJsonObject values;
    // The date goes as a whole: when start, end or type differ in any way, every date key the
    // request holds is sent, a null for an open end included, and none that it lacks.
    if (dateFieldsOf(want) != dateFieldsOf(portalValues))
        for (const char *key : {"date", "date_start", "date_end", "date_type"})
            if (want.contains(QLatin1String(key)))
                values.insert(QLatin1String(key), want.value(QLatin1String(key)));
    // The reference and its system are sent together when either differs, since the reference is
    // read in its system.
    if (plain(want.value(QStringLiteral("entered_sref"))) != plain(portalValues.value(QStringLiteral("entered_sref")))
        || plain(want.value(QStringLiteral("entered_sref_system")))
            != plain(portalValues.value(QStringLiteral("entered_sref_system")))) {
        values.insert(QStringLiteral("entered_sref"), want.value(QStringLiteral("entered_sref")));
        values.insert(QStringLiteral("entered_sref_system"), want.value(QStringLiteral("entered_sref_system")));
    }
    QStringList fields = {QStringLiteral("location_name"), QStringLiteral("recorder_names"), QStringLiteral("comment"),
                          QStringLiteral("sample_method_id")};
    if (!settings.altitudeAttribute.isEmpty())
        fields.append(settings.altitudeAttribute);
    for (const QString &field : std::as_const(fields)) {
        // Fields are compared by plain(), so an absent key, null and "" all count as empty and no
        // change; a field the portal holds but the record lost is cleared with "", while a lost
        // method can only be noted.
        if (plain(want.value(field)) == plain(portalValues.value(field)))
            continue;
        if (want.contains(field))
            values.insert(field, want.value(field));
        else if (field == u"sample_method_id")
            correction.notCarried.append(QStringLiteral("das Entfernen der Aufnahmemethode"));
        else
            values.insert(field, QString()); // "" clears a field and an attribute alike
    }

    // The portal's occurrences by the record's taxa: by the id recorded for
    // the taxon, else by the occurrence's key.
    const QJsonArray wantedOccurrences = wanted.body.value(QStringLiteral("occurrences")).toArray();
    QList<bool> matched(portalOccurrences.size(), false);
    QJsonArray changes, additions;
    QStringList occurrenceFields = {QStringLiteral("taxa_taxon_list_id"), QStringLiteral("comment")};
    if (!settings.countAttribute.isEmpty())
        occurrenceFields.append(settings.countAttribute);
    if (!settings.statusAttribute.isEmpty())
        occurrenceFields.append(settings.statusAttribute);
    // The loop stops at the shorter of the occurrences and the taxa, which sampleRequest builds in
    // step.
    for (qsizetype i = 0; i < wantedOccurrences.size() && i < wanted.taxa.size(); ++i) {
        const QJsonObject v = wantedOccurrences[i].toObject().value(QStringLiteral("values")).toObject();
        const QString name = wanted.taxa[i];
        qsizetype at = -1;
        // The occurrence id recorded for the name is tried before the key, so an occurrence whose
        // key differs is still found; each portal occurrence can be claimed once only, by the
        // first wanted taxon that reaches it.
        for (qsizetype p = 0; p < portalOccurrences.size() && at < 0; ++p)
            if (!matched[p] && known.contains(name) && portalOccurrences[p].id == known.value(name))
                at = p;
        for (qsizetype p = 0; p < portalOccurrences.size() && at < 0; ++p)
            if (!matched[p]
                && portalOccurrences[p].values.value(QStringLiteral("external_key")).toString()
                    == v.value(QStringLiteral("external_key")).toString())
                at = p;
        if (at < 0) {
            additions.append(QJsonObject{{QStringLiteral("values"), v}});
            correction.added.append(name);
            continue;
        }
        matched[at] = true;
        const PortalOccurrence &there = portalOccurrences[at];
        correction.kept.insert(name, there.id);
        QJsonObject change;
        // Only differing fields go, a missing one as "" to clear it; the id is added only when
        // some field differs, so an unchanged occurrence sends nothing.
        for (const QString &field : std::as_const(occurrenceFields))
            if (plain(v.value(field)) != plain(there.values.value(field)))
                change.insert(field, v.contains(field) ? v.value(field) : QJsonValue(QString()));
        if (!change.isEmpty()) {
            change.insert(QStringLiteral("id"), there.id.toLongLong());
            changes.append(QJsonObject{{QStringLiteral("values"), change}});
        }
    }
    // One taxon gone and one new: a name corrected, carried as a change of
    // the occurrence's taxon, so that the portal keeps its history.
    QList<qsizetype> gone;
    // gone holds only unmatched occurrences whose id the record knows; known.key finds the name by
    // id and gives the empty string for an id not recorded.
    for (qsizetype p = 0; p < portalOccurrences.size(); ++p)
        if (!matched[p] && !known.key(portalOccurrences[p].id).isEmpty())
            gone.append(p);
    // Example: the record renamed "A b" to "A c": the occurrence of "A b" stays unmatched and "A
    // c" is the one addition, so instead of a deletion and an addition the old occurrence takes
    // the new taxa_taxon_list_id and "A c" is kept under its id. Two renames at once go as
    // deletions and additions.
    if (gone.size() == 1 && additions.size() == 1) {
        const PortalOccurrence &there = portalOccurrences[gone[0]];
        const QJsonObject v = additions[0].toObject().value(QStringLiteral("values")).toObject();
        QJsonObject change{{QStringLiteral("id"), there.id.toLongLong()}};
        for (const QString &field : std::as_const(occurrenceFields))
            if (plain(v.value(field)) != plain(there.values.value(field)))
                change.insert(field, v.contains(field) ? v.value(field) : QJsonValue(QString()));
        changes.append(QJsonObject{{QStringLiteral("values"), change}});
        correction.kept.insert(correction.added[0], there.id);
        matched[gone[0]] = true;
        additions = QJsonArray();
        correction.added.clear();
    }
    // Occurrences of the record's taxa that the record no longer has go;
    // any other the portal holds (added there) stays, and is named.
    for (qsizetype p = 0; p < portalOccurrences.size(); ++p) {
        // Deletion is the flag deleted = "t" on the occurrence's id, and only for ids the record
        // knows; occurrences added in the portal are left in place and named in notCarried by the
        // portal's taxon.
        if (matched[p])
            continue;
        const QString name = known.key(portalOccurrences[p].id);
        if (!name.isEmpty()) {
            changes.append(QJsonObject{{QStringLiteral("values"),
                                        QJsonObject{{QStringLiteral("id"), portalOccurrences[p].id.toLongLong()},
                                                    {QStringLiteral("deleted"), QStringLiteral("t")}}}});
            correction.removed.append(name);
        } else {
            correction.notCarried.append(
                QStringLiteral("das Entfernen der Sippe \"%1\" (das Portal führt sie in dieser Aufnahme)")
                    .arg(portalOccurrences[p].values.value(QStringLiteral("taxon")).toString()));
        }
    }
    // Additions go after the changes and deletions, and occurrencesSent counts all three.
    for (const QJsonValue &addition : std::as_const(additions))
        changes.append(addition);
    // No difference at all leaves body empty, the caller's sign that nothing needs sending; once
    // anything goes, values is present, empty when only occurrences change.
    if (values.isEmpty() && changes.isEmpty())
        return correction;
    correction.body.insert(QStringLiteral("values"), values);
    if (!changes.isEmpty())
        correction.body.insert(QStringLiteral("occurrences"), changes);
    correction.occurrencesSent = int(changes.size());
    return correction;
}

Verification verificationOf(const QString &status, const QString &substatus)
{
    // Status V is accepted and R rejected; D, or C with substatus 3, is doubtful; every other
    // pair, empty ones included, is open.
    if (status == u"V")
        return Verification::Accepted;
    if (status == u"R")
        return Verification::Rejected;
    if (status == u"D" || (status == u"C" && substatus == u"3"))
        return Verification::Doubtful;
    return Verification::Open;
}

Verification leastFavourable(const QList<Verification> &states)
{
    // Worst first: the first state of this order found in the list wins, e.g. Accepted and
    // Doubtful give Doubtful; an empty list gives Open.
    static const Verification order[] = {Verification::Rejected, Verification::Doubtful, Verification::Open,
                                         Verification::Accepted};
    for (const Verification state : order)
        if (states.contains(state))
            return state;
    return Verification::Open;
}

QString verificationText(Verification state)
{
    switch (state) {
    case Verification::Accepted:
        return QStringLiteral("angenommen");
    case Verification::Rejected:
        return QStringLiteral("abgelehnt");
    case Verification::Doubtful:
        return QStringLiteral("fraglich");
    case Verification::Open:
        // Open falls through to the fallback, which also covers any value outside the four labels.
        break;
    }
    return QStringLiteral("offen");
}

Outcome<QStringList> readComments(const QByteArray &body)
{
    const auto document = json(body);
    if (!document || !document->isArray())
        return Outcome<QStringList>::failure(notAnAnswer());
    QStringList comments;
    for (const QJsonValue &item : document->array()) {
        const QJsonObject values = item.toObject().value(QStringLiteral("values")).toObject();
        const QString text = values.value(QStringLiteral("comment")).toString().simplified();
        // Empty comments are skipped; a commenter's name, when given, goes before the text as
        // "name: text".
        if (text.isEmpty())
            continue;
        const QString who = values.value(QStringLiteral("person_name")).toString().simplified();
        comments.append(who.isEmpty() ? text : QStringLiteral("%1: %2").arg(who, text));
    }
    return comments;
}

} // namespace Indicia
