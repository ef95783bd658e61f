#include "UnzipController.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QProcess>
#include <QtEndian>

Q_LOGGING_CATEGORY(lcUnzip, "lumi.unzip")

namespace {

// Little-endian readers over a byte buffer, bounds-checked by the callers.
quint16 u16(const QByteArray& data, qint64 at)
{
    return qFromLittleEndian<quint16>(reinterpret_cast<const uchar*>(data.constData() + at));
}
quint32 u32(const QByteArray& data, qint64 at)
{
    return qFromLittleEndian<quint32>(reinterpret_cast<const uchar*>(data.constData() + at));
}
quint64 u64(const QByteArray& data, qint64 at)
{
    return qFromLittleEndian<quint64>(reinterpret_cast<const uchar*>(data.constData() + at));
}

bool readAt(QFile& file, qint64 offset, qint64 length, QByteArray* out)
{
    if (offset < 0 || length < 0 || offset + length > file.size() || !file.seek(offset)) {
        return false;
    }
    *out = file.read(length);
    return out->size() == length;
}

// Why a name may not be unpacked ("" when it may).
QString unsafeName(const QByteArray& raw)
{
    if (raw.isEmpty()) {
        return QStringLiteral("empty name");
    }
    if (raw.contains('\0')) {
        return QStringLiteral("NUL in name");
    }
    if (raw.contains('\\')) {
        return QStringLiteral("\"\\\" in name");
    }
    if (raw.startsWith('/') || (raw.size() >= 2 && raw.at(1) == ':')) {
        return QStringLiteral("absolute name");
    }
    for (const QByteArray& part : raw.split('/')) {
        if (part == "..") {
            return QStringLiteral("\"..\" in name");
        }
    }
    return QString();
}

} // namespace

bool UnzipController::listSafeEntries(const QString& archivePath, QStringList* names, QString* reason)
{
    auto refuse = [reason](const QString& why) {
        if (reason) {
            *reason = why;
        }
        return false;
    };
    QFile file(archivePath);
    if (!file.open(QIODevice::ReadOnly)) {
        return refuse(QStringLiteral("cannot open: ") + file.errorString());
    }
    // The end-of-central-directory record lies in the last 22 + 65535 bytes.
    const qint64 tailLength = qMin<qint64>(file.size(), 22 + 65535);
    QByteArray tail;
    if (tailLength < 22 || !readAt(file, file.size() - tailLength, tailLength, &tail)) {
        return refuse(QStringLiteral("too short for a zip archive"));
    }
    qint64 eocd = -1;
    for (qint64 at = tail.size() - 22; at >= 0; --at) {
        if (u32(tail, at) == 0x06054b50u) {
            eocd = at;
            break;
        }
    }
    if (eocd < 0) {
        return refuse(QStringLiteral("no end of central directory"));
    }
    quint64 entries = u16(tail, eocd + 10);
    quint64 directorySize = u32(tail, eocd + 12);
    quint64 directoryOffset = u32(tail, eocd + 16);
    if (entries == 0xFFFF || directorySize == 0xFFFFFFFFu || directoryOffset == 0xFFFFFFFFu) {
        // Zip64: the locator sits just before the end record.
        const qint64 locatorAt = file.size() - tailLength + eocd - 20;
        QByteArray locator;
        QByteArray record;
        if (!readAt(file, locatorAt, 20, &locator) || u32(locator, 0) != 0x07064b50u ||
            !readAt(file, qint64(u64(locator, 8)), 56, &record) || u32(record, 0) != 0x06064b50u) {
            return refuse(QStringLiteral("damaged zip64 directory"));
        }
        entries = u64(record, 32);
        directorySize = u64(record, 40);
        directoryOffset = u64(record, 48);
    }
    QByteArray directory;
    if (directorySize > quint64(file.size()) || !readAt(file, qint64(directoryOffset), qint64(directorySize), &directory)) {
        return refuse(QStringLiteral("central directory outside the file"));
    }
    qint64 at = 0;
    QStringList found;
    for (quint64 i = 0; i < entries; ++i) {
        if (at + 46 > directory.size() || u32(directory, at) != 0x02014b50u) {
            return refuse(QStringLiteral("truncated central directory"));
        }
        const quint16 madeBy = u16(directory, at + 4);
        const quint16 nameLength = u16(directory, at + 28);
        const quint16 extraLength = u16(directory, at + 30);
        const quint16 commentLength = u16(directory, at + 32);
        const quint32 external = u32(directory, at + 38);
        if (at + 46 + nameLength + extraLength + commentLength > directory.size()) {
            return refuse(QStringLiteral("truncated central directory"));
        }
        const QByteArray name = directory.mid(at + 46, nameLength);
        const QString why = unsafeName(name);
        if (!why.isEmpty()) {
            return refuse(why + QStringLiteral(": ") + QString::fromLatin1(name.toPercentEncoding("/")));
        }
        // Unix hosts keep the file type in the high half of the external attributes.
        const quint32 mode = external >> 16;
        if ((madeBy >> 8) == 3 && (mode & 0170000u) == 0120000u) {
            return refuse(QStringLiteral("symbolic link: ") + QString::fromUtf8(name));
        }
        found << QString::fromUtf8(name);
        at += 46 + nameLength + extraLength + commentLength;
    }
    if (names) {
        *names = found;
    }
    return true;
}

bool UnzipController::extractArchive(QString archivePath, QString destination, bool namedFolder)
{
    if (!QFileInfo(archivePath).isFile()) {
        qCInfo(lcUnzip) << "file is not exists gan";
        return false;
    }
    QString reason;
    if (!listSafeEntries(archivePath, nullptr, &reason)) {
        qCWarning(lcUnzip) << "archive refused:" << archivePath << reason;
        return false;
    }
    const QString name = archivePath.split(QLatin1Char('/')).last().split(QLatin1Char('.')).first();
    const QString target = namedFolder ? destination + QLatin1Char('/') + name : destination;
    if (!QDir().mkpath(target)) {
        qCWarning(lcUnzip) << "cannot create" << target;
        return false;
    }
    qCDebug(lcUnzip) << "destination folder: " << target;

    QProcess unzip;
    unzip.setProcessChannelMode(QProcess::MergedChannels);
    unzip.start(QStringLiteral("/usr/bin/unzip"),
                {QStringLiteral("-o"), archivePath, QStringLiteral("-d"), target}, QIODevice::ReadWrite);
    if (!unzip.waitForStarted(10000)) {
        qCWarning(lcUnzip) << "unzip did not start:" << unzip.errorString();
        return false;
    }
    // Its output is only read so that a long listing never blocks it on a full pipe.
    QByteArray output;
    QElapsedTimer clock;
    clock.start();
    while (!unzip.waitForFinished(200)) {
        output += unzip.readAll().right(4096);
        if (clock.elapsed() > kUnzipTimeoutMs) {
            unzip.kill();
            unzip.waitForFinished(5000);
            qCWarning(lcUnzip) << "unzip stopped after" << kUnzipTimeoutMs << "ms:" << archivePath;
            return false;
        }
    }
    output += unzip.readAll();
    // 0: done; 1: done with warnings (unzip's own words).
    const bool ok = unzip.exitStatus() == QProcess::NormalExit && (unzip.exitCode() == 0 || unzip.exitCode() == 1);
    if (!ok) {
        qCWarning(lcUnzip) << "unzip failed, exit code" << unzip.exitCode() << output.right(1024);
    }
    return ok;
}
