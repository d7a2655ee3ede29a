/*
 * Reads where a JPEG photo was taken from its EXIF GPS tags. readPhotoPosition checks the JPEG
 * start and walks the segments with findExifBlock until it meets the APP1 segment that holds the
 * EXIF block; exifPosition then parses that block. Parsing uses libexif, which is loaded once at
 * the first photo through the exifLibrary singleton; without it every read fails with a German
 * message. Exif wraps one parsed block and returns typed GPS and date values, or nothing when an
 * entry is missing or malformed. The values are checked for range and hemisphere before they
 * become a one-element list of FieldPosition.
 */
#include "PhotoPosition.h"

#include <cmath>
#include <memory>

#include <libexif/exif-data.h>
#include <libexif/exif-utils.h>

#include "LateLibrary.h"

namespace {

// Returned for every damaged or truncated file, whether the damage is in the segment structure or
// the file breaks off.
const QString Damaged = QStringLiteral("Das Foto ist unvollständig oder beschädigt.");

// The EXIF block ("Exif\0\0" and the TIFF structure) of a JPEG's APP1
// segment: found, none before the image data, or a file that breaks off.
struct ExifBlock {
    // Only Found carries bytes; a default-built block is None with an empty view.
    enum class Outcome {
        Found,
        None,
        Damaged
    } outcome = Outcome::None;
    QByteArrayView bytes;
};

// Each segment is 0xFF, optional 0xFF fill bytes, a marker byte and, for most markers, a
// big-endian length that counts its own two bytes. For example, FF E1 00 10 gives length 16 and a
// payload of 14 bytes starting two bytes after the length. The returned view points into jpeg, so
// it is only valid while the caller's array lives.
ExifBlock findExifBlock(QByteArrayView jpeg, bool wholeFile)
{
    const auto byte = [&](qsizetype i) { return quint8(jpeg[i]); };
    // Reaching the end of what was read is damage only when it is the file's end.
    const ExifBlock endReached{wholeFile ? ExifBlock::Outcome::Damaged : ExifBlock::Outcome::None, {}};
    // Starts after the two start-of-image bytes, which the caller has already checked.
    qsizetype at = 2;
    for (;;) {
        if (at >= jpeg.size())
            return endReached;
        // A missing marker start is damage even in a partial read, because the bytes that were
        // read are themselves inconsistent.
        if (byte(at) != 0xFF)
            return {ExifBlock::Outcome::Damaged, {}};
        while (at < jpeg.size() && byte(at) == 0xFF)
            ++at; // fill bytes
        if (at >= jpeg.size())
            return endReached;
        const quint8 marker = byte(at++);
        // Returning a default block gives None: EXIF is only looked for before the image data
        // begins.
        if (marker == 0xD9 || marker == 0xDA) // end of image, start of the image data
            return {};
        // Restart markers and TEM have no length field, so scanning goes straight on to the next
        // marker.
        if ((marker >= 0xD0 && marker <= 0xD7) || marker == 0x01)
            continue; // no length
        if (at + 2 > jpeg.size())
            return endReached;
        const qsizetype length = (qsizetype(byte(at)) << 8) | byte(at + 1);
        // A length under 2 cannot even cover its own field, and a length of 0 would leave at
        // unchanged and repeat the same segment forever.
        if (length < 2)
            return {ExifBlock::Outcome::Damaged, {}};
        if (at + length > jpeg.size())
            return endReached;
        const QByteArrayView payload = jpeg.sliced(at + 2, length - 2);
        // Other APP1 segments and every other segment are skipped by their length.
        if (marker == 0xE1 && payload.startsWith(QByteArrayView("Exif\0\0", 6)))
            return {ExifBlock::Outcome::Found, payload};
        at += length;
    }
}

// libexif is loaded at the first photo, not at the program's start.
struct ExifLibrary {
    // Every pointer stays null unless its symbol is found; callers check loaded before they use
    // any of them.
    ExifData *(*data_new)() = nullptr;
    void (*data_unref)(ExifData *) = nullptr;
    void (*data_unset_option)(ExifData *, ExifDataOption) = nullptr;
    void (*data_load_data)(ExifData *, const unsigned char *, unsigned int) = nullptr;
    ExifByteOrder (*data_get_byte_order)(ExifData *) = nullptr;
    ExifEntry *(*content_get_entry)(ExifContent *, ExifTag) = nullptr;
    unsigned char (*format_get_size)(ExifFormat) = nullptr;
    ExifRational (*get_rational)(const unsigned char *, ExifByteOrder) = nullptr;
    ExifSRational (*get_srational)(const unsigned char *, ExifByteOrder) = nullptr;
    bool loaded = false;

