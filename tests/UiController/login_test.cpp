// The member log-in dialog on the offscreen platform against a stand-in member service on
// 127.0.0.1 (FakeMemberService): e-mail log-in, failed and unreachable log-ins, the start-up
// token renewal, the Facebook log-in's polling, and the checks made before anything is sent.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QCheckBox>
#include <QDir>
#include <QImage>
#include <QMouseEvent>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QTranslator>
#include <QUrlQuery>

#include <algorithm>
#include <functional>

#include "ApLogInWindow.h"
#include "FakeMemberService.h"
#include "SceneManagerSideBarServices.h"
#include "ServiceSettings.h"
#include "UiResources.h"
#include "UiTestSupport.h"
#include "UserAccountController.h"
#include "ui_ApLogInWindow.h"

// Readable failures for texts.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

using login::test::CannedReply;
using login::test::FakeMemberService;
using login::test::ServiceRequest;

// Tests compare whole lists of these paths with what the fake service recorded, so one comparison
// checks which requests went out, how many and in what order.
const QByteArray kLoginPath = "/api/v2/vexa/login/";
const QByteArray kProfilePath = "/api/v2/vexa/user/";
const QByteArray kRefreshPath = "/api/v2/vexa/token/refresh/";
const QByteArray kRequestIdPath = "/api/v2/vexa/authentication/request/id/";
// The last path segment is the request id that the Facebook test's third reply hands out, so
// polling with another id would not reach this path.
const QByteArray kCheckPath = "/api/v2/vexa/authentication/request/id/check/rq-77/";

// SetUp writes the id and the secret to the settings, and the tests expect the same two values
// back in the form bodies.
const QString kClientId = QStringLiteral("Cl1entIdOfTheTestRegistration0000000000");
const QString kClientSecret = QStringLiteral("0123456789abcdef");

// Label texts in English, as shown with the translator that SetUpTestSuite installs. The
// no-response text gets a number in brackets when a request failed on the way, and stands alone
// when nothing was sent.
const QString kAccountFail = QStringLiteral("Invalid Account or Password");
const QString kNoResponse = QStringLiteral("No Response from Network or Server");

// A complete log-in reply; "user_id" as a string still makes a complete record (it reads 0).
const QByteArray kCompleteLogin =
    R"({"access_token":"acc-1","refresh_token":"ref-1","expires_in":3600,"user_id":"u42","email":"user+1@example.com"})";
// The address differs from the ones in the log-in replies, so a test can tell which of the two
// replies the stored e-mail came from.
const QByteArray kProfile = R"({"username":"Ann","email":"ann@example.com"})";

// Processes events until done() holds or the time runs out (generous for a loaded machine).
bool waitFor(const std::function<bool()>& done, int timeoutMs = 20000)
{
    QElapsedTimer clock;
    clock.start();
    // The condition is tested before the clock, so one that already holds returns true without
    // processing an event.
    while (!done()) {
        if (clock.elapsed() > timeoutMs) {
            return false;
        }
        // qWait runs the event loop, which delivers timers and network replies to this thread. A
        // plain sleep would block them, and done() could not become true.
        QTest::qWait(10);
    }
    return true;
}

// application/x-www-form-urlencoded read the way a service reads it ("+" is a space).
QList<QPair<QString, QString>> formFields(QByteArray body)
{
    QList<QPair<QString, QString>> fields;
    // This has to come before the percent-decoding. A password "p+ss x" travels as "p%2Bss+x":
    // first the bare plus becomes a space, then %2B becomes a real plus. In the other order both
    // would end as spaces.
    body.replace('+', ' ');
    for (const QByteArray& item : body.split('&')) {
        // The first equals sign separates name and value, so a further one stays in the value.
        const int eq = item.indexOf('=');
        // A list keeps the order and repeated names, which a map would lose; comparing with Fields
        // therefore also catches a field sent twice or in another place.
        fields.append({QUrl::fromPercentEncoding(item.left(eq)), QUrl::fromPercentEncoding(item.mid(eq + 1))});
    }
    return fields;
}

using Fields = QList<QPair<QString, QString>>;

// A copy of the stored account, tokens and profile at one moment. It does not follow later
// changes, so tests call readStore() again after another step.
struct StoreState {
    QString account, password, access, refresh, email, name;
};

StoreState readStore()
{
    StoreState s;
    // The store is one object for the whole process, so values written by the dialog show up here
    // without a handle being passed around.
    UserAccountController* store = UserAccountController::singleton();
    store->getTessalineUserInfo(s.account, s.password);
    store->getTokenInfo(s.access, s.refresh);
    store->getUserInfo(s.email, s.name);
    return s;
}

