#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "ReferenceSystem.h"

// One taxon row of the record: the columns of the taxon grid.
struct TaxonRow {
    QString name;
    QString status;
    QString comment;
    QString count;

    bool operator==(const TaxonRow &) const = default;
};

// The sample types the form offers, "text|image" as its combo keeps them;
// the text is what a record file holds.
inline constexpr const char *SampleTypes[] = {"Florist. Kartierung|0", "FlorKart Kurznotiz|2", "FlorKart Einzelnotiz|1",
                                              "FlorKart Punktdaten|3"};

// The system a record's reference is given in, read once from what its combo
// box shows: the code the file writes and the system whose check runs. A
// chosen item is its code alone; a text the user typed over the combo stays
// as typed, since its code (between the parentheses) and the system the
// checks find in it may differ, and the draft gives it back as it was.
struct SystemChoice {
    QString code;  // "LTLN", "GKr3", "QYX", …; empty when the text has none in parentheses
    QString typed; // the typed text; empty for a chosen item
    ReferenceSystem system = ReferenceSystem::None;

    // A system is given: an item is chosen or a text is typed.
    bool given() const { return !code.isEmpty() || !typed.isEmpty(); }
    bool operator==(const SystemChoice &) const = default;

    // The spatial reference's system by the code of an item or a file.
    static SystemChoice spatial(const QString &code);
    // The grid reference's system by the code of an item or a file.
    static SystemChoice grid(const QString &code);
    // What the user typed over the combo box.
    static SystemChoice spatialTyped(const QString &text);
    static SystemChoice gridTyped(const QString &text);
};

// The record as the observation form holds it: what the draft keeps, a saved
// file gives back and the export writes.
struct ObservationRecord {
    QList<TaxonRow> taxa;
    QStringList observers; // the ticked observers, in list order
    QString date;
    QString locality;
    QString spatialReference;
    SystemChoice system; // of the spatial reference
    QString radius;
    QString sampleType; // the shown text of the sample type, empty when none
    QString gridReference;
    SystemChoice gridSystem;
    QString description; // lines ending with CR LF
    QString altitude;

    bool operator==(const ObservationRecord &) const = default;
};
