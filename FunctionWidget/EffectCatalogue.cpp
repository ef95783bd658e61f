/*
 * Finds out which face-effect packages and which model are missing, and downloads them. The region
 * picks a base address, from which the catalogue and model addresses are built. The catalogue
 * reply fills one list and the scan of the OFFICIAL folder another, and both keep their last
 * content when a new attempt brings no entries. getNeedUpdateList() compares the catalogue list
 * with the disk, not with the scanned list, and runDownload() passes the outcome to the modal
 * dialog. Catalogue entries are considered only if checkUpdateEffectList() has been answered
 * before.
 */
#include "EffectCatalogue.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUrl>

#include "DownloadFileDialog.h"
#include "MessageDialog.h"
#include "ServiceSettings.h"
#include "Tool.h"
#include "websocketmanager.h"

Q_LOGGING_CATEGORY(lcEffects, "lumiscope.effects")

namespace {

const char kModelPath[] = "/model/20210407.zip";
const char kCataloguePath[] = "/interaction/face/facelist.json";

// The reading rules of index.json and facelist.json: a value of another type reads as empty
// text or 0 (an integral JSON number in the int range is the only number that counts).
QString text(const QJsonObject& object, const char* key)
{
    return object.value(QLatin1String(key)).toString();
}

int number(const QJsonObject& object, const char* key)
{
    return object.value(QLatin1String(key)).toInt(0);
}

// Whether `relative` names a path inside `folder` (no absolute path, no way out by "..").
bool insideFolder(const QString& folder, const QString& relative)
{
    if (relative.isEmpty() || QDir::isAbsolutePath(relative) || relative.startsWith(QLatin1Char('/')) ||
        relative.contains(QLatin1Char('\\'))) {
        return false;
    }
    // Both paths are cleaned before the comparison, so ".." is resolved first. With folder
    // "/e/cat", "img/../a.png" becomes "/e/cat/a.png" and passes, while "../cat2/a.png" becomes
    // "/e/cat2/a.png" and fails. The slash appended to the base matters: without it "/e/cat2"
    // would pass as a path below "/e/cat".
    const QString base = QDir::cleanPath(folder);
    const QString joined = QDir::cleanPath(folder + QLatin1Char('/') + relative);
    return joined.startsWith(base + QLatin1Char('/'));
}

EffectCatalogue::MessagePresenter& messagePresenter()
{
    // One presenter serves the whole program, built on first use; while it is empty, present()
    // shows its own box.
    static EffectCatalogue::MessagePresenter presenter;
    return presenter;
}

} // namespace

void EffectItemInfo::setData(const QJsonObject& effect, QString folder)
{
    strFolder = folder;
    strCategory = text(effect, "category");
    strCategoryTerm = text(effect, "category-term");
    strName = text(effect, "name");
    strNameTerm = text(effect, "name-term");
    strIcon = text(effect, "icon");
    strEffectFile = text(effect, "effect-file");
    nVersion = number(effect, "version");
    // Cleared first, so that a record filled a second time does not keep the old icon when one of
    // the tests below fails. The text fields are already set by then, and a package without a
    // usable icon stays a valid record.
    imgIcon = QImage();
    if (!insideFolder(folder, strIcon)) {
        if (!strIcon.isEmpty()) {
            qCWarning(lcEffects) << "icon outside its package ignored:" << strIcon << "in" << folder;
        }
        return;
    }
    const QString iconPath = folder + QLatin1Char('/') + strIcon;
    if (QFileInfo::exists(iconPath)) {
        const QImage image(iconPath);
        if (!image.isNull()) {
            // The height follows the aspect ratio: an icon of 186 x 100 becomes 93 x 50.
            imgIcon = image.scaledToWidth(93, Qt::SmoothTransformation);
        }
    }
}

QString EffectItemInfo::effectFilePath() const
{
    // strEffectFile is stored as read from index.json, so the folder test happens here, each time
    // the path is asked for.
    if (!insideFolder(strFolder, strEffectFile)) {
        return QString();
    }
    return strFolder + QLatin1Char('/') + strEffectFile;
}

