// The effect catalogue shared by the effect panels, against a real HTTP server on 127.0.0.1:
// catalogue replies of every shape, the installed packages and model read back from disk, the
// list of files still needed, the server addresses of both regions, and whole downloads run
// through the download dialog (a finished one, nothing to fetch, an archive that tries to
// write outside the effect root, no server configured).
#include <gtest/gtest.h>

#include <QImage>
#include <QMap>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include "DownloadFileDialog.h"
#include "EffectCatalogue.h"
#include "EffectTestSupport.h"
#include "UiTestSupport.h"
#include "websocketmanager.h"

using namespace effect_test;

namespace {

const char kCatalogue[] = "/world/interaction/face/facelist.json";

// Messages the catalogue asked to show, in order.
struct MessageLog {
    QList<EffectCatalogue::Message> shown;
    MessageLog()
    {
        EffectCatalogue::setMessagePresenter(
            [this](QWidget*, EffectCatalogue::Message message) { shown.append(message); });
    }
    ~MessageLog() { EffectCatalogue::setMessagePresenter({}); }
};

class Catalogue : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(Server::instance().port(), 0) << "test server did not start";
        configureServers();
        clearEffectRoot();
    }
    void TearDown() override { clearEffectRoot(); }

    // Serves `body` as the World catalogue and asks for it; whether the reply replaced the list.
    bool askCatalogue(EffectCatalogue& catalogue, const QByteArray& body)
    {
        writeFile(Server::instance().root() + QLatin1String(kCatalogue), body);
        QSignalSpy handled(&catalogue, &EffectCatalogue::catalogueReplyHandled);
        catalogue.checkUpdateEffectList();
        EXPECT_TRUE(handled.count() > 0 || handled.wait(60000)) << "no catalogue reply";
        return !handled.isEmpty() && handled.first().first().toBool();
    }
};

QString describe(const EffectUpdateInfo& e)
{
    return QStringLiteral("%1|%2|%3|%4|%5|%6")
        .arg(e.strCategory, e.strName, e.strPreviewUrl, e.strUrl, e.strDate)
        .arg(e.nSize);
}

} // namespace

// Every reading rule of facelist.json, and replies that leave the previous list in place.
TEST_F(Catalogue, RepliesAreReadByTheReadingRulesAndBadOnesKeepThePreviousList)
{
    EffectCatalogue catalogue;
    ASSERT_TRUE(askCatalogue(catalogue, R"({"effect":[
        {"category":"animal","name":"cat","preview-url":"p1","url":"https://h/a/cat.hd.zip","date":"2021-04-07","size":1234},
        {"name":7,"url":"https://h/b.zip","size":"99","extra":true},
        {"size":12.5},
        "not an object",
        {"size":4294967296}
    ], "other": 1})"));
    const QStringList expected{
        QStringLiteral("animal|cat|p1|https://h/a/cat.hd.zip|2021-04-07|1234"),
        QStringLiteral("|||https://h/b.zip||0"), // a number as name reads empty, a string size 0
        QStringLiteral("|||||0"),                // a fraction reads 0
        QStringLiteral("|||||0"),                // a non-object element is an empty entry
        QStringLiteral("|||||0"),                // outside the int range reads 0
    };
    QStringList got;
    for (const EffectUpdateInfo& e : catalogue.m_listEffectUpdateInfo) {
        got << describe(e);
    }
    EXPECT_EQ(got, expected);

    // None of these replaces the list.
    const QByteArray keep[] = {
        R"({"effect":[]})",
        R"({"list":[{"url":"https://h/x.zip"}]})",
        R"([{"url":"https://h/x.zip"}])",
        "this is not json",
        R"({"effect":[{"url":"https://h/x.zip"}])", // cut short
    };
    for (const QByteArray& body : keep) {
        EXPECT_FALSE(askCatalogue(catalogue, body)) << body.constData();
        EXPECT_EQ(catalogue.m_listEffectUpdateInfo.size(), 5) << body.constData();
    }
    // A missing catalogue (404) neither.
    QFile::remove(Server::instance().root() + QLatin1String(kCatalogue));
    QSignalSpy handled(&catalogue, &EffectCatalogue::catalogueReplyHandled);
    catalogue.checkUpdateEffectList();
    ASSERT_TRUE(handled.wait(60000));
    EXPECT_FALSE(handled.first().first().toBool());
    EXPECT_EQ(catalogue.m_listEffectUpdateInfo.size(), 5);
}

