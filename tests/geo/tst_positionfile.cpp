// The readers of positions: GPX waypoints and track points, a photo's EXIF
// GPS tags, and the file reader that tells them apart and keeps to its limits.
#include <cstdlib>
#include <ctime>

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "FieldPosition.h"
#include "GpxReader.h"
#include "HeicFixture.h"
#include "HeifPosition.h"
#include "PhotoPosition.h"
#include "PositionFixture.h"

using namespace PositionFixture;

namespace {

// The positions read; none when the file was refused.
const QList<FieldPosition> &positionsOf(const PositionRead &read)
{
    // Static, so the returned reference stays valid after the call; a refused read gets this empty
    // list and is never dereferenced.
    static const QList<FieldPosition> none;
    return read ? *read : none;
}

} // namespace

namespace {

// Built once from the fixture and shared by the waypoint test, the truncated row of the GPX table
// and the file reader test.
const QByteArray ThreeWaypoints = threeWaypoints();

// Returns a bare track fragment that callers wrap with gpx11. The point index is zero-padded to
// three digits, so point 7 lies at latitude 49.007. Times start at 2026-06-01 08:00 UTC and step
// by secondsApart, so track(10, 20) runs from 0 to 180 s. The qint64 cast keeps i * secondsApart
// from overflowing int.
QByteArray track(int points, int secondsApart)
{
    QByteArray body = "<trk><name>Tag</name><trkseg>";
    for (int i = 0; i < points; ++i)
        body += QStringLiteral("<trkpt lat=\"49.%1\" lon=\"7.0\"><time>%2</time></trkpt>")
                    .arg(i, 3, 10, QLatin1Char('0'))
                    .arg(QDateTime(QDate(2026, 6, 1), QTime(8, 0), Qt::UTC)
                             .addSecs(qint64(i) * secondsApart)
                             .toString(Qt::ISODate))
                    .toUtf8();
    return body + "</trkseg></trk>";
}

// QVERIFY and QCOMPARE return only from this helper. A failed open or write is recorded as a
// failure, but the calling test goes on with a missing or short file.
void writeFile(const QString &path, const QByteArray &bytes, qint64 size = -1)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
    // The default of -1 leaves the file as written. A size of 0 or more truncates or extends the
    // file after the bytes are written, for example to 3 GiB without any data behind it.
    if (size >= 0)
        QVERIFY(file.resize(size)); // sparse: nothing is written
}

} // namespace

class TestPositionFile : public QObject {
    Q_OBJECT
private slots:
    // Runs once before all test functions. tzset makes the C library read the new TZ, so local
    // dates come out the same on every machine.
    void initTestCase()
    {
        // GPX times are UTC; the date the form takes is the local one.
        qputenv("TZ", "Europe/Berlin");
        tzset();
    }

    // The second waypoint carries every field; the third carries only coordinates.
    void waypointsInFileOrder()
    {
        const PositionRead read = readGpx(ThreeWaypoints);
        QVERIFY2(read.reason().isEmpty(), qPrintable(read.reason()));
        QCOMPARE(positionsOf(read).size(), 3);
        const FieldPosition &second = positionsOf(read)[1];
        QCOMPARE(second.name, QStringLiteral("002 Hang"));
        QCOMPARE(second.latitude, 49.5);
        QCOMPARE(second.longitude, 7.0);
        QCOMPARE(second.altitude, std::optional<double>(312.4));
        // The time is kept in UTC, and only localTime() converts it to the zone set in
        // initTestCase.
        QCOMPARE(second.time.timeSpec(), Qt::UTC);
        // 22:30 UTC is already the next day in summer time in Berlin.
        QCOMPARE(second.localTime().date(), QDate(2026, 6, 2));
        QCOMPARE(second.localTime().time(), QTime(0, 30));
        // ltlnText writes five decimals with a comma and adds a hemisphere letter after each
        // magnitude.
        QCOMPARE(ltlnText(second.point()), QStringLiteral("49,50000N;7,00000E"));
        const FieldPosition &third = positionsOf(read)[2];
        // Negative coordinates appear as positive magnitudes with S and W.
        QCOMPARE(ltlnText(third.point()), QStringLiteral("12,50000S;45,25000W"));
        // Elements the waypoint lacks stay empty optionals and an invalid time, never zero.
        QVERIFY(!third.altitude);
        QVERIFY(!third.time.isValid());
        QVERIFY(!third.horizontalError);
    }

