#include "DarwinCoreExport.h"

#include <algorithm>

#include "DarwinCoreTerms.h"

namespace DarwinCore {

QString licenceKey(Licence licence)
{
    switch (licence) {
    case Licence::Cc0:
        return QStringLiteral("CC0-1.0");
    case Licence::CcByNc4:
        return QStringLiteral("CC-BY-NC-4.0");
    case Licence::CcBy4:
        break;
    }
    return QStringLiteral("CC-BY-4.0");
}

std::optional<Licence> licenceOfKey(const QString &key)
{
    for (const Licence licence : Licences)
        if (key.trimmed().compare(licenceKey(licence), Qt::CaseInsensitive) == 0)
            return licence;
    return std::nullopt;
}

QString licenceCaption(Licence licence)
{
    switch (licence) {
    case Licence::Cc0:
        return QStringLiteral("CC0 1.0 (gemeinfrei)");
    case Licence::CcByNc4:
        return QStringLiteral("CC BY-NC 4.0 (Namensnennung, nicht kommerziell)");
    case Licence::CcBy4:
        break;
    }
    return QStringLiteral("CC BY 4.0 (Namensnennung)");
}

DatasetSettings proposedSettings(const QString &userName, const std::optional<DatasetSettings> &kept)
{
    DatasetSettings settings;
    settings.installation = QUuid::createUuid();
    settings.rightsHolder = userName.trimmed();
    settings.title = settings.rightsHolder.isEmpty()
        ? QStringLiteral("Geländeaufnahmen")
        : QStringLiteral("Geländeaufnahmen von %1").arg(settings.rightsHolder);
    if (!kept)
        return settings;
    DatasetSettings shown = *kept;
    if (shown.title.trimmed().isEmpty())
        shown.title = settings.title;
    if (shown.rightsHolder.trimmed().isEmpty())
        shown.rightsHolder = settings.rightsHolder;
    return shown;
}

namespace {

// name@domain.tld: one "@", no blanks, a domain of two or more names.
bool isEmailAddress(const QString &address)
{
    const QStringList parts = address.split(u'@');
    if (parts.size() != 2 || parts[0].isEmpty())
        return false;
    const auto blank = [](const QString &text) {
        return std::any_of(text.begin(), text.end(), [](QChar c) { return c.isSpace(); });
    };
    if (blank(parts[0]))
        return false;
    const QStringList labels = parts[1].split(u'.');
    return labels.size() >= 2
        && std::none_of(labels.begin(), labels.end(), [&](const QString &l) { return l.isEmpty() || blank(l); });
}

} // namespace

QString settingsProblem(const DatasetSettings &settings)
{
    if (settings.title.trimmed().isEmpty())
        return QStringLiteral("Bitte geben Sie einen Titel des Datensatzes an.");
    if (settings.rightsHolder.trimmed().isEmpty())
        return QStringLiteral("Bitte geben Sie den Rechteinhaber an (eine Person oder eine Arbeitsgruppe).");
    const QString address = settings.contactEmail.trimmed();
    if (!address.isEmpty() && !isEmailAddress(address))
        return QStringLiteral("\"%1\" ist keine E-Mail-Adresse.").arg(address);
    return QString();
}

Dataset datasetOf(const DatasetSettings &settings, const QDate &published)
{
    Dataset dataset;
    dataset.title = settings.title.trimmed();
    dataset.abstract = QStringLiteral("Im Gelände erhobene Aufnahmen von Sippen, je Aufnahme ein Ereignis mit Fundort, "
                                      "Datum oder Zeitraum, Raumbezug und Kartierern, erfasst mit Nembra.");
    dataset.creator = settings.rightsHolder.trimmed();
    dataset.contactEmail = settings.contactEmail.trimmed();
    dataset.rightsHolder = settings.rightsHolder.trimmed();
    dataset.licence = settings.licence;
    dataset.published = published;
    return dataset;
}

Selection selectRecords(const QList<RecordFolder::Entry> &entries)
{
    Selection selection;
    QList<RecordFolder::Entry> singles;
    for (const RecordFolder::Entry &entry : entries) {
        if (!RecordFolder::exchangeable(entry)) {
            selection.leftOut.append(RecordFolder::leftOutName(entry));
            continue;
        }
        selection.records.append({entry.fileName, entry.record});
        singles.append(entry);
    }
    // Named for the earliest and the latest day the records cover.
    QDate first, last;
    for (const RecordFolder::Entry &entry : std::as_const(singles))
        if (const auto range = dayRangeOf(entry.record.date)) {
            for (const QDate &day : {range->first, range->last}) {
                if (!day.isValid())
                    continue;
                if (!first.isValid() || day < first)
                    first = day;
                if (!last.isValid() || day > last)
                    last = day;
            }
        }
    if (!first.isValid()) {
        selection.fileName = RecordFolder::datedFileName(QStringLiteral("Nembra_"), singles);
        return selection;
    }
    const QString format = QStringLiteral("dd_MM_yyyy");
    selection.fileName = QStringLiteral("Nembra_") + first.toString(format)
        + (last == first ? QString() : QStringLiteral("_bis_") + last.toString(format));
    return selection;
}

QString closingMessage(int events, int occurrences, const QStringList &leftOut, const QString &path)
{
    QString text = QStringLiteral("%1 %2 mit %3 %4 exportiert")
                       .arg(events)
                       .arg(events == 1 ? QStringLiteral("Aufnahme") : QStringLiteral("Aufnahmen"))
                       .arg(occurrences)
                       .arg(occurrences == 1 ? QStringLiteral("Sippe") : QStringLiteral("Sippen"));
    text += leftOut.isEmpty() ? QStringLiteral(".")
                              : QStringLiteral("; nicht exportiert: ") + leftOut.join(QStringLiteral("; "));
    return text + QStringLiteral("\n\rDatei gespeichert: ") + path;
}

} // namespace DarwinCore