// The addresses follow the region; an unset server gives none and no request is sent.
TEST_F(Catalogue, AddressesFollowTheRegionAndAnUnsetServerHasNone)
{
    EffectCatalogue catalogue;
    const QString base = Server::instance().url(QString());
    struct Case {
        const char* region;
        const char* server;
    } cases[] = {{"World", "/world"}, {"China", "/china"}, {"MainlandChina", "/china"}, {"china", "/world"}};
    for (const Case& c : cases) {
        catalogue.m_strDownloadRegion = QLatin1String(c.region);
        EXPECT_EQ(catalogue.modelUrl(), base + QLatin1String(c.server) + QStringLiteral("/model/20210407.zip")) << c.region;
        EXPECT_EQ(catalogue.mainEffectListUrl(),
                  base + QLatin1String(c.server) + QStringLiteral("/interaction/face/facelist.json"))
            << c.region;
    }

    // A trailing "/" of the setting is not doubled.
    ServiceSettings::setValue(QStringLiteral("EffectServerWorld"), QStringLiteral("https://effects.example/base/"));
    catalogue.m_strDownloadRegion = QStringLiteral("World");
    EXPECT_EQ(catalogue.modelUrl(), QStringLiteral("https://effects.example/base/model/20210407.zip"));

    unconfigureServers();
    for (const char* region : {"World", "China"}) {
        catalogue.m_strDownloadRegion = QLatin1String(region);
        EXPECT_TRUE(catalogue.modelUrl().isEmpty());
        EXPECT_TRUE(catalogue.mainEffectListUrl().isEmpty());
    }
    QSignalSpy handled(&catalogue, &EffectCatalogue::catalogueReplyHandled);
    catalogue.checkUpdateEffectList();
    QTest::qWait(300);
    EXPECT_TRUE(handled.isEmpty()) << "a request went out without a server";
}