void EffectUpdateInfo::setData(const QJsonObject& entry)
{
    strCategory = text(entry, "category");
    strName = text(entry, "name");
    strPreviewUrl = text(entry, "preview-url");
    strUrl = text(entry, "url");
    strDate = text(entry, "date");
    nSize = number(entry, "size");
}

EffectCatalogue::EffectCatalogue(QObject* parent, ModelKind modelKind)
    : QObject(parent), m_pNetwork(new QNetworkAccessManager(this)), m_modelKind(modelKind)
{
}

EffectCatalogue::~EffectCatalogue() = default;

QString EffectCatalogue::effectRoot()
{
    const QString appData = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return appData.isEmpty() ? QString() : appData + QStringLiteral("/EffectResource");
}

QString EffectCatalogue::effectRootOrNote()
{
    const QString root = effectRoot();
    if (root.isEmpty()) {
        qCInfo(lcEffects) << "Cannot determine settings storage location";
    }
    return root;
}

QString EffectCatalogue::modelFolder()
{
    const QString root = effectRoot();
    return root.isEmpty() ? QString() : QDir(root + QStringLiteral("/params")).absolutePath();
}

QString EffectCatalogue::serverBaseUrl(const QString& region)
{
    const QString key = region.contains(QLatin1String("China")) ? QStringLiteral("EffectServerChina")
                                                                 : QStringLiteral("EffectServerWorld");
    QString base = ServiceSettings::value(key, QString()).toString().trimmed();
    // The paths appended to the base start with a slash, so trailing ones are removed:
    // "/lumiscope//" ends as "/lumiscope". A setting of nothing but slashes or blanks becomes
    // empty and falls back to the bundled catalogue.
    while (base.endsWith(QLatin1Char('/'))) {
        base.chop(1);
    }
    return base.isEmpty() ? ServiceSettings::bundledEffectServerUrl() : base;
}

bool EffectCatalogue::isBundledServer(const QString& region)
{
    const QString bundled = ServiceSettings::bundledEffectServerUrl();
    // The resulting addresses are compared, not the settings, so a setting that spells out the
    // bundled address counts as bundled too. The first test keeps two empty addresses from passing
    // as a match.
    return !bundled.isEmpty() && serverBaseUrl(region) == bundled;
}

QString EffectCatalogue::faceLandmarkModelPath()
{
    return Tool::singleton()->faceLandmarkModelPath();
}

QString EffectCatalogue::modelUrl() const
{
    const QString base = serverBaseUrl(m_strDownloadRegion);
    return base.isEmpty() ? QString() : base + QLatin1String(kModelPath);
}

QString EffectCatalogue::mainEffectListUrl() const
{
    const QString base = serverBaseUrl(m_strDownloadRegion);
    return base.isEmpty() ? QString() : base + QLatin1String(kCataloguePath);
}

QString EffectCatalogue::modelArchiveName()
{
    // Takes the last segment of the path, so the file name on disk follows kModelPath:
    // "/model/20210407.zip" gives "20210407.zip".
    return QString::fromLatin1(kModelPath).section(QLatin1Char('/'), -1);
}

void EffectCatalogue::checkUpdateEffectList()
{
    const QString address = mainEffectListUrl();
    if (address.isEmpty()) {
        qCInfo(lcEffects) << "no effect download server configured for" << m_strDownloadRegion
                          << "(Services/EffectServerWorld, Services/EffectServerChina); catalogue not requested";
        return;
    }
    const QUrl url(address, QUrl::TolerantMode);
    if (!downloadFunction::isAllowedUrl(url)) {
        qCWarning(lcEffects) << "catalogue address refused (https only):" << address;
        return;
    }
    QNetworkReply* reply = m_pNetwork->get(QNetworkRequest(url));
    // With this object as the context, the connection ends when the catalogue is destroyed, and
    // the lambda cannot run on a dead object.
    connect(reply, &QNetworkReply::finished, this, [this, reply] { onCatalogueReply(reply); },
            Qt::DirectConnection);
}

