// The face-effect catalogue that ships in the bundle (a copy of the build's, in this test's own
// bundle folder): it is the download server while none is configured, a configured one
// replaces it, its packages install through the real download dialog with no network, and
// the downloader reads no local file outside it. The package contents are checked from the
// disk: index.json, the icon, the sticker files deciphered here with the build's key, and the
// 3D effect's model and texture.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QUrl>
#include <QWidget>

#include <openssl/evp.h>

#include "DownloadFileDialog.h"
#include "EffectCatalogue.h"
#include "EffectTestSupport.h"
#include "ServiceSettings.h"
#include "UiTestSupport.h"
#include "downloadFunction.h"

using namespace effect_test;

namespace {

const QStringList kPackages = {QStringLiteral("cat"), QStringLiteral("crown"), QStringLiteral("mask"),
                               QStringLiteral("piggy")};

// This program's bundle folder: <bundle>/bin holds the program.
QString bundledFolder()
{
    return QFileInfo(QCoreApplication::applicationDirPath() + QStringLiteral("/../Resources/EffectCatalogue"))
        .canonicalFilePath();
}

// AES-128-CBC with PKCS#7 padding, the 16-byte vector in front (the sticker files' cipher).
QByteArray decipher(const QByteArray& data, const QByteArray& key)
{
    if (data.size() < 32 || key.size() != 16) {
        return QByteArray();
    }
    QByteArray out(data.size(), '\0');
    int n1 = 0;
    int n2 = 0;
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    const bool ok =
        EVP_DecryptInit_ex(ctx, EVP_aes_128_cbc(), nullptr, reinterpret_cast<const unsigned char*>(key.constData()),
                           reinterpret_cast<const unsigned char*>(data.constData())) == 1 &&
        EVP_DecryptUpdate(ctx, reinterpret_cast<unsigned char*>(out.data()), &n1,
                          reinterpret_cast<const unsigned char*>(data.constData()) + 16, data.size() - 16) == 1 &&
        EVP_DecryptFinal_ex(ctx, reinterpret_cast<unsigned char*>(out.data()) + n1, &n2) == 1;
    EVP_CIPHER_CTX_free(ctx);
    return ok ? out.left(n1 + n2) : QByteArray();
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class Bundled : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(bundledFolder().isEmpty()) << "the test bundle has no catalogue";
        unconfigureServers();
        clearEffectRoot();
        EffectCatalogue::setMessagePresenter([this](QWidget*, EffectCatalogue::Message m) { messages.append(m); });
    }
    void TearDown() override
    {
        EffectCatalogue::setMessagePresenter({});
        EffectCatalogue::setSystemModelFolder(QString());
        unconfigureServers();
        clearEffectRoot();
    }
    QList<EffectCatalogue::Message> messages;
};

} // namespace

// No server configured: both regions use the bundled folder as a file: address; a configured
// address replaces it. The auto framing panel's AI model is not in the bundle: its download
// still refuses as with no server, while the face effect panel's goes ahead.
TEST_F(Bundled, TheBundledCatalogueIsTheServerUntilOneIsConfigured)
{
    const QString bundled = QUrl::fromLocalFile(bundledFolder()).toString();
    EXPECT_EQ(EffectCatalogue::serverBaseUrl(QStringLiteral("World")), bundled);
    EXPECT_EQ(EffectCatalogue::serverBaseUrl(QStringLiteral("China")), bundled);
    EXPECT_TRUE(EffectCatalogue::isBundledServer(QStringLiteral("World")));
    ServiceSettings::setValue(QStringLiteral("EffectServerWorld"), QStringLiteral("https://effects.example.org/base/"));
    EXPECT_EQ(EffectCatalogue::serverBaseUrl(QStringLiteral("World")), QStringLiteral("https://effects.example.org/base"));
    EXPECT_FALSE(EffectCatalogue::isBundledServer(QStringLiteral("World")));
    EXPECT_EQ(EffectCatalogue::serverBaseUrl(QStringLiteral("China")), bundled);
    unconfigureServers();

    QWidget panel;
    EffectCatalogue framing(nullptr, EffectCatalogue::ModelKind::AiModel);
    EXPECT_EQ(framing.runDownload(&panel, 0), EffectCatalogue::kResultNotConfigured);
    EXPECT_EQ(messages, (QList<EffectCatalogue::Message>{EffectCatalogue::Message::ServerNotConfigured}));
    EXPECT_TRUE(panel.findChildren<DownloadFileDialog*>().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(EffectCatalogue::effectRoot() + QStringLiteral("/OFFICIAL/mask")));
}

