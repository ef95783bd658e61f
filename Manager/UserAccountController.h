// The member account store: what the member-service log-in keeps from one run to the next
// ("uinfo.ini" in the application-data folder, group "UInfo"), and whether a member is signed
// in during this run (bIsLogin, never stored). One setter and one getter per pair of values;
// the callers (log-in window, member service client, account panel, main window) decide what
// is stored and when. Everything runs on the GUI thread; only creation is guarded.
//
// Secrets are not kept in the clear:
// - The typed password is never stored: "TessalinePassword" is always written empty (the key
//   stays so the file keeps its layout), and a password left by an older version is blanked
//   when the store opens the file. Keeping the member logged in works through the refresh
//   token.
// - The access and refresh tokens go to the desktop's secret store (Secret Service through
//   QtKeychain) when one answers; the token keys of the file are then written empty. Without
//   a secret store (or with "Services/MemberTokensInSecretStore" off in "config.ini") they
//   stay in "uinfo.ini". Tokens that an earlier run had to leave in the file move into the
//   secret store once it answers again.
// - "uinfo.ini" is readable and writable by its owner only (0600), whatever it holds.
// - Token values never reach the log.
#pragma once

#include <QString>

class QSettings;

class UserAccountController {
public:
    // The process-wide store on "<application data>/uinfo.ini"; the secret store is used
    // unless "Services/MemberTokensInSecretStore" in "config.ini" is false.
    static UserAccountController* singleton();

    // A store on another file (tests, tools). `secretService` names the entries in the
    // secret store; empty takes the program's own name.
    UserAccountController(const QString& fileName, bool useSecretStore, const QString& secretService = QString());
    ~UserAccountController();

    UserAccountController(const UserAccountController&) = delete;
    UserAccountController& operator=(const UserAccountController&) = delete;

    // True while a member is signed in during this run; set and cleared by the callers.
    bool bIsLogin = false;

    // The account is stored; the password is not (written empty, see above).
    void setTessalineUserInfo(QString account, QString password);
    void getTessalineUserInfo(QString& account, QString& password);

    // Two empty strings clear the stored log-in.
    void setTokenInfo(QString accessToken, QString refreshToken);
    void getTokenInfo(QString& accessToken, QString& refreshToken);

    void setUserInfo(QString email, QString name);
    void getUserInfo(QString& email, QString& name);

    // The keep-logged-in choice; true while nothing is stored.
    void setAutoLogin(bool autoLogin);
    bool getAutoLogin();

    // Where the tokens are kept in this run: true for the secret store, false for the file.
    bool tokensInSecretStore() const { return m_tokensInSecretStore; }
    QString fileName() const;

private:
    UserAccountController();
    void open(const QString& fileName);
    // Reads the tokens; true when tokens left in the file were moved (file to be written).
    bool loadTokensFromSecretStore();
    bool writeFile();

    QSettings* m_pSettings = nullptr;
    QString m_secretService;
    bool m_tokensInSecretStore = false;
    // The tokens while they live in the secret store (read once when the store opens).
    QString m_accessToken;
    QString m_refreshToken;
};
