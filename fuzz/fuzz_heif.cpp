// A HEIF photo's position from the EXIF item of its primary image: any
// bytes give a position on the globe or a reason, never both, and never a
// crash or a hang in the reading of the file's boxes.
#include <cmath>

#include "FuzzInput.h"
#include "HeifPosition.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    looksLikeHeif(bytes);
    const PositionRead read = readHeifPosition(bytes);
    FUZZ_ASSERT(read ? !read->isEmpty() : !read.reason().isEmpty());
    for (const FieldPosition &p : read ? *read : QList<FieldPosition>())
        FUZZ_ASSERT(std::abs(p.latitude) <= 90 && std::abs(p.longitude) <= 180);
    return 0;
}
