#include "ExchangeSettings.h"

#include <QUrl>
#include <QUrlQuery>

#include "PortalReview.h"
#include "PortalTaxa.h"
#include "ProfileFile.h"
#include "SendJournal.h"

namespace AppSettings {

namespace {

const QString DarwinCoreSection = QStringLiteral("DarwinCore");

} // namespace

Outcome<std::optional<DarwinCoreStored>> readDarwinCore(const QString &settingsDir)
{
    using Result = Outcome<std::optional<DarwinCoreStored>>;
    const ProfileFile profile(settingsPath(settingsDir));
    const QString key = profile.readString(DarwinCoreSection, "Namespace", QString());
    if (key.isEmpty())
        return Result(std::nullopt);
    DarwinCoreStored stored;
    DarwinCore::DatasetSettings &s = stored.settings;
    s.installation = QUuid::fromString(key);
    if (s.installation.isNull())
        return Result::failure(
            QStringLiteral("Der Eintrag Namespace im Abschnitt [DarwinCore] von %1 ist keine UUID (\"%2\"). Aus ihm "
                           "leiten sich die Kennungen aller exportierten Aufnahmen ab; bitte den früheren Wert "
                           "wiederherstellen oder den Eintrag löschen (dann erhalten alle Aufnahmen neue "
                           "Kennungen).")
                .arg(QLatin1String(FileName), key));
    s.title = profile.readString(DarwinCoreSection, "Title", QString());
    s.rightsHolder = profile.readString(DarwinCoreSection, "RightsHolder", QString());
    s.contactEmail = profile.readString(DarwinCoreSection, "ContactEmail", QString());
    const auto licence = DarwinCore::licenceOfKey(profile.readString(DarwinCoreSection, "Licence", QString()));
    s.licence = licence.value_or(DarwinCore::Licence::CcBy4);
    stored.complete = licence && DarwinCore::settingsProblem(s).isEmpty();
    return Result(stored);
}

Outcome<QUuid> installationNamespace(const QString &settingsDir)
{
    const auto stored = readDarwinCore(settingsDir);
    if (!stored)
        return Outcome<QUuid>::failure(stored.reason());
    if (*stored)
        return (*stored)->settings.installation;
    const QUuid made = QUuid::createUuid();
    if (const Outcome<> written = ProfileFile(settingsPath(settingsDir))
                                      .writeString(DarwinCoreSection, "Namespace", made.toString(QUuid::WithoutBraces));
        !written)
        return Outcome<QUuid>::failure(written.reason());
    return made;
}

Outcome<> writeDarwinCore(const QString &settingsDir, const DarwinCore::DatasetSettings &settings)
{
    if (settings.installation.isNull())
        return Outcome<>::failure(QStringLiteral("Ungültiger Eintrag"));
    const ProfileFile profile(settingsPath(settingsDir));
    const QUuid stored = QUuid::fromString(profile.readString(DarwinCoreSection, "Namespace", QString()));
    if (!stored.isNull() && stored != settings.installation)
        return Outcome<>::failure(
            QStringLiteral("In %1 steht inzwischen ein anderer Namensraum der Kennungen; er bleibt unverändert.")
                .arg(QLatin1String(FileName)));
    return profile.writeStrings(DarwinCoreSection,
                                {{"Namespace", settings.installation.toString(QUuid::WithoutBraces)},
                                 {"Title", settings.title.trimmed()},
                                 {"Licence", DarwinCore::licenceKey(settings.licence)},
                                 {"RightsHolder", settings.rightsHolder.trimmed()},
                                 {"ContactEmail", settings.contactEmail.trimmed()}});
}

namespace {

QString methodsText(const QMap<QString, int> &methods)
{
    QUrlQuery query;
    for (auto it = methods.constBegin(); it != methods.constEnd(); ++it)
        query.addQueryItem(QString::fromLatin1(QUrl::toPercentEncoding(it.key())), QString::number(it.value()));
    return query.toString(QUrl::FullyEncoded);
}

} // namespace

std::optional<Indicia::PortalSettings> readPortal(const QString &settingsDir)
{
    const ProfileFile profile(settingsPath(settingsDir));
    Indicia::PortalSettings portal;
    portal.url = profile.readString("Portal", "Url", QString());
    if (portal.url.isEmpty())
        return std::nullopt;
    const auto number = [&](const char *key) { return profile.readString("Portal", key, QString()).toInt(); };
    portal.websiteId = number("WebsiteId");
    portal.userId = number("UserId");
    portal.surveyId = number("SurveyId");
    portal.taxonListId = number("TaxonListId");
    portal.altitudeAttribute = profile.readString("Portal", "AltitudeAttribute", QString());
    portal.countAttribute = profile.readString("Portal", "CountAttribute", QString());
    portal.statusAttribute = profile.readString("Portal", "StatusAttribute", QString());
    // "Methods": the program's method and the term's id, as a URL's query
    // ("Florist.%20Kartierung=20&…"), so any text fits one line.
    const QUrlQuery methods(profile.readString("Portal", "Methods", QString()));
    for (const auto &[text, id] : methods.queryItems(QUrl::FullyDecoded))
        if (id.toInt() > 0 && !text.isEmpty())
            portal.methods.insert(text, id.toInt());
    return portal;
}

bool passwordStored(const QString &settingsDir)
{
    return ProfileFile(settingsPath(settingsDir)).readString("Portal", "PasswordStored", QString()) == u"1";
}

Outcome<> setPasswordStored(const QString &settingsDir, bool stored)
{
    return ProfileFile(settingsPath(settingsDir))
        .writeStrings("Portal", {{"PasswordStored", stored ? QStringLiteral("1") : QStringLiteral("0")}});
}

Outcome<> writePortal(const QString &settingsDir, const Indicia::PortalSettings &portal)
{
    if (const QString problem = Indicia::settingsProblem(portal); !problem.isEmpty())
        return Outcome<>::failure(problem);
    return ProfileFile(settingsPath(settingsDir))
        .writeStrings("Portal",
                      {{"Url", portal.url.trimmed()},
                       {"WebsiteId", QString::number(portal.websiteId)},
                       {"UserId", QString::number(portal.userId)},
                       {"SurveyId", QString::number(portal.surveyId)},
                       {"TaxonListId", QString::number(portal.taxonListId)},
                       {"AltitudeAttribute", portal.altitudeAttribute},
                       {"CountAttribute", portal.countAttribute},
                       {"StatusAttribute", portal.statusAttribute},
                       {"Methods", methodsText(portal.methods)}});
}

QString sendJournalPath(const QString &settingsDir)
{
    return settingsDir + QLatin1String(Indicia::SendJournal::FileName);
}

QString portalTaxaPath(const QString &settingsDir)
{
    return settingsDir + QLatin1String(Indicia::PortalTaxa::FileName);
}

QString reviewsPath(const QString &settingsDir)
{
    return settingsDir + QLatin1String(Indicia::ReviewFile::FileName);
}

} // namespace AppSettings