// Installed packages read back from their index.json files.
TEST_F(Catalogue, PackageScanReadsEveryIndexAndKeepsThePreviousListWhenNoneIsFound)
{
    EffectCatalogue catalogue;
    // Nothing installed: no list, and OFFICIAL exists afterwards.
    EXPECT_FALSE(catalogue.updateEffectDetialList());
    EXPECT_TRUE(QFileInfo(EffectCatalogue::effectRoot() + QStringLiteral("/OFFICIAL")).isDir());
    EXPECT_TRUE(catalogue.m_listEffectItemInfo.isEmpty());

    const QString official = EffectCatalogue::effectRoot() + QStringLiteral("/OFFICIAL");
    QImage icon(186, 100, QImage::Format_ARGB32);
    icon.fill(Qt::red);
    QDir().mkpath(official + QStringLiteral("/cat"));
    ASSERT_TRUE(icon.save(official + QStringLiteral("/cat/icon.png")));
    icon.save(Server::instance().root() + QStringLiteral("/outside.png"));
    installPackage(QStringLiteral("cat"),
                   indexJson(QStringLiteral("Cat"), QStringLiteral("LAB_EFFECT_MODEL_CAT01"),
                             QStringLiteral("cat/sticker.json"), QStringLiteral("icon.png")));
    QByteArray withNul = indexJson(QStringLiteral("Dog"), QStringLiteral("T"), QStringLiteral("dog.json"));
    withNul.append('\0');
    withNul.append("garbage that is not json");
    installPackage(QStringLiteral("dog"), withNul);
    installPackage(QStringLiteral("broken"), "{not json");
    installPackage(QStringLiteral("noeffect"), R"({"other":{"name":"x"}})");
    installPackage(QStringLiteral("escape"),
                   indexJson(QStringLiteral("Esc"), QString(), QStringLiteral("../cat/sticker.json"),
                             QStringLiteral("../../../../outside.png")));
    QDir().mkpath(official + QStringLiteral("/noindex"));
    writeFile(official + QStringLiteral("/loose.json"), "{}");

    ASSERT_TRUE(catalogue.updateEffectDetialList());
    QMap<QString, EffectItemInfo> byFolder;
    for (const EffectItemInfo& info : catalogue.m_listEffectItemInfo) {
        byFolder.insert(QFileInfo(info.strFolder).fileName(), info);
        EXPECT_EQ(info.strFolder, official + QLatin1Char('/') + QFileInfo(info.strFolder).fileName());
    }
    EXPECT_EQ(byFolder.keys(), (QStringList{"broken", "cat", "dog", "escape", "noeffect"}));

    const EffectItemInfo cat = byFolder.value(QStringLiteral("cat"));
    EXPECT_EQ(cat.strCategory, QStringLiteral("animal"));
    EXPECT_EQ(cat.strCategoryTerm, QStringLiteral("LAB_EFFECT_MODEL_CLASS_ANIMAL"));
    EXPECT_EQ(cat.strName, QStringLiteral("Cat"));
    EXPECT_EQ(cat.strNameTerm, QStringLiteral("LAB_EFFECT_MODEL_CAT01"));
    EXPECT_EQ(cat.strIcon, QStringLiteral("icon.png"));
    EXPECT_EQ(cat.nVersion, 3);
    EXPECT_EQ(cat.imgIcon.size(), QSize(93, 50));
    EXPECT_EQ(cat.effectFilePath(), official + QStringLiteral("/cat/cat/sticker.json"));

    EXPECT_EQ(byFolder.value(QStringLiteral("dog")).strName, QStringLiteral("Dog")); // bytes after NUL ignored
    EXPECT_TRUE(byFolder.value(QStringLiteral("dog")).imgIcon.isNull());
    for (const char* empty : {"broken", "noeffect"}) {
        const EffectItemInfo info = byFolder.value(QLatin1String(empty));
        EXPECT_TRUE(info.strName.isEmpty() && info.strEffectFile.isEmpty() && info.strIcon.isEmpty()) << empty;
        EXPECT_EQ(info.nVersion, 0) << empty;
        EXPECT_TRUE(info.imgIcon.isNull()) << empty;
        EXPECT_TRUE(info.effectFilePath().isEmpty()) << empty;
    }
    // Paths out of the package folder are neither read nor handed on.
    EXPECT_TRUE(byFolder.value(QStringLiteral("escape")).imgIcon.isNull());
    EXPECT_TRUE(byFolder.value(QStringLiteral("escape")).effectFilePath().isEmpty());

    // The published form: one per package, in list order.
    const QVector<FACE_EFFECT> published = catalogue.faceEffects();
    ASSERT_EQ(published.size(), catalogue.m_listEffectItemInfo.size());
    for (int i = 0; i < published.size(); ++i) {
        EXPECT_EQ(published[i].strName, catalogue.m_listEffectItemInfo[i].strName);
        EXPECT_EQ(published[i].strFilePath, catalogue.m_listEffectItemInfo[i].effectFilePath());
    }

    // Every package gone: the list stays as it was.
    QDir(official).removeRecursively();
    EXPECT_FALSE(catalogue.updateEffectDetialList());
    EXPECT_EQ(catalogue.m_listEffectItemInfo.size(), 5);
}

// The model counts as installed only with an archive of its exact size and a non-empty folder.
TEST_F(Catalogue, ModelIsInstalledOnlyWithTheExactArchiveSizeAndData)
{
    struct Case {
        qint64 archive;
        int params;
        bool installed;
    } cases[] = {
        {EffectCatalogue::kAiModelArchiveSize, 10, true},
        {EffectCatalogue::kAiModelArchiveSize - 1, 10, false},
        {EffectCatalogue::kAiModelArchiveSize + 1, 10, false},
        {EffectCatalogue::kAiModelArchiveSize, 0, false},
        {-1, 10, false}, // no archive
    };
    EffectCatalogue catalogue;
    for (const Case& c : cases) {
        clearEffectRoot();
        installModel(c.archive < 0 ? 0 : c.archive, c.params);
        if (c.archive < 0) {
            QFile::remove(EffectCatalogue::effectRoot() + QStringLiteral("/20210407.zip"));
        }
        EXPECT_EQ(catalogue.checkAiModelExist(), c.installed) << c.archive << " " << c.params;
    }
    EXPECT_EQ(EffectCatalogue::getDirSize(EffectCatalogue::effectRoot() + QStringLiteral("/params")), 10);
    EXPECT_EQ(EffectCatalogue::getDirSize(EffectCatalogue::effectRoot() + QStringLiteral("/missing")), 0);
}

