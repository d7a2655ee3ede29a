#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include "FieldPosition.h"

// A HEIF photo (HEIC, the iPhone's default; AVIF) is read whole, up to this.
inline constexpr qint64 MaxHeifBytes = 64 * 1024 * 1024;
// An EXIF block larger than this is no camera's.
inline constexpr qint64 MaxHeifExifBytes = 4 * 1024 * 1024;

// Whether a file's first bytes are a HEIF file's: an ISO media file whose
// "ftyp" box names a HEIF or AVIF brand.
bool looksLikeHeif(QByteArrayView start);

// Where a HEIF photo was taken, from the EXIF block of its primary image:
// the same tags and checks as a JPEG's. libheif is loaded at the first
// HEIF photo, not at the program's start (it brings four video codecs).
PositionRead readHeifPosition(const QByteArray &file);
