/*
 * Converts a RecordDraft to and from the bytes of its JSON draft file. toBytes always writes the
 * format "Nembra-Entwurf 2", with the record's fields under "record" and the taxon line typed but
 * not yet taken at the top level. fromBytes reads that format and the first one, which was keyed
 * by control names, each through its own reader. Both readers return nothing at the first value of
 * the wrong type instead of filling in a default, so a file that fails is taken as no draft of the
 * program. The savedTo/savedSha256 marker is written only when it is set and read back only as a
 * pair.
 */
#include "RecordDraft.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace Draft {

namespace {

const QString Format = QStringLiteral("Nembra-Entwurf 2");
// The first format kept the texts by the names of the form's controls and the
// sample type by its place in the list.
const QString FormatByControl = QStringLiteral("Nembra-Entwurf 1");
// Position i is the index the first format stored for the sample type; an index outside this list
// leaves the sample type empty.
const char *const SampleTypesInListOrder[] = {"Florist. Kartierung", "FlorKart Kurznotiz", "FlorKart Einzelnotiz",
                                              "FlorKart Punktdaten"};

QJsonObject systemToJson(const SystemChoice &choice)
{
    // The code is always written, typed only when it is not empty; systemFromJson reads a missing
    // "typed" as empty, so a chosen item comes back as its code alone.
    QJsonObject json{{"code", choice.code}};
    if (!choice.typed.isEmpty())
        json.insert("typed", choice.typed);
    return json;
}

std::optional<SystemChoice> systemFromJson(const QJsonValue &value, bool grid)
{
    const QJsonObject json = value.toObject();
    // toObject gives an empty object for a value that is no object, so isObject is checked to
    // refuse a missing or wrongly typed value instead of reading it as an empty code.
    if (!value.isObject() || !json.value("code").isString()
        || (json.contains("typed") && !json.value("typed").isString()))
        return std::nullopt;
    const QString typed = json.value("typed").toString();
    // A typed text comes first: its code and system are derived again from the text, and the
    // stored code is not read in that case.
    if (!typed.isEmpty())
        return grid ? SystemChoice::gridTyped(typed) : SystemChoice::spatialTyped(typed);
    const QString code = json.value("code").toString();
    return grid ? SystemChoice::grid(code) : SystemChoice::spatial(code);
}

// A list of texts, or nothing when anything in it is no text.
std::optional<QStringList> textsOf(const QJsonValue &value)
{
    if (!value.isArray())
        return std::nullopt;
    QStringList texts;
    for (const QJsonValue &v : value.toArray()) {
        if (!v.isString())
            return std::nullopt;
        texts.append(v.toString());
    }
    return texts;
}

std::optional<QList<TaxonRow>> taxaOf(const QJsonValue &value)
{
    if (!value.isArray())
        return std::nullopt;
    QList<TaxonRow> taxa;
    for (const QJsonValue &v : value.toArray()) {
        const std::optional<QStringList> cells = textsOf(v);
        // Each row must be exactly four texts (name, status, comment, count), in the order toBytes
        // writes them.
        if (!cells || cells->size() != 4)
            return std::nullopt;
        taxa.append({cells->at(0), cells->at(1), cells->at(2), cells->at(3)});
    }
    return taxa;
}

std::optional<RecordDraft> fromRecordJson(const QJsonObject &root)
{
    const QJsonObject r = root.value("record").toObject();
    if (!root.value("record").isObject())
        return std::nullopt;
    RecordDraft draft;
    ObservationRecord &record = draft.record;
    const struct {
        const char *key;
        QString *field;
    } texts[] = {{"taxonInput", &draft.taxonInput},
                 {"date", &record.date},
                 {"locality", &record.locality},
                 {"spatialReference", &record.spatialReference},
                 {"radius", &record.radius},
                 {"sampleType", &record.sampleType},
                 {"gridReference", &record.gridReference},
                 {"description", &record.description},
                 {"altitude", &record.altitude}};
    for (const auto &t : texts) {
        // taxonInput is read from the top level beside "record", where toBytes puts it; every
        // other text is read from the record object, and each one must be present as a string.
        const QJsonValue v = t.key == std::string_view("taxonInput") ? root.value(t.key) : r.value(t.key);
        if (!v.isString())
            return std::nullopt;
        *t.field = v.toString();
    }
    // All four structured fields are read before any of them is checked, and one bad value refuses
    // the whole draft.
    const auto system = systemFromJson(r.value("system"), false);
    const auto gridSystem = systemFromJson(r.value("gridSystem"), true);
    const auto observers = textsOf(r.value("observers"));
    const auto taxa = taxaOf(r.value("taxa"));
    if (!system || !gridSystem || !observers || !taxa)
        return std::nullopt;
    record.system = *system;
    record.gridSystem = *gridSystem;
    record.observers = *observers;
    record.taxa = *taxa;
    return draft;
}

std::optional<RecordDraft> fromControlJson(const QJsonObject &root)
{
    // In the first format, texts must be an object holding only strings; a control missing from it
    // reads as empty.
    if (!root.value("texts").isObject() || !root.value("sampleType").isDouble())
        return std::nullopt;
    const QJsonObject texts = root.value("texts").toObject();
    for (auto it = texts.begin(); it != texts.end(); ++it)
        if (!it.value().isString())
            return std::nullopt;
    auto text = [&texts](const char *control) { return texts.value(control).toString(); };
    const auto observers = textsOf(root.value("observers"));
    const auto taxa = taxaOf(root.value("taxa"));
    if (!observers || !taxa)
        return std::nullopt;
    RecordDraft draft;
    ObservationRecord &record = draft.record;
    draft.taxonInput = text("Edit1");
    record.radius = text("Edit2");
    record.locality = text("Edit3");
    record.date = text("Edit4");
    record.spatialReference = text("Edit5");
    record.gridReference = text("Edit6");
    record.altitude = text("Edit7");
    // The first format kept only the combo texts, so both systems are taken as typed, with code
    // and system derived from the text.
    record.system = SystemChoice::spatialTyped(text("ComboBox1"));
    record.gridSystem = SystemChoice::gridTyped(text("ComboBox2"));
    // The memo text is stored with LF line ends; each LF becomes CR LF, as the record's
    // description keeps its lines.
    record.description = text("Memo1").replace(u'\n', QStringLiteral("\r\n"));
    // toInt(-1) gives -1 for a number that is no integer, so a value such as 1.5 or 7 leaves the
    // sample type empty instead of refusing the draft.
    const int sampleType = root.value("sampleType").toInt(-1);
    if (sampleType >= 0 && sampleType < int(std::size(SampleTypesInListOrder)))
        record.sampleType = QString::fromUtf8(SampleTypesInListOrder[sampleType]);
    record.observers = *observers;
    record.taxa = *taxa;
    return draft;
}

} // namespace

