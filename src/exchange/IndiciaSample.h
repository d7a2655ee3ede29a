#pragma once

#include <optional>

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QUuid>

#include "Outcome.h"
#include "PortalAccount.h"
#include "RecordFile.h"

// A recording portal's warehouse (Indicia's REST API): the sample a record
// becomes, and what the warehouse's answers say. Values only; the requests
// are sent elsewhere.
namespace Indicia {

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
    // Taxa the user chose not to send to this portal.
    QStringList leftOut;
};

struct SampleRequest {
    QJsonObject body;
    // The record's taxon names in the order of the body's occurrences.
    QStringList taxa;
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

// A row of taxa/search: a name of the warehouse's list.
struct PortalTaxon {
    int id = 0; // taxa_taxon_list_id
    QString taxon;
    QString authority;
    bool preferred = false; // the accepted name, not a synonym or a common name
    QString preferredTaxon; // the accepted name of a synonym
    QString commonName;
    // "Quercus robur L." or, for a synonym, "Quercus pedunculata Ehrh. ex
    // Hoffm. (= Quercus robur)".
    QString label() const;
    bool operator==(const PortalTaxon &) const = default;
};
Outcome<QList<PortalTaxon>> readTaxonRows(const QByteArray &body);
// The id for `name` among rows: the row whose name, or name and authority,
// is exactly it, the accepted name before a synonym.
std::optional<int> matchTaxon(const QList<PortalTaxon> &rows, const QString &name);
// Whether a name carries more than a binomial's words, so that it may hold
// an authority the default search does not look at.
bool mayHoldAuthority(const QString &name);
// What the warehouse is asked for candidates of a name it lacks: the genus
// with the epithet's first letters, the genus, and the genus's first three
// letters ("Carex fla", "Carex", "Car").
QStringList candidateQueries(const QString &name);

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

// What the warehouse holds of a sample: its values as GET samples/{id}
// gives them (every value a string or null), and its occurrences.
struct PortalOccurrence {
    QString id;
    QJsonObject values;
};
Outcome<QJsonObject> readSampleValues(const QByteArray &body);
Outcome<QList<PortalOccurrence>> readOccurrences(const QByteArray &body);

// A record saved back after it was sent, as the difference the warehouse
// understands (a PUT merges into the stored rows): the sample's fields that
// differ, a field the record no longer has cleared with "", each existing
// occurrence updated or re-taxoned by its id, removed ones {id, deleted},
// new taxa added last. Occurrences that did not change are not sent: that
// would reset their verification.
struct Correction {
    QJsonObject body;            // empty when the portal holds what the record holds
    QStringList added;           // the taxa of the new occurrences, the body's last ones
    int occurrencesSent = 0;     // all occurrences of the body
    QMap<QString, QString> kept; // taxon name → id of the occurrences the sample keeps
    QStringList removed;         // taxon names whose occurrences are removed
    QStringList notCarried;      // German: what the portal keeps though the record differs
};
// known: the occurrence ids recorded for this record's taxa (none for a
// sample recognised by its key); others of the sample are left alone.
Correction correctionOf(const SampleRequest &wanted, const PortalSettings &settings, const QJsonObject &portalValues,
                        const QList<PortalOccurrence> &portalOccurrences, const QMap<QString, QString> &known);

// What a verifier said of an occurrence (GET occurrences/occurrence-comments).
enum class Verification {
    Open,     // C and no decision yet
    Accepted, // V
    Doubtful, // C with substatus 3, D, or a query
    Rejected, // R
};
Verification verificationOf(const QString &status, const QString &substatus);
// The least favourable of several: rejected, doubtful, open, accepted.
Verification leastFavourable(const QList<Verification> &states);
QString verificationText(Verification state);
// The comments of occurrence-comments?occurrence_id=…, oldest first.
Outcome<QStringList> readComments(const QByteArray &body);

} // namespace Indicia