// What still needs fetching: the missing model first, then the packages in catalogue order.
TEST_F(Catalogue, NeedUpdateListHoldsTheMissingModelThenTheMissingPackagesInOrder)
{
    const QString root = EffectCatalogue::effectRoot();
    const QString official = root + QStringLiteral("/OFFICIAL");
    // cat: archive of the catalogue's size and unpacked folder: installed.
    writeFile(official + QStringLiteral("/cat.hd.zip"), QByteArray(100, 'z'));
    installPackage(QStringLiteral("cat"), indexJson(QStringLiteral("Cat"), QString(), QStringLiteral("c.json")));
    // dog: the archive's size differs from the catalogue's.
    writeFile(official + QStringLiteral("/dog.zip"), QByteArray(50, 'z'));
    installPackage(QStringLiteral("dog"), indexJson(QStringLiteral("Dog"), QString(), QStringLiteral("d.json")));
    // owl: archive present, folder without index.json.
    writeFile(official + QStringLiteral("/owl.zip"), QByteArray(10, 'z'));
    QDir().mkpath(official + QStringLiteral("/owl"));
    // pig: archive and folder present, size given as text in the catalogue (reads 0, so the
    // archive never matches and the package is fetched again).
    writeFile(official + QStringLiteral("/pig.zip"), QByteArray(10, 'z'));
    installPackage(QStringLiteral("pig"), indexJson(QStringLiteral("Pig"), QString(), QStringLiteral("p.json")));

    EffectCatalogue catalogue;
    auto entry = [](const QString& url, int size) {
        EffectUpdateInfo e;
        e.strUrl = url;
        e.nSize = size;
        return e;
    };
    catalogue.m_listEffectUpdateInfo = {
        entry(QStringLiteral("https://cdn.example/a/cat.hd.zip"), 100),
        entry(QStringLiteral("https://cdn.example/a/dog.zip"), 51),
        entry(QStringLiteral("https://cdn.example/new/bee.zip?token=1"), 7),
        entry(QStringLiteral("https://cdn.example/a/owl.zip"), 10),
        entry(QStringLiteral("https://cdn.example/a/pig.zip"), 0),
        entry(QStringLiteral("https://cdn.example/a/"), 5),            // no archive name
        entry(QStringLiteral("https://cdn.example/a/..%2F..%2Fy.zip"), 5), // decoded, its name is y.zip
        entry(QStringLiteral("https://cdn.example/a/%2E%2E"), 5),           // ".." is no archive name
        entry(QStringLiteral("https://cdn.example/a/.zip"), 5),        // no package name
        entry(QStringLiteral("https://cdn.example/a/readme.txt"), 5),  // not an archive
    };
    const QList<downloadItem> list = catalogue.getNeedUpdateList();
    struct Want {
        QString url;
        QString folder;
        qint64 size;
        QString unzip;
    };
    const QList<Want> want{
        {catalogue.modelUrl(), root, 0, QStringLiteral("params")},
        {QStringLiteral("https://cdn.example/a/dog.zip"), official, 51, QString()},
        {QStringLiteral("https://cdn.example/new/bee.zip?token=1"), official, 7, QString()},
        {QStringLiteral("https://cdn.example/a/owl.zip"), official, 10, QString()},
        {QStringLiteral("https://cdn.example/a/pig.zip"), official, 0, QString()},
        {QStringLiteral("https://cdn.example/a/..%2F..%2Fy.zip"), official, 5, QString()},
    };
    ASSERT_EQ(list.size(), want.size());
    for (int i = 0; i < want.size(); ++i) {
        EXPECT_EQ(list[i].oUrl.toString(), want[i].url) << i;
        EXPECT_EQ(list[i].strSavePath, want[i].folder) << i;
        EXPECT_EQ(list[i].nFileSize, want[i].size) << i;
        EXPECT_EQ(list[i].strUnzipFolder, want[i].unzip) << i;
    }
    // The downloader saves that one as y.zip, the name tested here.
    EXPECT_EQ(downloadFunction().getFileName(list[5].oUrl), QStringLiteral("y.zip"));
    // The scan inside found the installed packages.
    EXPECT_EQ(catalogue.m_listEffectItemInfo.size(), 3);

    // With the model installed the list starts with the packages.
    installModel(EffectCatalogue::kAiModelArchiveSize, 10);
    const QList<downloadItem> withModel = catalogue.getNeedUpdateList();
    ASSERT_EQ(withModel.size(), 5);
    EXPECT_EQ(withModel[0].oUrl.toString(), QStringLiteral("https://cdn.example/a/dog.zip"));
}

