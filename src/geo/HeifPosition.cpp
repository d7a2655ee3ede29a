/*
 * Finds where a HEIF photo was taken by loading libheif on demand and asking it for the primary
 * image's first EXIF item. looksLikeHeif decides from the ftyp box alone whether a file takes this
 * path. exifBlockOf unwraps the item into a block that starts with the EXIF marker, and
 * exifPosition, which JPEG photos share, then reads it. This way both formats give the same
 * positions and messages.
 */
#include "HeifPosition.h"

#include <memory>

#include <libheif/heif.h>

#include "LateLibrary.h"
#include "PhotoPosition.h"

namespace {

const QString Damaged = QStringLiteral("Das Foto ist unvollständig oder beschädigt.");

// The few functions of libheif that reading the EXIF block takes: the file's
// boxes are parsed, no image is ever decoded.
struct HeifLibrary {
    heif_error (*init)(heif_init_params *) = nullptr;
    heif_context *(*context_alloc)() = nullptr;
    void (*context_free)(heif_context *) = nullptr;
    heif_error (*read_from_memory)(heif_context *, const void *, size_t, const heif_reading_options *) = nullptr;
    heif_error (*primary_image_handle)(heif_context *, heif_image_handle **) = nullptr;
    void (*handle_release)(const heif_image_handle *) = nullptr;
    int (*metadata_count)(const heif_image_handle *, const char *) = nullptr;
    int (*metadata_ids)(const heif_image_handle *, const char *, heif_item_id *, int) = nullptr;
    size_t (*metadata_size)(const heif_image_handle *, heif_item_id) = nullptr;
    heif_error (*metadata)(const heif_image_handle *, heif_item_id, void *) = nullptr;
    bool loaded = false;

    HeifLibrary()
    {
        const LateLibrary library(NEMBRA_HEIF_LIBRARY);
        // The && chain stops at the first missing function, so loaded becomes true only when all
        // ten were found. heif_init must then succeed as well.
        loaded = library.take(init, "heif_init") && library.take(context_alloc, "heif_context_alloc")
            && library.take(context_free, "heif_context_free")
            && library.take(read_from_memory, "heif_context_read_from_memory_without_copy")
            && library.take(primary_image_handle, "heif_context_get_primary_image_handle")
            && library.take(handle_release, "heif_image_handle_release")
            && library.take(metadata_count, "heif_image_handle_get_number_of_metadata_blocks")
            && library.take(metadata_ids, "heif_image_handle_get_list_of_metadata_block_IDs")
            && library.take(metadata_size, "heif_image_handle_get_metadata_size")
            && library.take(metadata, "heif_image_handle_get_metadata");
        if (loaded)
            loaded = init(nullptr).code == heif_error_Ok;
    }
};

const HeifLibrary &heifLibrary()
{
    // As a function-local static, the library is loaded and initialised once, at the first HEIF
    // photo. C++ makes that first construction safe even when two threads reach it together.
    static const HeifLibrary library;
    return library;
}

// Reads four bytes as a big-endian number. The caller must ensure that at + 4 does not pass the
// end.
quint32 bigEndian32(QByteArrayView bytes, qsizetype at)
{
    return (quint32(quint8(bytes[at])) << 24) | (quint32(quint8(bytes[at + 1])) << 16)
        | (quint32(quint8(bytes[at + 2])) << 8) | quint32(quint8(bytes[at + 3]));
}

// The EXIF item of a HEIF file: four bytes giving where the TIFF header
// starts after them (6, over "Exif\0\0", as phones write it), then the block.
std::optional<QByteArray> exifBlockOf(QByteArrayView item)
{
    if (item.size() < 4)
        return std::nullopt;
    // skip counts from after the four bytes. For an item of 100 bytes, a skip of 6 starts the TIFF
    // header at byte 10, and the skip may be at most 96.
    const quint32 skip = bigEndian32(item, 0);
    if (skip > quint32(item.size() - 4))
        return std::nullopt;
    QByteArrayView tiff = item.sliced(4 + skip);
    // Whether or not the item carries the "Exif\0\0" marker before the header, it is dropped here
    // and put back below, so every block handed on starts with it exactly once.
    if (tiff.startsWith(QByteArrayView("Exif\0\0", 6)))
        tiff = tiff.sliced(6);
    // A TIFF header opens with its byte order, "MM" or "II"; anything else is no EXIF block.
    if (!tiff.startsWith("MM") && !tiff.startsWith("II"))
        return std::nullopt;
    return QByteArray("Exif\0\0", 6) + tiff.toByteArray();
}

} // namespace