void EffectCatalogue::onCatalogueReply(QNetworkReply* reply)
{
    // This runs inside the reply's own finished signal, so the reply must not be deleted at once.
    // It stays readable until control is back in the event loop.
    reply->deleteLater();
    bool replaced = false;
    if (reply->error() == QNetworkReply::NoError) {
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(reply->readAll(), &error);
        if (!document.isNull() && error.error == QJsonParseError::NoError && document.isObject()) {
            // A missing "effect" key, or one that holds no array, gives an empty array here and
            // leaves the old list in place.
            const QJsonArray entries = document.object().value(QLatin1String("effect")).toArray();
            QList<EffectUpdateInfo> list;
            for (const QJsonValue& value : entries) {
                EffectUpdateInfo info;
                info.setData(value.toObject());
                // A package address relative to the catalogue (the bundled one's are).
                const QUrl package(info.strUrl, QUrl::TolerantMode);
                // Resolved against the address the reply came from: "cat.zip" in
                // ".../interaction/face/facelist.json" becomes ".../interaction/face/cat.zip".
                // Absolute addresses stay as they are.
                if (!info.strUrl.isEmpty() && package.isRelative()) {
                    info.strUrl = reply->url().resolved(package).toString();
                }
                list.append(info);
            }
            if (!list.isEmpty()) {
                m_listEffectUpdateInfo = list;
                replaced = true;
            }
        } else {
            qCInfo(lcEffects) << "catalogue reply is not a JSON object:" << error.errorString();
        }
    } else {
        qCInfo(lcEffects) << "catalogue request failed:" << reply->errorString();
    }
    // Sent for failed and unreadable replies too, with false. A request refused in
    // checkUpdateEffectList() has no reply and so no signal; a caller must not wait for one.
    emit catalogueReplyHandled(replaced);
}

bool EffectCatalogue::updateEffectDetialList()
{
    const QString root = effectRootOrNote();
    if (root.isEmpty()) {
        return false;
    }
    const QString official = root + QStringLiteral("/OFFICIAL");
    QDir().mkpath(official);
    // Package folders only; a symbolic link could lead the scan anywhere on the disk.
    const QStringList folders = QDir(official).entryList(
        QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Unsorted);
    QList<EffectItemInfo> list;
    for (const QString& folder : folders) {
        const QString packageFolder = official + QLatin1Char('/') + folder;
        QFile index(packageFolder + QStringLiteral("/index.json"));
        // A folder whose index.json cannot be opened is passed over without ending the scan.
        if (!index.open(QIODevice::ReadOnly | QIODevice::Text)) {
            continue;
        }
        QByteArray bytes = index.readAll();
        // Text after the first NUL byte is cut off, because the JSON parser would reject the
        // document for the bytes that trail it.
        const int nul = bytes.indexOf('\0');
        if (nul >= 0) {
            bytes.truncate(nul);
        }
        // The round trip through QString turns malformed UTF-8 into replacement characters, so one
        // bad byte spoils a letter instead of making the parser refuse the whole document.
        const QJsonObject document = QJsonDocument::fromJson(QString::fromUtf8(bytes).toUtf8()).object();
        EffectItemInfo info;
        info.setData(document.value(QLatin1String("effect")).toObject(), packageFolder);
        list.append(info);
    }
    // The old list survives an empty scan, so false means "nothing found now", not that
    // m_listEffectItemInfo is empty.
    if (list.isEmpty()) {
        return false;
    }
    m_listEffectItemInfo = list;
    return true;
}

QVector<FACE_EFFECT> EffectCatalogue::faceEffects() const
{
    QVector<FACE_EFFECT> effects;
    for (const EffectItemInfo& info : m_listEffectItemInfo) {
        // The path is empty for a package whose effect file is unnamed or lies outside its folder;
        // such a package is still listed.
        effects.append(FACE_EFFECT{info.strName, info.effectFilePath()});
    }
    return effects;
}

qint64 EffectCatalogue::getDirSize(const QString& folder)
{
    return Tool::singleton()->getDirSize(folder);
}