// A whole download through the dialog: the package arrives and is unpacked beside its archive,
// the next click finds nothing to fetch, and an archive that reaches out of the effect root is
// refused as a failure with the network message.
// The face effect panel's model is the face landmark model, not the AI model archive; a
// configured server is still asked for its model archive while the landmark model is missing.
TEST_F(Catalogue, TheFacePanelsModelIsTheLandmarkModelAndAServerMayBringIt)
{
    QTemporaryDir noSystemModel;
    EffectCatalogue::setSystemModelFolder(noSystemModel.path());
    installModel(EffectCatalogue::kAiModelArchiveSize, 10);
    EffectCatalogue face(nullptr, EffectCatalogue::ModelKind::FaceLandmarks);
    EffectCatalogue framing(nullptr, EffectCatalogue::ModelKind::AiModel);
    EXPECT_TRUE(framing.checkModelExist());
    EXPECT_FALSE(face.checkModelExist());
    EXPECT_TRUE(face.modelCanBeDownloaded());
    QList<downloadItem> list = face.getNeedUpdateList();
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list.first().oUrl.toString(), Server::instance().url(QStringLiteral("/world/model/20210407.zip")));
    EXPECT_EQ(list.first().strUnzipFolder, QStringLiteral("params"));

    writeFile(EffectCatalogue::effectRoot() + QStringLiteral("/params/") +
                  QLatin1String(EffectCatalogue::kFaceLandmarkModelFile),
              QByteArray(64, 'p'));
    EXPECT_EQ(EffectCatalogue::faceLandmarkModelPath(),
              QFileInfo(EffectCatalogue::effectRoot() + QStringLiteral("/params/") +
                        QLatin1String(EffectCatalogue::kFaceLandmarkModelFile))
                  .absoluteFilePath());
    EXPECT_TRUE(face.checkModelExist());
    EXPECT_TRUE(face.getNeedUpdateList().isEmpty());
    EffectCatalogue::setSystemModelFolder(QString());
}

