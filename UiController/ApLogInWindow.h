// ApLogInWindow: the member log-in dialog and its client of the member service. The user logs
// in with e-mail and password or through Facebook (the service authorises the user in the
// browser and the dialog polls for the result), or goes on without logging in. At start-up the
// main window uses the dialog, unshown, to renew the stored log-in with the refresh token.
//
//   Login ──> e-mail log-in (9) ──┐
//   Facebook ──> request id (1) ──> browser page, check (10) every 3 s ──┤
//   start-up renewal ──> token refresh (7) ──────────────────────────────┴──> profile (3) ──> outcome
//
// Every reply reaches onFinish, which dispatches on the request's kind (attribute 1000). What
// the client learns goes into the member account store (UserAccountController); the end of
// each log-in is reported by sendResult(1150 / 1151 / 1153) and checkFinished().
//
// The typed password is never stored and never put back into the form; staying logged in works
// through the refresh token alone. Tokens and request ids are never logged. The service's
// addresses and the application's client registration are settings (MemberServiceSettings):
// https only, and a request whose address is refused or whose client registration is missing
// is not sent (a log line, and a failed log-in where a log-in was asked for).
//
// There is one dialog per process (create / singleton); it is hidden, never deleted. GUI thread
// only.
#pragma once

#include <QDateTime>
#include <QDialog>
#include <QMutex>
#include <QString>
#include <QVariant>

#include <functional>

namespace Ui {
class ApLogInWindow;
}
class QNetworkAccessManager;
class QNetworkReply;
class QUrl;

class ApLogInWindow : public QDialog {
    Q_OBJECT
public:
    // The outcome of a log-in; the same numbers travel in sendResult.
    enum LoginMessage {
        LOGIN_SUCCESS = 1150,
        LOGIN_ACCOUNT_FAIL = 1151,
        LOGIN_NETWORK_FAIL = 1153,
    };

    // Kinds of the member service's requests (request attribute 1000).
    enum RequestKind {
        REQUEST_ID = 1,
        USER_PROFILE = 3,
        TOKEN_REFRESH = 7,
        EMAIL_LOGIN = 9,
        REQUEST_ID_CHECK = 10,
    };

    // Filled from a log-in or request-id-check reply.
    struct AccessTokenInfo {
        QString strUserId;
        QString strAccessToken;
        QString strRefreshToken;
        QString strEmail;
        QDateTime expiry; // null until filled
        bool isComplete() const;
    };

    // Filled from a profile reply.
    struct AccountInfo {
        QString strEmail;
        QString strUserName;
    };

    explicit ApLogInWindow(QWidget* parent = nullptr);
    // With applySkin the current skin's style sheet is set on the dialog's container.
    ApLogInWindow(bool applySkin, QWidget* parent = nullptr);
    ~ApLogInWindow() override;

    // Makes a new dialog the single instance (callers test singleton() first).
    static void create(QWidget* parent);
    static ApLogInWindow* singleton();

    // Opens a web page in the system's browser. Tests replace it; null restores the default
    // (QDesktopServices::openUrl).
    using UrlOpener = std::function<bool(const QUrl&)>;
    static void setUrlOpener(UrlOpener opener);

    void reloadStyle(QString skin);
    // Both re-read the stored account and keep-me-logged-in choice into the form.
    void updateUi();
    void getTessalineUserInfo();

    static bool isEmailAddrValidate(const QString& text);

    // The member service client.
    void doTessalineLogin(QString strEmail, QString strPassword);
    void doFacebookLogin(QString strRequestId);
    void doCheckFacebookLogin(const QString& strRequestId, bool isRetry);
    void doTessalineAccesTokenLogin(QString strAccessToken, QString strRefreshToken);
    void doGetUserProfile(QString strAccessToken);

    bool parseRequestIdResponse(const QString& body, QString& requestId);
    bool parseLoginResponse(const QString& body, AccessTokenInfo& info);
    bool parseCheckLoginResponse(const QString& body, AccessTokenInfo& info);
    bool parseUserInfoResponse(const QString& body, AccountInfo& info);

    // True while the network manager holds a reply of that kind (until its deletion has run).
    bool isQueryApiRunning(int kind);
    void showLoginErrorMsg(LoginMessage message, int errorNumber);
    // Whether the effect download server answers (2000 ms at most); nothing calls it.
    bool onCheckNetworkConnect();

    Ui::ApLogInWindow* form() const { return ui; }

Q_SIGNALS:
    void tryRequestId(const QVariant& param, bool isLogin, bool isRetry);
    void sendResult(int nResultCode);
    void checkFinished();

public Q_SLOTS:
    void onFinish(QNetworkReply* reply);
    void doRequestId(const QVariant& param, bool isLogin, bool isRetry);

private Q_SLOTS:
    void on_btnJoinAccount_clicked();
    void on_accountTextEdit_textChanged(const QString& text);
    void on_passwordTxtEdit_textChanged(const QString& text);
    void on_btnForgetPassword_clicked();
    void on_btnLogin_clicked();
    void on_btnFacebookLogin_clicked();
    void on_btnSkipLogin_clicked();
    void on_btnQuit_clicked();

protected:
    void changeEvent(QEvent* event) override;

private:
    void construct(bool applySkin);
    void updateFontSizeForMac();
    void readStoredAccount();
    void setErrorLabelShown(QWidget* label, bool shown);

    // Sends one request of the member service; null (with a log line) when the service's
    // address is refused or the client registration is missing.
    QNetworkReply* sendServiceRequest(int kind, const QString& path, const QByteArray* form,
                                      const QString& bearerToken, const QVariant& param = QVariant(),
                                      bool isLogin = false);
    // Form fields with the client registration first; false when it is not configured.
    bool clientForm(QList<QPair<QString, QString>>& fields);
    // A log-in the user asked for that cannot go out because this installation has no client
    // registration: failed like an unreached service (1153), but saying why.
    void showLoginNotConfigured();
    // Runs next after the 3000 ms wait; the reply lives (and counts as running) until then.
    void retryAfterWait(QNetworkReply* reply, std::function<void()> next);
    bool openPage(const QUrl& url);

    void handleRequestIdReply(QNetworkReply* reply, const QString& body);
    void handleProfileReply(QNetworkReply* reply, const QString& body);
    void handleRefreshReply(const QString& body);
    void handleLoginReply(QNetworkReply* reply, const QString& body);
    bool handleCheckReply(QNetworkReply* reply, const QString& body);

    Ui::ApLogInWindow* ui = nullptr;

    QString m_strRequestId;
    QString m_strAccount;
    QString m_strPassword; // only between the Login button and the request it sends
    int m_nReplyKind = 0;
    QNetworkAccessManager* m_pNetwork = nullptr;

    static ApLogInWindow* s_pInstance;
    static QMutex s_createLock;
};
