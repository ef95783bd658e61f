/*
 * Unpacks a zip archive in two passes, so that one refused on the way leaves the target as it was.
 * scanArchive first checks the names, types and declared sizes in the central directory;
 * unpackInto then writes the data into a fresh folder beside the target. The finished tree is
 * moved in by one rename when the target is new, and by mergeInto otherwise. Both passes walk the
 * archive in the same order, because the second finds its checked Entry by position.
 * listSafeEntries stops after the first pass.
 */
#include "UnzipController.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <cstdio>
#include <quazip.h>
#include <quazipfile.h>
#include <quazipfileinfo.h>

Q_LOGGING_CATEGORY(lcUnzip, "lumi.unzip")

namespace {

// One entry as it will be written: its path parts below the target, and whether it is a folder.
struct Entry {
    // Holds no empty, "." or ".." part, and after a successful checkName at least one part.
    QStringList parts;
    bool folder = false;
};

// Why a name may not be unpacked ("" when it may); the path parts otherwise.
QString checkName(const QString& name, QStringList* parts)
{
    if (name.isEmpty()) {
        return QStringLiteral("empty name");
    }
    if (name.contains(QChar(0))) {
        return QStringLiteral("NUL in name");
    }
    // Zip names are separated by "/"; a backslash would be a separator on some systems and a plain
    // character on others.
    if (name.contains(QLatin1Char('\\'))) {
        return QStringLiteral("\"\\\" in name");
    }
    // The second test catches drive prefixes such as "C:", and with them any name whose second
    // character is a colon.
    if (name.startsWith(QLatin1Char('/')) || (name.size() >= 2 && name.at(1) == QLatin1Char(':'))) {
        return QStringLiteral("absolute name");
    }
    parts->clear();
    for (const QString& part : name.split(QLatin1Char('/'))) {
        // Refused rather than resolved, even where the result would stay below the target, as in
        // "a/../b".
        if (part == QLatin1String("..")) {
            return QStringLiteral("\"..\" in name");
        }
        // Doubled and trailing slashes give empty parts: "a//./b/" becomes "a" and "b".
        if (!part.isEmpty() && part != QLatin1String(".")) {
            *parts << part;
        }
    }
    // A name such as "./" leaves no parts and would stand for the target folder itself.
    return parts->isEmpty() ? QStringLiteral("empty name") : QString();
}

// What the external attributes say the entry is. Unix, and every system that borrowed its
// modes (VMS, Atari, BeOS, AtheOS, and tools on Windows), keep the file type in the high half;
// a type other than a regular file or a folder is refused whatever system made the archive.
QString checkType(const QuaZipFileInfo64& info, bool* folder)
{
    // The mask drops the permission bits: mode 0100644 leaves 0100000, a regular file. Type 0
    // means that no Unix mode was stored; then only a trailing "/" in the name marks a folder.
    const quint32 type = (info.externalAttr >> 16) & 0170000u;
    if (type != 0 && type != 0100000u && type != 0040000u) {
        return type == 0120000u ? QStringLiteral("symbolic link") : QStringLiteral("not a regular file or folder");
    }
    *folder = info.name.endsWith(QLatin1Char('/')) || type == 0040000u;
    // Bit 0 of the flags marks an encrypted entry, and no password is ever supplied here.
    if (info.flags & 1) {
        return QStringLiteral("encrypted entry");
    }
    return QString();
}

// Whether the archive ends with a whole end-of-central-directory record (a download cut short
// does not, even when the entries it kept could still be read).
bool hasCompleteEnd(const QString& archivePath)
{
    QFile file(archivePath);
    // The end record takes 22 bytes without its comment, so a shorter file cannot be an archive.
    if (!file.open(QIODevice::ReadOnly) || file.size() < 22) {
        return false;
    }
    // The comment length is a 16-bit field, so the record must start within the last 22 + 65535 =
    // 65557 bytes.
    const qint64 tailLength = qMin<qint64>(file.size(), 22 + 65535);
    if (!file.seek(file.size() - tailLength)) {
        return false;
    }
    const QByteArray tail = file.read(tailLength);
    // Searches backwards from the last position where a whole record fits, and the first signature
    // met decides.
    for (qint64 at = tail.size() - 22; at >= 0; --at) {
        const auto* p = reinterpret_cast<const uchar*>(tail.constData() + at);
        if (p[0] == 0x50 && p[1] == 0x4b && p[2] == 0x05 && p[3] == 0x06) {
            // Low byte first: 0x05 followed by 0x01 gives 5 + 256 = 261.
            const int commentLength = p[20] | (p[21] << 8);
            // In a tail of 1000 bytes with the record at 978, a comment length of 0 ends at 1000
            // and passes; a length of 10 would end at 1010, so the file was cut short.
            return at + 22 + commentLength <= tail.size();
        }
    }
    return false;
}

QString bytes(qint64 count)
{
    return QString::number(count) + QStringLiteral(" bytes");
}

// Reads and checks the central directory (names, types, declared sizes).
bool scanArchive(QuaZip& zip, qint64 archiveSize, const UnzipController::Limits& limits, QList<Entry>* entries,
                 QString* reason)
{
    // The allowance grows with the archive but has a floor and a cap. With a ratio of 100, a floor
    // of 50 MB and a cap of 1000 MB, say, archives of 0.1, 2 and 20 MB may unpack to 50, 200 and
    // 1000 MB. extractArchive repeats this formula for the second pass, so the two must be changed
    // together.
    const qint64 allowedTotal = qMin(limits.maxTotalBytes, qMax(limits.ratioFloorBytes, archiveSize * limits.maxRatio));
    qint64 total = 0;
    bool more = zip.goToFirstFile();
    for (; more; more = zip.goToNextFile()) {
        QuaZipFileInfo64 info;
        if (!zip.getCurrentFileInfo(&info)) {
            *reason = QStringLiteral("damaged central directory");
            return false;
        }
        // Tested before the entry is added, so exactly maxEntries entries are still accepted.
        if (entries->size() >= limits.maxEntries) {
            *reason = QStringLiteral("more than %1 entries").arg(limits.maxEntries);
            return false;
        }
        Entry entry;
        QString why = checkName(info.name, &entry.parts);
        if (why.isEmpty()) {
            why = checkType(info, &entry.folder);
        }
        // The refused name is percent-encoded, with "/" kept, so that control characters in it do
        // not reach the log as they are.
        if (!why.isEmpty()) {
            *reason = why + QStringLiteral(": ") + QString::fromLatin1(info.name.toUtf8().toPercentEncoding("/"));
            return false;
        }
        const qint64 size = qint64(info.uncompressedSize);
        // The declared size is unsigned; one beyond the signed 64-bit range turns negative in the
        // conversion and is caught by the first test.
        if (size < 0 || size > limits.maxEntryBytes) {
            *reason = QStringLiteral("%1 unpacks to more than %2").arg(info.name, bytes(limits.maxEntryBytes));
            return false;
        }
        // Both operands are already bounded, total by allowedTotal and size by maxEntryBytes, so
        // the sum cannot overflow unless the limits come near the 64-bit range.
        total += size;
        if (total > allowedTotal) {
            *reason = QStringLiteral("unpacks to more than %1").arg(bytes(allowedTotal));
            return false;
        }
        entries->append(entry);
    }
    // goToNextFile returns false at the end and on an error alike; only the error code tells a
    // complete walk from a broken one.
    if (zip.getZipError() != UNZ_OK) {
        *reason = QStringLiteral("damaged central directory (error %1)").arg(zip.getZipError());
        return false;
    }
    return true;
}

// Unpacks every entry into `root`, a fresh folder that holds only what this call made.
bool unpackInto(QuaZip& zip, const QList<Entry>& entries, const QString& root, qint64 allowedTotal,
                const UnzipController::Limits& limits, QString* reason)
{
    // One buffer serves all the entries, so memory use does not depend on their sizes.
    QByteArray buffer(64 * 1024, Qt::Uninitialized);
    qint64 total = 0;
    int index = 0;
    for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile(), ++index) {
        // Guards the lookup by position in case this walk meets more entries than the scan did.
        if (index >= entries.size()) {
            *reason = QStringLiteral("the archive changed while it was read");
            return false;
        }
        const Entry& entry = entries.at(index);
        // Built from the checked parts, never from the name in the archive, so the path stays
        // below root.
        const QString path = root + QLatin1Char('/') + entry.parts.join(QLatin1Char('/'));
        if (entry.folder) {
            if (!QDir().mkpath(path)) {
                *reason = QStringLiteral("cannot create the folder ") + entry.parts.join(QLatin1Char('/'));
                return false;
            }
            continue;
        }
        // An archive may hold "a/b.txt" without an entry for "a", so the parent folders are made
        // here as well.
        if (!QDir().mkpath(QFileInfo(path).path())) {
            *reason = QStringLiteral("cannot create the folder of ") + entry.parts.join(QLatin1Char('/'));
            return false;
        }
        QuaZipFile in(&zip);
        if (!in.open(QIODevice::ReadOnly)) {
            *reason = QStringLiteral("cannot read %1 (error %2)").arg(entry.parts.join(QLatin1Char('/'))).arg(in.getZipError());
            return false;
        }
        QFile out(path);
        // When two entries share a path, the later file replaces the earlier one; a file whose
        // path is already a folder is refused.
        if (QFileInfo(path).isDir() || !out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            *reason = QStringLiteral("cannot write ") + entry.parts.join(QLatin1Char('/'));
            return false;
        }
        qint64 written = 0;
        for (;;) {
            const qint64 got = in.read(buffer.data(), buffer.size());
            if (got < 0) {
                *reason = QStringLiteral("damaged data in ") + entry.parts.join(QLatin1Char('/'));
                return false;
            }
            if (got == 0) {
                break;
            }
            written += got;
            total += got;
            // The scan saw only declared sizes, and the data may unpack to more, so the real bytes
            // are counted too. The test stands before the write, so the excess does not reach the
            // disk.
            if (written > limits.maxEntryBytes || total > allowedTotal) {
                *reason = QStringLiteral("unpacks to more than %1").arg(bytes(written > limits.maxEntryBytes ? limits.maxEntryBytes : allowedTotal));
                return false;
            }
            if (out.write(buffer.constData(), got) != got) {
                *reason = QStringLiteral("cannot write %1: %2").arg(entry.parts.join(QLatin1Char('/')), out.errorString());
                return false;
            }
        }
        // The checksum is compared when the entry is closed, so the error code must be read after
        // this call.
        in.close();
        if (in.getZipError() != UNZ_OK) { // a checksum that does not match, among others
            *reason = QStringLiteral("damaged data in %1 (error %2)").arg(entry.parts.join(QLatin1Char('/'))).arg(in.getZipError());
            return false;
        }
        // QFile buffers its writes; a full disk may show only here, and the destructor would not
        // report it.
        if (!out.flush()) {
            *reason = QStringLiteral("cannot write %1: %2").arg(entry.parts.join(QLatin1Char('/')), out.errorString());
            return false;
        }
    }
    if (zip.getZipError() != UNZ_OK) {
        *reason = QStringLiteral("damaged archive (error %1)").arg(zip.getZipError());
        return false;
    }
    return true;
}

