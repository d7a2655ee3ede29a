#pragma once

#include <optional>

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include "DarwinCoreArchive.h"
#include "Outcome.h"
#include "RecordFolder.h"

// The export of chosen record files as one Darwin Core Archive: which files
// go in, what the archive is called, the dataset's settings and what the
// user is told at the end.
namespace DarwinCore {

// Section [DarwinCore] of Nembra.ini. The namespace is made once per
// installation: every identifier derives from it, so it is never replaced.
struct DatasetSettings {
    QUuid installation;
    QString title;
    Licence licence = Licence::CcBy4;
    QString rightsHolder;
    QString contactEmail;

    bool operator==(const DatasetSettings &) const = default;
};

// The licence as the settings file names it (its SPDX identifier), and back.
QString licenceKey(Licence licence);
std::optional<Licence> licenceOfKey(const QString &key);
// The licence as the dataset dialog lists it.
QString licenceCaption(Licence licence);
inline constexpr Licence Licences[] = {Licence::CcBy4, Licence::Cc0, Licence::CcByNc4};

// What the dialog proposes at the first export: a new namespace, the
// licence CC BY 4.0 and the user's name as rights holder and in the title.
// With settings kept already, those, and proposals only where a title or a
// rights holder is missing; the namespace made earlier stays.
DatasetSettings proposedSettings(const QString &userName, const std::optional<DatasetSettings> &kept = {});

// Why the settings cannot describe a dataset (a field left empty, an e-mail
// address that is none), German; empty when they can.
QString settingsProblem(const DatasetSettings &settings);

// The dataset of an archive published on `published`.
Dataset datasetOf(const DatasetSettings &settings, const QDate &published);

// The records of the chosen files: single records go in, in the given
// order; combined and foreign files are left out, each named with why.
struct Selection {
    QList<SourceRecord> records;
    QStringList leftOut; // "name (why)"
    // "Nembra_<first date>_bis_<last date>", without extension.
    QString fileName;
};
Selection selectRecords(const QList<RecordFolder::Entry> &entries);

// "N Aufnahmen mit M Sippen exportiert; nicht exportiert: …" and the file.
QString closingMessage(int events, int occurrences, const QStringList &leftOut, const QString &path);

} // namespace DarwinCore
