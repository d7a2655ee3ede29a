#pragma once

#include <optional>

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include "Outcome.h"
#include "RecordFile.h"

// A recording portal's warehouse (Indicia's REST API): the sample a record
// becomes, and what the warehouse's answers say. Values only; the requests
// are sent elsewhere.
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

    bool operator==(const PortalSettings &) const = default;
};

// Why the settings cannot reach a warehouse, German; empty when they can.
QString settingsProblem(const PortalSettings &settings);

// "<url>index.php/services/rest/" plus the resource.
QString resourceUrl(const PortalSettings &settings, const QString &resource);
// The Authorization header of a warehouse user.
QByteArray authorization(const PortalSettings &settings, const QString &secret);

// The spatial reference in the warehouse's own systems: "mtbqqq", "mtbqyx",
// "4326" ("49.47000N, 6.62000E"), "31466"–"31469" ("3512345, 5412345").
struct SpatialReference {
    QString sref;
    QString system;
};
Outcome<SpatialReference> spatialReferenceOf(const QString &reference, const QString &systemCode);

// The date: a single day as date, any other as date_start, date_end and
// date_type (day, month or year ranges, open ones by the year).
Outcome<QJsonObject> dateValuesOf(const QString &savedDate);

// What the sample needs beyond the record: the warehouse's ids.
struct SampleContext {
    PortalSettings settings;
    QUuid installation;
    QString fileName;
    // taxa_taxon_list_id of each taxon name of the record.
    QHash<QString, int> taxonIds;
    // sample_method_id of the record's Aufnahmemethode; nothing: left out.
    std::optional<int> sampleMethodId;
};

struct SampleRequest {
    QJsonObject body;
    // What the record holds and the sample does not, German (an altitude
    // range for a whole-number attribute, a method the survey lacks).
    QStringList notSent;
};
// The body of POST samples: values and nested occurrences, each with its
// external key (the Darwin Core eventID and occurrenceID). A failure for a
// record the warehouse cannot take (a Gauss-Krüger easting of another
// strip, a date that is none, a taxon without an id).
Outcome<SampleRequest> sampleRequest(const RecordFile::SavedRecord &record, const SampleContext &context);

// The warehouse's answer to a sample sent.
struct SampleAnswer {
    enum class Kind {
        Saved,        // 200/201: ids below
        Duplicate,    // 409 with duplicate_of: the sample was sent before
        Rejected,     // 400 and other refusals: message is the warehouse's
        Unauthorized, // 401: the password or the user is wrong
        Stale,        // 412: the sample changed on the warehouse meanwhile
        Failed,       // no answer the warehouse gives for this request
    };
    Kind kind = Kind::Failed;
    QString sampleId;
    QStringList occurrenceIds; // in the order of the request's occurrences
    QString etag;
    QString message;
};
// expectedOccurrences: how many the request held; a saved sample's answer
// must name as many.
SampleAnswer readSampleAnswer(int status, const QByteArray &etag, const QByteArray &body, int expectedOccurrences);

// The taxa_taxon_list_id of the row of taxa/search whose name is exactly
// `name` (with or without the authority); nothing when no row is; a
// failure for a body that is no search answer.
Outcome<std::optional<int>> readTaxonSearch(const QByteArray &body, const QString &name);

// The ids of a list answer ("termlists?external_key=…") in order, and the
// terms of termlists/{id}/terms by their text.
Outcome<QList<int>> readIds(const QByteArray &body);
Outcome<QHash<QString, int>> readTerms(const QByteArray &body);
// The occurrences of occurrences?sample_id=…: their ids by external key.
Outcome<QHash<QString, QString>> readOccurrenceKeys(const QByteArray &body);

} // namespace Indicia
