#pragma once

#include <optional>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "Outcome.h"

// Replaces the file at path with bytes as a whole: written beside the target
// under a hidden temporary name that only the program makes,
// flushed and synced, then renamed over it, and the folder synced so that the
// new name survives a power cut. On any failure the old file stays untouched
// and the outcome holds the German reason. A link at path is followed (the
// settings file may be a link the user made), or refused for the files that
// must stay in their own folders: records, drafts, the season's counts.
enum class Links {
    Follow,
    Refuse,
};
Outcome<> writeFileAtomically(const QString &path, const QByteArray &bytes, Links links = Links::Follow);

// The German text for a failed file operation's errno, or an empty text for
// codes without one of their own.
QString fileErrorText(int errorNumber);

// File names as this system stores them: bytes, mostly UTF-8. A name that is
// no UTF-8 (a Latin-1 "caf\xe9.csv" from an old system) keeps each of its
// stray bytes as a lone surrogate U+DC80..U+DCFF in the program's text, so
// that the file can still be read, moved and saved under its very name.
QByteArray nativeName(const QString &path);
QString fromNativeName(const QByteArray &name);
// The name to show: stray bytes read as Latin-1 ("café.csv").
QString readableName(const QString &name);
// name shortened to at most maxBytes bytes on the disk, its extension kept.
QString fitName(const QString &name, qsizetype maxBytes);

// Removes the temporary files that writeFileAtomically leaves when the
// program is killed mid-write: the hidden ".<name>.nembra-tmp-XXXXXX" of a
// file matching one of the name patterns (e.g. "Nembra.ini", "*.csv") in
// folder, a name that only the program makes. Files younger than a minute
// may belong to another running copy and are left alone.
void removeStaleTemporaries(const QString &folder, const QStringList &namePatterns);

// A file read whole, for files that come from outside: only a regular file
// (never a FIFO or a device), at most limit bytes. Its bytes; nothing when
// there is no such file; the German reason when it exists and cannot be
// read, is no regular file or is larger than limit.
using FileBytes = Outcome<std::optional<QByteArray>>;
FileBytes readRegularFile(const QString &path, qint64 limit);
// The same for at most the first `bytes` bytes of a file of any size.
FileBytes readRegularFileHead(const QString &path, qint64 bytes);

// Gives file `from` the first free name of "<stem><ext>", "<stem>-2<ext>",
// "<stem>-3<ext>", … in folder dir (with separator), never replacing a file.
// The new path, or the German reason why the file keeps its name.
Outcome<QString> keepUnderFreeName(const QString &from, const QString &dir, const QString &stem, const QString &ext);