QByteArray toBytes(const RecordDraft &draft)
{
    const ObservationRecord &r = draft.record;
    QJsonArray taxa;
    for (const TaxonRow &row : r.taxa)
        taxa.append(QJsonArray{row.name, row.status, row.comment, row.count});
    const QJsonObject record{
        {"date", r.date},
        {"locality", r.locality},
        {"spatialReference", r.spatialReference},
        {"system", systemToJson(r.system)},
        {"radius", r.radius},
        {"sampleType", r.sampleType},
        {"gridReference", r.gridReference},
        {"gridSystem", systemToJson(r.gridSystem)},
        {"description", r.description},
        {"altitude", r.altitude},
        {"observers", QJsonArray::fromStringList(r.observers)},
        {"taxa", taxa},
    };
    // An invalid saved time is written as an empty text, which reads back as an invalid time.
    QJsonObject root{
        {"format", Format},
        {"saved", draft.saved.toString(Qt::ISODate)},
        {"record", record},
        {"taxonInput", draft.taxonInput},
    };
    // savedSha256 always goes with savedTo, which keeps the both-or-neither rule that fromBytes
    // checks.
    if (!draft.savedTo.isEmpty()) {
        root.insert("savedTo", draft.savedTo);
        root.insert("savedSha256", draft.savedSha256);
    }
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

std::optional<RecordDraft> fromBytes(const QByteArray &bytes)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    // A parse error or a top-level array is no draft.
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonObject root = doc.object();
    const QString format = root.value("format").toString();
    // The format text picks the reader; an unknown or missing format gives nothing, so a file of
    // another format is never read as this one.
    std::optional<RecordDraft> draft = format == Format ? fromRecordJson(root)
        : format == FormatByControl                     ? fromControlJson(root)
                                                        : std::nullopt;
    if (!draft)
        return std::nullopt;
    // A missing or unreadable time leaves saved invalid without refusing the draft; Left keeps the
    // file's own time for that case.
    draft->saved = QDateTime::fromString(root.value("saved").toString(), Qt::ISODate);
    // Both or neither, each a text: anything else is no draft of ours.
    if (root.contains("savedTo") || root.contains("savedSha256")) {
        if (!root.value("savedTo").isString() || !root.value("savedSha256").isString())
            return std::nullopt;
        draft->savedTo = root.value("savedTo").toString();
        draft->savedSha256 = root.value("savedSha256").toString();
    }
    return draft;
}

} // namespace Draft
