#include "SendJournal.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include "AtomicFile.h"

#include <cerrno>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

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

namespace {

QByteArray lineOf(const QString &url, const QString &fileName, const Sent &sent)
{
    QJsonObject occurrences;
    for (auto o = sent.occurrenceIds.constBegin(); o != sent.occurrenceIds.constEnd(); ++o)
        occurrences.insert(o.key(), o.value());
    QJsonObject line{{QStringLiteral("url"), url},
                     {QStringLiteral("file"), fileName},
                     {QStringLiteral("sha256"), QString::fromLatin1(sent.sha256)},
                     {QStringLiteral("sample"), sent.sampleId},
                     {QStringLiteral("occurrences"), occurrences},
                     {QStringLiteral("etag"), sent.etag},
                     {QStringLiteral("sent"), sent.sentAt.toUTC().toString(Qt::ISODate)}};
    // Only what differs from a plain line, so earlier journals read the same.
    if (!sent.key.isEmpty())
        line.insert(QStringLiteral("key"), sent.key);
    if (sent.deletedInPortal)
        line.insert(QStringLiteral("deleted"), true);
    if (!sent.complete)
        line.insert(QStringLiteral("complete"), false);
    return QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n';
}

QByteArray header()
{
    return QJsonDocument(QJsonObject{{QStringLiteral("format"), QLatin1String(Format)}}).toJson(QJsonDocument::Compact)
        + '\n';
}

} // namespace

Outcome<SendJournal> SendJournal::read(const QString &path)
{
    const FileBytes file = readRegularFile(path, MaxBytes);
    if (!file)
        return Outcome<SendJournal>::failure(file.reason());
    if (!*file)
        return SendJournal();
    return parse(**file, path);
}

Outcome<SendJournal> SendJournal::parse(const QByteArray &bytes, const QString &path)
{
    SendJournal journal;
    const QList<QByteArray> lines = bytes.split('\n');
    // A file ends with a line break; what follows the last one is a line
    // cut off by a crash, not taken.
    const qsizetype complete = lines.size() - 1;
    if (complete < 1
        || QJsonDocument::fromJson(lines[0]).object().value(QStringLiteral("format")).toString()
            != QLatin1String(Format))
        return Outcome<SendJournal>::failure(damaged(path, QStringLiteral("unbekanntes Format")));
    static const QRegularExpression hex(QStringLiteral("^[0-9a-f]{64}$"));
    for (qsizetype i = 1; i < complete; ++i) {
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(lines[i], &error);
        const QJsonObject r = document.object();
        Sent sent;
        sent.sha256 = r.value(QStringLiteral("sha256")).toString().toLatin1();
        sent.sampleId = r.value(QStringLiteral("sample")).toString();
        sent.etag = r.value(QStringLiteral("etag")).toString();
        sent.sentAt = QDateTime::fromString(r.value(QStringLiteral("sent")).toString(), Qt::ISODate);
        sent.key = r.value(QStringLiteral("key")).toString();
        sent.deletedInPortal = r.value(QStringLiteral("deleted")).toBool(false);
        sent.complete = r.value(QStringLiteral("complete")).toBool(true);
        const QJsonObject occurrences = r.value(QStringLiteral("occurrences")).toObject();
        for (auto o = occurrences.constBegin(); o != occurrences.constEnd(); ++o)
            sent.occurrenceIds.insert(o.key(), o.value().toString());
        const QString url = r.value(QStringLiteral("url")).toString(),
                      name = r.value(QStringLiteral("file")).toString();
        if (error.error != QJsonParseError::NoError || url.isEmpty() || name.isEmpty()
            || !hex.match(QString::fromLatin1(sent.sha256)).hasMatch() || sent.sampleId.isEmpty()
            || !sent.sentAt.isValid())
            return Outcome<SendJournal>::failure(damaged(path, QStringLiteral("Zeile %1").arg(i + 1)));
        journal.sent_[url].insert(name, sent);
        ++journal.lines_;
    }
    return journal;
}

Outcome<> SendJournal::write(const QString &path) const
{
    QByteArray bytes = header();
    for (auto portal = sent_.constBegin(); portal != sent_.constEnd(); ++portal)
        for (auto it = portal->constBegin(); it != portal->constEnd(); ++it)
            bytes += lineOf(portal.key(), it.key(), *it);
    return writeFileAtomically(path, bytes, Links::Refuse);
}

Outcome<> SendJournal::prepare(const QString &path)
{
    const int fd = ::open(nativeName(path).constData(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
        ::close(fd);
        return Outcome<>::success();
    }
    if (errno != ENOENT)
        return Outcome<>::failure(fileErrorText(errno));
    // No journal yet: whether one can be made beside it, leaving nothing.
    QByteArray probe = nativeName(path) + ".XXXXXX";
    const int made = ::mkstemp(probe.data());
    if (made < 0)
        return Outcome<>::failure(fileErrorText(errno));
    ::close(made);
    ::unlink(probe.constData());
    return Outcome<>::success();
}

Outcome<> SendJournal::append(const QString &path, const QString &url, const QString &fileName, const Sent &sent)
{
    record(url, fileName, sent);
    const QByteArray line = lineOf(url, fileName, sent);
    const int fd = ::open(nativeName(path).constData(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        if (errno != ENOENT)
            return Outcome<>::failure(fileErrorText(errno));
        // The first line of a new journal: the file made whole at once.
        ++lines_;
        return writeFileAtomically(path, header() + line, Links::Refuse);
    }
    qsizetype written = 0;
    while (written < line.size()) {
        const ssize_t n = ::write(fd, line.constData() + written, size_t(line.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            const int error = errno;
            ::close(fd);
            return Outcome<>::failure(fileErrorText(error));
        }
        written += n;
    }
    const bool synced = ::fdatasync(fd) == 0;
    const int error = errno;
    ::close(fd);
    if (!synced)
        return Outcome<>::failure(fileErrorText(error));
    ++lines_;
    return Outcome<>::success();
}

int SendJournal::records() const
{
    int n = 0;
    for (const auto &portal : sent_)
        n += int(portal.size());
    return n;
}

SendJournal::State SendJournal::stateOfHash(const QString &url, const QString &fileName, const QByteArray &hash) const
{
    const Sent *sent = find(url, fileName);
    if (!sent)
        return State::NotSent;
    if (sent->deletedInPortal)
        return State::Deleted;
    return sent->sha256 == hash && sent->complete ? State::Sent : State::Changed;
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
