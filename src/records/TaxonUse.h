#pragma once

#include <optional>

#include <QHash>
#include <QString>
#include <QStringList>

#include "Outcome.h"

// How often each taxon went into a saved record this season, kept beside the
// settings in "Nembra-Sippen.txt" (UTF-8, one "count<TAB>name" a line). The
// list shown while typing puts these names first.
namespace TaxonUse {

inline constexpr auto FileName = "Nembra-Sippen.txt";
// A file larger than this is no count of ours: it is read as empty and never
// replaced.
inline constexpr qint64 MaxBytes = 16 * 1024 * 1024;
// How long a save waits for another running copy that is adding its counts.
inline constexpr int LockWaitMs = 2000;

using Counts = QHash<QString, int>;

// The counts in settingsDir (ending with a separator); nothing counted when
// there is no such file or it cannot be read; lines that are no count are
// left out.
Counts read(const QString &settingsDir);
QByteArray toBytes(const Counts &counts);
Counts fromBytes(const QByteArray &bytes);

// Adds one for each taxon to the counts on disk, under a lock that other
// running copies take too, so that none writes back a stale copy; counts
// becomes what the file then holds. A file that cannot be read whole (too
// large, no regular file, a link) is never replaced: the taxa are added to
// counts alone, and the German reason comes back. The reason too when the
// file cannot be written (counts holds the sum all the same).
Outcome<> add(const QString &settingsDir, Counts &counts, const QStringList &taxa);
// Forgets every count; the German reason when the file cannot be removed.
Outcome<> reset(const QString &settingsDir);

} // namespace TaxonUse