bool EffectCatalogue::checkAiModelExist()
{
    const QString root = effectRootOrNote();
    if (root.isEmpty()) {
        return false;
    }
    const QString params = root + QStringLiteral("/params");
    const qint64 size = getDirSize(params);
    qCInfo(lcEffects) << "model folder" << params << "size" << size;
    // Both parts are required: unpacked data in "params" and the archive beside it. Data without
    // the archive does not count as installed, nor does an archive one byte short of
    // kAiModelArchiveSize, so deleting the archive after unpacking would cause a new download.
    if (!QFileInfo(params).isDir() || size < 1) {
        return false;
    }
    const QFileInfo archive(root + QLatin1Char('/') + modelArchiveName());
    return archive.isFile() && archive.size() == kAiModelArchiveSize;
}

void EffectCatalogue::setSystemModelFolder(const QString& folder)
{
    Tool::singleton()->setSystemLandmarkModelFolder(folder);
}

bool EffectCatalogue::checkModelExist()
{
    if (m_modelKind == ModelKind::AiModel) {
        return checkAiModelExist();
    }
    const QString path = faceLandmarkModelPath();
    qCInfo(lcEffects) << "face landmark model" << (path.isEmpty() ? QStringLiteral("missing") : path);
    return !path.isEmpty();
}

bool EffectCatalogue::modelCanBeDownloaded() const
{
    return !modelUrl().isEmpty() && !isBundledServer(m_strDownloadRegion);
}

bool EffectCatalogue::packageNames(const QString& url, QString* archiveName, QString* packageName)
{
    // The name the downloader saves the file under: the path's last segment, decoded (a query
    // or fragment is not part of it; an encoded "/" makes it no plain name).
    const QString archive = QUrl(url, QUrl::TolerantMode).fileName(QUrl::FullyDecoded);
    // The first character may not be a dot, which rules out hidden names and "..", and no slash is
    // allowed anywhere. The name is later joined to the OFFICIAL folder, so this pattern keeps the
    // result directly inside it.
    static const QRegularExpression plainName(QStringLiteral("^[A-Za-z0-9_-][A-Za-z0-9._-]*\\.zip$"));
    if (!plainName.match(archive).hasMatch()) {
        return false;
    }
    // The package folder is the part before the first dot, not the last: "cat.hd.zip" gives "cat".
    // Two archives that share this part therefore share one folder.
    const QString package = archive.section(QLatin1Char('.'), 0, 0);
    if (package.isEmpty()) {
        return false;
    }
    // Either output may be null when the caller does not need it; on false neither is written.
    if (archiveName) {
        *archiveName = archive;
    }
    if (packageName) {
        *packageName = package;
    }
    return true;
}

QList<downloadItem> EffectCatalogue::getNeedUpdateList()
{
    QList<downloadItem> list;
    // Creates the folders before anything is compared with them. The result is not checked here;
    // runDownload() makes the same call beforehand and stops on failure.
    Tool::singleton()->checkAndCreateFace2DFolder();
    const QString root = effectRoot();
    const bool modelInstalled = checkModelExist();
    if (!modelInstalled && !modelCanBeDownloaded()) {
        qCInfo(lcEffects) << "the model is missing and the bundled catalogue does not hold it";
    } else if (!modelInstalled) {
        // The model is saved in the effect root and unpacked to "params", the two places
        // checkAiModelExist() looks at. Packages go to OFFICIAL instead.
        downloadItem model(modelUrl());
        model.strSavePath = root;
        model.strUnzipFolder = QStringLiteral("params");
        list.append(model);
    }
    // Refreshes the installed list as a side effect; the choice below looks at the disk directly,
    // so the return value is not needed.
    updateEffectDetialList();
    const QString official = root + QStringLiteral("/OFFICIAL");
    const QList<EffectUpdateInfo> catalogue = m_listEffectUpdateInfo;
    for (const EffectUpdateInfo& entry : catalogue) {
        QString archive;
        QString package;
        if (!packageNames(entry.strUrl, &archive, &package)) {
            qCWarning(lcEffects) << "catalogue entry skipped, its address names no plain archive:" << entry.strUrl;
            continue;
        }
        const QFileInfo archiveFile(official + QLatin1Char('/') + archive);
        // One failed condition is enough. With a catalogue size of 1000, an archive of 999 bytes
        // is fetched again even if its folder is complete, and a matching archive is fetched again
        // if its index.json is gone. A size that is absent or not an integer reads as 0, so an
        // existing archive that is not empty counts as different.
        const bool needed = !archiveFile.isFile() || archiveFile.size() != qint64(entry.nSize) ||
                            !QFileInfo(official + QLatin1Char('/') + package).isDir() ||
                            !QFileInfo::exists(official + QLatin1Char('/') + package + QStringLiteral("/index.json"));
        qCInfo(lcEffects) << (needed ? 1 : 0) << entry.strUrl;
        if (needed) {
            downloadItem item(entry.strUrl);
            item.strSavePath = official;
            item.nFileSize = entry.nSize;
            list.append(item);
        }
    }
    return list;
}

