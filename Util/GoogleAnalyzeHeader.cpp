/*
 * Keeps the fields that hits share and the two INI stores behind consent and client id. The
 * constructor opens the stores, settles consent from the hand-over file or else from the store,
 * and fixes the machine fields; the Update methods fill in the rest. canSend is to be checked
 * before getFullHeader, because building the header may create and store a client id.
 */
#include "GoogleAnalyzeHeader.h"

#include "AppLog.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QUrl>
#include <QUuid>

namespace {

QString cut(const QString& text, int length)
{
    return text.left(length);
}

// Percent-encoding yields plain ASCII, so the Latin-1 conversion loses nothing.
QString encode(const QString& value)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

QSettings* openStore(const QString& path)
{
    auto* store = new QSettings(path, QSettings::IniFormat);
    store->setIniCodec("UTF-8");
    return store;
}

} // namespace

QString GoogleAnalyzeHeader::appDataFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

QString GoogleAnalyzeHeader::defaultCollectionUrl()
{
    return QStringLiteral("https://www.google-analytics.com/collect");
}

// Reads through a store of its own, so it works before a header exists. A missing or blank entry
// gives an empty id, and a header built with that refuses to send.
QString GoogleAnalyzeHeader::storedTrackingId()
{
    QSettings store(appDataFolder() + QStringLiteral("/ga_config.ini"), QSettings::IniFormat);
    store.setIniCodec("UTF-8");
    return store.value(QStringLiteral("Global/TrackingId"), QString()).toString().trimmed();
}

// A missing or blank entry falls back to the default, so the result is not empty.
QString GoogleAnalyzeHeader::storedCollectionUrl()
{
    QSettings store(appDataFolder() + QStringLiteral("/ga_config.ini"), QSettings::IniFormat);
    store.setIniCodec("UTF-8");
    const QString url = store.value(QStringLiteral("Global/CollectionUrl"), QString()).toString().trimmed();
    return url.isEmpty() ? defaultCollectionUrl() : url;
}

GoogleAnalyzeHeader::GoogleAnalyzeHeader(const QString& version, const QString& trackingId, const QString& cpuName,
                                         const QString& gpuName, const QString& memorySize,
                                         const QString& modelIdentifier)
{
    const QString folder = appDataFolder();
    const QString consentPath = folder + QStringLiteral("/ga_config.ini");
    const QString clientIdPath = folder + QStringLiteral("/gaid_config.ini");
    const QString handOverPath = folder + QStringLiteral("/ga.config");

    m_pConsentStore = openStore(consentPath);
    // The group stays open for the life of the store: "allowGa" here and in setAllowGa means
    // "Global/allowGa". It must be opened before the hand-over is handled, since that already
    // writes through setAllowGa.
    m_pConsentStore->beginGroup(QStringLiteral("Global"));
    m_pClientIdStore = openStore(clientIdPath);

    QFile handOver(handOverPath);
    bool handOverRead = false;
    if (handOver.exists()) {
        if (handOver.open(QIODevice::ReadOnly)) {
            const QString text = QString::fromUtf8(handOver.readAll());
            handOver.close();
            // Lower-case "true" anywhere in the text grants consent; other content, an empty file
            // included, refuses it. The answer is stored at once, before the file is removed.
            setAllowGa(text.contains(QLatin1String("true")));
            // A file that stays behind is read again by the next header and overrides the consent
            // stored until then.
            if (!handOver.remove()) {
                LOG(WARNING) << "cannot remove the consent hand-over " << handOverPath << ": " << handOver.errorString();
            }
            handOverRead = true;
        } else {
            // The companion's answer is not lost to a read error: the file stays for a later
            // start, and the stored consent holds meanwhile.
            LOG(WARNING) << "cannot read the consent hand-over " << handOverPath << ": " << handOver.errorString()
                         << "; the stored consent stays";
        }
    }
    // Without an answer from the hand-over the stored consent decides, and a missing entry means
    // no consent.
    if (!handOverRead) {
        m_bAllowGa = m_pConsentStore->value(QStringLiteral("allowGa"), false).toBool();
    }

    m_strUserAgent = gaFunctionGetOsSetting();
    m_strVersion = version;
    m_strTrackingId = trackingId;
    // The limits count characters before percent-encoding, so the encoded field in a hit can be
    // longer than 150.
    m_strCpuName = cut(cpuName, 150);
    m_strGpuName = cut(gpuName, 150);
    m_strMemorySize = cut(memorySize, 20);
    m_strModelIdentifier = cut(modelIdentifier, 20);
}