// Both paths must be on one file system. QFile::rename would not do, since it refuses a
// destination that exists.
bool renameOver(const QString& from, const QString& to)
{
    // rename(2) replaces a file or a link at `to` itself, never what a link points at.
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

// Removes whatever stands at `path` (a link itself, not its target).
bool removeEntry(const QFileInfo& at)
{
    // isDir() follows links, so without the second test the contents of a linked folder would be
    // deleted.
    if (at.isDir() && !at.isSymLink()) {
        return QDir(at.absoluteFilePath()).removeRecursively();
    }
    return QFile::remove(at.absoluteFilePath());
}

// Moves the unpacked tree `from` into `to`, replacing entries of the same names.
bool mergeInto(const QString& from, const QString& to, QString* reason)
{
    // Hidden and System bring in dot files and the like; entries not listed here would be deleted
    // with the temporary folder.
    const QFileInfoList items = QDir(from).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QFileInfo& item : items) {
        const QString destination = to + QLatin1Char('/') + item.fileName();
        const QFileInfo there(destination);
        // exists() is false for a link whose target is missing, so links are asked for separately.
        const bool exists = there.exists() || there.isSymLink();
        if (item.isDir()) {
            // A link to a folder is replaced and not entered, since merging through it would write
            // outside the target.
            if (exists && (there.isSymLink() || !there.isDir())) {
                qCWarning(lcUnzip) << "replacing" << destination << "by a folder";
                if (!removeEntry(there)) {
                    *reason = QStringLiteral("cannot remove ") + destination;
                    return false;
                }
            } else if (exists) {
                // Folder meets folder: the contents are merged and existing entries with other
                // names stay. The source folder itself is left behind for the temporary folder's
                // removal.
                if (!mergeInto(item.absoluteFilePath(), destination, reason)) {
                    return false;
                }
                continue;
            }
        } else if (exists && there.isDir() && !there.isSymLink() && !removeEntry(there)) {
            *reason = QStringLiteral("cannot remove ") + destination;
            return false;
        }
        // Reached when the destination is free, or when a file replaces a file or a link, which
        // the rename does in one step.
        if (!renameOver(item.absoluteFilePath(), destination)) {
            *reason = QStringLiteral("cannot move %1 into place").arg(destination);
            return false;
        }
    }
    return true;
}

