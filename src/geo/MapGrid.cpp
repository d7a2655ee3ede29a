/*
 * Converts between WGS84, the DHDN map-sheet grid and Gauss-Krüger coordinates with PROJ, which is
 * loaded at first use. Positions pass through toDhdn or toWgs84, which try the grid shift first
 * and then the seven-parameter pipeline. Cells are computed in DHDN degrees from the base sheet as
 * a sheet and a quadrant, followed by either two further quarters (QQQ) or a minute field (QYX).
 * cellBounds, cellCorners and cellsIn go the other way, from references to DHDN bounds to WGS84
 * corners. One Proj object, built at the first call, holds the context and every transformation
 * for the rest of the run.
 */
#include "MapGrid.h"

#include <cmath>
#include <memory>
#include <proj.h>

#include "CoordinateValidation.h"
#include "LateLibrary.h"

namespace MapGrid {

namespace {

// PROJ takes and gives angles in radians here, while degrees are used everywhere else.
constexpr double DegToRad = M_PI / 180.0;
constexpr double RadToDeg = 180.0 / M_PI;

// Sheet 6926 has its south-west corner at 49° N, 10° E (DHDN); a sheet is
// 6' high and 10' wide, rows counted southwards, columns eastwards.
constexpr double SheetHeight = 0.1;
constexpr double SheetWidth = 1.0 / 6.0;
// The base sheet 6926 gives row 69 and column 26, the two halves of its number.
constexpr int BaseRow = 69;
constexpr int BaseColumn = 26;
constexpr double BaseSouth = 49.0;
constexpr double BaseWest = 10.0;

// The published seven parameters (EPSG:1777, position vector) from DHDN to
// WGS84, and the NTv2 grid of the same step.
const char *const GridPipeline = "+proj=hgridshift +grids=BETA2007.gsb";
const char
    *const HelmertPipeline = "+proj=pipeline +step +proj=cart +ellps=bessel "
                             "+step +proj=helmert +x=598.1 +y=73.7 +z=418.2 +rx=0.202 +ry=0.045 +rz=-2.455 +s=6.7 "
                             "+convention=position_vector +step +inv +proj=cart +ellps=WGS84";

// PROJ and the thirty libraries it brings (network, databases, images) are
// loaded at the first use of the grid, not at the program's start, where
// they would cost as much as the rest of the start together.
struct ProjLibrary {
    PJ_CONTEXT *(*context_create)() = nullptr;
    PJ_CONTEXT *(*context_destroy)(PJ_CONTEXT *) = nullptr;
    int (*context_set_enable_network)(PJ_CONTEXT *, int) = nullptr;
    PJ_LOG_LEVEL (*log_level)(PJ_CONTEXT *, PJ_LOG_LEVEL) = nullptr;
    PJ *(*create)(PJ_CONTEXT *, const char *) = nullptr;
    PJ *(*destroy)(PJ *) = nullptr;
    PJ_COORD (*trans)(PJ *, PJ_DIRECTION, PJ_COORD) = nullptr;
    int (*errno_)(const PJ *) = nullptr;
    int (*errno_reset)(const PJ *) = nullptr;
    bool loaded = false;

    ProjLibrary()
    {
        const LateLibrary library(NEMBRA_PROJ_LIBRARY);
        // Each symbol is taken only while all earlier ones were found, so loaded is true only when
        // all nine are there.
        loaded = library.take(context_create, "proj_context_create")
            && library.take(context_destroy, "proj_context_destroy")
            && library.take(context_set_enable_network, "proj_context_set_enable_network")
            && library.take(log_level, "proj_log_level") && library.take(create, "proj_create")
            && library.take(destroy, "proj_destroy") && library.take(trans, "proj_trans")
            && library.take(errno_, "proj_errno") && library.take(errno_reset, "proj_errno_reset");
    }
};

const ProjLibrary &projLibrary()
{
    // Loaded once, at the first call. Proj's constructor calls this before it finishes, so this
    // static is built first and destroyed after Proj, which keeps destroy and context_destroy
    // usable in ~Proj.
    static const ProjLibrary library;
    return library;
}

struct ProjDeleter {
    void operator()(PJ *p) const { projLibrary().destroy(p); }
};
using ProjPtr = std::unique_ptr<PJ, ProjDeleter>;

// One context and the transformations, made at the first use; none when
// PROJ cannot be loaded, and every transformation then gives nothing.
struct Proj {
    PJ_CONTEXT *context = nullptr;
    ProjPtr grid;    // DHDN -> ETRS89 (taken as WGS84), may be missing
    ProjPtr helmert; // DHDN -> WGS84
    // One transverse Mercator projection per Gauss-Krüger strip 2 to 5, kept at index strip − 2.
    ProjPtr strips[4];

