/*
 * Signs a user in to the member service by e-mail and password, by a request id confirmed on a web
 * page, or by renewing stored tokens. Each service request is tagged with its kind in
 * sendServiceRequest, and its answer returns to onFinish, which hands the body to the handler for
 * that kind. Accepted tokens are stored first and then used to ask for the profile; only a good
 * profile answer leads to LOGIN_SUCCESS and closes the dialog. The web page route polls: it
 * fetches an id, opens the page and repeats the check until the service gives a final answer.
 * Replies stay children of m_pNetwork until released, and this is how a running request is
 * recognised.
 */
#include "ApLogInWindow.h"

#include <QDesktopServices>
#include <QEvent>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QMutexLocker>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QRegExp>
#include <QRegularExpression>
#include <QTextCodec>
#include <QTimer>
#include <QUrl>

#include "GlobalSettingController.h"
#include "MemberServiceSettings.h"
#include "ServiceSettings.h"
#include "TitleBarDrag.h"
#include "Tool.h"
#include "UserAccountController.h"
#include "WidgetFont.h"
#include "ui_ApLogInWindow.h"

Q_LOGGING_CATEGORY(lcLogIn, "lumiscope.login")

ApLogInWindow* ApLogInWindow::s_pInstance = nullptr;
// Held while create() sets s_pInstance and while the destructor clears it.
QMutex ApLogInWindow::s_createLock;

namespace {

// Request attributes: the kind of every request, and what a request-id request carries into
// its retries.
constexpr QNetworkRequest::Attribute kKindAttribute = QNetworkRequest::User;                                  // 1000
// QNetworkReply::request() gives the attributes back with the answer, so no separate table of
// pending requests is needed.
constexpr QNetworkRequest::Attribute kParamAttribute = static_cast<QNetworkRequest::Attribute>(QNetworkRequest::User + 1);   // 1001
constexpr QNetworkRequest::Attribute kIsLoginAttribute = static_cast<QNetworkRequest::Attribute>(QNetworkRequest::User + 2); // 1002

// The pause before a request id is asked for again or a log-in check is repeated.
constexpr int kRetryDelayMs = 3000;
// The longest time onCheckNetworkConnect holds its caller.
constexpr int kProbeTimeoutMs = 2000;

// Qt's error for an HTTP 400 answer; its body is judged like a good answer's.
constexpr int kHttpBadRequestError = QNetworkReply::ProtocolInvalidOperationError; // 302

const char kRequestIdPath[] = "/api/v2/vexa/authentication/request/id/";
const char kProfilePath[] = "/api/v2/vexa/user/";
const char kRefreshPath[] = "/api/v2/vexa/token/refresh/";
const char kLoginPath[] = "/api/v2/vexa/login/";
// %1 takes the request id. doCheckFacebookLogin tests the id with isUsableRequestId first, so a
// "/" or "?" in it cannot change the path.
const char kCheckPath[] = "/api/v2/vexa/authentication/request/id/check/%1/";

// The opener is a static inside the function, so it exists from the first call on, whichever code
// asks first. While it is empty, openPage uses the desktop's browser.
ApLogInWindow::UrlOpener& urlOpener()
{
    static ApLogInWindow::UrlOpener opener;
    return opener;
}

// The context must stay the class name, under which the form's texts are looked up as well.
// Without a matching translation, Qt returns the id itself as the text.
QString translated(const char* id)
{
    return QCoreApplication::translate("ApLogInWindow", id);
}

const char* boolText(bool value)
{
    return value ? "true" : "false";
}

// The logged-in flag of the account store; it lives in memory only.
void setLoggedIn(bool loggedIn)
{
    UserAccountController::singleton()->bIsLogin = loggedIn;
}

// The reply's top-level object; empty when the body is not a JSON object.
QJsonObject replyObject(const QString& body)
{
    const QJsonDocument document = QJsonDocument::fromJson(body.toUtf8());
    return document.isObject() ? document.object() : QJsonObject();
}

// A string field; empty when absent or not a string.
QString stringField(const QJsonObject& object, const char* key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    return value.isString() ? value.toString() : QString();
}

// A request id goes into the path of the check request and into the browser page's query:
// only what a service hands out as an id is taken.
bool isUsableRequestId(const QString& id)
{
    // Static, so the pattern is compiled once. "ab12-x" passes; an empty id, "a/b" and an id of
    // 257 letters do not.
    static const QRegularExpression shape(QStringLiteral("^[A-Za-z0-9._~-]{1,256}$"));
    return shape.match(id).hasMatch();
}

// application/x-www-form-urlencoded: every byte outside the unreserved set is escaped, so a
// "+", "&" or "=" in a password reaches the service as typed.
QByteArray formBody(const QList<QPair<QString, QString>>& fields)
{
    // The fields keep their order. Example: password "a+b&c" becomes "password=a%2Bb%26c", and a
    // space becomes %20.
    QByteArray body;
    for (const auto& field : fields) {
        if (!body.isEmpty()) {
            body += '&';
        }
        body += QUrl::toPercentEncoding(field.first) + '=' + QUrl::toPercentEncoding(field.second);
    }
    return body;
}

} // namespace

