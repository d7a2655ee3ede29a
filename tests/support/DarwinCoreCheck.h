#pragma once

// Reading a Darwin Core Archive back as its receivers do: the zip's files by
// its central directory, and the descriptors against the schemas of the text
// guide and of GBIF's metadata profile (xmllint, no network).
#include <optional>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>
#include <QtEndian>

namespace DarwinCoreCheck {

// The entries of a zip file whose files are stored; empty when the file is
// not such a zip.
inline QMap<QString, QByteArray> unzipStored(const QByteArray &zip)
{
    QMap<QString, QByteArray> files;
    const auto u16 = [&](qsizetype at) { return qFromLittleEndian<quint16>(zip.constData() + at); };
    const auto u32 = [&](qsizetype at) { return qFromLittleEndian<quint32>(zip.constData() + at); };
    const qsizetype end = zip.size() - 22;
    if (end < 0 || u32(end) != 0x06054b50)
        return files;
    qsizetype at = u32(end + 16);
    for (int i = 0; i < u16(end + 10); ++i) {
        if (at + 46 > end || u32(at) != 0x02014b50)
            return {};
        const quint32 size = u32(at + 20), nameLength = u16(at + 28), local = u32(at + 42);
        const QString name = QString::fromUtf8(zip.mid(at + 46, nameLength));
        if (local + 30 > quint32(end) || u32(local) != 0x04034b50 || u16(local + 8) != 0)
            return {};
        files.insert(name, zip.mid(local + 30 + u16(local + 26) + u16(local + 28), size));
        at += 46 + nameLength + u16(at + 30) + u16(at + 32);
    }
    return files;
}

inline QString standardsDir()
{
    return QStringLiteral(NEMBRA_STANDARDS_DIR);
}

// Whether xmllint and the schemas are on this machine.
inline bool canValidate()
{
    return !QStandardPaths::findExecutable(QStringLiteral("xmllint")).isEmpty() && QDir(standardsDir()).exists();
}

inline constexpr auto MetaSchema = "dwc-text/tdwg_dwc_text.xsd";
inline constexpr auto EmlSchema = "eml-gbif-profile-1.2/eml.xsd";

// What xmllint says against the schema (a path below the standards folder);
// empty when the document validates.
inline QString schemaErrors(const QByteArray &document, const char *schema)
{
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("document.xml")));
    if (!file.open(QIODevice::WriteOnly) || file.write(document) != document.size())
        return QStringLiteral("cannot write the document");
    file.close();
    QProcess lint;
    lint.start(QStandardPaths::findExecutable(QStringLiteral("xmllint")),
               {"--nonet", "--noout", "--schema", standardsDir() + u'/' + QLatin1String(schema), file.fileName()});
    if (!lint.waitForFinished(60000))
        return QStringLiteral("xmllint did not finish");
    return lint.exitCode() == 0 ? QString() : QString::fromLocal8Bit(lint.readAllStandardError());
}

} // namespace DarwinCoreCheck
