// The fields every analytics hit of a run carries, the user's consent and the small settings
// files that keep them, all in the application-data folder:
//
//   ga_config.ini    [Global] allowGa (consent), TrackingId, CollectionUrl
//   gaid_config.ini  userId: the client id, a braced random UUID
//   ga.config        the companion program's consent hand-over, read once and removed
//
// Nothing leaves the program without consent and a tracking id (empty by default, which turns
// analytics off), and the client id is only created when a hit is really sent.
#pragma once

#include <QString>

#include "platformTool.h"

class QSettings;

class GoogleAnalyzeHeader {
public:
    GoogleAnalyzeHeader(const QString& version, const QString& trackingId, const QString& cpuName,
                        const QString& gpuName, const QString& memorySize, const QString& modelIdentifier);
    // The process-wide header is never destroyed; the stores go with a header that is.
    ~GoogleAnalyzeHeader();
    GoogleAnalyzeHeader(const GoogleAnalyzeHeader&) = delete;
    GoogleAnalyzeHeader& operator=(const GoogleAnalyzeHeader&) = delete;

    void setAllowGa(bool allow);
    bool isAllowGa() const { return m_bAllowGa; }
    // Consent given and a tracking id set: hits may be sent.
    bool canSend() const { return m_bAllowGa && !m_strTrackingId.isEmpty(); }

    void UpdateApplicationName(const QString& name);
    void UpdateApplicationVersion(const QString& version);
    void UpdateScreenResolution(const QString& resolution);
    void UpdateLanguage(const QString& language);
    void UpdateViewPoint(const QString& size);

    QString gaFunctionGetOsSetting();
    // The client id, made and stored on first use.
    QString gaFunctionGetUserId();
    // Fields 1 to 14 of a hit, each value percent-encoded.
    QString getFullHeader();

    QString trackingId() const { return m_strTrackingId; }
    QString language() const { return m_strLanguage; }
    QString applicationName() const { return m_strAppName; }
    QString applicationVersion() const { return m_strAppVersion; }
    QString screenResolution() const { return m_strScreenResolution; }
    QString viewPoint() const { return m_strViewPoint; }

    // The analytics settings of ga_config.ini.
    static QString storedTrackingId();
    static QString storedCollectionUrl();
    static QString defaultCollectionUrl();
    static QString appDataFolder();

private:
    bool m_bAllowGa = false;
    platformTool m_platformTool;
    QString m_strUserAgent;
    QString m_strVersion = QStringLiteral("1");
    QString m_strTrackingId;
    QString m_strClientId;
    QString m_strAppName;
    QString m_strAppVersion;
    QString m_strCpuName;
    QString m_strGpuName;
    QString m_strMemorySize;
    QString m_strModelIdentifier;
    QString m_strLanguage;
    QString m_strScreenResolution;
    QString m_strViewPoint;
    const QString m_strWindowsAgent = QStringLiteral("Opera/9.80 (Windows NT %1) Presto/2.12.388 Version/x%2");
    const QString m_strMacAgent =
        QStringLiteral("Mozilla/5.0 (Macintosh; Intel Mac OS X %1; rv:58.0) Gecko/ Version/x%2");
    const QString m_strOtherAgent = QStringLiteral("Mozilla/5.0 (X11; Linux x86_64; rv:30.0) Gecko/20100101 Firef");
    QSettings* m_pConsentStore = nullptr;  // owned
    QSettings* m_pClientIdStore = nullptr; // owned
};