// parseLoginResponse can succeed without filling the record, so its callers have to ask this
// before they use the tokens.
bool ApLogInWindow::AccessTokenInfo::isComplete() const
{
    return !strUserId.isEmpty() && !strAccessToken.isEmpty() && !strRefreshToken.isEmpty() && !strEmail.isEmpty() &&
           !expiry.isNull();
}

ApLogInWindow::ApLogInWindow(QWidget* parent) : QDialog(parent)
{
    construct(false);
}

ApLogInWindow::ApLogInWindow(bool applySkin, QWidget* parent) : QDialog(parent)
{
    construct(applySkin);
}

ApLogInWindow::~ApLogInWindow()
{
    {
        QMutexLocker lock(&s_createLock);
        // A window made directly with a constructor is not the one in s_pInstance, and its end
        // must not clear the pointer to another window.
        if (s_pInstance == this) {
            s_pInstance = nullptr;
        }
    }
    delete ui;
}

void ApLogInWindow::construct(bool applySkin)
{
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    ui = new Ui::ApLogInWindow;
    // setupUi also connects the on_<widget>_<signal> slots by name. Renaming a widget or such a
    // slot breaks the connection without a compile error.
    ui->setupUi(this);
    updateFontSizeForMac();
    if (applySkin) {
        ui->containerWidget->setStyleSheet(
            Tool::singleton()->getStyleSheet(GlobalSettingController::singleton()->getStyleName()));
    }
    TitleBarDrag::attach(this, ui->topLoginBackgroundWidget);
    setErrorLabelShown(ui->des03_FormatError, false);
    setErrorLabelShown(ui->des03_NumberOrLoginError, false);

    m_pNetwork = new QNetworkAccessManager(this);
    // The manager's finished signal brings the replies of all kinds to one slot, failed ones
    // included, so no reply needs a connection of its own.
    connect(m_pNetwork, SIGNAL(finished(QNetworkReply*)), this, SLOT(onFinish(QNetworkReply*)));
    // Retries of the request id come through this signal; see handleRequestIdReply.
    connect(this, SIGNAL(tryRequestId(const QVariant&, bool, bool)), this,
            SLOT(doRequestId(const QVariant&, bool, bool)));

    // Comes last because filling the fields runs the textChanged slots, which use the labels and
    // the button of the finished form.
    readStoredAccount();
}

void ApLogInWindow::updateFontSizeForMac()
{
    using widget_font::setPointSize;
    setPointSize({ui->aboutTitle, ui->des01, ui->label, ui->label_2, ui->btnJoinAccount}, font(), 15);
    setPointSize({ui->des02, ui->des04, ui->cbAutoLogin, ui->accountTextEdit, ui->passwordTxtEdit, ui->btnLogin,
                  ui->btnFacebookLogin, ui->btnSkipLogin},
                 font(), 13);
    setPointSize({ui->des00, ui->des03_FormatError, ui->btnForgetPassword}, font(), 11);
}

void ApLogInWindow::readStoredAccount()
{
    // The stored password is not read back: it is never stored, and the form does not offer a
    // password it did not get from the user.
    QString account;
    QString storedPassword;
    UserAccountController::singleton()->getTessalineUserInfo(account, storedPassword);
    m_strAccount = account;
    m_strPassword.clear();
    // Setting the account can run its textChanged slot while an old password is still in the
    // field. The password is cleared afterwards, and its own slot then disables the log-in button.
    ui->accountTextEdit->setText(account);
    ui->passwordTxtEdit->clear();
    ui->cbAutoLogin->setChecked(UserAccountController::singleton()->getAutoLogin());
}

