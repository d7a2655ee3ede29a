#include "SendJournal.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include "AtomicFile.h"

namespace Indicia {

namespace {

constexpr auto Format = "Nembra-Gesendet 1";
// Far above a season's records (a record takes about 2 KB in the journal).
constexpr qint64 MaxBytes = 256LL * 1024 * 1024;

QString damaged(const QString &path, const QString &why)
{
    return QStringLiteral("Das Protokoll der gesendeten Aufnahmen \"%1\" ist beschädigt (%2). Es wird nicht "
                          "überschrieben; ohne es würden Aufnahmen doppelt gesendet. Bitte die Datei aus einer "
                          "Sicherung wiederherstellen.")
        .arg(path, why);
}

} // namespace

Outcome<SendJournal> SendJournal::read(const QString &path)
{
    const FileBytes file = readRegularFile(path, MaxBytes);
    if (!file)
        return Outcome<SendJournal>::failure(file.reason());
    SendJournal journal;
    if (!*file)
        return journal;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(**file, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return Outcome<SendJournal>::failure(damaged(path, QStringLiteral("kein JSON")));
    const QJsonObject root = document.object();
    if (root.value(QStringLiteral("format")).toString() != QLatin1String(Format))
        return Outcome<SendJournal>::failure(damaged(path, QStringLiteral("unbekanntes Format")));
    static const QRegularExpression hex(QStringLiteral("^[0-9a-f]{64}$"));
    const QJsonObject portals = root.value(QStringLiteral("portals")).toObject();
    for (auto portal = portals.constBegin(); portal != portals.constEnd(); ++portal) {
        const QJsonObject records = portal.value().toObject();
        for (auto it = records.constBegin(); it != records.constEnd(); ++it) {
            const QJsonObject r = it.value().toObject();
            Sent sent;
            sent.sha256 = r.value(QStringLiteral("sha256")).toString().toLatin1();
            sent.sampleId = r.value(QStringLiteral("sample")).toString();
            sent.etag = r.value(QStringLiteral("etag")).toString();
            sent.sentAt = QDateTime::fromString(r.value(QStringLiteral("sent")).toString(), Qt::ISODate);
            const QJsonObject occurrences = r.value(QStringLiteral("occurrences")).toObject();
            for (auto o = occurrences.constBegin(); o != occurrences.constEnd(); ++o)
                sent.occurrenceIds.insert(o.key(), o.value().toString());
            if (!hex.match(QString::fromLatin1(sent.sha256)).hasMatch() || sent.sampleId.isEmpty()
                || !sent.sentAt.isValid())
                return Outcome<SendJournal>::failure(damaged(path, QStringLiteral("Eintrag \"%1\"").arg(it.key())));
            journal.sent_[portal.key()].insert(it.key(), sent);
        }
    }
    return journal;
}

Outcome<> SendJournal::write(const QString &path) const
{
    QJsonObject portals;
    for (auto portal = sent_.constBegin(); portal != sent_.constEnd(); ++portal) {
        QJsonObject records;
        for (auto it = portal->constBegin(); it != portal->constEnd(); ++it) {
            QJsonObject occurrences;
            for (auto o = it->occurrenceIds.constBegin(); o != it->occurrenceIds.constEnd(); ++o)
                occurrences.insert(o.key(), o.value());
            records.insert(it.key(),
                           QJsonObject{{QStringLiteral("sha256"), QString::fromLatin1(it->sha256)},
                                       {QStringLiteral("sample"), it->sampleId},
                                       {QStringLiteral("occurrences"), occurrences},
                                       {QStringLiteral("etag"), it->etag},
                                       {QStringLiteral("sent"), it->sentAt.toUTC().toString(Qt::ISODate)}});
        }
        portals.insert(portal.key(), records);
    }
    const QJsonObject root{{QStringLiteral("format"), QLatin1String(Format)}, {QStringLiteral("portals"), portals}};
    return writeFileAtomically(path, QJsonDocument(root).toJson(QJsonDocument::Indented), Links::Refuse);
}

SendJournal::State SendJournal::stateOf(const QString &url, const QString &fileName, const QByteArray &bytes) const
{
    return stateOfHash(url, fileName, sha256(bytes));
}

SendJournal::State SendJournal::stateOfHash(const QString &url, const QString &fileName, const QByteArray &hash) const
{
    const Sent *sent = find(url, fileName);
    if (!sent)
        return State::NotSent;
    return sent->sha256 == hash ? State::Sent : State::Changed;
}

const Sent *SendJournal::find(const QString &url, const QString &fileName) const
{
    const auto portal = sent_.constFind(url);
    if (portal == sent_.constEnd())
        return nullptr;
    const auto it = portal->constFind(fileName);
    return it == portal->constEnd() ? nullptr : &*it;
}

void SendJournal::record(const QString &url, const QString &fileName, const Sent &sent)
{
    sent_[url].insert(fileName, sent);
}

QByteArray SendJournal::sha256(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

} // namespace Indicia
