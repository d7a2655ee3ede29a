#pragma once

#include <QList>
#include <QString>

#include "ReferenceSystem.h"
#include "Verdict.h"

// The fixed separators of coordinate texts, whatever the user's locale says.
inline constexpr char16_t ListSeparator = u';';
inline constexpr char16_t DecimalSeparator = u',';

// Each notation is read here once; the checks, the map's cells and the
// points of the map all take what these readers give. A reading holds the
// check's verdict, the values the text names when it passes, and whether the
// text is written plainly, as the program writes it (no blanks, no parts
// beyond those of the notation, no exponent): only such a text is placed on
// the map.

// WGS84 latitude/longitude, e.g. "49,45187N;6,66072E".
struct LtlnReading {
    Verdict verdict;
    double lat = 0; // north positive
    double lng = 0; // east positive
    bool plain = false;
};
LtlnReading readLtln(const QString &str);

// Gauss-Krüger x;y (Rechtswert;Hochwert) for strip `stripnr`.
struct GaussKruegerReading {
    Verdict verdict;
    double x = 0;
    double y = 0;
    bool plain = false;
};
GaussKruegerReading readGaussKrueger(const QString &str, const QString &stripnr);

// WGS84 latitude/longitude, e.g. "49,45187N;6,66072E": the first fault.
Verdict IsLTLNOk(const QString &str);

// Latitude/longitude as GPS units and web maps write it, in the field's
// notation: "." becomes ",", "n", "e", "s", "w" become upper case; all else
// stays ("49.75123n;6.64321e" → "49,75123N;6,64321E").
QString ltlnAsTyped(const QString &text);

// Gauss-Krüger x;y for strip `stripnr` ("2" to "5"): every fault at once.
Verdict IsGKrOk(const QString &str, const QString &stripnr);

// A map-sheet cell: the sheet's row and column and the digits of its
// refinement (QQQ: quadrant, 16th, 64th; QYX: quadrant, row and column of the
// minute field). The values are read from the text without blanks around it.
struct MtbReading {
    Verdict verdict;
    int row = 0;
    int column = 0;
    QList<int> refinement;
    bool plain = false;
};
MtbReading readMtbQqq(const QString &str);
MtbReading readMtbQyx(const QString &str);

// MTB sheet with quadrant division, e.g. "5408/132".
Verdict IsMTBQQQOk(const QString &str);
// MTB sheet with minute fields, e.g. "5408/235".
Verdict IsMTBQYXOk(const QString &str);

Verdict checkReference(ReferenceSystem system, const QString &text);

// The altitude in metres, one value or a range "300-450", at most 8848.
Verdict IsHoeheOK(const QString &cHoehenstr);