void ApLogInWindow::create(QWidget* parent)
{
    QMutexLocker lock(&s_createLock);
    s_pInstance = new ApLogInWindow(parent);
}

// Never creates a window: the result is null before create() has run and again after that window
// is destroyed.
ApLogInWindow* ApLogInWindow::singleton()
{
    return s_pInstance;
}

void ApLogInWindow::setUrlOpener(UrlOpener opener)
{
    // Passing an empty opener brings the desktop's browser back.
    urlOpener() = std::move(opener);
}

bool ApLogInWindow::openPage(const QUrl& url)
{
    // The test comes before the opener is called, so a replaced opener sees only allowed addresses
    // too.
    if (!MemberServiceSettings::isAllowedUrl(url)) {
        // The query is left out of the log because it can carry the request id.
        qCWarning(lcLogIn) << "web page refused (https only):" << url.toString(QUrl::RemoveQuery);
        return false;
    }
    if (urlOpener()) {
        return urlOpener()(url);
    }
    return QDesktopServices::openUrl(url);
}

void ApLogInWindow::reloadStyle(QString skin)
{
    QFile file(QStringLiteral(":/Resource/") + skin + QStringLiteral("/allStyle.qss"));
    // When the skin has no such file, the present style stays. The sheet goes on the whole dialog,
    // while construct styles only containerWidget.
    if (file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        setStyleSheet(QString::fromUtf8(file.readAll()));
    }
}

void ApLogInWindow::updateUi()
{
    readStoredAccount();
}

void ApLogInWindow::getTessalineUserInfo()
{
    readStoredAccount();
}

bool ApLogInWindow::isEmailAddrValidate(const QString& text)
{
    QRegExp shape(QStringLiteral("\\b[A-Z0-9._%+-]+@[A-Z0-9.-]+\\.[A-Z]{2,4}\\b"), Qt::CaseInsensitive,
                  QRegExp::RegExp);
    return shape.exactMatch(text);
}

void ApLogInWindow::setErrorLabelShown(QWidget* label, bool shown)
{
    // The skin draws a disabled error label in a transparent colour, so the layout never moves.
    label->setEnabled(shown);
}

void ApLogInWindow::on_accountTextEdit_textChanged(const QString& text)
{
    const bool valid = isEmailAddrValidate(text);
    const int passwordLength = ui->passwordTxtEdit->text().length();
    // An empty account is not marked as an error, but it is not valid either, so the last line of
    // this slot still keeps the button disabled.
    if (!valid && !text.isEmpty()) {
        setErrorLabelShown(ui->des03_FormatError, true);
        ui->btnLogin->setEnabled(false);
        return;
    }
    setErrorLabelShown(ui->des03_FormatError, false);
    // The limit of 6 is the same as "> 5" in the password slot; change both together. Each slot
    // reads the other field again, so the button is right whichever field is filled first.
    ui->btnLogin->setEnabled(passwordLength >= 6 && valid);
}

void ApLogInWindow::on_passwordTxtEdit_textChanged(const QString& text)
{
    const bool valid = isEmailAddrValidate(ui->accountTextEdit->text());
    const bool longEnough = text.length() > 5;
    // "abc12" (5 characters) shows the message, "abc123" (6) hides it, and an empty field hides it
    // while the button stays disabled.
    if (!longEnough && !text.isEmpty()) {
        // The text is set each time because the same label also shows log-in failures; without
        // this an old failure text would appear here.
        ui->des03_NumberOrLoginError->setText(translated("LAB_NOT_GOOD_ENOUGH"));
        setErrorLabelShown(ui->des03_NumberOrLoginError, true);
    } else {
        setErrorLabelShown(ui->des03_NumberOrLoginError, false);
    }
    qCInfo(lcLogIn) << "on_passwordTxtEdit_textChanged" << "valid =" << boolText(valid) << "long ="
                    << boolText(longEnough);
    ui->btnLogin->setEnabled(valid && longEnough);
}