    Proj()
    {
        const ProjLibrary &lib = projLibrary();
        if (!lib.loaded)
            return;
        context = lib.context_create();
        // The grid lies in PROJ's own search path (Debian: /usr/share/proj);
        // nothing is ever fetched from the network.
        lib.context_set_enable_network(context, 0);
        lib.log_level(context, PJ_LOG_NONE);
        // A pipeline that PROJ cannot build, such as the grid shift without its file, leaves its
        // pointer null, and run treats a null pointer as a failed transformation.
        grid.reset(lib.create(context, GridPipeline));
        helmert.reset(lib.create(context, HelmertPipeline));
        for (int strip = 2; strip <= 5; ++strip) {
            // Strip n has its central meridian at 3n degrees and a false easting of n million plus
            // 500 000 m. Strip 3 gives lon_0=9 and x_0=3500000, so its eastings begin with the
            // strip digit.
            const QByteArray definition = QStringLiteral(
                                              "+proj=tmerc +lat_0=0 +lon_0=%1 +k=1 +x_0=%2 +y_0=0 +ellps=bessel")
                                              .arg(3 * strip)
                                              .arg(strip * 1000000 + 500000)
                                              .toLatin1();
            strips[strip - 2].reset(lib.create(context, definition.constData()));
        }
    }
    ~Proj()
    {
        // The transformations are destroyed before the context they were made in.
        grid.reset();
        helmert.reset();
        for (ProjPtr &s : strips)
            s.reset();
        if (context)
            projLibrary().context_destroy(context);
    }
};

Proj &proj()
{
    // Built on first use and kept for the rest of the run.
    static Proj p;
    return p;
}

std::optional<PJ_COORD> run(PJ *operation, PJ_DIRECTION direction, double x, double y)
{
    if (!operation)
        return std::nullopt;
    const ProjLibrary &lib = projLibrary();
    // Clears any earlier error, so the check below sees only this call's.
    lib.errno_reset(operation);
    // The third and fourth components stay zero.
    PJ_COORD in{};
    in.v[0] = x;
    in.v[1] = y;
    const PJ_COORD out = lib.trans(operation, direction, in);
    // PROJ signals failure either through its error number or by an infinite result, and either
    // case gives nothing.
    if (lib.errno_(operation) != 0 || !std::isfinite(out.xy.x) || !std::isfinite(out.xy.y) || out.xy.x == HUGE_VAL
        || out.xy.y == HUGE_VAL)
        return std::nullopt;
    return out;
}

std::optional<LatLng> shift(const LatLng &p, PJ_DIRECTION direction)
{
    // Degrees that are out of range or not finite give nothing before PROJ sees them.
    if (!std::isfinite(p.lat) || !std::isfinite(p.lng) || std::abs(p.lat) > 90 || std::abs(p.lng) > 180)
        return std::nullopt;
    // Input is longitude, then latitude, in radians. The grid shift is tried first, then the
    // seven-parameter pipeline where the grid shift fails or is missing, and the result comes back
    // as phi and lambda.
    Proj &pr = proj();
    // Outside the grid's area the seven parameters take over.
    for (PJ *operation : {pr.grid.get(), pr.helmert.get()})
        if (auto out = run(operation, direction, p.lng * DegToRad, p.lat * DegToRad))
            return LatLng{out->lp.phi * RadToDeg, out->lp.lam * RadToDeg};
    return std::nullopt;
}

struct Cell {
    int row = 0;
    int column = 0;
};

std::optional<Cell> sheetOf(const LatLng &dhdn)
{
    // Rows count southwards from 69 and columns eastwards from 26. DHDN 49.25 N, 10.4 E gives row
    // 69 − floor(2.5) = 67 and column 26 + floor(2.4) = 28, which is sheet 6728. The 1e-12 lifts
    // quotients that rounding left just under a whole number. For example, (49.3 − 49) / 0.1 comes
    // out a hair below 3 and would give row 67 instead of 66.
    const int row = BaseRow - int(std::floor((dhdn.lat - BaseSouth) / SheetHeight + 1e-12));
    const int column = BaseColumn + int(std::floor((dhdn.lng - BaseWest) / SheetWidth + 1e-12));
    // Only two-digit numbers make a sheet name, so a row or column outside 1 to 99 lies off the
    // grid.
    if (row < 1 || row > 99 || column < 1 || column > 99)
        return std::nullopt;
    return Cell{row, column};
}

Bounds sheetBounds(const Cell &sheet)
{
    Bounds b;
    // Sheet 6728 spans 49.2 to 49.3 N and 10.333 to 10.5 E.
    b.south = BaseSouth + (BaseRow - sheet.row) * SheetHeight;
    b.north = b.south + SheetHeight;
    b.west = BaseWest + (sheet.column - BaseColumn) * SheetWidth;
    b.east = b.west + SheetWidth;
    return b;
}

// The quarter of b with the number 1 (north-west) to 4 (south-east).
Bounds quarter(const Bounds &b, int number)
{
    const double midLat = (b.south + b.north) / 2, midLng = (b.west + b.east) / 2;
    Bounds q = b;
    // Numbers 1 and 2 keep the northern half, and odd numbers keep the western half.
    if (number <= 2)
        q.south = midLat;
    else
        q.north = midLat;
    if (number % 2 == 1)
        q.east = midLng;
    else
        q.west = midLng;
    return q;
}

int quarterOf(const Bounds &b, const LatLng &p)
{
    // A point exactly on a midline counts as north and as east.
    const bool north = p.lat >= (b.south + b.north) / 2;
    const bool west = p.lng < (b.west + b.east) / 2;
    return north ? (west ? 1 : 2) : (west ? 3 : 4);
}

// Minute field of a quadrant: 3 rows of 1' counted from the north, 5
// columns of 1' counted from the west.
Bounds minuteField(const Bounds &quadrant, int row, int column)
{
    Bounds f;
    // A quadrant is 3' high and 5' wide. Row 2, column 3 therefore spans 1' to 2' below its north
    // edge and 2' to 3' east of its west edge.
    f.north = quadrant.north - (row - 1) / 60.0;
    f.south = f.north - 1 / 60.0;
    f.west = quadrant.west + (column - 1) / 60.0;
    f.east = f.west + 1 / 60.0;
    return f;
}

int clampIndex(double value, int count)
{
    // Clamps to 0..count − 1, so a point on the far edge still falls into the last row or column.
    return std::clamp(int(std::floor(value)), 0, count - 1);
}

QString sheetText(const Cell &sheet)
{
    // Row and column, each padded to two digits: row 7, column 5 gives "0705".
    return QStringLiteral("%1%2").arg(sheet.row, 2, 10, QLatin1Char('0')).arg(sheet.column, 2, 10, QLatin1Char('0'));
}

} // namespace

Datum datum()
{
    // Beta2007 when the grid pipeline was built, the seven parameters otherwise.
    return proj().grid ? Datum::Beta2007 : Datum::SevenParameters;
}

double toleranceMetres()
{
    // PROJ rates the grid at 1 m and the parameters at 3 m (west) and more
    // in the east; twice that, so a correct pair is never questioned.
    return datum() == Datum::Beta2007 ? 2.0 : 10.0;
}

std::optional<LatLng> toDhdn(const LatLng &wgs84)
{
    return shift(wgs84, PJ_INV);
}

std::optional<LatLng> toWgs84(const LatLng &dhdn)
{
    return shift(dhdn, PJ_FWD);
}

std::optional<QString> cellOf(const LatLng &wgs84, Notation notation)
{
    // Cells are reckoned in DHDN degrees, so the WGS84 point is shifted first.
    const auto dhdn = toDhdn(wgs84);
    if (!dhdn)
        return std::nullopt;
    const auto sheet = sheetOf(*dhdn);
    if (!sheet)
        return std::nullopt;
    const Bounds bounds = sheetBounds(*sheet);
    const int quadrant = quarterOf(bounds, *dhdn);
    const Bounds q = quarter(bounds, quadrant);
    // QQQ quarters the quadrant twice more: sheet 6728 with quadrant 1, sixteenth 2 and
    // sixty-fourth 3 reads "6728/123".
    if (notation == Notation::QQQ) {
        const int sixteenth = quarterOf(q, *dhdn);
        const Bounds s = quarter(q, sixteenth);
        const int sixtyFourth = quarterOf(s, *dhdn);
        return QStringLiteral("%1/%2%3%4").arg(sheetText(*sheet)).arg(quadrant).arg(sixteenth).arg(sixtyFourth);
    }
    // QYX splits the quadrant into 3 by 5 minute fields. In quadrant 1, a point on the midline
    // (counted as north) lies 3' below the quadrant's north edge; floor gives 3, which the clamp
    // turns into row 3.
    const int row = 1 + clampIndex((q.north - dhdn->lat) * 60.0, 3);
    const int column = 1 + clampIndex((dhdn->lng - q.west) * 60.0, 5);
    return QStringLiteral("%1/%2%3%4").arg(sheetText(*sheet)).arg(quadrant).arg(row).arg(column);
}

std::optional<Bounds> cellBounds(const QString &reference, Notation notation)
{
    const MtbReading cell = notation == Notation::QQQ ? readMtbQqq(reference) : readMtbQyx(reference);
    // A reference that the reader cannot take plainly gives nothing.
    if (!cell.plain)
        return std::nullopt;
    const Cell sheet{cell.row, cell.column};
    if (sheet.row < 1 || sheet.column < 1)
        return std::nullopt;
    Bounds b = sheetBounds(sheet);
    if (notation == Notation::QQQ) {
        // Each number of a QQQ refinement quarters the bounds once, so a reference with fewer
        // numbers gives a coarser cell.
        for (int quadrant : cell.refinement)
            b = quarter(b, quadrant);
        return b;
    }
    // For QYX the first number is the quadrant. Only a refinement of three numbers narrows it
    // further, to the minute field named by the second and third.
    if (!cell.refinement.isEmpty())
        b = quarter(b, cell.refinement[0]);
    if (cell.refinement.size() == 3)
        b = minuteField(b, cell.refinement[1], cell.refinement[2]);
    return b;
}

std::optional<std::array<LatLng, 4>> cellCorners(const QString &reference, Notation notation)
{
    const auto b = cellBounds(reference, notation);
    if (!b)
        return std::nullopt;
    std::array<LatLng, 4> corners;
    // Corners run south-west, south-east, north-east, north-west. A corner that cannot be shifted
    // voids the whole result.
    const LatLng dhdn[4] = {{b->south, b->west}, {b->south, b->east}, {b->north, b->east}, {b->north, b->west}};
    for (int i = 0; i < 4; ++i) {
        const auto w = toWgs84(dhdn[i]);
        if (!w)
            return std::nullopt;
        corners[size_t(i)] = *w;
    }
    return corners;
}

std::optional<int> halfDiagonalMetres(const QString &reference, Notation notation)
{
    const auto corners = cellCorners(reference, notation);
    if (!corners)
        return std::nullopt;
    // Great-circle distance of two opposite corners, halved.
    constexpr double EarthRadius = 6371000.0;
    // Corners 0 and 2 are the south-west and north-east ones. The haversine distance between them
    // is halved and rounded up to whole metres.
    const LatLng &a = (*corners)[0], &b = (*corners)[2];
    const double dLat = (b.lat - a.lat) * DegToRad, dLng = (b.lng - a.lng) * DegToRad;
    const double h = std::pow(std::sin(dLat / 2), 2)
        + std::cos(a.lat * DegToRad) * std::cos(b.lat * DegToRad) * std::pow(std::sin(dLng / 2), 2);
    return int(std::ceil(EarthRadius * 2 * std::asin(std::sqrt(h)) / 2));
}

double geodesicMetres(const LatLng &a, const LatLng &b)
{
    // Vincenty's inverse formula on the WGS84 ellipsoid: lambda is iterated until it changes by
    // less than 1e-12 radians, or for at most 200 rounds.
    constexpr double A = 6378137.0, F = 1 / 298.257223563, B = A * (1 - F);
    const double l = (b.lng - a.lng) * DegToRad;
    const double u1 = std::atan((1 - F) * std::tan(a.lat * DegToRad));
    const double u2 = std::atan((1 - F) * std::tan(b.lat * DegToRad));
    const double sinU1 = std::sin(u1), cosU1 = std::cos(u1), sinU2 = std::sin(u2), cosU2 = std::cos(u2);
    double lambda = l, sinSigma = 0, cosSigma = 1, sigma = 0, cos2Alpha = 1, cos2SigmaM = 0;
    for (int i = 0; i < 200; ++i) {
        const double sinLambda = std::sin(lambda), cosLambda = std::cos(lambda);
        sinSigma = std::hypot(cosU2 * sinLambda, cosU1 * sinU2 - sinU1 * cosU2 * cosLambda);
        // Coincident points make sinSigma zero, which would divide by zero below.
        if (sinSigma == 0)
            return 0; // the same point
        cosSigma = sinU1 * sinU2 + cosU1 * cosU2 * cosLambda;
        sigma = std::atan2(sinSigma, cosSigma);
        const double sinAlpha = cosU1 * cosU2 * sinLambda / sinSigma;
        cos2Alpha = 1 - sinAlpha * sinAlpha;
        // For a line along the equator cos2Alpha is zero, and the term is taken as zero.
        cos2SigmaM = cos2Alpha != 0 ? cosSigma - 2 * sinU1 * sinU2 / cos2Alpha : 0;
        const double c = F / 16 * cos2Alpha * (4 + F * (4 - 3 * cos2Alpha));
        const double previous = lambda;
        lambda = l
            + (1 - c) * F * sinAlpha
                * (sigma + c * sinSigma * (cos2SigmaM + c * cosSigma * (-1 + 2 * cos2SigmaM * cos2SigmaM)));
        if (std::abs(lambda - previous) < 1e-12)
            break;
    }
    // Once lambda has settled, the series corrections give the distance along the ellipsoid in
    // metres.
    const double uSquared = cos2Alpha * (A * A - B * B) / (B * B);
    const double k1 = 1 + uSquared / 16384 * (4096 + uSquared * (-768 + uSquared * (320 - 175 * uSquared)));
    const double k2 = uSquared / 1024 * (256 + uSquared * (-128 + uSquared * (74 - 47 * uSquared)));
    const double deltaSigma = k2 * sinSigma
        * (cos2SigmaM
           + k2 / 4
               * (cosSigma * (-1 + 2 * cos2SigmaM * cos2SigmaM)
                  - k2 / 6 * cos2SigmaM * (-3 + 4 * sinSigma * sinSigma) * (-3 + 4 * cos2SigmaM * cos2SigmaM)));
    return B * k1 * (sigma - deltaSigma);
}

int finestLevel(Notation notation)
{
    // QQQ refines three times below the sheet; QYX refines twice, first the quadrant and then the
    // minute field.
    return notation == Notation::QQQ ? 3 : 2;
}

int levelForZoom(int zoom, Notation notation)
{
    // A sheet is 6' (about 11 km) high; at 50° N a pixel of zoom z covers
    // about 100 km / 2^z. Each finer level halves the height (minute fields
    // are a third of a quadrant, close enough to a 16th).
    const double sheetPixels = 11100.0 / (100600.0 / std::pow(2.0, zoom));
    // Level −1 means no grid. Zoom 10 gives about 113 px a sheet: 113 reaches level 0, 56.5
    // reaches level 1, and 28 stops the loop, so the level is 1. Zoom 8 gives about 28 px and
    // level −1. The loop also stops at the notation's finest level.
    int level = -1;
    for (double height = sheetPixels; height >= 40 && level < finestLevel(notation); height /= 2)
        ++level;
    return level;
}

std::optional<QList<GridCell>> cellsIn(const Bounds &wgs84Box, int level, Notation notation, int maxCells)
{
    // A box that is inverted or holds NaN fails these comparisons and gives nothing, and so does a
    // level outside 0 to the finest.
    if (level < 0 || level > finestLevel(notation) || !(wgs84Box.south <= wgs84Box.north)
        || !(wgs84Box.west <= wgs84Box.east))
        return std::nullopt;
    // The box in DHDN: the corners' extremes, the datums differ by far less
    // than a cell.
    Bounds box{90, 180, -90, -180};
    // The box starts inverted (south 90, north −90, and so on) so that the first corner sets every
    // side. A corner that cannot be shifted gives nothing.
    for (const LatLng &corner : {LatLng{wgs84Box.south, wgs84Box.west}, LatLng{wgs84Box.south, wgs84Box.east},
                                 LatLng{wgs84Box.north, wgs84Box.east}, LatLng{wgs84Box.north, wgs84Box.west}}) {
        const auto d = toDhdn(corner);
        if (!d)
            return std::nullopt;
        box = {std::min(box.south, d->lat), std::min(box.west, d->lng), std::max(box.north, d->lat),
               std::max(box.east, d->lng)};
    }
    // The comparisons are strict, so a cell that only touches the box along an edge is left out.
    const auto meets = [&box](const Bounds &b) {
        return b.south < box.north && b.north > box.south && b.west < box.east && b.east > box.west;
    };
    // The northern edge gives the smallest row and the southern edge the largest. Both are clamped
    // to 1..99, so a box reaching past the grid is cut to it.
    const int firstRow = std::max(1, BaseRow - int(std::floor((box.north - BaseSouth) / SheetHeight)));
    const int lastRow = std::min(99, BaseRow - int(std::floor((box.south - BaseSouth) / SheetHeight)));
    const int firstColumn = std::max(1, BaseColumn + int(std::floor((box.west - BaseWest) / SheetWidth)));
    const int lastColumn = std::min(99, BaseColumn + int(std::floor((box.east - BaseWest) / SheetWidth)));
    // A box lying wholly off the grid gives an empty list, not nothing.
    if (firstRow > lastRow || firstColumn > lastColumn)
        return QList<GridCell>();
    // The product is taken in 64 bits. More sheets than maxCells gives nothing rather than a
    // partial list.
    if (qint64(lastRow - firstRow + 1) * (lastColumn - firstColumn + 1) > maxCells)
        return std::nullopt;

    struct Found {
        QString reference;
        Bounds bounds;
    };
    QList<Found> found;
    for (int row = firstRow; row <= lastRow; ++row)
        for (int column = firstColumn; column <= lastColumn; ++column) {
            const Cell sheet{row, column};
            found.append({sheetText(sheet), sheetBounds(sheet)});
        }
    // Each level splits the cells of the one above that meet the box.
    for (int l = 1; l <= level; ++l) {
        QList<Found> finer;
        for (const Found &cell : std::as_const(found)) {
            // At QYX's second level, each quadrant is split into 15 minute fields instead of 4
            // quarters.
            const bool minuteFields = notation == Notation::QYX && l == 2;
            // The slash follows the sheet number only, and finer digits are appended directly:
            // "6728" becomes "6728/1" and then "6728/123".
            const QString prefix = cell.reference + (l == 1 ? QStringLiteral("/") : QString());
            if (minuteFields) {
                for (int r = 1; r <= 3; ++r)
                    for (int c = 1; c <= 5; ++c) {
                        const Bounds b = minuteField(cell.bounds, r, c);
                        if (meets(b))
                            finer.append({prefix + QString::number(r) + QString::number(c), b});
                    }
            } else {
                for (int q = 1; q <= 4; ++q) {
                    const Bounds b = quarter(cell.bounds, q);
                    if (meets(b))
                        finer.append({prefix + QString::number(q), b});
                }
            }
            // Checked after each parent cell, so the work stops as soon as the list grows past
            // maxCells.
            if (finer.size() > maxCells)
                return std::nullopt;
        }
        found = std::move(finer);
    }
    QList<GridCell> cells;
    cells.reserve(found.size());
    for (const Found &cell : std::as_const(found)) {
        GridCell g{cell.reference, {}};
        const Bounds &b = cell.bounds;
        // Same corner order as cellCorners, each corner shifted to WGS84.
        const LatLng dhdn[4] = {{b.south, b.west}, {b.south, b.east}, {b.north, b.east}, {b.north, b.west}};
        for (int i = 0; i < 4; ++i) {
            const auto w = toWgs84(dhdn[i]);
            if (!w)
                return std::nullopt;
            g.corners[size_t(i)] = *w;
        }
        cells.append(g);
    }
    return cells;
}

std::optional<double> metresOutside(const LatLng &wgs84, const QString &reference, Notation notation)
{
    const auto b = cellBounds(reference, notation);
    const auto p = toDhdn(wgs84);
    if (!b || !p)
        return std::nullopt;
    // Within a cell a few kilometres wide, degrees scale to metres as on a
    // sphere of the earth's mean radius (far below the tolerance's size).
    constexpr double MetresPerDegree = 6371000.0 * DegToRad;
    // The distance past the nearest edge along each axis, zero inside the cell. A point 0.001°
    // north of the cell at 50° N is about 111 m outside.
    const double dLat = std::max({b->south - p->lat, 0.0, p->lat - b->north});
    const double dLng = std::max({b->west - p->lng, 0.0, p->lng - b->east});
    return std::hypot(dLat * MetresPerDegree, dLng * MetresPerDegree * std::cos(p->lat * DegToRad));
}

std::optional<QString> gaussKrueger(const LatLng &wgs84, int strip)
{
    if (strip < 2 || strip > 5)
        return std::nullopt;
    const auto p = toDhdn(wgs84);
    // In DHDN, the point must lie within 3° of the strip's central meridian and between 46° and
    // 56° N.
    if (!p || std::abs(p->lng - 3 * strip) > 3.0 || p->lat < 46.0 || p->lat > 56.0)
        return std::nullopt;
    const auto out = run(proj().strips[strip - 2].get(), PJ_FWD, p->lng * DegToRad, p->lat * DegToRad);
    if (!out)
        return std::nullopt;
    // Two decimals, with a decimal comma.
    const QString x = QString::number(out->xy.x, 'f', 2).replace(u'.', u',');
    const QString y = QString::number(out->xy.y, 'f', 2).replace(u'.', u',');
    // The form's notation: seven-digit whole parts, the strip digit first.
    if (x.indexOf(u',') != 7 || y.indexOf(u',') != 7 || x.front() != QChar(u'0' + strip))
        return std::nullopt;
    // Easting and northing are joined by a semicolon, for instance "3512345,68;5456789,12".
    return x + u';' + y;
}

std::optional<LatLng> fromGaussKrueger(const QString &text, int strip)
{
    if (strip < 2 || strip > 5)
        return std::nullopt;
    // The text is read against the strip's digit, and anything the reader does not accept plainly
    // gives nothing.
    const GaussKruegerReading reading = readGaussKrueger(text, QString::number(strip));
    if (!reading.verdict.ok || !reading.plain)
        return std::nullopt;
    // The inverse projection takes easting and northing in metres and gives DHDN latitude and
    // longitude in radians, which are then shifted to WGS84.
    const auto out = run(proj().strips[strip - 2].get(), PJ_INV, reading.x, reading.y);
    if (!out)
        return std::nullopt;
    return toWgs84({out->lp.phi * RadToDeg, out->lp.lam * RadToDeg});
}

std::optional<LatLng> fromLtln(const QString &text)
{
    const LtlnReading reading = readLtln(text);
    if (!reading.verdict.ok || !reading.plain)
        return std::nullopt;
    // LTLN degrees are returned as they were read, without any datum shift.
    return LatLng{reading.lat, reading.lng};
}

} // namespace MapGrid