TEST_F(Catalogue, DownloadFetchesUnpacksAndRefusesArchivesThatLeaveTheEffectRoot)
{
    MessageLog messages;
    installModel(EffectCatalogue::kAiModelArchiveSize, 10);
    const QString served = Server::instance().root();
    makeZip(served + QStringLiteral("/pkg/cat.hd.zip"),
            {QStringLiteral("index.json=") + QString::fromUtf8(indexJson(QStringLiteral("Cat"), QString(),
                                                                           QStringLiteral("s.json"))),
             QStringLiteral("s.json={}")});
    const qint64 size = QFileInfo(served + QStringLiteral("/pkg/cat.hd.zip")).size();
    writeFile(served + QLatin1String(kCatalogue),
              QStringLiteral(R"({"effect":[{"name":"cat","url":"%1","size":%2}]})")
                  .arg(Server::instance().url(QStringLiteral("/pkg/cat.hd.zip")))
                  .arg(size)
                  .toUtf8());

    QWidget panel;
    EffectCatalogue catalogue;
    {
        QSignalSpy handled(&catalogue, &EffectCatalogue::catalogueReplyHandled);
        catalogue.checkUpdateEffectList();
        ASSERT_TRUE(handled.wait(60000));
    }
    ASSERT_EQ(catalogue.m_listEffectUpdateInfo.size(), 1);
    EXPECT_EQ(catalogue.runDownload(&panel, 0), 0);
    const QString official = EffectCatalogue::effectRoot() + QStringLiteral("/OFFICIAL");
    EXPECT_EQ(QFileInfo(official + QStringLiteral("/cat.hd.zip")).size(), size);
    EXPECT_TRUE(QFileInfo::exists(official + QStringLiteral("/cat/index.json")));
    EXPECT_TRUE(QFileInfo::exists(official + QStringLiteral("/cat/s.json")));
    EXPECT_TRUE(catalogue.getNeedUpdateList().isEmpty());
    // Nothing to fetch and the server answers: 1, no dialog and no message.
    EXPECT_EQ(catalogue.runDownload(&panel, 0), 1);
    EXPECT_TRUE(messages.shown.isEmpty());
    EXPECT_TRUE(panel.findChildren<DownloadFileDialog*>().isEmpty());

    // An archive with an entry that climbs out of its folder.
    makeZip(served + QStringLiteral("/pkg/evil.zip"),
            {QStringLiteral("index.json={}"), QStringLiteral("../../escaped.txt=gotcha")});
    writeFile(served + QLatin1String(kCatalogue),
              QStringLiteral(R"({"effect":[{"url":"%1","size":%2}]})")
                  .arg(Server::instance().url(QStringLiteral("/pkg/evil.zip")))
                  .arg(QFileInfo(served + QStringLiteral("/pkg/evil.zip")).size())
                  .toUtf8());
    {
        QSignalSpy handled(&catalogue, &EffectCatalogue::catalogueReplyHandled);
        catalogue.checkUpdateEffectList();
        ASSERT_TRUE(handled.wait(60000));
    }
    const int refused = catalogue.runDownload(&panel, 0);
    EXPECT_TRUE(refused == -2 || refused == -3) << refused;
    EXPECT_EQ(messages.shown, (QList<EffectCatalogue::Message>{EffectCatalogue::Message::NetworkError}));
    EXPECT_FALSE(QFileInfo::exists(EffectCatalogue::effectRoot() + QStringLiteral("/escaped.txt")));
    EXPECT_FALSE(QFileInfo::exists(official + QStringLiteral("/../escaped.txt")));
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(EffectCatalogue::effectRoot()).absolutePath() + QStringLiteral("/escaped.txt")));
    EXPECT_FALSE(QFileInfo::exists(official + QStringLiteral("/evil/index.json")));
}

// No server configured for the chosen region: the download refuses with its message and
// shows no dialog; the China choice uses the China setting.
TEST_F(Catalogue, DownloadRefusesWhileTheChosenServerIsNotConfigured)
{
    MessageLog messages;
    QWidget panel;
    EffectCatalogue catalogue;
    ServiceSettings::setValue(QStringLiteral("EffectServerChina"), QString());
    EXPECT_EQ(catalogue.runDownload(&panel, 1), EffectCatalogue::kResultNotConfigured);
    EXPECT_EQ(catalogue.m_strDownloadRegion, QStringLiteral("China"));
    EXPECT_EQ(messages.shown, (QList<EffectCatalogue::Message>{EffectCatalogue::Message::ServerNotConfigured}));
    EXPECT_TRUE(panel.findChildren<DownloadFileDialog*>().isEmpty());

    // The World server is configured, but its model is missing (404): a failure with the
    // network message, and the region is World again.
    messages.shown.clear();
    const int result = catalogue.runDownload(&panel, 0);
    EXPECT_EQ(catalogue.m_strDownloadRegion, QStringLiteral("World"));
    EXPECT_TRUE(result == -2 || result == -3) << result;
    EXPECT_EQ(messages.shown, (QList<EffectCatalogue::Message>{EffectCatalogue::Message::NetworkError}));
}

int main(int argc, char** argv)
{
    return ui::test::runWidgetTests(argc, argv);
}
