#pragma once

#include <optional>

#include <QString>

#include "AppSettings.h"
#include "DarwinCoreExport.h"
#include "IndiciaSample.h"
#include "Outcome.h"

// The settings of what leaves the program in Nembra.ini: the Darwin Core
// dataset (section DarwinCore) and the recording portal (section Portal), and
// the files kept beside them.

namespace AppSettings {

// The Darwin Core dataset of section DarwinCore (keys Namespace, Title,
// Licence, RightsHolder, ContactEmail). Nothing when no namespace is stored
// yet: the export was never set up. A failure when the stored namespace is
// no UUID (a hand edit): a new one would change every identifier exported
// so far. complete is false when a field is missing or the licence unknown,
// so the dialog asks again.
struct DarwinCoreStored {
    DarwinCore::DatasetSettings settings;
    bool complete = false;
};
Outcome<std::optional<DarwinCoreStored>> readDarwinCore(const QString &settingsDir);
// The namespace alone, made and stored now when there is none (the sending
// to a portal needs it before any export; the dataset is still asked at the
// first export).
Outcome<QUuid> installationNamespace(const QString &settingsDir);
// Refuses to replace a namespace stored meanwhile by another one.
Outcome<> writeDarwinCore(const QString &settingsDir, const DarwinCore::DatasetSettings &settings);

// The recording portal of section Portal (keys Url, WebsiteId, UserId,
// SurveyId, TaxonListId, AltitudeAttribute, CountAttribute, StatusAttribute,
// Methods); nothing when no Url is set. The password is never among them.
std::optional<Indicia::PortalSettings> readPortal(const QString &settingsDir);
Outcome<> writePortal(const QString &settingsDir, const Indicia::PortalSettings &portal);
// Whether the desktop's secret store holds the portal's password: it is
// asked for it only then, so a first run asks the user before the store is
// touched. Never the password itself.
bool passwordStored(const QString &settingsDir);
Outcome<> setPasswordStored(const QString &settingsDir, bool stored);
// The journal of what was sent, beside the settings.
QString sendJournalPath(const QString &settingsDir);
// The user's choices for names the portal does not know, beside the settings.
QString portalTaxaPath(const QString &settingsDir);
// What the portal's verifiers decided, as last read, beside the settings.
QString reviewsPath(const QString &settingsDir);

} // namespace AppSettings
