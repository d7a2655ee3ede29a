#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

// Where and as whom the program reaches a recording portal's warehouse.

namespace Indicia {

// Section [Portal] of Nembra.ini; the password is never among them.
struct PortalSettings {
    QString url; // the warehouse's base address, "https://…/"
    int websiteId = 0;
    int userId = 0;
    int surveyId = 0;
    int taxonListId = 0;
    QString altitudeAttribute; // "smpAttr:21"; empty: the altitude is not sent
    QString countAttribute;    // "occAttr:3"; empty: the count is not sent
    QString statusAttribute;   // "occAttr:7"; empty: the status is not sent
    // The program's sample methods by the survey's terms (sample_method_id);
    // a method not among them is looked up by its text.
    QMap<QString, int> methods;

    bool operator==(const PortalSettings &) const = default;
};

// Why the settings cannot reach a warehouse, German; empty when they can.
QString settingsProblem(const PortalSettings &settings);

// "<url>index.php/services/rest/" plus the resource.
QString resourceUrl(const PortalSettings &settings, const QString &resource);
// The Authorization header of a warehouse user.
QByteArray authorization(const PortalSettings &settings, const QString &secret);

} // namespace Indicia