void ApLogInWindow::on_btnLogin_clicked()
{
    // m_strAccount has to outlive the request: showLoginErrorMsg stores it once the log-in has
    // succeeded.
    m_strAccount = ui->accountTextEdit->text();
    m_strPassword = ui->passwordTxtEdit->text();
    doTessalineLogin(m_strAccount, m_strPassword);
    // The password has gone out with the request; nothing keeps it.
    m_strPassword.clear();
}

void ApLogInWindow::on_btnFacebookLogin_clicked()
{
    // The 1 travels with the request and tells handleRequestIdReply to open the web page. As this
    // is not a retry, a second click is ignored while a request is under way or waiting to be
    // repeated.
    doRequestId(QVariant(1), true, false);
}

void ApLogInWindow::on_btnForgetPassword_clicked()
{
    openPage(MemberServiceSettings::passwordResetPage());
}

void ApLogInWindow::on_btnJoinAccount_clicked()
{
    openPage(MemberServiceSettings::signUpPage());
}

void ApLogInWindow::on_btnSkipLogin_clicked()
{
    UserAccountController::singleton()->setAutoLogin(ui->cbAutoLogin->isChecked());
    // -1 tells the caller of exec() that the log-in was skipped; a successful log-in ends with 1.
    done(-1);
}

void ApLogInWindow::on_btnQuit_clicked()
{
    on_btnSkipLogin_clicked();
}

void ApLogInWindow::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        ui->retranslateUi(this);
    }
}

// ---- member service client ----

bool ApLogInWindow::clientForm(QList<QPair<QString, QString>>& fields)
{
    const QString id = MemberServiceSettings::clientId();
    const QString secret = MemberServiceSettings::clientSecret();
    // On false the fields are unchanged and the caller must not send them.
    if (id.isEmpty() || secret.isEmpty()) {
        qCWarning(lcLogIn) << "member service client not configured (Services/MemberClientId, "
                              "Services/MemberClientSecret); request not sent";
        return false;
    }
    // Prepended in reverse, so the body begins with client_id, then client_secret, then the
    // caller's own fields.
    fields.prepend({QStringLiteral("client_secret"), secret});
    fields.prepend({QStringLiteral("client_id"), id});
    return true;
}

QNetworkReply* ApLogInWindow::sendServiceRequest(int kind, const QString& path, const QByteArray* form,
                                                 const QString& bearerToken, const QVariant& param, bool isLogin)
{
    const QUrl url = MemberServiceSettings::serviceUrl(path);
    // The address is tested before any token or form is attached. A null result means that nothing
    // was sent and onFinish will not be called, so the caller has to report the failure itself.
    if (!MemberServiceSettings::isAllowedUrl(url)) {
        qCWarning(lcLogIn) << "member service address refused (https only):" << MemberServiceSettings::serviceBaseUrl();
        return nullptr;
    }
    QNetworkRequest request(url);
    request.setAttribute(kKindAttribute, kind);
    if (kind == REQUEST_ID) {
        request.setAttribute(kParamAttribute, param);
        request.setAttribute(kIsLoginAttribute, isLogin);
    }
    // A null string means no header at all; an empty string that is not null would still send
    // "Bearer ".
    if (!bearerToken.isNull()) {
        request.setRawHeader("Authorization", QStringLiteral("Bearer %1").arg(bearerToken).toLatin1());
    }
    // The form decides the method: POST with a form, GET without one.
    if (form) {
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
        return m_pNetwork->post(request, *form);
    }
    return m_pNetwork->get(request);
}

void ApLogInWindow::doTessalineLogin(QString strEmail, QString strPassword)
{
    qCDebug(lcLogIn, "[%s]", Q_FUNC_INFO);
    qCInfo(lcLogIn) << "TessalineLogin function";
    QList<QPair<QString, QString>> fields{{QStringLiteral("email"), strEmail}, {QStringLiteral("password"), strPassword}};
    if (!clientForm(fields)) {
        showLoginNotConfigured();
        return;
    }
    const QByteArray body = formBody(fields);
    // The reply is not kept here, since onFinish receives it. The 0 means there is no Qt error
    // number to show.
    if (!sendServiceRequest(EMAIL_LOGIN, QLatin1String(kLoginPath), &body, QString())) {
        showLoginErrorMsg(LOGIN_NETWORK_FAIL, 0);
    }
}