// Each test gets a new fake service, but the settings and the account store outlive a test. SetUp
// brings those back to a known state, and TearDown takes back the URL opener, which points into
// the fixture.
class LogIn : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Static because installTranslator does not take ownership: the translator has to outlive
        // this function and serve the tests of the suite that follow.
        static QTranslator english;
        // A failed assertion returns from this function, so the translator is not installed when
        // the file cannot be loaded.
        ASSERT_TRUE(english.load(qEnvironmentVariable("LUMI_BUNDLE_DIR") + QStringLiteral("/Resources/Ts/en_US.qm")));
        QCoreApplication::installTranslator(&english);
    }

    // Besides the framework's call before a test, one test calls this directly between its table
    // rows to undo the setting the previous row changed. It must therefore stay repeatable within
    // one test.
    void SetUp() override
    {
        // The tests' store keeps its tokens in its file (no desktop secret store here).
        ServiceSettings::setValue(QStringLiteral("MemberTokensInSecretStore"), false);
        // The fake service speaks plain http on the loopback address. With this switch off the
        // dialog refuses to send anything there, as one of the table rows below checks.
        ServiceSettings::setValue(QStringLiteral("AllowLoopbackHttp"), true);
        // Set anew for each test, because the service object and its address belong to the
        // fixture.
        ServiceSettings::setValue(QStringLiteral("MemberServiceUrl"), service.baseUrl());
        ServiceSettings::setValue(QStringLiteral("MemberClientId"), kClientId);
        ServiceSettings::setValue(QStringLiteral("MemberClientSecret"), kClientSecret);
        {
            // The keys are removed rather than set to empty, so the dialog falls back to its own
            // page addresses. The inner block ends the QSettings object, which writes the removal
            // out before the test goes on.
            QSettings config(ServiceSettings::configPath(), QSettings::IniFormat);
            for (const char* key : {"MemberAuthorizePage", "MemberSignUpPage", "MemberPasswordResetPage"}) {
                // Direct access to the settings file has to name the Services group, which the
                // ServiceSettings calls above leave out.
                config.remove(QStringLiteral("Services/") + QLatin1String(key));
            }
        }
        UserAccountController* store = UserAccountController::singleton();
        // Empty account, tokens and profile, so that whatever a test later finds in the store was
        // put there by that test.
        store->setTessalineUserInfo(QString(), QString());
        store->setTokenInfo(QString(), QString());
        store->setUserInfo(QString(), QString());
        // The first form test relies on this value when it expects the stay-logged-in box to be
        // ticked.
        store->setAutoLogin(true);
        // The flag lives in the store object, so a successful log-in in an earlier test would
        // otherwise still be seen.
        store->bIsLogin = false;
        opened.clear();
        // Stands in for the browser: it records the address and reports success, so no test opens
        // a real page. The lambda holds the fixture's address.
        ApLogInWindow::setUrlOpener([this](const QUrl& url) {
            opened << url;
            return true;
        });
    }
    // The fixture is destroyed after this, and an opener left behind would write to a list that is
    // gone.
    void TearDown() override { ApLogInWindow::setUrlOpener(nullptr); }

    // Fills both fields and presses Login.
    static void logIn(ApLogInWindow& dialog, const QString& email, const QString& password)
    {
        // Setting the texts runs the form's checks, which decide whether Login is enabled. Both
        // fields must therefore be filled before the click.
        dialog.form()->accountTextEdit->setText(email);
        dialog.form()->passwordTxtEdit->setText(password);
        // A click on a disabled button does nothing, so without this check a test would wait for
        // its time-out instead of naming the cause. The assertion leaves this helper, not the
        // calling test.
        ASSERT_TRUE(dialog.form()->btnLogin->isEnabled());
        dialog.form()->btnLogin->click();
    }

    // New for each test, so the recorded requests start empty and counts can be compared with
    // exact numbers.
    FakeMemberService service;
    QList<QUrl> opened;
};

TEST(LogInForm, EmailAddressShapes)
{
    // The ending after the last dot is limited in length: two to four letters pass ("de", "com",
    // "info"), while one ("c") and six ("museum") are refused. Spaces are refused too, and a
    // trailing one is not trimmed away.
    const struct {
        const char* text;
        bool valid;
    } cases[] = {
        {"ann@example.com", true},       {"ANN@EXAMPLE.COM", true},   {"a.b+c_d%e-f@sub.example.info", true},
        {"ann@example.de", true},        {"ann@example.museum", false}, {"ann @example.com", false},
        {"ann@example", false},          {"annexample.com", false},   {"ann@example.c", false},
        {"", false},                     {"ann@exa mple.com", false}, {"ann@example.com ", false},
    };
    // Calls the static check directly, so neither a dialog nor the fake service is needed; the
    // address is printed when a row fails.
    for (const auto& c : cases) {
        EXPECT_EQ(ApLogInWindow::isEmailAddrValidate(QString::fromUtf8(c.text)), c.valid) << c.text;
    }
}