    // An empty error means the file is accepted, and count is then the number of positions. A
    // refused file expects 0 positions.
    void gpxTable_data()
    {
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("error");
        // The GPX 1.0 namespace is accepted as well as the 1.1 one that gpx11 writes.
        QTest::newRow("GPX 1.0") << QByteArray("<gpx version=\"1.0\" xmlns=\"http://www.topografix.com/GPX/1/0\">"
                                               "<wpt lat=\"50.1\" lon=\"8.2\"><ele>90</ele></wpt></gpx>")
                                 << 1 << QString();
        QTest::newRow("no namespace") << QByteArray("<gpx><wpt lat=\"50.1\" lon=\"8.2\"/></gpx>") << 1 << QString();
        // When a file holds both, its waypoints win over the track: ten track points plus one
        // waypoint give 1.
        QTest::newRow("waypoints before the track")
            << gpx11(track(10, 5) + "<wpt lat=\"50\" lon=\"8\"/>") << 1 << QString();
        // 0 … 180 s every 20 s: one a minute.
        QTest::newRow("track thinned") << gpx11(track(10, 20)) << 4 << QString();
        // With 600 s between points, no point is dropped by thinning, so all 3 are kept.
        QTest::newRow("track of sparse points") << gpx11(track(3, 600)) << 3 << QString();
        // Track points without times give a single position, here from two points.
        QTest::newRow("track without times")
            << gpx11("<trk><trkseg><trkpt lat=\"49\" lon=\"7\"/><trkpt lat=\"49.1\" lon=\"7\"/></trkseg></trk>") << 1
            << QString();
        // The reason names the line at which XML parsing failed.
        QTest::newRow("not XML") << QByteArray("Wegpunkte:\n49,5 7,0\n") << 0
                                 << QStringLiteral("Die Datei ist keine XML-Datei (Zeile 1).");
        // The explicit length of 12 is needed because the bytes contain NULs, at which the
        // C-string constructor would stop.
        QTest::newRow("binary") << QByteArray("GIF89a\x01\x00\x01\x00\x80\x00", 12) << 0
                                << QStringLiteral("Die Datei ist keine XML-Datei (Zeile 1).");
        // Well-formed XML whose root is not gpx is refused with its own reason, not as broken XML.
        QTest::newRow("other XML") << QByteArray("<kml xmlns=\"http://www.opengis.net/kml/2.2\"><Placemark/></kml>")
                                   << 0 << QStringLiteral("Die Datei ist keine GPX-Datei.");
        // A gpx root in a foreign namespace counts as no GPX at all.
        QTest::newRow("gpx of another namespace") << QByteArray("<gpx xmlns=\"urn:x\"><wpt lat=\"1\" lon=\"1\"/></gpx>")
                                                  << 0 << QStringLiteral("Die Datei ist keine GPX-Datei.");
        // Metadata and a route without route points yield no positions, and this case has a reason
        // of its own.
        QTest::newRow("no points") << gpx11("<metadata><name>leer</name></metadata><rte><name>leer</name></rte>") << 0
                                   << QStringLiteral("Die GPX-Datei enthält keine Wegpunkte und keine Trackpunkte.");
        // As planners write a planned walk: a route alone, its points named.
        QTest::newRow("route only") << gpx11("<metadata><name>Runde</name></metadata><rte><name>Runde</name>"
                                             "<rtept lat=\"49.45\" lon=\"6.66\"><name>Parkplatz</name></rtept>"
                                             "<rtept lat=\"49.46\" lon=\"6.67\"/></rte>")
                                    << 2 << QString();
        // A route wins over a track: track(10, 20) alone gives 4 positions, but with a one-point
        // route the result is that 1 point.
        QTest::newRow("route before the track")
            << gpx11(track(10, 20) + "<rte><rtept lat=\"49.45\" lon=\"6.66\"/></rte>") << 1 << QString();
        // Waypoints win over a route, so of three points only the single waypoint is kept. The
        // order of precedence is waypoints, then route, then track.
        QTest::newRow("waypoints before the route")
            << gpx11("<rte><rtept lat=\"49.45\" lon=\"6.66\"/><rtept lat=\"49.46\" lon=\"6.67\"/></rte>"
                     "<wpt lat=\"50\" lon=\"8\"/>")
            << 1 << QString();
        // One bad point refuses the whole file. The reason gives the point's position in the file
        // and its name when it has one.
        QTest::newRow("latitude out of range")
            << gpx11("<wpt lat=\"49\" lon=\"7\"/><wpt lat=\"95.0\" lon=\"7\"><name>Gipfel</name></wpt>") << 0
            << QStringLiteral("Die GPX-Datei enthält ungültige Koordinaten (2. Punkt „Gipfel“).");
        // A point without a name gets a reason without a name part.
        QTest::newRow("longitude not a number")
            << gpx11("<wpt lat=\"49\" lon=\"sieben\"/>") << 0
            << QStringLiteral("Die GPX-Datei enthält ungültige Koordinaten (1. Punkt).");
        QTest::newRow("longitude missing") << gpx11("<wpt lat=\"49\"/>") << 0
                                           << QStringLiteral("Die GPX-Datei enthält ungültige Koordinaten (1. Punkt).");
        // "inf" parses as a number but is not finite, so it is refused like text.
        QTest::newRow("infinite") << gpx11("<wpt lat=\"inf\" lon=\"7\"/>") << 0
                                  << QStringLiteral("Die GPX-Datei enthält ungültige Koordinaten (1. Punkt).");
        // The document ends just before the second waypoint's name. The line in the reason follows
        // from the fixture's layout.
        QTest::newRow("truncated") << ThreeWaypoints.left(ThreeWaypoints.indexOf("<name>002")) << 0
                                   << QStringLiteral("Die GPX-Datei ist fehlerhaft oder unvollständig (Zeile 5).");
        // Empty input is reported as not GPX rather than as not XML, unlike the "not XML" row.
        QTest::newRow("empty") << QByteArray() << 0 << QStringLiteral("Die Datei ist keine GPX-Datei.");
    }

