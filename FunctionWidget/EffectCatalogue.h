// EffectCatalogue: the effect catalogue and AI-model download that the auto framing panel and
// the face effect panel share. One object per panel (its own region and lists): it asks the
// download server for its catalogue of face-effect packages, scans the packages installed
// below the effect root, tests whether the AI model is installed, works out which files are
// still needed and runs the download dialog over them.
//
//   <AppData>/EffectResource/20210407.zip         model archive (its exact size marks the model)
//   <AppData>/EffectResource/params               unpacked model
//   <AppData>/EffectResource/OFFICIAL/cat.hd.zip  package archive as downloaded
//   <AppData>/EffectResource/OFFICIAL/cat         unpacked package: index.json, icon, effect file
//
// The download servers' base addresses are the settings "Services/EffectServerWorld" and
// "Services/EffectServerChina" of config.ini (scheme, host and any leading path, for instance
// "https://effects.example.com/lumiscope"). While a region's setting is empty, its server is
// the catalogue that ships in the bundle (a file: address of Resources/EffectCatalogue, which
// holds face-effect packages but no AI model); without that either, the server is not
// configured: no catalogue request is sent and a download refuses with a message. Addresses
// must be https (http to 127.0.0.1 only with "Services/AllowLoopbackHttp", for tests) or name
// a file of the bundled catalogue. Package addresses in a catalogue may be relative to it.
//
// The model a panel needs: the auto framing panel's AI model is the archive of its exact
// size; the face effect panel's is what the face landmark stage reads, dlib's 68-point shape
// predictor (in "params", else Debian's libdlib-data), so that panel works without the
// archive, and says so when the predictor is nowhere.
//
// GUI thread only.
#pragma once

#include <QImage>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QVector>

#include <functional>

#include "Tool.h"
#include "downloadFunction.h"

// The web-socket server's record of one offered face effect (websocketmanager.h). Only
// declared here: that header and the camera property header both define
// VIDEO_PROPERTY_PARAM, so it must not reach a file that sees the other.
struct FACE_EFFECT;
class QNetworkAccessManager;
class QNetworkReply;
class QWidget;

// One installed effect package, read from its folder's "index.json".
struct EffectItemInfo {
    QString strCategory;
    QString strCategoryTerm;
    QString strName;      // caption when no translation is found; the published name
    QString strNameTerm;  // translation id of the name
    QString strIcon;      // relative to the package folder
    QString strEffectFile; // relative to the package folder
    int nVersion = 0;
    QImage imgIcon;       // the icon scaled to a width of 93; null when missing or unreadable
    QString strFolder;    // absolute package folder

    // Fills the record from the "effect" object of index.json. An icon path that leads out of
    // the package folder is not read.
    void setData(const QJsonObject& effect, QString folder);
    // The effect configuration file the engine loads: folder + "/" + effect file; empty when
    // the record names none or names one outside its package folder.
    QString effectFilePath() const;
};

// One entry of the server's catalogue "facelist.json".
struct EffectUpdateInfo {
    QString strCategory;
    QString strName;
    QString strPreviewUrl;
    QString strUrl;   // address of the package archive
    QString strDate;
    int nSize = 0;    // byte size of the package archive

    void setData(const QJsonObject& entry);
};

class EffectCatalogue : public QObject {
    Q_OBJECT
public:
    // Results of runDownload beyond DownloadFileDialog::start's (0, 1, -1, -2, -3).
    static constexpr int kResultNotConfigured = -4; // no server address for the region
    static constexpr int kResultNoFolder = -5;      // the effect folders could not be made
    static constexpr qint64 kAiModelArchiveSize = 166995224;

    // Which model the panel's functions need (see the top of this file).
    enum class ModelKind { AiModel, FaceLandmarks };
    static constexpr const char* kFaceLandmarkModelFile = Tool::kFaceLandmarkModelFile;

    // What the catalogue asks its panel's user to read.
    enum class Message {
        NetworkError,       // "Network Connection Anomaly" (download results -2 and -3)
        ServerNotConfigured // no download server address is set for the chosen region
    };
    using MessagePresenter = std::function<void(QWidget* parent, Message message)>;