// Checks the form's state at the start, then after each change of the fields, and last that the
// Enter key obeys the same rule as the button.
TEST_F(LogIn, FieldsDriveTheErrorLabelsAndTheLoginButton)
{
    ApLogInWindow dialog;
    Ui::ApLogInWindow* ui = dialog.form();
    // An empty store: both fields empty, Login enabled, error labels hidden, box ticked.
    EXPECT_TRUE(ui->accountTextEdit->text().isEmpty());
    EXPECT_TRUE(ui->passwordTxtEdit->text().isEmpty());
    // Login starts enabled although both fields are empty. Once a text has changed, an empty field
    // disables it, as the table below shows.
    EXPECT_TRUE(ui->btnLogin->isEnabled());
    // The labels' enabled flag stands for "error present". It can be read before the dialog is
    // shown, when isVisible() would be false for either state.
    EXPECT_FALSE(ui->des03_FormatError->isEnabled());
    EXPECT_FALSE(ui->des03_NumberOrLoginError->isEnabled());
    EXPECT_TRUE(ui->cbAutoLogin->isChecked());
    EXPECT_EQ(ui->passwordTxtEdit->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(ui->btnLogin->isDefault());
    EXPECT_EQ(dialog.objectName(), QStringLiteral("ApLogInWindow"));
    EXPECT_TRUE(dialog.windowFlags() & Qt::FramelessWindowHint);

    // Each step: account, password; then format error, length error, Login enabled.
    const struct {
        // An empty field disables Login but is not reported as an error. Five characters are too
        // short and six are enough. The rows run on one dialog, so a row also proves that the
        // previous row's error goes away: "123456" has to clear the length error that "12345"
        // raised.
        const char* account;
        const char* password;
        bool formatError, lengthError, login;
    } steps[] = {
        {"ann", "", true, false, false},
        {"ann@example.com", "", false, false, false},
        {"ann@example.com", "12345", false, true, false},
        {"ann@example.com", "123456", false, false, true},
        {"ann@example.toolong", "123456", true, false, false},
        {"", "123456", false, false, false},
        {"ann@example.com", "", false, false, false},
    };
    for (const auto& s : steps) {
        // The state is read after both texts are set, so what the form shows between the two calls
        // is not checked.
        ui->accountTextEdit->setText(QString::fromUtf8(s.account));
        ui->passwordTxtEdit->setText(QString::fromUtf8(s.password));
        EXPECT_EQ(ui->des03_FormatError->isEnabled(), s.formatError) << s.account << " / " << s.password;
        EXPECT_EQ(ui->des03_NumberOrLoginError->isEnabled(), s.lengthError) << s.account << " / " << s.password;
        EXPECT_EQ(ui->btnLogin->isEnabled(), s.login) << s.account << " / " << s.password;
        if (s.lengthError) {
            EXPECT_EQ(ui->des03_NumberOrLoginError->text(), QStringLiteral("Not long enough"));
        }
    }

    // Enter in a line edit presses Login only while it is enabled.
    dialog.show();
    ui->accountTextEdit->setText(QStringLiteral("ann@example.com"));
    ui->passwordTxtEdit->setText(QStringLiteral("123"));
    QTest::keyClick(ui->passwordTxtEdit, Qt::Key_Return);
    // A request that must not happen gives no signal to wait for, so a possible one gets this time
    // to arrive before the count is read.
    QTest::qWait(300);
    EXPECT_EQ(service.count(kLoginPath), 0);
    ui->passwordTxtEdit->setText(QStringLiteral("123456"));
    // The spy has to exist before the key press, or an early result would be missed.
    QSignalSpy results(&dialog, &ApLogInWindow::sendResult);
    QTest::keyClick(ui->accountTextEdit, Qt::Key_Return);
    // No reply is set for the log-in path in this test. It waits for whichever result comes and
    // then checks that Enter sent exactly one request.
    EXPECT_TRUE(waitFor([&] { return !results.isEmpty(); }));
    EXPECT_EQ(service.count(kLoginPath), 1);
    dialog.hide();
}

TEST_F(LogIn, TheStoredAccountIsShownButNeverAPassword)
{
    // Stored before the dialog is made, because the constructor fills the fields and the box from
    // the store.
    UserAccountController::singleton()->setTessalineUserInfo(QStringLiteral("ann@example.com"),
                                                             QStringLiteral("secret-pass"));
    UserAccountController::singleton()->setAutoLogin(false);
    ApLogInWindow dialog;
    EXPECT_EQ(dialog.form()->accountTextEdit->text(), QStringLiteral("ann@example.com"));
    EXPECT_TRUE(dialog.form()->passwordTxtEdit->text().isEmpty());
    EXPECT_FALSE(dialog.form()->cbAutoLogin->isChecked());
    // A stored account without a password leaves Login disabled until one is typed.
    EXPECT_FALSE(dialog.form()->btnLogin->isEnabled());
}

TEST_F(LogIn, EmailLogInStoresTokensProfileAndAccountButNotThePassword)
{
    service.answer(kLoginPath, 200, kCompleteLogin);
    service.answer(kProfilePath, 200, kProfile);
    // The plus, ampersand, equals sign, space and percent sign each have a meaning in a form body.
    // Sent unescaped, they would split the field or change the password.
    const QString password = QStringLiteral("p+ss&w=rd x%");

    ApLogInWindow dialog;
    // Both signals write to one list, so the comparison below also proves that the result comes
    // before the finished signal; two separate spies would not show that.
    QStringList events;
    QObject::connect(&dialog, &ApLogInWindow::sendResult, [&](int code) { events << QString::number(code); });
    QObject::connect(&dialog, &ApLogInWindow::checkFinished, [&] { events << QStringLiteral("finished"); });
    // exec() blocks until the dialog closes, so the box and the fields are handled from inside its
    // event loop.
    const int result = ui::test::execAndAct(&dialog, [&] {
        dialog.form()->cbAutoLogin->setChecked(false);
        logIn(dialog, QStringLiteral("user+1@example.com"), password);
    });

    // The code 1 is the dialog's accepted result: a successful log-in closes the window by itself.
    EXPECT_EQ(result, 1);
    EXPECT_EQ(events, (QStringList{QStringLiteral("1150"), QStringLiteral("finished")}));
    // An assertion rather than an expectation, because the lines below index the first and second
    // request.
    ASSERT_EQ(service.paths(), (QList<QByteArray>{kLoginPath, kProfilePath}));
    const ServiceRequest& login = service.requests()[0];
    EXPECT_EQ(login.method, QByteArray("POST"));
    EXPECT_EQ(login.headers.value("content-type"), QByteArray("application/x-www-form-urlencoded"));
    EXPECT_EQ(formFields(login.body), (Fields{{"client_id", kClientId},
                                               {"client_secret", kClientSecret},
                                               {"email", "user+1@example.com"},
                                               {"password", password}}));
    EXPECT_FALSE(login.headers.contains("authorization"));
    const ServiceRequest& profile = service.requests()[1];
    EXPECT_EQ(profile.method, QByteArray("GET"));
    // The token from the log-in reply is put to use at once in the profile request.
    EXPECT_EQ(profile.headers.value("authorization"), QByteArray("Bearer acc-1"));
    EXPECT_TRUE(profile.body.isEmpty());

    const StoreState s = readStore();
    EXPECT_EQ(s.account, QStringLiteral("user+1@example.com"));
    EXPECT_TRUE(s.password.isEmpty());
    EXPECT_EQ(s.access, QStringLiteral("acc-1"));
    EXPECT_EQ(s.refresh, QStringLiteral("ref-1"));
    // The profile's address is stored as the user's e-mail, while the account above stays the
    // address that was typed.
    EXPECT_EQ(s.email, QStringLiteral("ann@example.com"));
    EXPECT_EQ(s.name, QStringLiteral("Ann"));
    // SetUp stored true and the box was unticked inside the dialog, so false shows that the log-in
    // wrote the choice.
    EXPECT_FALSE(UserAccountController::singleton()->getAutoLogin());
    EXPECT_TRUE(UserAccountController::singleton()->bIsLogin);

    // The typed password reaches no file.
    QFile file(UserAccountController::singleton()->fileName());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_FALSE(file.readAll().contains("w=rd"));
}

TEST_F(LogIn, FailedLogInsShowTheirMessageAndLeaveTheDialogOpen)
{
    // The two replies without an e-mail differ in the account id alone, yet they end differently:
    // with the id the stored access token is cleared, without it the old one stays.
    const QByteArray noEmailWithAccount =
        R"({"access_token":"a","refresh_token":"r","expires_in":1,"user_id":1,"account_id":7})";
    const QByteArray noEmailNoAccount = R"({"access_token":"a","refresh_token":"r","expires_in":1,"user_id":1})";
    // The access token is a number and the expiry is a text. The e-mail is present, so the wrong
    // types are what make this reply fail.
    const QByteArray wrongTypes =
        R"({"access_token":5,"refresh_token":"r","expires_in":"soon","user_id":1,"email":"x@example.com"})";
    // The last column shows how far a log-in got. "old-a" means the stored token was not touched,
    // an empty text that it was cleared, and "acc-1" that the log-in reply was accepted and stored
    // before the profile request failed. The number in a label is Qt's network error, not the HTTP
    // status: status 500 gives 401, and status 401 gives 204.
    const struct {
        const char* name;
        CannedReply login;
        CannedReply profile;
        int code;
        QString label;
        const char* access; // the stored access token afterwards ("" cleared)
    } cases[] = {
        {"HTTP 400 with an error body", {400, R"({"detail":"no such member"})"}, {}, 1151, kAccountFail, "old-a"},
        {"not JSON", {200, "<html>busy</html>"}, {}, 1151, kAccountFail, "old-a"},
        {"a JSON array", {200, "[1,2,3]"}, {}, 1151, kAccountFail, "old-a"},
        {"no e-mail but an account id", {200, noEmailWithAccount}, {}, 1151, kAccountFail, ""},
        {"no e-mail and no account id", {200, noEmailNoAccount}, {}, 1151, kAccountFail, "old-a"},
        {"fields of the wrong type", {200, wrongTypes}, {}, 1151, kAccountFail, ""},
        {"server error", {500, "{}"}, {}, 1153, kNoResponse + QStringLiteral("(401)"), "old-a"},
        {"profile refused with 401", {200, kCompleteLogin}, {401, "{}"}, 1153, kNoResponse + QStringLiteral("(204)"),
         "acc-1"},
        {"profile without a user name", {200, kCompleteLogin}, {200, R"({"email":"ann@example.com"})"}, 1151,
         kAccountFail, "acc-1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UserAccountController::singleton()->setTokenInfo(QStringLiteral("old-a"), QStringLiteral("old-r"));
        // Starts as logged in, so the check below proves that a failed log-in resets the flag and
        // not merely that it was never set.
        UserAccountController::singleton()->bIsLogin = true;
        service.answer(kLoginPath, {c.login});
        service.answer(kProfilePath, {c.profile});
        ApLogInWindow dialog;
        QSignalSpy results(&dialog, &ApLogInWindow::sendResult);
        QSignalSpy finished(&dialog, &ApLogInWindow::checkFinished);
        // The dialog is not shown or executed; clicking the button is enough, and waitFor delivers
        // the replies.
        logIn(dialog, QStringLiteral("ann@example.com"), QStringLiteral("123456"));
        ASSERT_TRUE(waitFor([&] { return !results.isEmpty(); }));
        // Leaves time for a second result, which the exact count on the next line would catch.
        QTest::qWait(50);
        ASSERT_EQ(results.size(), 1);
        EXPECT_EQ(results[0][0].toInt(), c.code);
        // The finished signal is sent after a failure as well, so it says that the attempt is
        // over, not that it succeeded.
        EXPECT_EQ(finished.size(), 1);
        EXPECT_TRUE(dialog.form()->des03_NumberOrLoginError->isEnabled());
        EXPECT_EQ(dialog.form()->des03_NumberOrLoginError->text(), c.label);
        // Anything but 1 means that the dialog was not accepted.
        EXPECT_NE(dialog.result(), 1);
        EXPECT_FALSE(UserAccountController::singleton()->bIsLogin);
        const StoreState s = readStore();
        EXPECT_EQ(s.access, QString::fromLatin1(c.access));
        EXPECT_TRUE(s.account.isEmpty()); // nothing stored on failure
    }
}

TEST_F(LogIn, AnUnreachableServiceFailsTheLogInAndDropsTheStoredTokens)
{
    quint16 closedPort = 0;
    {
        // Listening on port 0 lets the system pick a free port. The socket closes at the end of
        // the block, which leaves a port number where nobody is listening.
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        closedPort = probe.serverPort();
    }
    // Replaces the address from SetUp before the log-in starts, so the requests go to the closed
    // port and not to the fake service.
    ServiceSettings::setValue(QStringLiteral("MemberServiceUrl"), QStringLiteral("http://127.0.0.1:%1").arg(closedPort));

    ApLogInWindow dialog;
    QSignalSpy results(&dialog, &ApLogInWindow::sendResult);
    logIn(dialog, QStringLiteral("ann@example.com"), QStringLiteral("123456"));
    ASSERT_TRUE(waitFor([&] { return !results.isEmpty(); }));
    EXPECT_EQ(results[0][0].toInt(), 1153);
    // 1 is Qt's number for a refused connection.
    EXPECT_EQ(dialog.form()->des03_NumberOrLoginError->text(), kNoResponse + QStringLiteral("(1)"));
    EXPECT_TRUE(dialog.form()->des03_NumberOrLoginError->isEnabled());

    // A renewal that reaches nobody clears the stored log-in and reports nothing.
    UserAccountController::singleton()->setTokenInfo(QStringLiteral("old-a"), QStringLiteral("old-r"));
    // Created after the failed log-in, so it counts signals of the renewal alone; the older spy is
    // cleared for the same reason.
    QSignalSpy finished(&dialog, &ApLogInWindow::checkFinished);
    results.clear();
    dialog.doTessalineAccesTokenLogin(QStringLiteral("old-a"), QStringLiteral("old-r"));
    // This renewal sends no signal, so the emptied store is the one sign that it has ended.
    ASSERT_TRUE(waitFor([] { return readStore().access.isEmpty(); }));
    QTest::qWait(200);
    EXPECT_TRUE(readStore().refresh.isEmpty());
    EXPECT_EQ(finished.size(), 0);
    EXPECT_EQ(results.size(), 0);
    EXPECT_FALSE(UserAccountController::singleton()->bIsLogin);
}

// A renewal uses the refresh token to get a new pair, then reads the profile with the new access
// token. The second half checks that an incomplete pair ends it before the profile request.
TEST_F(LogIn, TokenRenewalLogsInWithTheRefreshToken)
{
    UserAccountController::singleton()->setTessalineUserInfo(QStringLiteral("ann@example.com"), QString());
    UserAccountController::singleton()->setTokenInfo(QStringLiteral("old-a"), QStringLiteral("old-r"));
    service.answer(kRefreshPath, 200, R"({"access_token":"new-a","refresh_token":"new-r"})");
    service.answer(kProfilePath, 200, kProfile);

    ApLogInWindow dialog;
    QStringList events;
    QObject::connect(&dialog, &ApLogInWindow::sendResult, [&](int code) { events << QString::number(code); });
    QObject::connect(&dialog, &ApLogInWindow::checkFinished, [&] { events << QStringLiteral("finished"); });
    // Called directly, with no button and no exec(); the dialog works unseen and has to stay
    // hidden.
    dialog.doTessalineAccesTokenLogin(QStringLiteral("old-a"), QStringLiteral("old-r"));
    ASSERT_TRUE(waitFor([&] { return events.contains(QStringLiteral("finished")); }));

    EXPECT_EQ(events, (QStringList{QStringLiteral("1150"), QStringLiteral("finished")}));
    ASSERT_EQ(service.paths(), (QList<QByteArray>{kRefreshPath, kProfilePath}));
    const ServiceRequest& refresh = service.requests()[0];
    EXPECT_EQ(refresh.method, QByteArray("POST"));
    // The old access token goes in the header and the refresh token in the body. The profile
    // request after it must already carry the new token.
    EXPECT_EQ(refresh.headers.value("authorization"), QByteArray("Bearer old-a"));
    EXPECT_EQ(refresh.headers.value("content-type"), QByteArray("application/x-www-form-urlencoded"));
    EXPECT_EQ(formFields(refresh.body),
              (Fields{{"client_id", kClientId}, {"client_secret", kClientSecret}, {"refresh_token", "old-r"}}));
    EXPECT_EQ(service.requests()[1].headers.value("authorization"), QByteArray("Bearer new-a"));
    const StoreState s = readStore();
    EXPECT_EQ(s.access, QStringLiteral("new-a"));
    EXPECT_EQ(s.refresh, QStringLiteral("new-r"));
    EXPECT_EQ(s.name, QStringLiteral("Ann"));
    EXPECT_EQ(s.account, QStringLiteral("ann@example.com"));
    EXPECT_TRUE(UserAccountController::singleton()->bIsLogin);
    EXPECT_FALSE(dialog.isVisible());

    // A refresh answer without both tokens (here an empty access token) clears them, silently.
    UserAccountController::singleton()->bIsLogin = false;
    // Replaces the reply of the first half. The refresh token is present and the access token is
    // empty, which counts as no usable pair.
    service.answer(kRefreshPath, 200, R"({"access_token":"","refresh_token":"r2"})");
    events.clear();
    dialog.doTessalineAccesTokenLogin(QStringLiteral("new-a"), QStringLiteral("new-r"));
    ASSERT_TRUE(waitFor([] { return readStore().access.isEmpty(); }));
    QTest::qWait(200);
    EXPECT_TRUE(readStore().refresh.isEmpty());
    EXPECT_TRUE(events.isEmpty());
    // The service still holds the requests of the first half, so one means that the second renewal
    // asked for no profile.
    EXPECT_EQ(service.count(kProfilePath), 1);
    EXPECT_FALSE(UserAccountController::singleton()->bIsLogin);
}

TEST_F(LogIn, NothingIsSentToARefusedAddressOrWithoutTheClientRegistration)
{
    // Without the client registration the message says that log-in is not set up here
    // rather than sending the user to look at the network.
    const QString notConfigured = QStringLiteral("Log-in is not configured on this installation");
    // Each row changes one setting from a working setup, so a refusal can be put down to that
    // setting. A refused address gives the no-response text, and a missing id or secret gives the
    // not-configured text.
    const struct {
        const char* name;
        const char* key;
        QVariant value;
        QString message;
    } cases[] = {
        {"plain http to another host", "MemberServiceUrl", QStringLiteral("http://member.example.com"), kNoResponse},
        {"plain http to loopback without the test switch", "AllowLoopbackHttp", false, kNoResponse},
        {"another scheme", "MemberServiceUrl", QStringLiteral("ftp://127.0.0.1/"), kNoResponse},
        {"no client id", "MemberClientId", QString(), notConfigured},
        {"no client secret", "MemberClientSecret", QString(), notConfigured},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Restores the setting that the previous row changed. It also empties the stored tokens,
        // so it has to run before they are set below.
        SetUp();
        ServiceSettings::setValue(QLatin1String(c.key), c.value);
        UserAccountController::singleton()->setTokenInfo(QStringLiteral("old-a"), QStringLiteral("old-r"));
        ApLogInWindow dialog;
        QSignalSpy results(&dialog, &ApLogInWindow::sendResult);
        QSignalSpy finished(&dialog, &ApLogInWindow::checkFinished);
        logIn(dialog, QStringLiteral("ann@example.com"), QStringLiteral("123456"));
        // Refused at once: a failed log-in without an error number.
        ASSERT_EQ(results.size(), 1);
        // The click has already delivered the result, with no waiting in between: the refusal
        // happens inside the click itself.
        EXPECT_EQ(results[0][0].toInt(), 1153);
        EXPECT_EQ(dialog.form()->des03_NumberOrLoginError->text(), c.message);
        // The renewal ends at once and keeps the stored log-in.
        finished.clear();
        dialog.doTessalineAccesTokenLogin(QStringLiteral("old-a"), QStringLiteral("old-r"));
        EXPECT_EQ(finished.size(), 1);
        // Differs from a service that cannot be reached, where the renewal drops the tokens. With
        // nothing sent, they stay for a later try.
        EXPECT_EQ(readStore().access, QStringLiteral("old-a"));
        // The Facebook log-in does not start; without the registration it says why.
        dialog.form()->des03_NumberOrLoginError->clear();
        dialog.form()->btnFacebookLogin->click();
        // Gives a request or a page that should not come the time to show up before the lists are
        // checked.
        QTest::qWait(200);
        EXPECT_TRUE(service.requests().isEmpty());
        EXPECT_TRUE(opened.isEmpty());
        EXPECT_FALSE(UserAccountController::singleton()->bIsLogin);
        // The label was emptied before the click, so an empty text means that the Facebook button
        // wrote no message for a refused address.
        EXPECT_EQ(dialog.form()->des03_NumberOrLoginError->text(), c.message == notConfigured ? notConfigured : QString());
    }
}

TEST_F(LogIn, WebPagesOpenInTheBrowserOnlyOverHttps)
{
    ApLogInWindow dialog;
    dialog.form()->btnForgetPassword->click();
    dialog.form()->btnJoinAccount->click();
    // SetUp removed the page settings, so these are the dialog's own addresses, listed in the
    // order of the clicks.
    EXPECT_EQ(opened, (QList<QUrl>{QUrl(QStringLiteral("https://www.lumiscope.app/forgot-password")),
                                   QUrl(QStringLiteral("https://www.lumiscope.app/sign-up"))}));

    // Changed while the dialog already exists, so this also proves that the address is read at the
    // click and not when the dialog is made.
    ServiceSettings::setValue(QStringLiteral("MemberSignUpPage"), QStringLiteral("https://example.org/join"));
    ServiceSettings::setValue(QStringLiteral("MemberPasswordResetPage"), QStringLiteral("file:///etc/passwd"));
    opened.clear();
    dialog.form()->btnJoinAccount->click();
    dialog.form()->btnForgetPassword->click();
    // Both buttons were clicked but one page was opened: the file address was dropped without
    // reaching the opener.
    EXPECT_EQ(opened, (QList<QUrl>{QUrl(QStringLiteral("https://example.org/join"))}));
}

TEST_F(LogIn, FacebookLogInPollsUntilTheServiceHasTheResult)
{
    // The replies are used in turn: one without an id, one whose id would lead the check request
    // to another path, and one that is usable. The first two are rejected and the request is sent
    // again, which makes three requests in the list below.
    service.answer(kRequestIdPath, {{200, "{}"}, {200, R"({"request_id":"../../login"})"}, {200, R"({"request_id":"rq-77"})"}});
    // The first check answers that the result is pending and the second brings the tokens, so
    // polling has to go on after a pending answer and stop after a complete one.
    service.answer(kCheckPath, {{200, R"({"status":"pending"})"},
                                {200, R"({"access_token":"fb-a","refresh_token":"fb-r","expires_in":60,"user_id":9,"email":"fb@example.com"})"}});
    service.answer(kProfilePath, 200, kProfile);

    ApLogInWindow dialog;
    QSignalSpy results(&dialog, &ApLogInWindow::sendResult);
    dialog.form()->btnFacebookLogin->click();
    // A second click while the request-id request is out sends nothing.
    dialog.form()->btnFacebookLogin->click();
    // Longer than the usual limit, because the repeated requests and checks wait between rounds.
    ASSERT_TRUE(waitFor([&] { return !results.isEmpty(); }, 60000));
    QTest::qWait(100);

    EXPECT_EQ(results.size(), 1);
    EXPECT_EQ(results[0][0].toInt(), 1150);
    // Three id requests match the three replies, so the second click added none. The profile
    // request follows the last check, as it does in an e-mail log-in.
    EXPECT_EQ(service.paths(), (QList<QByteArray>{kRequestIdPath, kRequestIdPath, kRequestIdPath, kCheckPath,
                                                  kCheckPath, kProfilePath}));
    EXPECT_EQ(service.requests()[0].method, QByteArray("POST"));
    EXPECT_EQ(formFields(service.requests()[0].body), (Fields{{"client_id", kClientId}, {"client_secret", kClientSecret}}));
    EXPECT_EQ(service.requests()[3].method, QByteArray("GET"));
    EXPECT_EQ(service.requests()[5].headers.value("authorization"), QByteArray("Bearer fb-a"));

    // The browser got the authorisation page for the usable request id only.
    ASSERT_EQ(opened.size(), 1);
    const QUrl page = opened[0];
    // With no authorisation page in the settings, the page is taken from the service's own
    // address.
    EXPECT_EQ(page.toString(QUrl::RemoveQuery), service.baseUrl() + QStringLiteral("/api/v2/vexa/authorize"));
    const QUrlQuery query(page);
    EXPECT_EQ(query.queryItems(QUrl::FullyDecoded),
              (Fields{{"client_id", kClientId}, {"request_type", "vexa_facebook_login"}, {"request_id", "rq-77"}}));

    const StoreState s = readStore();
    EXPECT_EQ(s.access, QStringLiteral("fb-a"));
    EXPECT_EQ(s.refresh, QStringLiteral("fb-r"));
    EXPECT_EQ(s.email, QStringLiteral("ann@example.com"));
    EXPECT_TRUE(s.password.isEmpty());
    EXPECT_TRUE(UserAccountController::singleton()->bIsLogin);
}

TEST_F(LogIn, SkipAndCloseStoreTheChoiceAndEndWithMinusOne)
{
    for (const bool close : {false, true}) {
        for (const bool keep : {false, true}) {
            // The opposite of the choice is stored first, so the test passes only if closing the
            // dialog writes the new value.
            UserAccountController::singleton()->setAutoLogin(!keep);
            ApLogInWindow dialog;
            const int result = ui::test::execAndAct(&dialog, [&] {
                dialog.form()->cbAutoLogin->setChecked(keep);
                (close ? dialog.form()->btnQuit : dialog.form()->btnSkipLogin)->click();
            });
            // -1 sets leaving the dialog apart from a log-in, which ends with 1.
            EXPECT_EQ(result, -1) << close << keep;
            EXPECT_EQ(UserAccountController::singleton()->getAutoLogin(), keep) << close << keep;
            EXPECT_TRUE(service.requests().isEmpty());
        }
    }
}

TEST_F(LogIn, TheTitleAreaDragsTheWindow)
{
    ApLogInWindow dialog;
    dialog.move(100, 100);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    // Read after the window is shown, so the comparison does not depend on where the platform
    // really placed it.
    const QPoint start = dialog.pos();
    QWidget* bar = dialog.form()->topLoginBackgroundWidget;
    QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, QPoint(40, 10));
    // The press was given in the bar's coordinates, but the move is sent to the dialog, so the
    // point has to be converted first.
    const QPoint pressed = bar->mapTo(&dialog, QPoint(40, 10));
    // Built by hand with the left button held, because a drag needs the button state in the move.
    // The pointer travels 30 right and 20 down, and the window must shift by the same amount.
    QMouseEvent move(QEvent::MouseMove, QPointF(pressed + QPoint(30, 20)), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&dialog, &move);
    QTest::mouseRelease(bar, Qt::LeftButton, Qt::NoModifier, QPoint(70, 30));
    EXPECT_EQ(dialog.pos(), start + QPoint(30, 20));

    // A press elsewhere starts no drag.
    const QPoint after = dialog.pos();
    // The drag before it ended with a release, so a window that still moves now would have started
    // a drag from this label.
    QTest::mousePress(dialog.form()->des01, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QMouseEvent other(QEvent::MouseMove, QPointF(60, 60), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&dialog, &other);
    EXPECT_EQ(dialog.pos(), after);
    dialog.hide();
}

TEST_F(LogIn, ALanguageChangeRetranslatesTheFormAndBothSkinsDrawIt)
{
    ApLogInWindow dialog;
    Ui::ApLogInWindow* ui = dialog.form();
    EXPECT_EQ(ui->btnLogin->text(), QStringLiteral("Login"));
    EXPECT_EQ(ui->accountTextEdit->placeholderText(), QStringLiteral("Enter email"));

    QTranslator german;
    ASSERT_TRUE(german.load(qEnvironmentVariable("LUMI_BUNDLE_DIR") + QStringLiteral("/Resources/Ts/de_DE.qm")));
    // Qt asks the translator installed last first, so German covers the English one, which shows
    // again once German is removed.
    QCoreApplication::installTranslator(&german);
    QCoreApplication::processEvents(); // the language change reaches the windows posted
    // The texts are read while this list is built, so it has to come after the language change has
    // been processed.
    const QList<QPair<QString, const char*>> texts = {
        {ui->aboutTitle->text(), "Anmelden"},
        {ui->des02->text(), "Konto"},
        {ui->accountTextEdit->placeholderText(), "E-Mail-Adresse eingeben"},
        {ui->btnForgetPassword->text(), "Passwort vergessen?"},
        {ui->passwordTxtEdit->placeholderText(), "Mindestens 6 Zeichen"},
        {ui->cbAutoLogin->text(), "Angemeldet bleiben"},
        {ui->btnJoinAccount->text(), "Jetzt beitreten"},
        {ui->btnSkipLogin->text(), "Jetzt ausprobieren"},
        {ui->btnFacebookLogin->text(), "Facebook"},
    };
    for (const auto& text : texts) {
        EXPECT_EQ(text.first, QString::fromUtf8(text.second));
    }
    // The error message of a failed log-in follows the language too.
    ui->accountTextEdit->setText(QStringLiteral("ann@example.com"));
    ui->passwordTxtEdit->setText(QStringLiteral("123"));
    // The three-character password raises the error after the switch, so its text is made in the
    // new language.
    EXPECT_EQ(ui->des03_NumberOrLoginError->text(), QStringLiteral("Nicht lang genug"));
    QCoreApplication::removeTranslator(&german);
    QCoreApplication::processEvents();
    EXPECT_EQ(ui->btnLogin->text(), QStringLiteral("Login"));
    EXPECT_EQ(ui->cbAutoLogin->property("cssClass").toString(), QStringLiteral("3"));

#ifdef LUMI_SCREENSHOT_DIR
    QDir().mkpath(QStringLiteral(LUMI_SCREENSHOT_DIR));
    // Makes the format error appear in the pictures too.
    ui->des03_FormatError->setEnabled(true);
    for (const char* skin : {"Skin00", "Skin01"}) {
        qApp->setStyleSheet(lumi::builtInStyleSheet(QLatin1String(skin)));
        dialog.show();
        QTest::qWait(50);
        const QImage image = dialog.grab().toImage();
        EXPECT_EQ(image.size(), QSize(404, 566));
        EXPECT_TRUE(image.save(QStringLiteral(LUMI_SCREENSHOT_DIR "/login_%1.png").arg(QLatin1String(skin))));
        dialog.hide();
    }
    // The style sheet belongs to the whole application and would otherwise carry over into the
    // tests that follow.
    qApp->setStyleSheet(QString());
#endif
}

// The window keeps its dark face (#1e1e1e) in both skins: its title, headings, field names and
// remarks, and the stay-logged-in switch's text, read light on it under either skin.
TEST_F(LogIn, TextsReadLightOnTheDarkFaceUnderEitherSkin)
{
    for (const char* skin : {"Skin00", "Skin01"}) {
        SCOPED_TRACE(skin);
        // Applied before the dialog is made, so the window starts out in the skin under test.
        qApp->setStyleSheet(lumi::builtInStyleSheet(QLatin1String(skin)));
        ApLogInWindow dialog;
        Ui::ApLogInWindow* ui = dialog.form();
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        QCoreApplication::processEvents();
        const QImage image = dialog.grab().toImage();
        // Returns the highest grey value, from 0 to 255, inside a widget's area of the picture.
        // The face #1e1e1e has the grey value 30, so 140 or more has to come from something
        // lighter drawn on it, here the text.
        const auto brightest = [&](QWidget* widget, int skipLeft) {
            // The left edge moves right and the width shrinks by the same amount, so the right
            // edge stays. With a width of 200 and a skip of 24, columns 24 to 199 are read.
            const QRect area(widget->mapTo(&dialog, QPoint(skipLeft, 0)), widget->size() - QSize(skipLeft, 0));
            int value = 0;
            // QRect's bottom() and right() are the last row and column inside the area, hence the
            // inclusive comparison.
            for (int y = area.top(); y <= area.bottom(); ++y) {
                for (int x = area.left(); x <= area.right(); ++x) {
                    value = std::max(value, qGray(image.pixel(x, y)));
                }
            }
            return value;
        };
        int checked = 0;
        for (QLabel* label : dialog.findChildren<QLabel*>()) {
            // Hidden and empty labels have no text to measure, and error labels are left out of
            // the brightness rule.
            if (!label->isVisible() || label->text().isEmpty() ||
                label->property("cssClass").toString() == QLatin1String("errorLabel")) {
                continue;
            }
            EXPECT_GE(brightest(label, 0), 140) << label->objectName().toStdString() << " "
                                                << label->text().toStdString();
            ++checked;
        }
        // Guards against a loop that skipped everything and so passed without measuring a label.
        EXPECT_GE(checked, 4);
        // Skips the left 24 pixels, where the switch itself is drawn, so that its brightness
        // cannot pass for the text's.
        EXPECT_GE(brightest(ui->cbAutoLogin, 24), 140);
    }
    qApp->setStyleSheet(QString());
}

TEST_F(LogIn, TheSideBarRunsTheOneWindowAndReadsTheLoggedInFlag)
{
    SceneManagerSideBarServices services;
    // The tests that build a dialog on the stack do not register it as the shared window; create()
    // does that.
    ASSERT_EQ(ApLogInWindow::singleton(), nullptr);
    EXPECT_FALSE(services.runLogInWindow()); // nothing to run before the main window made it

    ApLogInWindow::create(nullptr);
    ApLogInWindow* window = ApLogInWindow::singleton();
    ASSERT_NE(window, nullptr);
    for (const bool loggedIn : {false, true}) {
        UserAccountController::singleton()->bIsLogin = false;
        bool acted = false;
        QTimer poll;
        // runLogInWindow() does not return until the window closes, so the click has to come from
        // a timer that fires inside that wait.
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (!acted && window->isVisible()) {
                // Set before the click, so a later tick cannot act a second time.
                acted = true;
                // Sets the flag by hand in place of a real log-in. Skip ends the dialog the same
                // way in both rounds, so a differing return value must come from this flag and not
                // from the dialog's result.
                UserAccountController::singleton()->bIsLogin = loggedIn;
                window->form()->btnSkipLogin->click();
            }
        });
        poll.start(10);
        EXPECT_EQ(services.runLogInWindow(), loggedIn);
        EXPECT_TRUE(acted);
        EXPECT_EQ(services.isMemberLoggedIn(), loggedIn);
        // The window is hidden, not destroyed, and the second round runs the same object again.
        EXPECT_FALSE(window->isVisible());
    }
    // Deleting the window also resets the shared pointer, so no stale address stays behind.
    delete window;
    EXPECT_EQ(ApLogInWindow::singleton(), nullptr);
}

} // namespace

// The tests need their own main because widgets require a QApplication before the first one is
// made. The helper also clears the application-data folder, so a run does not see the store of the
// one before.
int main(int argc, char** argv)
{
    return ui::test::runWidgetTests(argc, argv);
}