// The face effect panel's catalogue with no server: the bundled list (package addresses
// resolved against it), then a download that installs every package and fetches no model.
TEST_F(Bundled, TheFaceEffectsInstallFromTheBundleWithNoServer)
{
    QTemporaryDir system;
    writeFile(system.path() + QLatin1Char('/') + QLatin1String(EffectCatalogue::kFaceLandmarkModelFile),
              QByteArray(64, 'p'));
    EffectCatalogue::setSystemModelFolder(system.path());

    EffectCatalogue catalogue(nullptr, EffectCatalogue::ModelKind::FaceLandmarks);
    {
        QSignalSpy handled(&catalogue, &EffectCatalogue::catalogueReplyHandled);
        catalogue.checkUpdateEffectList();
        ASSERT_TRUE(handled.count() > 0 || handled.wait(30000));
        EXPECT_TRUE(handled.first().first().toBool());
    }
    const QString packs = bundledFolder() + QStringLiteral("/interaction/face/packs/");
    QStringList listed;
    for (const EffectUpdateInfo& entry : qAsConst(catalogue.m_listEffectUpdateInfo)) {
        const QUrl url(entry.strUrl);
        ASSERT_TRUE(url.isLocalFile()) << entry.strUrl.toStdString();
        const QFileInfo archive(url.toLocalFile());
        EXPECT_EQ(archive.canonicalPath() + QLatin1Char('/'), packs);
        EXPECT_EQ(archive.size(), qint64(entry.nSize)) << entry.strUrl.toStdString();
        listed << archive.completeBaseName();
    }
    listed.sort();
    EXPECT_EQ(listed, kPackages);

    QWidget panel;
    const QList<downloadItem> needed = catalogue.getNeedUpdateList();
    ASSERT_EQ(needed.size(), kPackages.size()); // the packages only: the landmark model is there
    EXPECT_EQ(catalogue.runDownload(&panel, 0), 0);
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_TRUE(catalogue.getNeedUpdateList().isEmpty());
    ASSERT_TRUE(catalogue.updateEffectDetialList());
    ASSERT_EQ(catalogue.m_listEffectItemInfo.size(), kPackages.size());

    const QString official = EffectCatalogue::effectRoot() + QStringLiteral("/OFFICIAL/");
    const QMap<QString, QString> names{{"cat", "Cat"}, {"crown", "Crown"}, {"mask", "Mask"}, {"piggy", "Piggy"}};
    for (const QString& package : kPackages) {
        const QJsonObject effect =
            QJsonDocument::fromJson(readAll(official + package + QStringLiteral("/index.json"))).object()["effect"].toObject();
        EXPECT_EQ(effect["name"].toString(), names.value(package)) << package.toStdString();
        EXPECT_TRUE(effect["name-term"].toString().startsWith(QStringLiteral("LAB_EFFECT_MODEL_")));
        const QImage icon(official + package + QLatin1Char('/') + effect["icon"].toString());
        EXPECT_FALSE(icon.isNull()) << package.toStdString();
        EXPECT_TRUE(icon.hasAlphaChannel());
        const QByteArray effectFile = readAll(official + package + QLatin1Char('/') + effect["effect-file"].toString());
        if (package == QLatin1String("piggy")) {
            // The 3D effect: a plain "effect3d" list whose model and texture are files of the
            // package, the model a mesh of vertices, texture coordinates and faces.
            const QJsonArray models = QJsonDocument::fromJson(effectFile).object()["effect3d"].toArray();
            ASSERT_EQ(models.size(), 1) << effectFile.toStdString();
            const QJsonObject model = models.first().toObject();
            EXPECT_EQ(model["position"].toObject()["anchor"].toString(), QStringLiteral("flm30"));
            const QByteArray obj = readAll(official + package + QLatin1Char('/') + model["model"].toString());
            EXPECT_TRUE(obj.contains("\nv ") && obj.contains("\nvt ") && obj.contains("\nf ")) << obj.left(200).toStdString();
            EXPECT_FALSE(QImage(official + package + QLatin1Char('/') + model["uvmap"].toString()).isNull());
            continue;
        }
        // The sticker file: an enciphered "effect" list of face stickers on a landmark, each
        // naming an image of its package (enciphered too: no PNG signature in the clear).
        const QByteArray plain = decipher(effectFile, QByteArray(LUMI_STICKER_KEY));
        const QJsonArray entries = QJsonDocument::fromJson(plain).object()["effect"].toArray();
        ASSERT_EQ(entries.size(), 1) << package.toStdString() << plain.toStdString();
        const QJsonObject entry = entries.first().toObject();
        EXPECT_EQ(entry["type"].toString(), QStringLiteral("face"));
        EXPECT_TRUE(entry["position"].toObject()["origin"].toString().startsWith(QStringLiteral("flm")));
        EXPECT_EQ(entry["decrypt-key"].toString().size(), 16);
        const QByteArray image = readAll(official + package + QLatin1Char('/') + entry["file"].toString());
        EXPECT_GT(image.size(), 1000) << package.toStdString();
        EXPECT_FALSE(image.startsWith("\x89PNG"));
    }
}

// Local files: the bundled catalogue's are read, nothing else on the disk (also not by a way
// out through "..").
TEST_F(Bundled, TheDownloaderReadsNoLocalFileOutsideTheBundledCatalogue)
{
    const QString folder = bundledFolder();
    EXPECT_TRUE(downloadFunction::isAllowedUrl(QUrl::fromLocalFile(folder + QStringLiteral("/interaction/face/facelist.json"))));
    EXPECT_TRUE(downloadFunction::isAllowedUrl(QUrl::fromLocalFile(folder + QStringLiteral("/interaction/face/packs/mask.zip"))));
    EXPECT_FALSE(downloadFunction::isAllowedUrl(QUrl::fromLocalFile(QStringLiteral("/etc/passwd"))));
    EXPECT_FALSE(downloadFunction::isAllowedUrl(QUrl(QUrl::fromLocalFile(folder).toString() + QStringLiteral("/../../bin/") +
                                                     QFileInfo(QCoreApplication::applicationFilePath()).fileName())));
    EXPECT_FALSE(downloadFunction::isAllowedUrl(QUrl::fromLocalFile(folder + QStringLiteral("/interaction/face/packs/none.zip"))));
    EXPECT_FALSE(downloadFunction::isAllowedUrl(QUrl::fromLocalFile(folder)));
    EXPECT_FALSE(downloadFunction::isAllowedUrl(QUrl(QStringLiteral("file://otherhost") + folder + QStringLiteral("/interaction/face/facelist.json"))));
}

int main(int argc, char** argv)
{
    return ui::test::runWidgetTests(argc, argv);
}