    ExifLibrary()
    {
        const LateLibrary library(NEMBRA_EXIF_LIBRARY);
        // The && chain stops at the first missing symbol, so loaded is true only when all nine
        // functions were found.
        loaded = library.take(data_new, "exif_data_new") && library.take(data_unref, "exif_data_unref")
            && library.take(data_unset_option, "exif_data_unset_option")
            && library.take(data_load_data, "exif_data_load_data")
            && library.take(data_get_byte_order, "exif_data_get_byte_order")
            && library.take(content_get_entry, "exif_content_get_entry")
            && library.take(format_get_size, "exif_format_get_size") && library.take(get_rational, "exif_get_rational")
            && library.take(get_srational, "exif_get_srational");
    }
};

const ExifLibrary &exifLibrary()
{
    // A function-local static is built once, at the first call, and C++ makes that construction
    // thread-safe.
    static const ExifLibrary library;
    return library;
}

struct ExifDataFree {
    void operator()(ExifData *data) const { exifLibrary().data_unref(data); }
};

class Exif {
public:
    // When data_new returns null, every reader below returns nothing, because entry checks data_
    // first.
    explicit Exif(QByteArrayView block)
        : data_(exifLibrary().data_new())
    {
        if (!data_)
            return;
        // As the camera wrote it: nothing added, nothing "corrected".
        exifLibrary().data_unset_option(data_.get(), EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
        exifLibrary().data_unset_option(data_.get(), EXIF_DATA_OPTION_IGNORE_UNKNOWN_TAGS);
        // For a JPEG segment the block is under 65,534 bytes, so the cast to unsigned keeps its
        // size.
        exifLibrary().data_load_data(data_.get(), reinterpret_cast<const unsigned char *>(block.data()),
                                     unsigned(block.size()));
        // The byte order is read once and used to decode every rational.
        order_ = exifLibrary().data_get_byte_order(data_.get());
    }

    ExifEntry *entry(ExifIfd ifd, int tag, ExifFormat format, unsigned long components) const
    {
        if (!data_)
            return nullptr;
        ExifEntry *e = exifLibrary().content_get_entry(data_->ifd[ifd], ExifTag(tag));
        // An entry is accepted only when its format matches and both its component count and its
        // byte size cover the components asked for. For example, three rationals need 3 × 8 = 24
        // bytes, so reading at index 2 stays inside the data.
        if (!e || e->format != format || e->components < components || !e->data
            || e->size < components * exifLibrary().format_get_size(format))
            return nullptr;
        return e;
    }

    // Unsigned as the standard says, or signed as some phones and thermal
    // cameras write them.
    std::optional<double> rational(ExifIfd ifd, int tag, unsigned long index = 0, unsigned long components = 1) const
    {
        if (const ExifEntry *e = entry(ifd, tag, EXIF_FORMAT_RATIONAL, components)) {
            // Each rational is two 32-bit numbers, 8 bytes, so index selects the value at offset 8
            // × index.
            const ExifRational r = exifLibrary().get_rational(e->data + 8 * index, order_);
            // A zero denominator gives nothing rather than an infinite or undefined number.
            if (r.denominator == 0)
                return std::nullopt;
            return double(r.numerator) / double(r.denominator);
        }
        if (const ExifEntry *e = entry(ifd, tag, EXIF_FORMAT_SRATIONAL, components)) {
            const ExifSRational r = exifLibrary().get_srational(e->data + 8 * index, order_);
            if (r.denominator == 0)
                return std::nullopt;
            return double(r.numerator) / double(r.denominator);
        }
        return std::nullopt;
    }

    // Degrees, minutes and seconds as three rationals.
    std::optional<double> degrees(int tag) const
    {
        // All three parts must be present; for example, 49/1, 27/1 and 69/10 give 49 + 0.45 +
        // 0.0019167 ≈ 49.4519167 degrees.
        const auto d = rational(EXIF_IFD_GPS, tag, 0, 3);
        const auto m = rational(EXIF_IFD_GPS, tag, 1, 3);
        const auto s = rational(EXIF_IFD_GPS, tag, 2, 3);
        if (!d || !m || !s)
            return std::nullopt;
        return *d + *m / 60 + *s / 3600;
    }

    char letter(int tag) const
    {
        const ExifEntry *e = entry(EXIF_IFD_GPS, tag, EXIF_FORMAT_ASCII, 1);
        // Only the first character counts; '\0' stands for a missing entry.
        return e ? char(e->data[0]) : '\0';
    }

    std::optional<quint8> byteValue(int tag) const
    {
        const ExifEntry *e = entry(EXIF_IFD_GPS, tag, EXIF_FORMAT_BYTE, 1);
        if (!e)
            return std::nullopt;
        return quint8(e->data[0]);
    }

    QString ascii(ExifIfd ifd, int tag) const
    {
        const ExifEntry *e = entry(ifd, tag, EXIF_FORMAT_ASCII, 1);
        if (!e)
            return QString();
        const auto *text = reinterpret_cast<const char *>(e->data);
        // qstrnlen bounds the text by the entry's size, so a text without a terminating zero is
        // not read past its data.
        return QString::fromLatin1(text, qsizetype(qstrnlen(text, uint(e->size))));
    }

private:
    std::unique_ptr<ExifData, ExifDataFree> data_;
    ExifByteOrder order_ = EXIF_BYTE_ORDER_MOTOROLA;
};

} // namespace

PositionRead readPhotoPosition(const QByteArray &jpeg, bool wholeFile)
{
    // A JPEG starts with the bytes FF D8; anything shorter or different is refused before any
    // segment is read.
    if (jpeg.size() < 2 || quint8(jpeg[0]) != 0xFF || quint8(jpeg[1]) != 0xD8) {
        return PositionRead::failure(QStringLiteral("Die Datei ist kein JPEG-Foto."));
    }
    const ExifBlock block = findExifBlock(jpeg, wholeFile);
    if (block.outcome == ExifBlock::Outcome::Damaged) {
        return PositionRead::failure(Damaged);
    }
    if (block.outcome == ExifBlock::Outcome::None) {
        return PositionRead::failure(QString::fromUtf8(NoPhotoPosition));
    }
    return exifPosition(block.bytes);
}

PositionRead exifPosition(QByteArrayView block)
{
    // Checked here rather than in readPhotoPosition so that EXIF blocks from other containers get
    // the same message.
    if (!exifLibrary().loaded)
        return PositionRead::failure(
            QStringLiteral("libexif, das die Position aus Fotos liest, ist nicht installiert (Paket libexif12)."));
    const Exif exif(block);
    const auto lat = exif.degrees(EXIF_TAG_GPS_LATITUDE);
    const auto lon = exif.degrees(EXIF_TAG_GPS_LONGITUDE);
    const char latRef = exif.letter(EXIF_TAG_GPS_LATITUDE_REF);
    const char lonRef = exif.letter(EXIF_TAG_GPS_LONGITUDE_REF);
    // Without its reference a value names no hemisphere: no position.
    if (!lat || !lon || (latRef != 'N' && latRef != 'S') || (lonRef != 'E' && lonRef != 'W')) {
        return PositionRead::failure(QString::fromUtf8(NoPhotoPosition));
    }
    // A camera without a fix writes 0/0: no place anyone took a photo of.
    if (*lat == 0 && *lon == 0)
        return PositionRead::failure(QString::fromUtf8(NoPhotoPosition));
    // EXIF stores magnitudes and names the hemisphere in the reference letter, so a negative
    // value, or a value beyond 90 or 180, is invalid; a NaN fails the finiteness test.
    if (!std::isfinite(*lat) || !std::isfinite(*lon) || *lat > 90 || *lon > 180 || *lat < 0 || *lon < 0) {
        return PositionRead::failure(QStringLiteral("Die Position im Foto ist ungültig."));
    }
    FieldPosition position;
    // For example, 33.9 with reference 'S' becomes -33.9.
    position.latitude = latRef == 'S' ? -*lat : *lat;
    position.longitude = lonRef == 'W' ? -*lon : *lon;
    if (const auto altitude = exif.rational(EXIF_IFD_GPS, EXIF_TAG_GPS_ALTITUDE)) {
        // Reference 1 is below sea level; no reference is above.
        const auto ref = exif.byteValue(EXIF_TAG_GPS_ALTITUDE_REF);
        // Without a reference byte the altitude is taken as above sea level.
        position.altitude = ref && *ref == 1 ? -*altitude : *altitude;
    }
    // Left empty when the camera wrote no positioning error.
    position.horizontalError = exif.rational(EXIF_IFD_GPS, EXIF_TAG_GPS_H_POSITIONING_ERROR);
    // A camera's clock: local time without a zone.
    const QDateTime taken = QDateTime::fromString(exif.ascii(EXIF_IFD_EXIF, EXIF_TAG_DATE_TIME_ORIGINAL).left(19),
                                                  QStringLiteral("yyyy:MM:dd HH:mm:ss"));
    if (taken.isValid())
        position.time = taken;
    return QList<FieldPosition>{position};
}