bool looksLikeHeif(QByteArrayView start)
{
    // Sixteen bytes cover the box size, the "ftyp" type, the major brand and the minor version.
    if (start.size() < 16 || start.sliced(4, 4) != QByteArrayView("ftyp"))
        return false;
    // The major brand, then the compatible ones, to the box's end.
    const qsizetype boxEnd = qMin<qsizetype>(qMin<qsizetype>(bigEndian32(start, 0), 4096), start.size());
    static const QByteArrayView brands[] = {"heic", "heix", "heim", "heis", "hevc", "hevx", "hevm",
                                            "hevs", "mif1", "msf1", "mif2", "avif", "avis"};
    // Brands sit at 8 (the major brand) and from 16 on (the compatible ones), so the first step
    // skips the minor version at 12. A box of 24 bytes gives brands at 8, 16 and 20.
    for (qsizetype at = 8; at + 4 <= boxEnd; at += at == 8 ? 8 : 4) {
        const QByteArrayView brand = start.sliced(at, 4);
        for (const QByteArrayView known : brands)
            if (brand == known)
                return true;
    }
    return false;
}

PositionRead readHeifPosition(const QByteArray &file)
{
    const HeifLibrary &lib = heifLibrary();
    if (!lib.loaded)
        return PositionRead::failure(
            QStringLiteral("Fotos im HEIC-Format können nicht gelesen werden: libheif ist nicht installiert."));
    // The library reads the bytes without copying them, so file must outlive the context; here
    // both end with this call.
    const std::unique_ptr<heif_context, void (*)(heif_context *)> context(lib.context_alloc(), lib.context_free);
    if (!context
        || lib.read_from_memory(context.get(), file.constData(), size_t(file.size()), nullptr).code != heif_error_Ok)
        return PositionRead::failure(Damaged);
    heif_image_handle *primary = nullptr;
    if (lib.primary_image_handle(context.get(), &primary).code != heif_error_Ok || !primary)
        return PositionRead::failure(Damaged);
    // Declared after the context, the handle is destroyed first, so it is released before the
    // context is freed.
    const std::unique_ptr<const heif_image_handle, void (*)(const heif_image_handle *)> handle(primary,
                                                                                               lib.handle_release);
    // A photo without any EXIF block is not damaged; it simply has no position.
    const int count = lib.metadata_count(primary, "Exif");
    if (count <= 0)
        return PositionRead::failure(QString::fromUtf8(NoPhotoPosition));
    // The first EXIF block is the camera's; later ones are editors' copies.
    heif_item_id id = 0;
    if (lib.metadata_ids(primary, "Exif", &id, 1) != 1)
        return PositionRead::failure(Damaged);
    const size_t size = lib.metadata_size(primary, id);
    // A zero size, or one above MaxHeifExifBytes, counts as damage before any memory is reserved
    // for it.
    if (size == 0 || size > size_t(MaxHeifExifBytes))
        return PositionRead::failure(Damaged);
    QByteArray item(qsizetype(size), Qt::Uninitialized);
    if (lib.metadata(primary, id, item.data()).code != heif_error_Ok)
        return PositionRead::failure(Damaged);
    const std::optional<QByteArray> block = exifBlockOf(item);
    if (!block)
        return PositionRead::failure(Damaged);
    return exifPosition(*block);
}
