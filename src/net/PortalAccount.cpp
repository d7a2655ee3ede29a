#include "PortalAccount.h"

#include <QRegularExpression>
#include <QUrl>

namespace Indicia {

QString settingsProblem(const PortalSettings &s)
{
    const QUrl url(s.url);
    if (s.url.trimmed().isEmpty() || !url.isValid() || (url.scheme() != u"https" && url.scheme() != u"http")
        || url.host().isEmpty())
        return QStringLiteral("Bitte geben Sie die Adresse des Portals an (https://…).");
    if (s.websiteId <= 0 || s.userId <= 0 || s.surveyId <= 0 || s.taxonListId <= 0)
        return QStringLiteral("Bitte geben Sie die Nummern von Website, Benutzer, Erhebung und Artenliste an.");
    static const QRegularExpression smp(QStringLiteral("^smpAttr:[1-9][0-9]{0,8}$"));
    static const QRegularExpression occ(QStringLiteral("^occAttr:[1-9][0-9]{0,8}$"));
    if (!s.altitudeAttribute.isEmpty() && !smp.match(s.altitudeAttribute).hasMatch())
        return QStringLiteral("Das Merkmal der Höhe hat die Form smpAttr:Nummer.");
    if (!s.countAttribute.isEmpty() && !occ.match(s.countAttribute).hasMatch())
        return QStringLiteral("Das Merkmal der Anzahl hat die Form occAttr:Nummer.");
    if (!s.statusAttribute.isEmpty()
        && (!occ.match(s.statusAttribute).hasMatch() || s.statusAttribute == s.countAttribute))
        return QStringLiteral("Das Merkmal des Status hat die Form occAttr:Nummer und ist nicht das der Anzahl.");
    return QString();
}

QString resourceUrl(const PortalSettings &settings, const QString &resource)
{
    QString base = settings.url.trimmed();
    if (!base.endsWith(u'/'))
        base += u'/';
    return base + QStringLiteral("index.php/services/rest/") + resource;
}

QByteArray authorization(const PortalSettings &settings, const QString &secret)
{
    return QStringLiteral("USER_ID:%1:WEBSITE_ID:%2:SECRET:%3")
        .arg(settings.userId)
        .arg(settings.websiteId)
        .arg(secret)
        .toUtf8();
}

} // namespace Indicia