    // The reason and the count are both compared, so an accepted file must also report an empty
    // reason.
    void gpxTable()
    {
        QFETCH(QByteArray, document);
        QFETCH(int, count);
        QFETCH(QString, error);
        const PositionRead read = readGpx(document);
        QCOMPARE(read.reason(), error);
        QCOMPARE(positionsOf(read).size(), count);
    }

    // Unparseable ele and time leave their fields unset while the point itself is kept.
    void valuesTheFileLacksStayUnset()
    {
        const PositionRead read = readGpx(gpx11("<wpt lat=\"49\" lon=\"7\"><ele>hoch</ele><time>gestern</time></wpt>"));
        QCOMPARE(positionsOf(read).size(), 1);
        QVERIFY(!positionsOf(read)[0].altitude);
        QVERIFY(!positionsOf(read)[0].time.isValid());
        QVERIFY(positionsOf(read)[0].name.isEmpty());
    }

    void photoTable_data()
    {
        QTest::addColumn<QByteArray>("jpeg");
        QTest::addColumn<double>("latitude");
        QTest::addColumn<double>("longitude");
        QTest::addColumn<double>("altitude"); // NaN: none
        QTest::addColumn<double>("error");    // NaN: none
        // The expected time has no time spec, so it is local, as EXIF DateTimeOriginal carries no
        // zone.
        QTest::addColumn<QDateTime>("time");
        QTest::addColumn<QString>("message");
        // A quiet NaN cannot be compared with ==, so photoTable tests it with std::isnan.
        const double none = std::nan("");
        const QDateTime taken(QDate(2026, 6, 1), QTime(14, 5, 9));
        // Coordinates come from the fixture's degree, minute and second rationals. The values are
        // 4.2 for horizontal error and 312.4 for altitude.
        QTest::newRow("Merzig") << jpeg(merzig()) << 49.4518667 << 6.6607111 << 312.4 << 4.2 << taken << QString();

        // A big-endian variant. The S and W references negate the coordinates, and altitudeRef 1
        // negates the altitude. Without a horizontal error that value stays unset, and an all-zero
        // date gives an invalid time.
        Tags south = merzig();
        south.bigEndian = true;
        south.latitudeRef = "S";
        south.longitudeRef = "W";
        south.altitudeRef = 1;
        south.horizontalError.reset();
        south.dateTimeOriginal = "0000:00:00 00:00:00";
        QTest::newRow("south-west, below sea, Motorola")
            << jpeg(south) << -49.4518667 << -6.6607111 << -312.4 << none << QDateTime() << QString();

        // Without an altitude reference, the altitude is taken as above sea level.
        Tags noAltitudeRef = merzig();
        noAltitudeRef.altitudeRef.reset();
        QTest::newRow("altitude without reference")
            << jpeg(noAltitudeRef) << 49.4518667 << 6.6607111 << 312.4 << 4.2 << taken << QString();

        // The expected text comes from the same UTF-8 constant the reader uses, so the test does
        // not copy the wording.
        const QString noPosition = QString::fromUtf8(NoPhotoPosition);
        // Default Tags with only a date: a date without GPS tags still means no position.
        Tags dateOnly;
        dateOnly.dateTimeOriginal = "2026:06:01 14:05:09";
        QTest::newRow("date only") << jpeg(dateOnly) << 0.0 << 0.0 << none << none << QDateTime() << noPosition;
        QTest::newRow("no EXIF") << jpeg(std::nullopt) << 0.0 << 0.0 << none << none << QDateTime() << noPosition;
        // An empty latitude reference is treated as a missing position, not as north.
        Tags noRef = merzig();
        noRef.latitudeRef.clear();
        QTest::newRow("latitude without reference")
            << jpeg(noRef) << 0.0 << 0.0 << none << none << QDateTime() << noPosition;
        // A zero denominator in the longitude's minutes makes the position unreadable instead of
        // causing a division.
        Tags zero = merzig();
        (*zero.longitude)[1].denominator = 0;
        QTest::newRow("zero denominator") << jpeg(zero) << 0.0 << 0.0 << none << none << QDateTime() << noPosition;
        // Degrees, minutes and seconds must all be present, so two rationals are refused.
        Tags twoParts = merzig();
        twoParts.latitude->removeLast();
        QTest::newRow("two of three parts")
            << jpeg(twoParts) << 0.0 << 0.0 << none << none << QDateTime() << noPosition;
        // The same values stored as signed rationals give the same result.
        Tags phone = merzig();
        phone.signedRationals = true;
        QTest::newRow("signed rationals, as some phones write them")
            << jpeg(phone) << 49.4518667 << 6.6607111 << 312.4 << 4.2 << taken << QString();
        // All-zero coordinates are read as a camera without a fix, not as 0° N 0° E.
        Tags noFix = merzig();
        noFix.latitude = QList<Rational>{{0, 1}, {0, 1}, {0, 1}};
        noFix.longitude = QList<Rational>{{0, 1}, {0, 1}, {0, 1}};
        QTest::newRow("0/0 of a camera without a fix")
            << jpeg(noFix) << 0.0 << 0.0 << none << none << QDateTime() << noPosition;
        // A latitude of 95 degrees gets the "invalid" reason, which is separate from "no
        // position".
        Tags polar = merzig();
        (*polar.latitude)[0].numerator = 95;
        QTest::newRow("latitude beyond the pole") << jpeg(polar) << 0.0 << 0.0 << none << none << QDateTime()
                                                  << QStringLiteral("Die Position im Foto ist ungültig.");
        const QByteArray whole = jpeg(merzig());
        const QString damaged = QStringLiteral("Das Foto ist unvollständig oder beschädigt.");
        // Cut 40 bytes past the "Exif" identifier, so the block ends partway.
        QTest::newRow("cut in the EXIF block")
            << whole.left(whole.indexOf("Exif") + 40) << 0.0 << 0.0 << none << none << QDateTime() << damaged;
        // Three bytes keep the start marker but nothing after it.
        QTest::newRow("cut after the start") << whole.left(3) << 0.0 << 0.0 << none << none << QDateTime() << damaged;
        QByteArray garbage = whole;
        garbage[20] = 'x'; // where the next segment's marker belongs
        QTest::newRow("no marker") << garbage << 0.0 << 0.0 << none << none << QDateTime() << damaged;
        // A start that is not a JPEG marker gets its own reason, not "damaged".
        QTest::newRow("no JPEG") << QByteArray("\x89PNG\r\n", 6) << 0.0 << 0.0 << none << none << QDateTime()
                                 << QStringLiteral("Die Datei ist kein JPEG-Foto.");
    }

