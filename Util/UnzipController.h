// UnzipController: unpacks a downloaded zip archive into a folder, read in the program itself
// (QuaZip), so that nothing but regular files and folders below the target is ever written.
//
// The whole central directory is checked before anything is written: an entry whose name is
// absolute or holds a "..", a "\" or a NUL, an entry marked as anything but a regular file or
// a folder (a symbolic link, a device, ...) whatever system the archive says made it, an
// encrypted entry, or declared sizes over the limits refuse the whole archive. The entries are
// then unpacked into a fresh folder beside the target, counting the bytes really written
// against the same limits, and only a complete unpacking is moved into the target (entries of
// the same names replaced, anything else left in place, a link met in the target replaced
// rather than followed). A refused or failed archive leaves nothing behind.
#pragma once

#include <QString>
#include <QStringList>

// What one archive may unpack to.
struct UnzipLimits {
    qint64 maxEntryBytes = qint64(1) << 30; // one unpacked file
    qint64 maxTotalBytes = qint64(2) << 30; // the whole archive unpacked
    int maxEntries = 65535;
    // Above ratioFloorBytes in all, the archive may unpack to at most this many times
    // its own size: the AI model and effect packs come near 1:1 (weights, images), a
    // zip bomb at 1000:1.
    qint64 maxRatio = 100;
    qint64 ratioFloorBytes = qint64(64) << 20;
};

class UnzipController {
public:
    using Limits = UnzipLimits;

    UnzipController() = default;

    // Unpacks into `destination` (flag false) or into destination + "/" + the archive's name
    // up to its first "." (flag true). False for a missing archive (nothing created), a
    // refused archive or a failed unpacking (nothing written in either case).
    static bool extractArchive(QString archivePath, QString destination, bool namedFolder);
    static bool extractArchive(const QString& archivePath, const QString& destination, bool namedFolder,
                               const Limits& limits, QString* reason);

    // The entry names of an archive's central directory; false when the archive cannot be
    // read as a zip or an entry is refused (`reason` says which).
    static bool listSafeEntries(const QString& archivePath, QStringList* names, QString* reason,
                                const Limits& limits = Limits());
};