// The topmost folder of `path` that does not exist yet ("" when `path` exists).
QString firstMissingFolder(const QString& path)
{
    QString missing;
    QString at = QDir::cleanPath(QDir(path).absolutePath());
    // Climbs until something exists: for /a/b/c with only /a present the result is /a/b. A
    // dangling link counts as present, because it was not made here.
    while (!QFileInfo::exists(at) && !QFileInfo(at).isSymLink()) {
        missing = at;
        const QString up = QFileInfo(at).path();
        // The root is its own parent, so the climb has to end there.
        if (up == at) {
            break;
        }
        at = up;
    }
    return missing;
}

} // namespace

bool UnzipController::listSafeEntries(const QString& archivePath, QStringList* names, QString* reason, const Limits& limits)
{
    QString why;
    QuaZip zip(archivePath);
    zip.setFileNameCodec("UTF-8");
    QList<Entry> entries;
    // Both output pointers may be null. The names are replaced only when the whole scan succeeds,
    // while the reason is always written, as an empty text on success.
    if (!hasCompleteEnd(archivePath) || !zip.open(QuaZip::mdUnzip)) {
        why = QStringLiteral("not a readable zip archive (error %1)").arg(zip.getZipError());
    } else if (scanArchive(zip, QFileInfo(archivePath).size(), limits, &entries, &why) && names) {
        names->clear();
        for (const Entry& entry : entries) {
            *names << entry.parts.join(QLatin1Char('/'));
        }
    }
    if (reason) {
        *reason = why;
    }
    return why.isEmpty();
}

