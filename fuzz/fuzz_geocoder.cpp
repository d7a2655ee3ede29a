// The place search's answers: any bytes give at most ten places on the globe,
// each inside its own box with one-line names, or a reason.
#include <cmath>

#include "FuzzInput.h"
#include "Geocoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const PlaceSearch search = parseGeocoderBody(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    FUZZ_ASSERT(search.places.size() <= GeocoderService::MaxPlaces);
    FUZZ_ASSERT(search.failure == PlaceSearch::Failure::None || !search.message.isEmpty());
    for (const Place &p : search.places) {
        FUZZ_ASSERT(std::abs(p.lat) <= 90 && std::abs(p.lng) <= 180);
        FUZZ_ASSERT(p.south <= p.north && p.west <= p.east);
        for (const QString &text : {p.name, p.kind, p.area})
            FUZZ_ASSERT(!text.contains(u'\n') && !text.contains(u'\r'));
    }
    return 0;
}
