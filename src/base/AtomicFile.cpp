#include "AtomicFile.h"

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

namespace {

void syncFolder(const QString &path)
{
    const QByteArray folder = nativeName(QFileInfo(path).absolutePath());
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

} // namespace

QString fileErrorText(int errorNumber)
{
    switch (errorNumber) {
    case ENOSPC:
        return QStringLiteral("Auf dem Datenträger ist kein Platz mehr frei.");
    case EDQUOT:
        return QStringLiteral("Das Speicherkontingent auf dem Datenträger ist erschöpft.");
    case EACCES:
    case EPERM:
        return QStringLiteral("Zugriff verweigert.");
    case EROFS:
        return QStringLiteral("Der Datenträger ist schreibgeschützt.");
    case ENOENT:
    case ENOTDIR:
        return QStringLiteral("Der Ordner existiert nicht.");
    case EIO:
        return QStringLiteral("Ein-/Ausgabefehler beim Schreiben.");
    case EFBIG:
        return QStringLiteral("Die Datei ist zu groß.");
    case EXDEV:
        return QStringLiteral("Ziel und Datei liegen auf verschiedenen Datenträgern.");
    case ELOOP:
        return QStringLiteral("Der Pfad enthält zu viele Verweise (symbolische Links).");
    case ENAMETOOLONG:
        return QStringLiteral("Der Dateiname ist zu lang.");
    case EISDIR:
        return QStringLiteral("An dieser Stelle steht ein Ordner.");
    case EEXIST:
    case ENOTEMPTY:
        return QStringLiteral("Eine Datei dieses Namens gibt es schon.");
    case EBUSY:
    case ETXTBSY:
        return QStringLiteral("Die Datei wird gerade benutzt.");
    case EMFILE:
    case ENFILE:
        return QStringLiteral("Es sind zu viele Dateien geöffnet.");
    case ENOMEM:
        return QStringLiteral("Der Arbeitsspeicher reicht nicht aus.");
    case EMLINK:
        return QStringLiteral("Der Ordner kann keine weiteren Einträge aufnehmen.");
    default:
        return QString();
    }
}

QByteArray nativeName(const QString &path)
{
    QByteArray out;
    out.reserve(path.size());
    const qsizetype n = path.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = path.at(i).unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(path.at(i + 1).unicode())) {
            out += QStringView(path).sliced(i, 2).toUtf8();
            ++i;
        } else if (c >= 0xDC80 && c <= 0xDCFF) {
            out += char(c - 0xDC00); // a byte of the name that was no UTF-8
        } else {
            out += QStringView(path).sliced(i, 1).toUtf8();
        }
    }
    return out;
}

QString fromNativeName(const QByteArray &name)
{
    QString out;
    out.reserve(name.size());
    const auto byte = [&name](qsizetype i) { return quint8(name[i]); };
    const qsizetype n = name.size();
    for (qsizetype i = 0; i < n;) {
        const quint8 b = byte(i);
        int length = b < 0x80        ? 1
            : b >= 0xC2 && b <= 0xDF ? 2
            : b >= 0xE0 && b <= 0xEF ? 3
            : b >= 0xF0 && b <= 0xF4 ? 4
                                     : 0;
        if (length > 1 && i + length <= n) {
            for (int k = 1; k < length; ++k)
                if ((byte(i + k) & 0xC0) != 0x80)
                    length = 0;
            // No overlong forms, no surrogates, nothing beyond U+10FFFF.
            if (length == 3 && ((b == 0xE0 && byte(i + 1) < 0xA0) || (b == 0xED && byte(i + 1) >= 0xA0)))
                length = 0;
            if (length == 4 && ((b == 0xF0 && byte(i + 1) < 0x90) || (b == 0xF4 && byte(i + 1) >= 0x90)))
                length = 0;
        } else if (length > 1) {
            length = 0;
        }
        if (length == 0) {
            out += QChar(char16_t(0xDC00 + b));
            ++i;
        } else {
            out += QString::fromUtf8(name.constData() + i, length);
            i += length;
        }
    }
    return out;
}

