#pragma once

#include <functional>

#include <QDateTime>
#include <QMap>
#include <QString>
#include <QStringList>

#include "IndiciaSample.h"
#include "Outcome.h"

class WarehouseClient;

// What the portal's verifiers said of the records sent: per record the
// least favourable state of its taxa, each taxon's state, and the
// verifiers' comments. Kept beside the settings, written whole, so the
// records window shows it between runs.
namespace Indicia {

class SendJournal;

struct Review {
    Verification state = Verification::Open;
    QMap<QString, Verification> taxa; // taxon name → its state
    QStringList comments;             // "Sippe: Verfasser: Text", oldest first
    QDateTime readAt;                 // UTC

    bool operator==(const Review &) const = default;
};

class ReviewFile {
public:
    static constexpr auto FileName = "Nembra-Pruefung.json";

    // None yet when there is no file; a damaged file is read as none (it
    // only repeats what the portal says, and the next read writes it anew).
    static ReviewFile read(const QString &path);
    static Outcome<ReviewFile> parse(const QByteArray &bytes);
    QByteArray bytes() const;
    Outcome<> write(const QString &path) const;

    const Review *find(const QString &url, const QString &fileName) const;
    void set(const QString &url, const QString &fileName, const Review &review);

    bool operator==(const ReviewFile &) const = default;

private:
    QMap<QString, QMap<QString, Review>> reviews_;
};

// Reads the verification of the named records the journal knows as sent
// to the client's portal: their occurrences' states, and the comments of
// those a verifier decided on. progress(done, total) as in a run; false
// from it stops. A failure only when the portal cannot be asked at all.
struct ReviewRun {
    QMap<QString, Review> reviews; // by file name
    QStringList failures;          // German, per record
    bool stopped = false;
    QString stopMessage;
};
ReviewRun readReviews(WarehouseClient &client, const SendJournal &journal, const QStringList &fileNames,
                      const std::function<bool(int, int)> &progress = {});

} // namespace Indicia