int EffectCatalogue::runDownload(QWidget* parent, int serverIndex)
{
    if (!Tool::singleton()->checkAndCreateFace2DFolder()) {
        qCWarning(lcEffects) << "effect folders could not be created; download not started";
        return kResultNoFolder;
    }
    // The choice outlives the download: later catalogue requests and addresses of this object use
    // the same region. Index 0 is World; 1 or any other value is China.
    m_strDownloadRegion = serverIndex != 0 ? QStringLiteral("China") : QStringLiteral("World");
    // The bundled catalogue has no AI model: for a panel that needs it, that is no server.
    if (serverBaseUrl(m_strDownloadRegion).isEmpty() ||
        (m_modelKind == ModelKind::AiModel && !modelCanBeDownloaded() && !checkAiModelExist())) {
        // A panel of the FaceLandmarks kind does not end here for lack of a model:
        // getNeedUpdateList() leaves the model out and the packages can still be fetched.
        qCWarning(lcEffects).noquote() << "download refused: no effect download server configured for"
                                       << m_strDownloadRegion << "(setting Services/EffectServer" + m_strDownloadRegion
                                       << "in config.ini)";
        present(parent, Message::ServerNotConfigured);
        return kResultNotConfigured;
    }
    const QList<downloadItem> list = getNeedUpdateList();
    int result = 0;
    {
        // The inner block destroys the dialog, and with it the worker thread, before a message box
        // can open below.
        DownloadFileDialog dialog(parent);
        // Has to be set before start(), which passes it to the downloader; with an empty list this
        // address alone decides between 1 and -2.
        dialog.effectListUrl = mainEffectListUrl();
        result = dialog.start(list);
    }
    qCInfo(lcEffects) << "download result" << result << "for" << list.size() << "files";
    // A cancelled download (-1) returns without a message, since the user ended it.
    if (result == -2 || result == -3) {
        present(parent, Message::NetworkError);
    }
    return result;
}

void EffectCatalogue::setMessagePresenter(MessagePresenter presenter)
{
    messagePresenter() = std::move(presenter);
}

void EffectCatalogue::present(QWidget* parent, Message message)
{
    // An installed presenter replaces the box completely. The built-in one is modal, so
    // runDownload() returns only after the user has closed it.
    if (messagePresenter()) {
        messagePresenter()(parent, message);
        return;
    }
    MessageDialog box(parent);
    box.setMode(MessageDialogBase::MSG_TEXT);
    if (message == Message::NetworkError) {
        box.setTitle(tr("LAB_ERROR_TITLE01"));
        box.setText(tr("LAB_ERROR_DES01"), QString(), QString());
    } else {
        box.setTitle(tr("LAB_DOWNLOAD"));
        box.setText(tr("LAB_EFFECT_NO_SERVER"), QString(), QString());
    }
    box.setButtonInfo(false, QString(), true, tr("LAB_BTN_CLOSE"));
    box.exec();
}
