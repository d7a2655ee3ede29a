#pragma once

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QUuid>

#include "RecordFile.h"

// A Darwin Core Archive of saved records (the Darwin Core text guide): an
// event core, one row a record, with an occurrence extension, one row a
// taxon, their meta.xml and the dataset's eml.xml (GBIF's metadata profile),
// in one zip file. Tab-separated UTF-8 without byte-order mark or quotes;
// every control character in a value becomes one blank.
namespace DarwinCore {

enum class Licence {
    CcBy4, // the default
    Cc0,
    CcByNc4,
};
QString licenceUrl(Licence licence);

struct Dataset {
    QString title;
    QString abstract;
    QString creator;      // a person's or group's name
    QString contactEmail; // may be empty
    QString rightsHolder;
    Licence licence = Licence::CcBy4;
    QDate published;
};

// A record as the records window lists it, with the name of its file (the
// identifiers derive from it).
struct SourceRecord {
    QString fileName;
    RecordFile::SavedRecord record;
};

struct Archive {
    QByteArray eventTxt, occurrenceTxt, metaXml, emlXml;
    int events = 0, occurrences = 0;
    // Records that could not be written, each with its file name and the
    // German reason (a spatial reference or date that is none).
    QStringList leftOut;
};

// The archive's files for records; the same records give the same bytes.
Archive buildArchive(const QList<SourceRecord> &records, const QUuid &installation, const Dataset &dataset);

// A zip file of the files as they are (stored, not compressed), with a
// fixed time stamp so that the same files give the same bytes.
QByteArray zipStored(const QList<QPair<QString, QByteArray>> &files);

// The four files in one zip: meta.xml, eml.xml, event.txt, occurrence.txt.
QByteArray archiveZip(const Archive &archive);

// The terms of each table in file order, with their IRIs.
QStringList eventTerms();
QStringList occurrenceTerms();
QString termIri(const QString &term);

} // namespace DarwinCore
