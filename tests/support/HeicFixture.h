#pragma once

#include <optional>

#include <QByteArray>

#include <libheif/heif.h>

// A HEIC photo as a phone writes it, made with libheif here: one small HEVC
// image, and the EXIF block given (the TIFF header behind "Exif\0\0", which
// libheif stores with the four bytes of its offset, 6, before it).
namespace HeicFixture {

inline QByteArray heic(const std::optional<QByteArray> &exif)
{
    heif_init(nullptr);
    heif_context *context = heif_context_alloc();
    heif_encoder *encoder = nullptr;
    if (heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder).code != heif_error_Ok) {
        heif_context_free(context);
        return {};
    }
    heif_encoder_set_lossy_quality(encoder, 30);
    heif_image *image = nullptr;
    const int side = 64;
    heif_image_create(side, side, heif_colorspace_YCbCr, heif_chroma_420, &image);
    for (const auto &[channel, size] : {std::pair{heif_channel_Y, side}, std::pair{heif_channel_Cb, side / 2},
                                        std::pair{heif_channel_Cr, side / 2}}) {
        heif_image_add_plane(image, channel, size, size, 8);
        int stride = 0;
        uint8_t *plane = heif_image_get_plane(image, channel, &stride);
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                plane[y * stride + x] = uint8_t(channel == heif_channel_Y ? 4 * x : 128);
    }
    heif_image_handle *handle = nullptr;
    heif_context_encode_image(context, image, encoder, nullptr, &handle);
    if (exif)
        heif_context_add_exif_metadata(context, handle, exif->constData(), int(exif->size()));
    QByteArray file;
    heif_writer writer{};
    writer.writer_api_version = 1;
    writer.write = [](heif_context *, const void *data, size_t size, void *out) {
        static_cast<QByteArray *>(out)->append(static_cast<const char *>(data), qsizetype(size));
        return heif_error{heif_error_Ok, heif_suberror_Unspecified, ""};
    };
    heif_context_write(context, &writer, &file);
    heif_image_handle_release(handle);
    heif_image_release(image);
    heif_encoder_release(encoder);
    heif_context_free(context);
    return file;
}

} // namespace HeicFixture
