// A QSettings handle that writes through the settings writer (SettingsFileWriter.h), and the
// checks every write of "config.ini" goes through.
//
// A QSettings object is reentrant, not thread-safe: the stores guard every access to their
// handles with a mutex. QSettings also writes pending changes on its own, from an event it
// posts to itself; that write is handed to the writer thread like every other.
//
// Writes: QSettings saves through QSaveFile, which follows a symbolic link and replaces the
// link's target. A settings file that is a link is therefore first replaced by a regular file
// of its own holding what the target held, so the write lands there and the target stays as
// it was. QSettings also fails silently (the user's change would be lost at exit without a
// word): after every write its status is checked and a failure is logged.
//
// Reads: a file that is not text at all (control characters, or more than one byte in a
// hundred that is not UTF-8) would be parsed into whatever keys QSettings makes out of the
// bytes and written back so. The first handle on a file in a run checks it: such a file is logged once, set aside as
// "<name>.unreadable-<YYYYMMDD-HHMMSS>" and the settings start from their defaults. A text
// file with lines QSettings cannot parse (one cut short, say) keeps every key it could read.
// QSettings' status keeps such a parse error for good; only an access error means that a
// write failed.
#pragma once

#include <QDateTime>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QTextCodec>

#include <cstdio>
#include <memory>

#include "SettingsFileWriter.h"

namespace lumi {

inline const QLoggingCategory& settingsFileLog()
{
    static const QLoggingCategory category("lumi.settings.file");
    return category;
}

// Replaces `fileName` by a regular file with the content of its target when it is a symbolic
// link (a target that is not a regular file gives an empty file). False when the link could
// not be replaced; the caller then does not write.
inline bool replaceSettingsLink(const QString& fileName)
{
    const QFileInfo info(fileName);
    if (!info.isSymLink()) {
        return true;
    }
    constexpr qint64 kMaxSettingsBytes = 16 * 1024 * 1024;
    QByteArray content;
    const QFileInfo target(info.symLinkTarget());
    if (target.isFile()) {
        QFile in(target.absoluteFilePath());
        if (in.open(QIODevice::ReadOnly)) {
            content = in.read(kMaxSettingsBytes);
        }
    }
    QTemporaryFile replacement(info.absolutePath() + QStringLiteral("/.") + info.fileName() +
                               QStringLiteral(".XXXXXX"));
    if (!replacement.open() || replacement.write(content) != content.size() || !replacement.flush() ||
        std::rename(QFile::encodeName(replacement.fileName()).constData(), QFile::encodeName(fileName).constData()) !=
            0) {
        qCWarning(settingsFileLog) << "The settings file" << fileName
                                   << "is a link and could not be replaced; settings are not saved";
        return false;
    }
    replacement.setAutoRemove(false);
    qCWarning(settingsFileLog) << "The settings file" << fileName << "was a link to" << target.absoluteFilePath()
                               << "; it is replaced by a file of its own, the target is left alone";
    return true;
}

// Sets `fileName` aside when QSettings cannot parse it (once per file and run, before the
// first handle reads it); returns `fileName`.
inline QString setAsideUnreadableSettings(const QString& fileName)
{
    static QMutex lock;
    static QSet<QString> checked;
    const QString path = QFileInfo(fileName).absoluteFilePath();
    QMutexLocker locker(&lock);
    if (checked.contains(path)) {
        return fileName;
    }
    checked.insert(path);
    if (!QFileInfo(path).isFile()) {
        return fileName;
    }
    // Only the bytes are looked at: a QSettings reading it here would leave its parse in
    // QSettings' shared cache, decoded without the handles' codec.
    QByteArray bytes;
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            return fileName;
        }
        bytes = file.read(16 * 1024 * 1024);
    }
    // Text: no control characters but tab and line ends, and (a few letters of another
    // encoding aside) UTF-8.
    bool control = false;
    for (const char c : qAsConst(bytes)) {
        control = control || (uchar(c) < 0x20 && c != '\t' && c != '\n' && c != '\r');
    }
    QTextCodec::ConverterState state;
    QTextCodec::codecForName("UTF-8")->toUnicode(bytes.constData(), bytes.size(), &state);
    if (!control && state.invalidChars <= bytes.size() / 100) {
        return fileName;
    }
    const QString aside =
        path + QStringLiteral(".unreadable-") + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    if (std::rename(QFile::encodeName(path).constData(), QFile::encodeName(aside).constData()) == 0) {
        qCWarning(settingsFileLog) << "The settings file" << path << "could not be read; it is kept as" << aside
                                   << "and the settings start from their defaults";
    } else {
        qCWarning(settingsFileLog) << "The settings file" << path
                                   << "could not be read and could not be set aside; the settings start from what could be read";
    }
    return fileName;
}

// Logs a failed write of `handle`. QSettings keeps the first error it met, so once a write
// has failed every later write is reported too. True when no error is known.
inline bool reportSettingsStatus(const QSettings& handle)
{
    if (handle.status() != QSettings::AccessError) {
        return true; // a parse error of the file as it was read is no failed write
    }
    qCWarning(settingsFileLog) << "Could not write the settings file" << handle.fileName()
                               << "(access error); changes are kept only until the program ends";
    return false;
}

// Writes the handle's pending changes now, through the checks above. True when the file was
// written (or nothing needed writing).
inline bool syncSettings(QSettings* handle)
{
    if (!replaceSettingsLink(handle->fileName())) {
        return false;
    }
    handle->sync();
    return reportSettingsStatus(*handle);
}

class GuardedSettings : public QSettings {
public:
    explicit GuardedSettings(const QString& fileName)
        : QSettings(setAsideUnreadableSettings(fileName), QSettings::IniFormat)
    {
        prepareSettingsWrites(fileName);
    }
    ~GuardedSettings() override
    {
        // The base class would write pending changes without the checks.
        syncSettings(this);
    }

protected:
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::UpdateRequest) {
            // QSettings' own deferred write goes to the writer thread like every other.
            requestSettingsWrite(fileName());
            return true;
        }
        return QSettings::event(event);
    }
};

// The program's "config.ini" in its data folder.
inline QString configFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/config.ini");
}

// A guarded handle of its own on "config.ini" with `group` begun. The codec is the stores',
// so a write through it keeps every other key's bytes as they are; it writes through the same
// checks as the stores' handles when it is destroyed.
inline std::unique_ptr<QSettings> openConfigHandle(const QString& group)
{
    std::unique_ptr<QSettings> handle = std::make_unique<GuardedSettings>(configFilePath());
    handle->setIniCodec("UTF-8");
    handle->beginGroup(group);
    return handle;
}

} // namespace lumi