    // Coordinates are sums of rational fractions, so they are compared within 1e-6 degrees, while
    // altitude and error are compared exactly.
    void photoTable()
    {
        QFETCH(QByteArray, jpeg);
        QFETCH(double, latitude);
        QFETCH(double, longitude);
        QFETCH(double, altitude);
        QFETCH(double, error);
        QFETCH(QDateTime, time);
        QFETCH(QString, message);
        const PositionRead read = readPhotoPosition(jpeg, true);
        QCOMPARE(read.reason(), message);
        // For a refused photo, only the empty list is checked.
        if (!message.isEmpty()) {
            QVERIFY(positionsOf(read).isEmpty());
            return;
        }
        QCOMPARE(positionsOf(read).size(), 1);
        const FieldPosition &p = positionsOf(read)[0];
        QVERIFY2(qAbs(p.latitude - latitude) < 1e-6, qPrintable(QString::number(p.latitude, 'f', 8)));
        QVERIFY2(qAbs(p.longitude - longitude) < 1e-6, qPrintable(QString::number(p.longitude, 'f', 8)));
        // Presence must match the NaN sentinel before the value is compared.
        QCOMPARE(p.altitude.has_value(), !std::isnan(altitude));
        if (p.altitude)
            QCOMPARE(*p.altitude, altitude);
        QCOMPARE(p.horizontalError.has_value(), !std::isnan(error));
        if (p.horizontalError)
            QCOMPARE(*p.horizontalError, error);
        // An unset time is expected as an invalid QDateTime.
        QCOMPARE(p.time, time);
    }

