#pragma once

// The season's records as the benchmarks make them: a third each in LTLN,
// Gauss-Krüger strip 3 and TK25 quadrants, every record with the same taxa.
#include <QStringList>

#include "RecordFile.h"

inline RecordFile::SavedRecord syntheticRecord(int f, const QStringList &taxa, const QString &date,
                                               const QString &sheet)
{
    RecordFile::SavedRecord r;
    for (const QString &taxon : taxa)
        r.taxa.append({taxon, QStringLiteral("*"), QStringLiteral("am Wegrand"), QStringLiteral("ca. 10")});
    r.observers = QStringLiteral("Müller, Hans; Schäfer, Jürgen");
    r.date = date;
    r.locality = QStringLiteral("Fundort Nummer %1 am Bach").arg(f);
    if (f % 3 == 0) {
        r.spatialReference = QStringLiteral("49,%1N;6,66071E").arg(10000 + f % 9000);
        r.systemCode = QStringLiteral("LTLN");
    } else if (f % 3 == 1) {
        r.spatialReference = QStringLiteral("3512%1;5412345").arg(f % 1000, 3, 10, QChar(u'0'));
        r.systemCode = QStringLiteral("GKr3");
    } else {
        r.spatialReference = QStringLiteral("%1/%2").arg(sheet).arg(1 + f % 4);
        r.systemCode = QStringLiteral("QQQ");
    }
    r.radius = QStringLiteral("25");
    r.sampleType = QStringLiteral("Florist. Kartierung");
    r.description = QStringLiteral("Sonniger Hang über dem Bach, Weg und Wiese");
    return r;
}
