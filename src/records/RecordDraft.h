#pragma once

#include <optional>

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include "ObservationRecord.h"

// An unsaved record as the form holds it, kept in a file so that a crash, a
// power cut or a slip of the title-bar close loses nothing.
struct RecordDraft {
    QDateTime saved;
    ObservationRecord record;
    // The taxon line typed but not yet taken into the grid.
    QString taxonInput;
    // Written just before the record goes into its CSV file: that file and
    // the SHA-256 of its bytes (hex). A draft left with them whose file holds
    // exactly these bytes was saved; only the draft's removal was missed.
    QString savedTo;
    QString savedSha256;

    bool operator==(const RecordDraft &other) const { return record == other.record && taxonInput == other.taxonInput; }
};

namespace Draft {

inline constexpr auto FileName = "Nembra-Entwurf.json";

QByteArray toBytes(const RecordDraft &draft);
// Nothing when the bytes are no draft this program wrote. Drafts of the
// earlier format, which kept each field by the name of its control, are read
// too.
std::optional<RecordDraft> fromBytes(const QByteArray &bytes);

} // namespace Draft
