#include "PortalTaxa.h"

#include "AtomicFile.h"

namespace Indicia {

namespace {

constexpr auto Heading = "# Nembra-Portalsippen 1";
constexpr qint64 MaxBytes = 16LL * 1024 * 1024;
constexpr auto NotSent = "nicht senden";

QString sectionOf(const QString &url, int taxonList)
{
    return QStringLiteral("%1 Liste %2").arg(url.trimmed()).arg(taxonList);
}

QString damaged(const QString &path, const QString &why)
{
    return QStringLiteral("Die Zuordnung der Sippen zum Portal \"%1\" ist beschädigt (%2). Sie wird nicht "
                          "überschrieben; bitte die Datei berichtigen oder entfernen.")
        .arg(path, why);
}

// A name as one field of a line: no tab, no line break.
QString field(const QString &text)
{
    QString out = text;
    for (QChar &c : out)
        if (c == u'\t' || c == u'\n' || c == u'\r')
            c = u' ';
    return out.simplified();
}

} // namespace

Outcome<PortalTaxa> PortalTaxa::read(const QString &path)
{
    const FileBytes file = readRegularFile(path, MaxBytes);
    if (!file)
        return Outcome<PortalTaxa>::failure(file.reason());
    if (!*file)
        return PortalTaxa();
    return parse(**file, path);
}

Outcome<PortalTaxa> PortalTaxa::parse(const QByteArray &bytes, const QString &path)
{
    PortalTaxa taxa;
    const QStringList lines = QString::fromUtf8(bytes).split(u'\n');
    if (lines.value(0).trimmed() != QLatin1String(Heading))
        return Outcome<PortalTaxa>::failure(damaged(path, QStringLiteral("unbekanntes Format")));
    QString section;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QString line = QString(lines[i]).remove(u'\r');
        if (line.trimmed().isEmpty() || line.trimmed().startsWith(u'#'))
            continue;
        if (line.trimmed().startsWith(u'[') && line.trimmed().endsWith(u']') && !line.contains(u'\t')) {
            section = line.trimmed().mid(1).chopped(1).trimmed();
            if (section.isEmpty())
                return Outcome<PortalTaxa>::failure(damaged(path, QStringLiteral("Zeile %1").arg(i + 1)));
            continue;
        }
        const QStringList fields = line.split(u'\t');
        if (section.isEmpty() || fields.size() != 3 || fields[0].trimmed().isEmpty())
            return Outcome<PortalTaxa>::failure(damaged(path, QStringLiteral("Zeile %1").arg(i + 1)));
        Choice choice;
        const QString id = fields[1].trimmed();
        if (id != QLatin1String(NotSent)) {
            bool number = false;
            choice.taxonId = id.toInt(&number);
            if (!number || choice.taxonId <= 0)
                return Outcome<PortalTaxa>::failure(damaged(path, QStringLiteral("Zeile %1").arg(i + 1)));
            choice.portalName = fields[2].trimmed();
        }
        taxa.choices_[section].insert(fields[0].trimmed(), choice);
    }
    return taxa;
}

QByteArray PortalTaxa::bytes() const
{
    QString text = QLatin1String(Heading) + u'\n'
        + QStringLiteral("# Sippen, die das Portal nicht unter ihrem Namen führt. Je Zeile: der Name in den "
                         "Aufnahmen, Tab, die Nummer der Sippe im Portal oder \"nicht senden\", Tab, ihr Name "
                         "im Portal.\n");
    for (auto section = choices_.constBegin(); section != choices_.constEnd(); ++section) {
        if (section->isEmpty())
            continue;
        text += QStringLiteral("\n[") + section.key() + QStringLiteral("]\n");
        for (auto it = section->constBegin(); it != section->constEnd(); ++it)
            text += it.key() + u'\t'
                + (it->taxonId > 0 ? QString::number(it->taxonId) + u'\t' + it->portalName
                                   : QLatin1String(NotSent) + u'\t')
                + u'\n';
    }
    return text.toUtf8();
}

Outcome<> PortalTaxa::write(const QString &path) const
{
    return writeFileAtomically(path, bytes(), Links::Refuse);
}

std::optional<PortalTaxa::Choice> PortalTaxa::find(const QString &url, int taxonList, const QString &name) const
{
    const auto section = choices_.constFind(sectionOf(url, taxonList));
    if (section == choices_.constEnd())
        return std::nullopt;
    const auto it = section->constFind(field(name));
    return it == section->constEnd() ? std::nullopt : std::optional<Choice>(*it);
}

void PortalTaxa::set(const QString &url, int taxonList, const QString &name, const Choice &choice)
{
    choices_[sectionOf(url, taxonList)].insert(
        field(name), Choice{choice.taxonId, choice.taxonId > 0 ? field(choice.portalName) : QString()});
}

void PortalTaxa::remove(const QString &url, int taxonList, const QString &name)
{
    choices_[sectionOf(url, taxonList)].remove(field(name));
}

QMap<QString, PortalTaxa::Choice> PortalTaxa::of(const QString &url, int taxonList) const
{
    return choices_.value(sectionOf(url, taxonList));
}

} // namespace Indicia