GoogleAnalyzeHeader::~GoogleAnalyzeHeader()
{
    delete m_pConsentStore;
    delete m_pClientIdStore;
}

// Takes effect in memory first, so canSend follows immediately; sync then writes the file without
// waiting for the event loop.
void GoogleAnalyzeHeader::setAllowGa(bool allow)
{
    m_bAllowGa = allow;
    m_pConsentStore->setValue(QStringLiteral("allowGa"), allow ? QStringLiteral("true") : QStringLiteral("false"));
    m_pConsentStore->sync();
}

// An empty name is replaced by a default, so this field is filled once the method has been called.
// The version below works the same way.
void GoogleAnalyzeHeader::UpdateApplicationName(const QString& name)
{
    m_strAppName = cut(name.isEmpty() ? QStringLiteral("Zavad") : name, 100);
}

void GoogleAnalyzeHeader::UpdateApplicationVersion(const QString& version)
{
    m_strAppVersion = cut(version.isEmpty() ? QStringLiteral("4.0.0.0") : version, 100);
}

// An empty text is kept as it is and makes getFullHeader leave the field out, as with language and
// view point.
void GoogleAnalyzeHeader::UpdateScreenResolution(const QString& resolution)
{
    m_strScreenResolution = cut(resolution, 20);
}

void GoogleAnalyzeHeader::UpdateLanguage(const QString& language)
{
    m_strLanguage = cut(language, 20);
}

void GoogleAnalyzeHeader::UpdateViewPoint(const QString& size)
{
    m_strViewPoint = cut(size, 20);
}

QString GoogleAnalyzeHeader::gaFunctionGetOsSetting()
{
    const QString type = m_platformTool.getOsType();
    if (type == QLatin1String("Windows")) {
        // The first arg fills %1 with the system version; the second then fills %2, the lowest
        // marker left.
        return m_strWindowsAgent.arg(m_platformTool.getOsVersion()).arg(m_platformTool.getX86X64());
    }
    if (type == QLatin1String("Mac")) {
        return m_strMacAgent.arg(m_platformTool.getOsVersion()).arg(m_platformTool.getX86X64());
    }
    return m_strOtherAgent;
}

// Looks in memory, then in the store, and only then makes a new UUID. The id is written out at
// once so that later runs find the same one, and the copy in memory spares further reads.
QString GoogleAnalyzeHeader::gaFunctionGetUserId()
{
    if (!m_strClientId.isEmpty()) {
        return m_strClientId;
    }
    QDir().mkpath(appDataFolder());
    QString id = m_pClientIdStore->value(QStringLiteral("userId"), QString()).toString();
    if (id.isEmpty()) {
        id = QUuid::createUuid().toString();
        m_pClientIdStore->setValue(QStringLiteral("userId"), id);
        m_pClientIdStore->sync();
    }
    m_strClientId = id;
    return id;
}

// Starts without a leading "&", so callers append further fields with their own. The first eleven
// fields are present even when their value is empty; language, screen resolution and view point
// are added only when set.
QString GoogleAnalyzeHeader::getFullHeader()
{
    QString hit = QStringLiteral("v=") + encode(m_strVersion);
    hit += QStringLiteral("&tid=") + encode(m_strTrackingId);
    hit += QStringLiteral("&cid=") + encode(gaFunctionGetUserId());
    hit += QStringLiteral("&t=event");
    hit += QStringLiteral("&an=") + encode(m_strAppName);
    hit += QStringLiteral("&av=") + encode(m_strAppVersion);
    hit += QStringLiteral("&aid=") + encode(m_strCpuName);
    hit += QStringLiteral("&aiid=") + encode(m_strGpuName);
    hit += QStringLiteral("&ua=") + encode(m_strUserAgent);
    hit += QStringLiteral("&sd=") + encode(m_strMemorySize);
    hit += QStringLiteral("&fl=") + encode(m_strModelIdentifier);
    if (!m_strLanguage.isEmpty()) {
        hit += QStringLiteral("&ul=") + encode(m_strLanguage);
    }
    if (!m_strScreenResolution.isEmpty()) {
        hit += QStringLiteral("&sr=") + encode(m_strScreenResolution);
    }
    if (!m_strViewPoint.isEmpty()) {
        hit += QStringLiteral("&vp=") + encode(m_strViewPoint);
    }
    return hit;
}
