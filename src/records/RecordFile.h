#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include "ObservationRecord.h"

// Reading a saved record back from its CSV file: the exact inverse of the
// export for the files the program writes. A file is taken only when writing
// what was read gives its bytes again, so nothing the user changed by hand is
// silently lost or altered on the way through the form.
namespace RecordFile {

// One record as its file holds it: the fields of a data line, the system
// codes as written.
struct SavedRecord {
    QList<TaxonRow> taxa;
    QString observers; // the ticked observers joined by "; "
    QString date;
    QString locality;
    QString spatialReference;
    QString systemCode; // "LTLN", "GKr3", "QYX", …
    QString radius;
    QString sampleType; // the item's text, empty when none was chosen
    QString gridReference;
    QString gridCode; // empty when there is no grid reference
    QString description;
    QString altitude;

    // The observers one by one, as every exchange names them.
    QStringList observerList() const { return observers.split(QStringLiteral("; "), Qt::SkipEmptyParts); }

    bool operator==(const SavedRecord &) const = default;
};

struct Read {
    enum class Outcome {
        Record,   // one record: records holds it
        Combined, // the lines of several records one after the other
        Foreign,  // not a file of the program's: reason says why
    };
    Outcome outcome = Outcome::Foreign;
    QString reason; // German
    QList<SavedRecord> records;
};
Read parse(const QByteArray &bytes);

// The record as the form would hold it, its systems given by their codes.
ObservationRecord toObservationRecord(const SavedRecord &record);
// The bytes the export writes for the record.
QByteArray fileBytes(const SavedRecord &record);

// One file of several record files: the header once, then every data line of
// each file in the given order, bytes unchanged.
QByteArray combine(const QList<QByteArray> &files);

// The date field as a key that sorts by time: "yyyy-mm-dd" of its first day,
// "00" for a missing month or day; empty when the text holds no year.
QString dateKey(const QString &date);

// The observers of field 5 one by one, matched against the names of the
// observer list so that a name holding "; " stays whole; names not in the
// list are taken as they stand between the separators.
QStringList splitObservers(const QString &joined, const QStringList &known);

} // namespace RecordFile