void ApLogInWindow::doRequestId(const QVariant& param, bool isLogin, bool isRetry)
{
    qCDebug(lcLogIn, "[%s]", Q_FUNC_INFO);
    // A retry must pass this guard, because the reply it follows is still a child of m_pNetwork
    // and would count as running.
    if (isQueryApiRunning(REQUEST_ID) && !isRetry) {
        return;
    }
    QList<QPair<QString, QString>> fields;
    if (!clientForm(fields)) {
        // Only the user's first attempt shows the message; a retry that finds the client settings
        // gone ends quietly.
        if (isLogin && !isRetry) {
            showLoginNotConfigured();
        }
        return;
    }
    const QByteArray body = formBody(fields);
    sendServiceRequest(REQUEST_ID, QLatin1String(kRequestIdPath), &body, QString(), param, isLogin);
}

void ApLogInWindow::doFacebookLogin(QString strRequestId)
{
    qCDebug(lcLogIn, "[%s]", Q_FUNC_INFO);
    if (!openPage(MemberServiceSettings::authorizePage(MemberServiceSettings::clientId(), strRequestId))) {
        qCWarning(lcLogIn) << "the authorisation page could not be opened";
    }
}

void ApLogInWindow::doCheckFacebookLogin(const QString& strRequestId, bool isRetry)
{
    qCDebug(lcLogIn, "[%s]", Q_FUNC_INFO);
    if (isQueryApiRunning(REQUEST_ID_CHECK) && !isRetry) {
        return;
    }
    // Tested after the guard and before the path is built. An unusable id ends the polling, as no
    // reply will arrive to start the next round.
    if (!isUsableRequestId(strRequestId)) {
        qCWarning(lcLogIn) << "doCheckFacebookLogin: unusable request id; not checked";
        return;
    }
    qCInfo(lcLogIn) << "doCheckFacebookLogin";
    sendServiceRequest(REQUEST_ID_CHECK, QString::fromLatin1(kCheckPath).arg(strRequestId), nullptr, QString());
}

void ApLogInWindow::doTessalineAccesTokenLogin(QString strAccessToken, QString strRefreshToken)
{
    qCDebug(lcLogIn, "[%s]", Q_FUNC_INFO);
    // The tokens themselves never reach the log.
    qCInfo(lcLogIn) << "TessalineLogin function: token refresh, access token"
                    << (strAccessToken.isEmpty() ? "absent" : "present") << "refresh token"
                    << (strRefreshToken.isEmpty() ? "absent" : "present");
    QList<QPair<QString, QString>> fields{{QStringLiteral("refresh_token"), strRefreshToken}};
    QNetworkReply* reply = nullptr;
    if (clientForm(fields)) {
        const QByteArray body = formBody(fields);
        reply = sendServiceRequest(TOKEN_REFRESH, QLatin1String(kRefreshPath), &body, strAccessToken);
    }
    if (!reply) {
        // Nothing went out: the stored log-in stays as it is, and whoever waits for the check
        // learns at once that it has ended.
        setLoggedIn(false);
        // Emitted after the flag is cleared, so a slot connected directly already reads the user
        // as logged out.
        emit checkFinished();
    }
}

// The closing step of all three log-in routes. The tokens are stored by then, and the answer
// decides between success and failure.
void ApLogInWindow::doGetUserProfile(QString strAccessToken)
{
    qCDebug(lcLogIn, "[%s]", Q_FUNC_INFO);
    if (!sendServiceRequest(USER_PROFILE, QLatin1String(kProfilePath), nullptr, strAccessToken)) {
        showLoginErrorMsg(LOGIN_NETWORK_FAIL, 0);
    }
}

bool ApLogInWindow::parseRequestIdResponse(const QString& body, QString& requestId)
{
    // requestId is overwritten in any case, so a bad answer leaves it empty. For
    // handleRequestIdReply this is m_strRequestId itself.
    requestId = stringField(replyObject(body), "request_id");
    return !requestId.isEmpty();
}

