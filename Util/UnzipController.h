// UnzipController: unpacks a downloaded zip archive into a folder with the system's unzip
// program ("/usr/bin/unzip -o <archive> -d <folder>", an argument list, never a shell).
//
// Before unzip runs, the archive's central directory is read and the archive is refused
// (false, nothing written) when it cannot be read in full or when any entry is a symbolic
// link or has a name that is absolute, holds a ".." component, a "\" or a NUL: such an entry
// could write outside the folder. The call waits for unzip to end (kUnzipTimeoutMs at most,
// then stops it) and answers true only when unzip reported success.
#pragma once

#include <QString>
#include <QStringList>

class UnzipController {
public:
    static constexpr int kUnzipTimeoutMs = 300000;

    UnzipController() = default;

    // Unpacks into `destination` (flag false) or into destination + "/" + the archive's name
    // up to its first "." (flag true). False for a missing archive (nothing created), a
    // refused archive, or a failed or stopped unzip run.
    static bool extractArchive(QString archivePath, QString destination, bool namedFolder);

    // The entry names of an archive's central directory; false when the archive cannot be
    // read as a zip or an entry is unsafe (`reason` says which).
    static bool listSafeEntries(const QString& archivePath, QStringList* names, QString* reason);
};