bool UnzipController::extractArchive(QString archivePath, QString destination, bool namedFolder)
{
    // Uses the default limits; the reason for a failure goes only to the log.
    return extractArchive(archivePath, destination, namedFolder, Limits(), nullptr);
}

bool UnzipController::extractArchive(const QString& archivePath, const QString& destination, bool namedFolder,
                                     const Limits& limits, QString* reasonOut)
{
    QString reason;
    // Logs the reason, hands it to the caller and returns false, so a failing step can leave with
    // one return. On success reasonOut is not touched.
    auto refuse = [&](const QString& why) {
        qCWarning(lcUnzip).noquote() << "archive refused:" << archivePath << "-" << why;
        if (reasonOut) {
            *reasonOut = why;
        }
        return false;
    };
    if (!QFileInfo(archivePath).isFile()) {
        qCInfo(lcUnzip) << "file is not exists gan";
        return refuse(QStringLiteral("no such file"));
    }
    QuaZip zip(archivePath);
    zip.setFileNameCodec("UTF-8");
    if (!hasCompleteEnd(archivePath) || !zip.open(QuaZip::mdUnzip)) {
        return refuse(QStringLiteral("not a readable zip archive (error %1)").arg(zip.getZipError()));
    }
    const qint64 archiveSize = QFileInfo(archivePath).size();
    QList<Entry> entries;
    if (!scanArchive(zip, archiveSize, limits, &entries, &reason)) {
        return refuse(reason);
    }

    // Takes the file name up to its first dot: "/tmp/pack.v2.zip" gives "pack".
    const QString name = archivePath.split(QLatin1Char('/')).last().split(QLatin1Char('.')).first();
    const QString target = QDir::cleanPath(namedFolder ? destination + QLatin1Char('/') + name : destination);
    qCDebug(lcUnzip) << "destination folder: " << target;
    // Must be asked separately, because exists() and isDir() below follow links and would accept a
    // link to a folder.
    if (QFileInfo(target).isSymLink()) {
        return refuse(QStringLiteral("the target folder is a symbolic link: ") + target);
    }
    if (QFileInfo::exists(target) && !QFileInfo(target).isDir()) {
        return refuse(QStringLiteral("the target is not a folder: ") + target);
    }

    // The fresh folder sits beside the target, so that moving it in is a rename.
    const QString parent = QFileInfo(target).path();
    // Has to be found before mkpath, after which nothing would be missing. It is empty when the
    // parent was already there, and cleanUp then removes nothing.
    const QString madeParent = firstMissingFolder(parent);
    auto cleanUp = [&] {
        if (!madeParent.isEmpty()) {
            QDir(madeParent).removeRecursively();
        }
    };
    if (!QDir().mkpath(parent)) {
        cleanUp();
        return refuse(QStringLiteral("cannot create ") + parent);
    }
    {
        // Deleted with its contents at the end of this block, which also clears what a merge
        // leaves behind.
        QTemporaryDir fresh(parent + QStringLiteral("/.unpacking-XXXXXX"));
        if (!fresh.isValid()) {
            cleanUp();
            return refuse(QStringLiteral("cannot create a folder in ") + parent);
        }
        const qint64 allowedTotal =
            qMin(limits.maxTotalBytes, qMax(limits.ratioFloorBytes, archiveSize * limits.maxRatio));
        if (!unpackInto(zip, entries, fresh.path(), allowedTotal, limits, &reason)) {
            fresh.remove();
            cleanUp();
            return refuse(reason);
        }
        zip.close();
        // A new target appears complete, through a single rename, or not at all.
        if (!QFileInfo::exists(target)) {
            // A temporary folder is made for its owner alone; the target is an ordinary one.
            QFile::setPermissions(fresh.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                                    QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
            if (!renameOver(fresh.path(), target)) {
                fresh.remove();
                cleanUp();
                return refuse(QStringLiteral("cannot move the unpacked folder to ") + target);
            }
            fresh.setAutoRemove(false);
        } else if (!mergeInto(fresh.path(), target, &reason)) {
            // No cleanUp is needed, since an existing target means that no parent folder was made.
            // Entries merged before the failure stay in the target.
            return refuse(reason);
        }
    }
    return true;
}