bool ApLogInWindow::parseLoginResponse(const QString& body, AccessTokenInfo& info)
{
    const QJsonObject object = replyObject(body);
    // There are three outcomes. With all five keys the record is filled and the result is true.
    // With a key missing but account_id present, the result is true and the record stays
    // untouched, so isComplete() is false. Otherwise the result is false, which handleLoginReply
    // shows as a failure and handleCheckReply takes as "not yet".
    for (const char* key : {"access_token", "refresh_token", "expires_in", "user_id", "email"}) {
        if (!object.contains(QLatin1String(key))) {
            return object.contains(QLatin1String("account_id"));
        }
    }
    info.strAccessToken = stringField(object, "access_token");
    info.strRefreshToken = stringField(object, "refresh_token");
    info.strEmail = stringField(object, "email");
    // A user id that is not a number reads 0; an expiry that is not a number leaves the
    // record incomplete.
    const QJsonValue userId = object.value(QLatin1String("user_id"));
    // The number passes through a double, which is exact for whole numbers up to 2^53.
    info.strUserId = QString::number(userId.isDouble() ? qint64(userId.toDouble()) : 0);
    const QJsonValue expiresIn = object.value(QLatin1String("expires_in"));
    info.expiry = expiresIn.isDouble() ? QDateTime::fromSecsSinceEpoch(qint64(expiresIn.toDouble()), Qt::LocalTime)
                                       : QDateTime();
    return true;
}

bool ApLogInWindow::parseCheckLoginResponse(const QString& body, AccessTokenInfo& info)
{
    return parseLoginResponse(body, info);
}

bool ApLogInWindow::parseUserInfoResponse(const QString& body, AccountInfo& info)
{
    const QJsonObject object = replyObject(body);
    // Only the presence of the keys is required; a value that is not a string is read as empty and
    // still accepted.
    if (!object.contains(QLatin1String("username")) || !object.contains(QLatin1String("email"))) {
        return false;
    }
    info.strEmail = stringField(object, "email");
    info.strUserName = stringField(object, "username");
    return true;
}

bool ApLogInWindow::isQueryApiRunning(int kind)
{
    // The manager is the parent of its replies, so a finished reply counts here until it is really
    // deleted.
    const QList<QNetworkReply*> replies = m_pNetwork->findChildren<QNetworkReply*>();
    for (QNetworkReply* reply : replies) {
        if (reply->request().attribute(kKindAttribute).toInt() == kind) {
            return true;
        }
    }
    return false;
}

void ApLogInWindow::retryAfterWait(QNetworkReply* reply, std::function<void()> next)
{
    // The input is processed meanwhile; the reply still counts for isQueryApiRunning, so the
    // retry passes isRetry to get past that guard.
    QPointer<QNetworkReply> guard(reply);
    // With this window as the timer's context, the retry is dropped if the window is destroyed
    // during the wait. Keeping the old reply until then makes the guards ignore a second click in
    // those 3 seconds.
    QTimer::singleShot(kRetryDelayMs, this, [guard, next] {
        next();
        if (guard) {
            guard->deleteLater();
        }
    });
}

void ApLogInWindow::onFinish(QNetworkReply* reply)
{
    // Reads 0 when no HTTP answer arrived, for example when the host was not found.
    const int statusCode = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    qCInfo(lcLogIn) << "onFinish" << "statusCode = " << statusCode << "   ErrorCode = " << reply->error();
    qCDebug(lcLogIn, "[%s] Enter onFinish(Code:%d)", Q_FUNC_INFO, statusCode);

    m_nReplyKind = reply->request().attribute(kKindAttribute).toInt();
    QTextCodec* codec = QTextCodec::codecForName("UTF-8");
    // readAll empties the reply, so the handlers get the text as an argument and cannot read it
    // from the reply again.
    const QString body = codec->toUnicode(reply->readAll());
    // Replies carry tokens and request ids: only their size is logged.
    qCInfo(lcLogIn) << "onFinish" << "kind" << m_nReplyKind << "body bytes" << body.toUtf8().size();

    // The manager does not delete finished replies. Each path must therefore reach deleteLater
    // once: here, in handleRequestIdReply, or in retryAfterWait.
    bool deleteNow = true;
    switch (m_nReplyKind) {
    case REQUEST_ID:
        handleRequestIdReply(reply, body);
        deleteNow = false; // handled below or after the wait
        break;
    case USER_PROFILE:
        handleProfileReply(reply, body);
        break;
    case TOKEN_REFRESH:
        handleRefreshReply(body);
        break;
    case EMAIL_LOGIN:
        handleLoginReply(reply, body);
        break;
    case REQUEST_ID_CHECK:
        deleteNow = handleCheckReply(reply, body);
        break;
    default:
        break;
    }
    if (deleteNow) {
        reply->deleteLater();
    }
}

