#include "PortalReview.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "AtomicFile.h"
#include "SendJournal.h"
#include "WarehouseClient.h"

namespace Indicia {

namespace {

constexpr auto Format = "Nembra-Pruefung 1";
constexpr qint64 MaxBytes = 64LL * 1024 * 1024;

const char *const StateKeys[] = {"offen", "angenommen", "fraglich", "abgelehnt"};

QString keyOf(Verification state)
{
    return QLatin1String(StateKeys[int(state)]);
}

std::optional<Verification> stateOf(const QString &key)
{
    for (int i = 0; i < 4; ++i)
        if (key == QLatin1String(StateKeys[i]))
            return Verification(i);
    return std::nullopt;
}

} // namespace

ReviewFile ReviewFile::read(const QString &path)
{
    const FileBytes file = readRegularFile(path, MaxBytes);
    if (!file || !*file)
        return ReviewFile();
    const auto parsed = parse(**file);
    return parsed ? *parsed : ReviewFile();
}

Outcome<ReviewFile> ReviewFile::parse(const QByteArray &bytes)
{
    const QJsonObject root = QJsonDocument::fromJson(bytes).object();
    if (root.value(QStringLiteral("format")).toString() != QLatin1String(Format))
        return Outcome<ReviewFile>::failure(QStringLiteral("unbekanntes Format"));
    ReviewFile file;
    const QJsonObject portals = root.value(QStringLiteral("portals")).toObject();
    for (auto portal = portals.constBegin(); portal != portals.constEnd(); ++portal) {
        const QJsonObject records = portal.value().toObject();
        for (auto it = records.constBegin(); it != records.constEnd(); ++it) {
            const QJsonObject r = it.value().toObject();
            Review review;
            const auto state = stateOf(r.value(QStringLiteral("state")).toString());
            if (!state)
                return Outcome<ReviewFile>::failure(QStringLiteral("Zustand von %1").arg(it.key()));
            review.state = *state;
            const QJsonObject taxa = r.value(QStringLiteral("taxa")).toObject();
            for (auto t = taxa.constBegin(); t != taxa.constEnd(); ++t) {
                const auto taxon = stateOf(t.value().toString());
                if (!taxon)
                    return Outcome<ReviewFile>::failure(QStringLiteral("Zustand von %1").arg(it.key()));
                review.taxa.insert(t.key(), *taxon);
            }
            for (const QJsonValue &comment : r.value(QStringLiteral("comments")).toArray())
                review.comments.append(comment.toString());
            review.readAt = QDateTime::fromString(r.value(QStringLiteral("read")).toString(), Qt::ISODate);
            file.reviews_[portal.key()].insert(it.key(), review);
        }
    }
    return file;
}

QByteArray ReviewFile::bytes() const
{
    QJsonObject portals;
    for (auto portal = reviews_.constBegin(); portal != reviews_.constEnd(); ++portal) {
        QJsonObject records;
        for (auto it = portal->constBegin(); it != portal->constEnd(); ++it) {
            QJsonObject taxa;
            for (auto t = it->taxa.constBegin(); t != it->taxa.constEnd(); ++t)
                taxa.insert(t.key(), keyOf(t.value()));
            records.insert(it.key(),
                           QJsonObject{{QStringLiteral("state"), keyOf(it->state)},
                                       {QStringLiteral("taxa"), taxa},
                                       {QStringLiteral("comments"), QJsonArray::fromStringList(it->comments)},
                                       {QStringLiteral("read"), it->readAt.toUTC().toString(Qt::ISODate)}});
        }
        portals.insert(portal.key(), records);
    }
    return QJsonDocument(
               QJsonObject{{QStringLiteral("format"), QLatin1String(Format)}, {QStringLiteral("portals"), portals}})
        .toJson(QJsonDocument::Indented);
}

Outcome<> ReviewFile::write(const QString &path) const
{
    return writeFileAtomically(path, bytes(), Links::Refuse);
}

const Review *ReviewFile::find(const QString &url, const QString &fileName) const
{
    const auto portal = reviews_.constFind(url);
    if (portal == reviews_.constEnd())
        return nullptr;
    const auto it = portal->constFind(fileName);
    return it == portal->constEnd() ? nullptr : &*it;
}

void ReviewFile::set(const QString &url, const QString &fileName, const Review &review)
{
    reviews_[url].insert(fileName, review);
}

ReviewRun readReviews(WarehouseClient &client, const SendJournal &journal, const QStringList &fileNames,
                      const std::function<bool(int, int)> &progress)
{
    ReviewRun run;
    const QString url = client.settings().url;
    const auto stop = [&](const HttpAnswer &answer) {
        run.stopped = true;
        run.stopMessage = answer.status == 401 ? QStringLiteral("Das Portal nimmt die Anmeldung nicht an: %1")
                                                     .arg(readSampleAnswer(401, {}, answer.body, 0).message)
                                               : client.failureText(answer);
    };
    const int total = int(fileNames.size());
    for (int i = 0; i < total && !run.stopped; ++i) {
        if (progress && !progress(i, total)) {
            run.stopped = true;
            run.stopMessage = QStringLiteral("abgebrochen");
            break;
        }
        const Sent *sent = journal.find(url, fileNames[i]);
        if (!sent || sent->deletedInPortal)
            continue;
        const HttpAnswer answer = client.get(QStringLiteral("occurrences?sample_id=") + sent->sampleId);
        if (!answer.answered() || answer.status == 401) {
            stop(answer);
            break;
        }
        const auto occurrences = answer.status == 200
            ? readOccurrences(answer.body)
            : Outcome<QList<PortalOccurrence>>::failure(readSampleAnswer(answer.status, {}, answer.body, 0).message);
        if (!occurrences) {
            run.failures.append(QStringLiteral("\"%1\": %2").arg(fileNames[i], occurrences.reason()));
            continue;
        }
        Review review;
        review.readAt = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch(), Qt::UTC);
        QList<Verification> states;
        for (const PortalOccurrence &o : *occurrences) {
            const Verification state = verificationOf(o.values.value(QStringLiteral("record_status")).toString(),
                                                      o.values.value(QStringLiteral("record_substatus")).toString());
            QString taxon = sent->occurrenceIds.key(o.id);
            if (taxon.isEmpty())
                taxon = o.values.value(QStringLiteral("taxon")).toString();
            review.taxa.insert(taxon, state);
            states.append(state);
            // The verifier's words come with a decision.
            if (state == Verification::Open)
                continue;
            const HttpAnswer said = client.get(QStringLiteral("occurrence-comments?occurrence_id=") + o.id);
            if (!said.answered() || said.status == 401) {
                stop(said);
                break;
            }
            if (const auto comments = said.status == 200 ? readComments(said.body)
                                                         : Outcome<QStringList>(QStringList()))
                for (const QString &comment : *comments)
                    review.comments.append(QStringLiteral("%1: %2").arg(taxon, comment));
        }
        if (run.stopped)
            break;
        review.state = leastFavourable(states);
        run.reviews.insert(fileNames[i], review);
    }
    if (progress && !run.stopped)
        progress(total, total);
    return run;
}

} // namespace Indicia
