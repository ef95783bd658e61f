/*
 * Builds the effect folder tree under the application-data folder, checks which models lie there,
 * and adds sorting and style sheet helpers, all through one shared object. The first singleton()
 * call constructs it, and the constructor creates the folders and sets m_strResourceFolder before
 * anyone gets the pointer. m_Lock guards that creation and the landmark folder setting.
 */
#include "Tool.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMutex>
#include <QMutexLocker>
#include <QStandardPaths>

#include <exception>

#include "UiResources.h"
#include "VexaGstParam.h"

namespace {
Q_LOGGING_CATEGORY(lcTool, "lumi.tool")

Tool* pTool = nullptr;
QMutex m_Lock;

QString appDataFolder()
{
    // Qt derives this path from the organization and application names, so they must be set before
    // the first use of Tool.
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

bool makeFolder(const QString& path)
{
    QDir dir(path);
    // mkpath also succeeds for a folder that is already there, so the tree can be created again at
    // each start.
    if (!dir.mkpath(dir.absolutePath())) {
        qCWarning(lcTool) << "mkpath failed:" << dir.absolutePath();
        return false;
    }
    return true;
}

int integerRate(const VexaGstFrameRate& frameRate)
{
    const int denominator = frameRate.getFrameRateD();
    // Whole-number division: 30000/1001 gives 29, so that rate sorts below 30/1 and equal to 29/1.
    return denominator == 0 ? 0 : frameRate.getFrameRateN() / denominator;
}

// Insertion from position 1: each entry moves in front of every earlier entry that is
// smaller; equal entries keep their order.
template <typename T, typename Less>
void stableInsertionSortDescending(QList<T>& list, Less less)
{
    if (list.size() < 2) {
        return;
    }
    for (int i = 1; i < list.size(); ++i) {
        // A copy, because the shifts below overwrite this position. Widths 640, 1280, 800 become
        // 1280, 640, 800 and then 1280, 800, 640.
        const T key = list.at(i);
        int j = i - 1;
        while (j >= 0 && less(list.at(j), key)) {
            list[j + 1] = list.at(j);
            --j;
        }
        list[j + 1] = key;
    }
}
} // namespace

Tool* Tool::singleton()
{
    QMutexLocker locker(&m_Lock);
    if (!pTool) {
        // The constructor runs with m_Lock held and the mutex is not recursive, so nothing it
        // calls may take m_Lock.
        pTool = new Tool();
    }
    return pTool;
}

Tool::Tool()
{
    m_strResourceFolder = QString();
    checkAndCreateFace2DFolder();
}

bool Tool::checkAndCreateFace2DFolder()
{
    try {
        const QString appData = appDataFolder();
        if (appData.isEmpty()) {
            return false;
        }
        bool ok = makeFolder(appData);
        // The call stands before "&& ok" so that each folder is tried even after an earlier one
        // failed.
        ok = makeFolder(appData + QStringLiteral("/EffectResource")) && ok;
        ok = makeFolder(appData + QStringLiteral("/EffectResource/params")) && ok;
        ok = makeFolder(appData + QStringLiteral("/EffectResource/params/models")) && ok;
        // Set whatever ok holds by now, so a non-empty path does not prove that the folder exists.
        m_strResourceFolder = QDir(appData + QStringLiteral("/EffectResource/params")).absolutePath();
        ok = makeFolder(appData + QStringLiteral("/EffectResource/OFFICIAL")) && ok;
        ok = makeFolder(appData + QStringLiteral("/EffectResource/CUSTOM")) && ok;
        return ok;
    } catch (const std::exception& e) {
        qCWarning(lcTool) << "checkAndCreateFace2DFolder:" << e.what();
        return false;
    }
}

bool Tool::checkAiModelExist()
{
    try {
        const QString appData = appDataFolder();
        if (appData.isEmpty()) {
            return false;
        }
        const QString modelFolder = appData + QStringLiteral("/EffectResource/params");
        const qint64 modelSize = getDirSize(modelFolder);
        // getDirSize gives 0 for a missing folder and for one with only empty files; both count as
        // no model.
        if (!QFileInfo::exists(modelFolder) || modelSize <= 0) {
            return false;
        }
        const QFileInfo archive(appData + QStringLiteral("/EffectResource/") + QStringLiteral("20210407.zip"));
        if (!archive.exists()) {
            return false;
        }
        // The exact byte count stands in for a completeness test and no content is read, so a new
        // archive needs a new constant along with its file name.
        return archive.size() == kAiModelArchiveSize;
    } catch (const std::exception& e) {
        qCWarning(lcTool) << "checkAiModelExist:" << e.what();
        return false;
    }
}

QString Tool::faceLandmarkModelPath()
{
    const QString name = QLatin1String(kFaceLandmarkModelFile);
    QStringList candidates;
    const QString appData = appDataFolder();
    if (!appData.isEmpty()) {
        candidates << appData + QStringLiteral("/EffectResource/params/") + name;
    }
    // Copied under the lock so that the disk checks below run without it.
    QString system;
    {
        QMutexLocker locker(&m_Lock);
        system = m_strSystemLandmarkModelFolder;
    }
    candidates << (system.isEmpty() ? QStringLiteral(LUMI_DLIB_MODEL_DIR) : system) + QLatin1Char('/') + name;
    for (const QString& path : qAsConst(candidates)) {
        const QFileInfo file(path);
        // An empty or unreadable file in the first folder does not end the search; the system's
        // copy is tried next.
        if (file.isFile() && file.isReadable() && file.size() > 0) {
            return file.absoluteFilePath();
        }
    }
    return QString();
}

void Tool::setSystemLandmarkModelFolder(const QString& folder)
{
    QMutexLocker locker(&m_Lock);
    m_strSystemLandmarkModelFolder = folder;
}

qint64 Tool::getDirSize(const QString& path)
{
    QDir dir(path);
    qint64 size = 0;
    const QStringList files = dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::NoSort);
    for (const QString& name : files) {
        size += QFileInfo(dir, name).size();
    }
    // A linked folder is not descended into: a link back up the tree would never end.
    const QStringList folders =
        dir.entryList(QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::NoSort);
    for (const QString& name : folders) {
        size += getDirSize(path + QDir::separator() + name);
    }
    return size;
}

void Tool::insertSort(QList<QSize>& sizes)
{
    // The list 1280x720, 1920x1080, 1280x1024 becomes 1920x1080, 1280x1024, 1280x720.
    stableInsertionSortDescending(sizes, [](const QSize& entry, const QSize& key) {
        return entry.width() < key.width() || (entry.width() == key.width() && entry.height() < key.height());
    });
}

void Tool::insertSortFrameRate(QList<VexaGstFrameRate>& frameRates)
{
    stableInsertionSortDescending(frameRates, [](const VexaGstFrameRate& entry, const VexaGstFrameRate& key) {
        return integerRate(entry) < integerRate(key);
    });
}

QString Tool::getStyleSheet(const QString& skin)
{
    lumi::initUiResources();
    const QString working = QDir::currentPath();
    // A loose allStyle.qss in the working folder, then in its "release" folder, wins over the
    // built-in sheet, whichever skin was asked for.
    QString chosen = working + QStringLiteral("/allStyle.qss");
    if (!QFile::exists(chosen)) {
        chosen = working + QStringLiteral("/release/allStyle.qss");
        if (!QFile::exists(chosen)) {
            chosen = QStringLiteral(":/Resource/") + skin + QStringLiteral("/allStyle.qss");
        }
    }
    QFile file(chosen);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return QString();
    }
    const QByteArray content = file.readAll();
    return QString::fromLatin1(content.constData()); // up to the first NUL
}