void ApLogInWindow::handleRequestIdReply(QNetworkReply* reply, const QString& body)
{
    const QVariant param = reply->request().attribute(kParamAttribute);
    const bool isLogin = reply->request().attribute(kIsLoginAttribute).toBool();
    const bool parsed = parseRequestIdResponse(body, m_strRequestId);
    // A network failure lands here too, as its body holds no id, and is repeated like an unusable
    // answer.
    if (!parsed || !isUsableRequestId(m_strRequestId)) {
        if (parsed) {
            qCWarning(lcLogIn) << "request id of an unusable shape; asking again";
        }
        // The lambda holds copies of param and isLogin, so the new request carries the same values
        // and a later retry can read them again.
        retryAfterWait(reply, [this, param, isLogin] { emit tryRequestId(param, isLogin, true); });
        return;
    }
    if (param.toInt() == 1) {
        doFacebookLogin(m_strRequestId);
        // Passes isRetry because a check from an earlier attempt may still be waiting; without it
        // the new id would not be checked.
        doCheckFacebookLogin(m_strRequestId, true);
    }
    reply->deleteLater();
}

void ApLogInWindow::handleProfileReply(QNetworkReply* reply, const QString& body)
{
    const int error = reply->error();
    // An HTTP 400 goes on to the parser, so a refusal by the service is shown as an account
    // failure and not as a network failure.
    if (error != QNetworkReply::NoError && error != kHttpBadRequestError) {
        showLoginErrorMsg(LOGIN_NETWORK_FAIL, error);
        return;
    }
    AccountInfo account;
    if (parseUserInfoResponse(body, account)) {
        // The account is stored before success is announced, so that listeners find it in place.
        UserAccountController::singleton()->setUserInfo(account.strEmail, account.strUserName);
        showLoginErrorMsg(LOGIN_SUCCESS, 0);
    } else {
        showLoginErrorMsg(LOGIN_ACCOUNT_FAIL, 0);
    }
}

void ApLogInWindow::handleRefreshReply(const QString& body)
{
    // The body alone decides, whatever the reply's error: no tokens means the stored log-in
    // is gone.
    const QJsonObject object = replyObject(body);
    const QString access = stringField(object, "access_token");
    const QString refresh = stringField(object, "refresh_token");
    // One token alone counts as a refusal, and the pair is stored or cleared together.
    if (!access.isEmpty() && !refresh.isEmpty()) {
        UserAccountController::singleton()->setTokenInfo(access, refresh);
        doGetUserProfile(access);
    } else {
        qCInfo(lcLogIn) << "onFinish" << "token refresh refused; the stored log-in is cleared";
        UserAccountController::singleton()->setTokenInfo(QString(), QString());
    }
}

void ApLogInWindow::handleLoginReply(QNetworkReply* reply, const QString& body)
{
    const int error = reply->error();
    if (error != QNetworkReply::NoError && error != kHttpBadRequestError) {
        showLoginErrorMsg(LOGIN_NETWORK_FAIL, error);
        return;
    }
    AccessTokenInfo info;
    if (!parseLoginResponse(body, info)) {
        showLoginErrorMsg(LOGIN_ACCOUNT_FAIL, 0);
    } else if (!info.isComplete()) {
        showLoginErrorMsg(LOGIN_ACCOUNT_FAIL, 0);
        UserAccountController::singleton()->setTokenInfo(QString(), QString());
    } else {
        qCDebug(lcLogIn) << "TESSALINE LOGIN_SUCCESS";
        // Stored before the profile is asked for. If that request then fails, the tokens stay in
        // the store while the logged-in flag is false.
        UserAccountController::singleton()->setTokenInfo(info.strAccessToken, info.strRefreshToken);
        doGetUserProfile(info.strAccessToken);
    }
}

