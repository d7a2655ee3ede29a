#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QMap>
#include <QString>

#include "Outcome.h"

// What was sent to which warehouse: per record file the SHA-256 of its bytes
// as sent, the sample's and the occurrences' ids, the sample's ETag and the
// time. Kept beside the settings and written whole after each answer, so a
// record is either in it as sent or is sent again and then recognised by
// its key.
namespace Indicia {

struct Sent {
    QByteArray sha256; // hex
    QString sampleId;
    QMap<QString, QString> occurrenceIds; // taxon name → id; empty when the warehouse named only the sample
    QString etag;
    QDateTime sentAt; // UTC

    bool operator==(const Sent &) const = default;
};

class SendJournal {
public:
    // The file's name beside Nembra.ini.
    static constexpr auto FileName = "Nembra-Gesendet.json";

    // The journal of path; empty when there is none yet. A failure for a
    // file that is none: it is never replaced then, since what it says
    // keeps records from being sent twice.
    static Outcome<SendJournal> read(const QString &path);
    Outcome<> write(const QString &path) const;

    enum class State {
        NotSent,
        Sent,
        Changed, // sent, and the file changed since
    };
    State stateOf(const QString &url, const QString &fileName, const QByteArray &bytes) const;
    // The same by the bytes' SHA-256 (hex).
    State stateOfHash(const QString &url, const QString &fileName, const QByteArray &sha256) const;
    const Sent *find(const QString &url, const QString &fileName) const;
    void record(const QString &url, const QString &fileName, const Sent &sent);

    static QByteArray sha256(const QByteArray &bytes);

    bool operator==(const SendJournal &) const = default;

private:
    // By the warehouse's address, then by the record file's name.
    QMap<QString, QMap<QString, Sent>> sent_;
};

} // namespace Indicia
