#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QMap>
#include <QString>

#include "Outcome.h"

// What was sent to which warehouse: per record file the SHA-256 of its bytes
// as sent, the sample's and the occurrences' ids, the sample's ETag and the
// time. Kept beside the settings as a log, one line a record after each
// answer, appended and synced: a line cut off by a crash is the last one and
// is not taken, so a record is either in it as sent or is sent again and
// then recognised by its key. The latest line of a record counts; the log is
// written anew, whole, when it holds far more lines than records.
namespace Indicia {

struct Sent {
    QByteArray sha256; // hex
    QString sampleId;
    QMap<QString, QString> occurrenceIds; // taxon name → id; empty when the warehouse named only the sample
    QString etag;
    QDateTime sentAt; // UTC
    // The sample's key when it is not the record's own: a record sent again
    // after its sample was deleted in the portal goes under a new one.
    QString key;
    bool deletedInPortal = false;
    // The portal holds less than the file (a field it cannot take): the
    // record stays "geändert".
    bool complete = true;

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
    // The journal of a file's bytes; path only names it in a failure.
    static Outcome<SendJournal> parse(const QByteArray &bytes, const QString &path);
    // The whole journal, one line a record, replacing the file.
    Outcome<> write(const QString &path) const;
    // Whether a line can be appended (or, without a file, one made there), so
    // that a run stops before its first request rather than after a sample
    // the journal cannot hold.
    static Outcome<> prepare(const QString &path);
    // Records it and appends its line to the file (the file made when there
    // is none).
    Outcome<> append(const QString &path, const QString &url, const QString &fileName, const Sent &sent);
    // Whether the file holds so many outdated lines that write() should
    // replace it.
    bool wantsCompaction() const { return lines_ > 2 * records() + 100; }
    int records() const;

    enum class State {
        NotSent,
        Sent,
        Changed, // sent, and the file changed since (or the portal holds less)
        Deleted, // its sample was deleted in the portal
    };
    // A file's state by its bytes' SHA-256 (hex).
    State stateOfHash(const QString &url, const QString &fileName, const QByteArray &sha256) const;
    const Sent *find(const QString &url, const QString &fileName) const;
    void record(const QString &url, const QString &fileName, const Sent &sent);

    static QByteArray sha256(const QByteArray &bytes);

    bool operator==(const SendJournal &other) const { return sent_ == other.sent_; }

private:
    // By the warehouse's address, then by the record file's name.
    QMap<QString, QMap<QString, Sent>> sent_;
    int lines_ = 0;
};

} // namespace Indicia