    // HEIC photos, made with libheif as a phone's are: the EXIF block of the
    // primary image read with the same checks as a JPEG's.
    void heicTable_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<double>("latitude");
        QTest::addColumn<QString>("message");
        // exifBlock builds the raw EXIF block, and HeicFixture embeds it in a HEIC container.
        const QByteArray merzigPhoto = HeicFixture::heic(exifBlock(merzig()));
        // Checks that the detection function recognises the fixture output, so the later rows
        // really test the HEIC path.
        QVERIFY(looksLikeHeif(merzigPhoto));
        QTest::newRow("Merzig") << merzigPhoto << 49.4518667 << QString();
        Tags south = merzig();
        south.bigEndian = true;
        south.latitudeRef = "S";
        QTest::newRow("south, Motorola") << HeicFixture::heic(exifBlock(south)) << -49.4518667 << QString();
        const QString noPosition = QString::fromUtf8(NoPhotoPosition);
        QTest::newRow("no EXIF") << HeicFixture::heic(std::nullopt) << 0.0 << noPosition;
        Tags noFix = merzig();
        noFix.latitude = QList<Rational>{{0, 1}, {0, 1}, {0, 1}};
        noFix.longitude = QList<Rational>{{0, 1}, {0, 1}, {0, 1}};
        QTest::newRow("0/0") << HeicFixture::heic(exifBlock(noFix)) << 0.0 << noPosition;
        const QString damaged = QStringLiteral("Das Foto ist unvollständig oder beschädigt.");
        // The first 40 bytes hold only the file type box, with no item data.
        QTest::newRow("only the file type box") << merzigPhoto.left(40) << 0.0 << damaged;
        QTest::newRow("cut in half") << merzigPhoto.left(merzigPhoto.size() / 2) << 0.0 << damaged;
    }

    // Every accepted row is built from merzig(), so longitude, altitude, error and time are fixed
    // here and only latitude varies.
    void heicTable()
    {
        QFETCH(QByteArray, file);
        QFETCH(double, latitude);
        QFETCH(QString, message);
        const PositionRead read = readHeifPosition(file);
        QCOMPARE(read.reason(), message);
        // Unlike photoTable, a refusal here is checked only by its reason.
        if (!message.isEmpty())
            return;
        QCOMPARE(positionsOf(read).size(), 1);
        const FieldPosition &p = positionsOf(read)[0];
        QVERIFY2(qAbs(p.latitude - latitude) < 1e-6, qPrintable(QString::number(p.latitude, 'f', 8)));
        QVERIFY(qAbs(p.longitude - 6.6607111) < 1e-6);
        QCOMPARE(p.altitude, std::optional<double>(312.4));
        QCOMPARE(p.horizontalError, std::optional<double>(4.2));
        QCOMPARE(p.time, QDateTime(QDate(2026, 6, 1), QTime(14, 5, 9)));
    }

    // A large file is read on a thread of its own: the program's events go
    // on meanwhile (the window paints), and the positions are the same.
    void largeFileReadWhileEventsGoOn()
    {
        QTemporaryDir dir;
        QByteArray track = "<trk><trkseg>\n";
        // The track grows until it is at least 8 MiB. Hours wrap modulo 24, so times repeat once
        // there are more than a day's seconds.
        for (int i = 0; track.size() < 8 * 1024 * 1024; ++i)
            track += QStringLiteral("<trkpt lat=\"49.45\" lon=\"6.66\"><time>2026-06-01T%1:%2:%3Z</time></trkpt>\n")
                         .arg(i / 3600 % 24, 2, 10, QChar(u'0'))
                         .arg(i / 60 % 60, 2, 10, QChar(u'0'))
                         .arg(i % 60, 2, 10, QChar(u'0'))
                         .toLatin1();
        const QString path = dir.filePath("lang.gpx");
        writeFile(path, gpx11(track + "</trkseg></trk>"));
        int ticks = 0;
        // A 1 ms timer counts ticks. These are delivered only if the event loop keeps running
        // while readPositionFileWhileWaiting works.
        QTimer timer;
        connect(&timer, &QTimer::timeout, this, [&ticks] { ++ticks; });
        timer.start(1);
        const PositionRead read = readPositionFileWhileWaiting(path);
        timer.stop();
        QVERIFY2(ticks > 0, "no event was handled while the file was read");
        QCOMPARE(read.reason(), QString());
        // The threaded read must give as many positions as the plain synchronous read of the same
        // file.
        QCOMPARE(positionsOf(read).size(), positionsOf(readPositionFile(path)).size());
        QVERIFY(positionsOf(read).size() > 1);
    }

    // The file reader: by content, not by name, within its limits.
    void files()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString photo = dir.filePath("IMG_0001.JPG");
        writeFile(photo, jpeg(merzig()));
        // A photo's position is named after its file.
        PositionRead read = readPositionFile(photo);
        QCOMPARE(read.reason(), QString());
        QCOMPARE(positionsOf(read).size(), 1);
        QCOMPARE(positionsOf(read)[0].name, QStringLiteral("IMG_0001.JPG"));

        // A photo of gigabytes: only its start is read.
        const QString huge = dir.filePath("riesig.jpg");
        // 3 << 30 makes the file 3 GiB in size but sparse. Success shows that only the start of
        // the photo is read.
        writeFile(huge, jpeg(merzig()), qint64(3) << 30);
        read = readPositionFile(huge);
        QCOMPARE(read.reason(), QString());
        QCOMPARE(positionsOf(read).size(), 1);

        // A photo whose EXIF block does not come in its first megabyte.
        const QString late = dir.filePath("spaet.jpg");
        // Twenty APP2 segments of 65000 filler bytes put about 1.3 MB before the APP1 EXIF
        // segment, past the first megabyte. The result is "no position" rather than "damaged".
        writeFile(late,
                  QByteArray("\xFF\xD8", 2) + segment(0xE2, QByteArray(65000, 'i')).repeated(20)
                      + segment(0xE1, exifBlock(merzig())));
        QCOMPARE(readPositionFile(late).reason(), QString::fromUtf8(NoPhotoPosition));

        // A HEIC photo, whose EXIF item may lie anywhere: read whole.
        const QString iphone = dir.filePath("IMG_4711.HEIC");
        writeFile(iphone, HeicFixture::heic(exifBlock(merzig())));
        read = readPositionFile(iphone);
        QCOMPARE(read.reason(), QString());
        QCOMPARE(positionsOf(read).size(), 1);
        QCOMPARE(positionsOf(read)[0].name, QStringLiteral("IMG_4711.HEIC"));
        // Neither GPX nor a photo: said so, not as broken XML.
        for (const QByteArray &foreign :
             {QByteArray("\x89PNG\r\n\x1a\n", 8), QByteArray("PK\x03\x04", 4), QByteArray("Name;Breite;Länge\r\n")}) {
            const QString other = dir.filePath("fremd.gpx");
            writeFile(other, foreign);
            QCOMPARE(readPositionFile(other).reason(),
                     QStringLiteral("Die Datei ist weder eine GPX-Datei noch ein Foto (JPEG oder HEIC)."));
        }
        // XML after a byte-order mark and blanks is the GPX reader's to judge.
        const QString page = dir.filePath("seite.gpx");
        // A byte-order mark, a space and CRLF come before an HTML root. The file goes to the GPX
        // reader, which refuses it as not GPX.
        writeFile(page, "\xEF\xBB\xBF \r\n<html><body></body></html>");
        QCOMPARE(readPositionFile(page).reason(), QStringLiteral("Die Datei ist keine GPX-Datei."));

        // An upper-case extension is read the same way.
        const QString waypoints = dir.filePath("Tag.GPX");
        writeFile(waypoints, ThreeWaypoints);
        QCOMPARE(positionsOf(readPositionFile(waypoints)).size(), 3);
        // A photo named .gpx is still a photo.
        const QString named = dir.filePath("falsch.gpx");
        writeFile(named, jpeg(merzig()));
        QCOMPARE(positionsOf(readPositionFile(named)).size(), 1);

        const QString large = dir.filePath("gross.gpx");
        // A sparse file one byte over MaxGpxBytes is refused before parsing, with the size named
        // in the reason.
        writeFile(large, gpx11(QByteArray()), MaxGpxBytes + 1);
        QCOMPARE(readPositionFile(large).reason(),
                 QStringLiteral("Die Datei kann nicht gelesen werden: Die Datei ist größer als 64 MB."));
        const QString empty = dir.filePath("leer.gpx");
        // An empty file has a reason of its own, unlike empty bytes given to readGpx directly.
        writeFile(empty, QByteArray());
        QCOMPARE(readPositionFile(empty).reason(), QStringLiteral("Die Datei ist leer."));
        // A missing file and a directory each get a "cannot be read" reason with a specific cause.
        QCOMPARE(readPositionFile(dir.filePath("fehlt.gpx")).reason(),
                 QStringLiteral("Die Datei kann nicht gelesen werden: Sie ist nicht vorhanden."));
        QCOMPARE(readPositionFile(dir.path()).reason(),
                 QStringLiteral("Die Datei kann nicht gelesen werden: Es ist keine gewöhnliche Datei."));
    }
};

// QTEST_GUILESS_MAIN provides a QCoreApplication, whose event loop the timer test relies on.
QTEST_GUILESS_MAIN(TestPositionFile)
#include "tst_positionfile.moc"