QString readableName(const QString &name)
{
    QString out = name;
    for (QChar &c : out)
        if (c.unicode() >= 0xDC80 && c.unicode() <= 0xDCFF)
            c = QChar(char16_t(c.unicode() - 0xDC00)); // read as Latin-1, as old systems wrote names
    return out;
}

// stem cut at a whole character so that stem and tail take at most maxBytes.
static QString cutBefore(QString stem, const QString &tail, qsizetype maxBytes)
{
    const qsizetype room = maxBytes - nativeName(tail).size();
    while (!stem.isEmpty() && nativeName(stem).size() > room) {
        stem.chop(1);
        if (!stem.isEmpty() && stem.back().isHighSurrogate())
            stem.chop(1);
    }
    return stem + tail;
}

QString fitName(const QString &name, qsizetype maxBytes)
{
    if (nativeName(name).size() <= maxBytes)
        return name;
    // The extension stays, so that the name keeps its kind.
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString ext = dot > 0 && name.size() - dot <= 16 ? name.mid(dot) : QString();
    return cutBefore(name.left(name.size() - ext.size()), ext, maxBytes);
}

namespace {

// The marker of the program's temporary files: a hidden name that no person
// gives a file, so that removing stale ones never touches a user's file.
const QString TemporaryMarker = QStringLiteral(".nembra-tmp-");

// The longest name a file system here takes, in bytes.
constexpr qsizetype MaxNameBytes = 255;

QString temporaryPrefix(const QString &name)
{
    // Room for the dot, the marker and six random letters.
    const qsizetype room = MaxNameBytes - 1 - TemporaryMarker.size() - 6;
    return u'.' + fitName(name, room) + TemporaryMarker;
}

QString reasonOf(int errorNumber)
{
    const QString text = fileErrorText(errorNumber);
    return text.isEmpty()
        ? QStringLiteral("Unerwarteter Fehler des Systems (%1: %2).").arg(errorNumber).arg(qt_error_string(errorNumber))
        : text;
}

// A fresh temporary file beside target, made with O_EXCL, with the
// permissions of the file it replaces (or the usual ones, less the umask).
int createTemporary(const QString &target, QString &tempPath)
{
    const QFileInfo info(target);
    mode_t mode = 0666;
    struct stat st { };
    if (::stat(nativeName(target).constData(), &st) == 0)
        mode = st.st_mode & 07777;
    const QString prefix = info.absolutePath() + u'/' + temporaryPrefix(info.fileName());
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        QString suffix;
        for (int i = 0; i < 6; ++i)
            suffix += QLatin1Char(alphabet[QRandomGenerator::global()->bounded(62)]);
        tempPath = prefix + suffix;
        const int fd = ::open(nativeName(tempPath).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

} // namespace

Outcome<> writeFileAtomically(const QString &path, const QByteArray &bytes, Links links)
{
    // A link is followed: the file it names is replaced, the link stays.
    QString target = path;
    if (const QFileInfo info(path); info.isSymLink()) {
        if (links == Links::Refuse)
            return Outcome<>::failure(
                QStringLiteral("An ihrer Stelle steht ein Verweis auf \"%1\"; er wird nicht überschrieben.")
                    .arg(info.symLinkTarget()));
        target = info.symLinkTarget();
    }
    QString temp;
    const int fd = createTemporary(target, temp);
    if (fd < 0)
        return Outcome<>::failure(reasonOf(errno));
    auto fail = [&](int error) {
        ::close(fd);
        ::unlink(nativeName(temp).constData());
        return Outcome<>::failure(reasonOf(error));
    };
    qint64 written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return fail(n < 0 ? errno : ENOSPC);
        written += n;
    }
    // The data is on the disk before the name points at it.
    if (::fsync(fd) != 0)
        return fail(errno);
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(nativeName(temp).constData());
        return Outcome<>::failure(reasonOf(error));
    }
    if (::rename(nativeName(temp).constData(), nativeName(target).constData()) != 0) {
        const int error = errno;
        ::unlink(nativeName(temp).constData());
        return Outcome<>::failure(reasonOf(error));
    }
    syncFolder(target);
    return Outcome<>::success();
}