    explicit EffectCatalogue(QObject* parent = nullptr, ModelKind modelKind = ModelKind::AiModel);
    ~EffectCatalogue() override;

    // "World" until a download picks a server; "China" (any text holding it) selects the China
    // server for every address below.
    QString m_strDownloadRegion = QStringLiteral("World");
    // The last catalogue reply with at least one entry (never emptied).
    QList<EffectUpdateInfo> m_listEffectUpdateInfo;
    // The last package scan that found at least one package (never emptied).
    QList<EffectItemInfo> m_listEffectItemInfo;

    // <AppData>/EffectResource; empty when there is no application-data folder.
    static QString effectRoot();
    // effectRoot(), with a note in the log where there is none.
    static QString effectRootOrNote();
    // The unpacked model folder the engine reads (absolute <effect root>/params).
    static QString modelFolder();
    // The base address of a region's server: the configured one, else the bundled
    // catalogue's; empty when there is neither.
    static QString serverBaseUrl(const QString& region);
    // Whether a region's server is the bundled catalogue (no address configured).
    static bool isBundledServer(const QString& region);
    // The face landmark model the face stage reads (Tool::faceLandmarkModelPath).
    static QString faceLandmarkModelPath();
    // Tool::setSystemLandmarkModelFolder (tests).
    static void setSystemModelFolder(const QString& folder);
    // The model archive and the catalogue of the current region's server; empty when the
    // server is not configured.
    QString modelUrl() const;
    QString mainEffectListUrl() const;
    // Name of the model archive below the effect root ("20210407.zip").
    static QString modelArchiveName();

    // Sends a catalogue request; the reply replaces m_listEffectUpdateInfo when it holds at
    // least one entry, and catalogueReplyHandled reports every reply. Refused (log line, no
    // request) while the server is not configured or its address is not allowed.
    void checkUpdateEffectList();
    // Re-reads the installed packages; true when at least one was found (and the list was
    // replaced).
    bool updateEffectDetialList();
    // The published form of m_listEffectItemInfo, in list order.
    QVector<FACE_EFFECT> faceEffects() const;
    // True when the "params" folder holds data and the model archive has its exact size.
    bool checkAiModelExist();
    // The test of this panel's model: checkAiModelExist, or for the face landmark kind
    // whether faceLandmarkModelPath() names a file.
    bool checkModelExist();
    // Whether a download can bring the missing model: not from the bundled catalogue.
    bool modelCanBeDownloaded() const;
    // Sum of the plain file sizes below a folder (symbolic links are not followed); 0 when
    // the folder is missing.
    static qint64 getDirSize(const QString& folder);
    // The files still needed: the model first when missing (and it can be downloaded), then
    // the catalogue's packages whose archive or folder is missing or whose archive size
    // differs, in catalogue order.
    // Entries whose address does not end in a plain archive name are skipped (logged).
    QList<downloadItem> getNeedUpdateList();
    // The archive name of a package address and its package folder name; false when the
    // address's last segment is not a plain archive name ("name[.more].zip", no path parts).
    static bool packageNames(const QString& url, QString* archiveName, QString* packageName);

    // The download button: picks the region from the server combo's index (0 World, else
    // China), builds the list and runs a download dialog (parent `parent`) over it; returns
    // the dialog's result or kResultNotConfigured / kResultNoFolder. Results -2 and -3 show
    // the network error message, kResultNotConfigured its own message. The caller acts on
    // 0 and 1 (the download finished or there was nothing to fetch).
    int runDownload(QWidget* parent, int serverIndex);

    // The program's presenter shows a modal message box; tests install a recording one.
    // An empty presenter restores the built-in one.
    static void setMessagePresenter(MessagePresenter presenter);

Q_SIGNALS:
    // A catalogue reply was handled; `replaced` when it replaced m_listEffectUpdateInfo.
    void catalogueReplyHandled(bool replaced);

private:
    void onCatalogueReply(QNetworkReply* reply);
    static void present(QWidget* parent, Message message);

    QNetworkAccessManager* m_pNetwork = nullptr;
    ModelKind m_modelKind = ModelKind::AiModel;
};