bool ApLogInWindow::handleCheckReply(QNetworkReply* reply, const QString& body)
{
    AccessTokenInfo info;
    if (!parseCheckLoginResponse(body, info)) {
        // Copies the id as it is now, so the check 3 seconds later asks about this id even if
        // m_strRequestId changes meanwhile.
        const QString requestId = m_strRequestId;
        retryAfterWait(reply, [this, requestId] { doCheckFacebookLogin(requestId, true); });
        // False keeps the reply alive for retryAfterWait, which releases it after the next check
        // has been sent.
        return false;
    }
    // An answer with only account_id stops the polling but logs nobody in.
    if (info.isComplete()) {
        qCDebug(lcLogIn) << "FACEBOOK LOGIN_SUCCESS";
        UserAccountController::singleton()->setTessalineUserInfo(info.strEmail, QString());
        UserAccountController::singleton()->setTokenInfo(info.strAccessToken, info.strRefreshToken);
        doGetUserProfile(info.strAccessToken);
    }
    return true;
}

void ApLogInWindow::showLoginErrorMsg(LoginMessage message, int errorNumber)
{
    switch (message) {
    case LOGIN_SUCCESS:
        // The flag and the stored settings come before the signals, so listeners see the finished
        // state. done() comes last because it ends the dialog.
        setLoggedIn(true);
        UserAccountController::singleton()->setAutoLogin(ui->cbAutoLogin->isChecked());
        // The account only: the password is not kept (the refresh token renews the log-in).
        UserAccountController::singleton()->setTessalineUserInfo(m_strAccount, QString());
        emit sendResult(LOGIN_SUCCESS);
        emit checkFinished();
        done(1);
        break;
    case LOGIN_ACCOUNT_FAIL:
        // Both failure cases leave the dialog open, so the user can correct the input and try
        // again.
        setLoggedIn(false);
        emit sendResult(LOGIN_ACCOUNT_FAIL);
        emit checkFinished();
        ui->des03_NumberOrLoginError->setText(translated("LAB_TITLE_ACCOUNT_FAIL"));
        setErrorLabelShown(ui->des03_NumberOrLoginError, true);
        break;
    case LOGIN_NETWORK_FAIL: {
        setLoggedIn(false);
        emit sendResult(LOGIN_NETWORK_FAIL);
        emit checkFinished();
        QString message = translated("LAB_NETWORK_OR_SERVER_UNRESPONSIVE");
        // With Qt's error 3 (host not found) the message ends in "(3)"; 0 means that no request
        // went out, and nothing is added.
        if (errorNumber > 0) {
            message += QStringLiteral("(%1)").arg(errorNumber);
        }
        ui->des03_NumberOrLoginError->setText(message);
        setErrorLabelShown(ui->des03_NumberOrLoginError, true);
        break;
    }
    }
}

void ApLogInWindow::showLoginNotConfigured()
{
    setLoggedIn(false);
    // Listeners get the same result as for a network failure; only the label tells the user that
    // the client is not set up.
    emit sendResult(LOGIN_NETWORK_FAIL);
    emit checkFinished();
    ui->des03_NumberOrLoginError->setText(translated("LAB_LOGIN_NOT_CONFIGURED"));
    setErrorLabelShown(ui->des03_NumberOrLoginError, true);
}

bool ApLogInWindow::onCheckNetworkConnect()
{
    const QUrl url(ServiceSettings::effectCatalogueUrl(), QUrl::StrictMode);
    if (!MemberServiceSettings::isAllowedUrl(url)) {
        qCWarning(lcLogIn) << "effect catalogue address refused (https only)";
        return false;
    }
    // A manager of its own keeps this probe away from onFinish, which would otherwise read the
    // reply as a service answer.
    QNetworkAccessManager network;
    QNetworkRequest request(url);
    // Asks for bytes 0 and 1 only, as two bytes are enough to show that the server answers.
    request.setRawHeader("Range", "bytes=0-1");
    QNetworkReply* reply = network.get(request);
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    timer.start(kProbeTimeoutMs);
    if (!reply->isFinished()) {
        // The local loop lets network events and timers run but holds back clicks and keys, so the
        // user cannot start another action during the wait of up to 2 seconds.
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    // After a time-out the reply is not finished, so the result is false; an answer without a body
    // also counts as unreachable.
    const bool reachable = reply->isFinished() && reply->error() == QNetworkReply::NoError && reply->bytesAvailable() > 0;
    // Ends a transfer that is still running after the time-out. The reply is then deleted while
    // its manager still exists.
    reply->abort();
    delete reply;
    return reachable;
}