namespace {

// wholeOnly: a file larger than limit is refused; otherwise its first limit
// bytes are what is read.
FileBytes readRegular(const QString &path, qint64 limit, bool wholeOnly)
{
    const QByteArray name = nativeName(path);
    struct stat st { };
    if (::stat(name.constData(), &st) != 0) {
        if (errno != ENOENT && errno != ENOTDIR)
            return FileBytes::failure(reasonOf(errno));
        return std::optional<QByteArray>();
    }
    const QString tooLarge = QStringLiteral("Die Datei ist größer als %1 MB.").arg(limit / (1024 * 1024));
    // Only a regular file is read: a FIFO would block the start, a device
    // would never end. O_NONBLOCK keeps a FIFO swapped in meanwhile from
    // blocking the open.
    if (!S_ISREG(st.st_mode))
        return FileBytes::failure(QStringLiteral("Es ist keine gewöhnliche Datei."));
    if (wholeOnly && st.st_size > limit)
        return FileBytes::failure(tooLarge);
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return FileBytes::failure(reasonOf(errno));
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return FileBytes::failure(QStringLiteral("Es ist keine gewöhnliche Datei."));
    }
    // At most one byte beyond the limit, in case the file grew since.
    QByteArray bytes;
    bytes.resize(qsizetype(qMin<qint64>(st.st_size, limit)) + 1);
    qsizetype got = 0;
    for (;;) {
        if (got == bytes.size()) {
            if (got > limit)
                break;
            bytes.resize(qMin<qsizetype>(bytes.size() * 2, qsizetype(limit) + 1));
        }
        const ssize_t n = ::read(fd, bytes.data() + got, size_t(bytes.size() - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int error = errno;
            ::close(fd);
            return FileBytes::failure(reasonOf(error));
        }
        if (n == 0)
            break;
        got += n;
    }
    ::close(fd);
    bytes.truncate(got);
    if (got > limit) {
        if (wholeOnly)
            return FileBytes::failure(tooLarge);
        bytes.truncate(qsizetype(limit));
    }
    return std::optional<QByteArray>(std::move(bytes));
}

} // namespace

FileBytes readRegularFile(const QString &path, qint64 limit)
{
    return readRegular(path, limit, true);
}

FileBytes readRegularFileHead(const QString &path, qint64 bytes)
{
    return readRegular(path, bytes, false);
}

Outcome<QString> keepUnderFreeName(const QString &from, const QString &dir, const QString &stem, const QString &ext)
{
    const QByteArray source = nativeName(from);
    // A vanished file is named as such, not as a missing folder.
    struct stat st { };
    if (::lstat(source.constData(), &st) != 0 && errno == ENOENT)
        return Outcome<QString>::failure(QStringLiteral("Die Datei existiert nicht mehr."));
    for (int n = 1; n < 10000; ++n) {
        // A long stem is shortened to leave room for the number.
        const QString to = dir
            + cutBefore(stem, (n == 1 ? QString() : QStringLiteral("-%1").arg(n)) + ext, MaxNameBytes);
        const QByteArray target = nativeName(to);
        int rc = ::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE);
        if (rc != 0 && errno == EINVAL) {
            // A file system without the flag: a second name, then the first goes.
            rc = ::link(source.constData(), target.constData());
            if (rc == 0)
                ::unlink(source.constData());
        }
        if (rc == 0) {
            syncFolder(to);
            return to;
        }
        if (errno != EEXIST)
            return Outcome<QString>::failure(reasonOf(errno));
    }
    return Outcome<QString>::failure(reasonOf(EEXIST));
}

void removeStaleTemporaries(const QString &folder, const QStringList &namePatterns)
{
    QStringList wildcards;
    for (const QString &pattern : namePatterns)
        wildcards.append(temporaryPrefix(pattern) + QStringLiteral("??????"));
    static const QRegularExpression suffix(QRegularExpression::escape(TemporaryMarker)
                                           + QStringLiteral("[A-Za-z0-9]{6}$"));
    const QDateTime cutoff = QDateTime::currentDateTime().addSecs(-60);
    const QFileInfoList found = QDir(folder).entryInfoList(wildcards, QDir::Files | QDir::Hidden);
    for (const QFileInfo &file : found)
        if (suffix.match(file.fileName()).hasMatch() && file.lastModified() < cutoff)
            QFile::remove(file.absoluteFilePath());
}
