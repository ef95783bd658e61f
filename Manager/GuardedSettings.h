// A QSettings handle whose deferred write takes the lock of the store that owns it, and the
// checks every write of "config.ini" goes through.
//
// A QSettings object is reentrant, not thread-safe. The stores guard every access to their
// handles with a mutex, but QSettings also writes pending changes on its own, from an event
// it posts to itself (delivered on the thread that created the handle). Taking the same mutex
// there keeps that write from running while another thread uses the handle.
//
// Writes: QSettings saves through QSaveFile, which follows a symbolic link and replaces the
// link's target. A settings file that is a link is therefore first replaced by a regular file
// of its own holding what the target held, so the write lands there and the target stays as
// it was. QSettings also fails silently (the user's change would be lost at exit without a
// word): after every write its status is checked and a failure is logged.
#pragma once

#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMutex>
#include <QMutexLocker>
#include <QSettings>
#include <QTemporaryFile>

#include <cstdio>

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

// Logs a failed write of `handle`. QSettings keeps the first error it met, so once a write
// has failed every later write is reported too. True when no error is known.
inline bool reportSettingsStatus(const QSettings& handle)
{
    if (handle.status() == QSettings::NoError) {
        return true;
    }
    qCWarning(settingsFileLog) << "Could not write the settings file" << handle.fileName()
                               << (handle.status() == QSettings::AccessError ? "(access error)" : "(format error)")
                               << "; changes are kept only until the program ends";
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
    GuardedSettings(const QString& fileName, QMutex* lock)
        : QSettings(fileName, QSettings::IniFormat), m_lock(lock)
    {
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
            QMutexLocker locker(m_lock);
            // The deferred write, with the same checks as an explicit one.
            syncSettings(this);
            return true;
        }
        return QSettings::event(event);
    }

private:
    QMutex* m_lock;
};

} // namespace lumi
