// The member account panel (function 10000) over the real member account store on a fresh
// application-data folder (tokens in the file; the session bus points at nothing): what it
// shows for the stored name and e-mail address, logging out, its form and the side bar's
// factory.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>

#include <memory>

#include "AppIdentity.h"
#include "FunctionPanelFactory.h"
#include "NamedChild.h"
#include "ServiceSettings.h"
#include "UiResources.h"
#include "UserAccountController.h"
#include "WidgetUserLoginInfo.h"

namespace {

// Runs the account panel against the one process-wide account store. The first two tests write
// values into the store, show the panel or click its button, then read the labels back by object
// name; the other two check the form that the factory delivers and its translation. The store is
// not reset between tests, so each test that checks stored values writes them first. main()
// prepares the environment, the identity and the empty data folder before the first test reaches
// the store.
constexpr int kMemberAccountFunction = 10000;

UserAccountController* store()
{
    return UserAccountController::singleton();
}

using panels::test::child;

// Shows the panel anew (each showing reads the store).
void reshow(QWidget* panel)
{
    // show() on a visible widget sends no show event, so without hide() the panel would not read
    // the store again.
    panel->hide();
    panel->show();
}

TEST(MemberAccountPanel, ShowsTheStoredNameAndAddressEachTimeItIsShown)
{
    const struct {
        const char* email;
        const char* name;
        const char* shownName;
    } rows[] = {
        {"john@x.org", "john@x.org", "john"},            // name equal to the address: the part before "@"
        {"a@b@c.org", "a@b@c.org", "a"},                 // several "@": before the first one
        {"@x.org", "@x.org", ""},                        // the address begins with "@"
        {"plainname", "plainname", "plainname"},         // no "@" at all
        {"", "", ""},                                    // nothing stored
        {"john@x.org", "John Doe", "John Doe"},          // a real name is shown as it is
        {"john@x.org", "John@x.org", "John@x.org"},      // equality is case-sensitive
        {"mia@x.org", "", ""},                           // no name stored
        {"ünï@x.org", "ünï@x.org", "ünï"},
    };
    // One panel serves all the rows, so a row also proves that the texts of the row before are
    // replaced: the empty row after "plainname" has to clear both labels.
    WidgetUserLoginInfo panel;
    panel.show();
    for (const auto& row : rows) {
        const QString email = QString::fromUtf8(row.email);
        store()->setUserInfo(email, QString::fromUtf8(row.name));
        reshow(&panel);
        const QLabel* name = child<QLabel>(&panel, "txtName");
        const QLabel* address = child<QLabel>(&panel, "txtEmail");
        // Stops the test here, because both pointers are dereferenced below.
        ASSERT_TRUE(name && address);
        const std::string where = std::string(row.email) + " / " + row.name;
        EXPECT_EQ(name->text(), QString::fromUtf8(row.shownName)) << where;
        EXPECT_EQ(name->toolTip(), QString::fromUtf8(row.shownName)) << where;
        EXPECT_EQ(address->text(), email) << where;
        EXPECT_EQ(address->toolTip(), email) << where;
        // Checks the naming rule on its own, apart from the labels, so a failure shows whether the
        // rule or the filling of the labels went wrong.
        EXPECT_EQ(WidgetUserLoginInfo::displayName(email, QString::fromUtf8(row.name)), QString::fromUtf8(row.shownName))
            << where;
    }
}

TEST(MemberAccountPanel, LoggingOutEmptiesTheTokensKeepsTheRestAndClosesThePanelEachTime)
{
    store()->setTessalineUserInfo(QStringLiteral("kim@x.org"), QStringLiteral("typed"));
    // Name and address are equal, so the label has to show the part before the "@", "kim", while
    // the store keeps the full text.
    store()->setUserInfo(QStringLiteral("kim@x.org"), QStringLiteral("kim@x.org"));
    store()->setAutoLogin(false);

    WidgetUserLoginInfo panel;
    panel.show();
    QSignalSpy expand(&panel, &WidgetUserLoginInfo::setExpand);
    QPushButton* logout = child<QPushButton>(&panel, "btnLogout");
    ASSERT_NE(logout, nullptr);

    // The second round logs in again on the same panel, so logging out has to work more than once
    // without a new showing.
    for (int round = 1; round <= 2; ++round) {
        store()->setTokenInfo(QStringLiteral("access-%1").arg(round), QStringLiteral("refresh-%1").arg(round));
        store()->bIsLogin = true;
        QTest::mouseClick(logout, Qt::LeftButton);

        EXPECT_FALSE(store()->bIsLogin) << round;
        // Filled with "x" beforehand: an empty text afterwards can only come from the store, not
        // from a variable left untouched.
        QString access = QStringLiteral("x");
        QString refresh = QStringLiteral("x");
        store()->getTokenInfo(access, refresh);
        EXPECT_TRUE(access.isEmpty()) << round;
        EXPECT_TRUE(refresh.isEmpty()) << round;
        // The spy keeps counting over both rounds, so the total equals the round number: exactly
        // one signal per click. It is an ASSERT because last() needs a non-empty list.
        ASSERT_EQ(expand.count(), round);
        EXPECT_EQ(expand.last(), QVariantList{false});

        // Everything else stays, and the labels keep their texts.
        QString account;
        QString password;
        QString email;
        QString name;
        store()->getTessalineUserInfo(account, password);
        store()->getUserInfo(email, name);
        EXPECT_EQ(account, QStringLiteral("kim@x.org"));
        EXPECT_EQ(email, QStringLiteral("kim@x.org"));
        EXPECT_EQ(name, QStringLiteral("kim@x.org"));
        EXPECT_FALSE(store()->getAutoLogin());
        EXPECT_EQ(child<QLabel>(&panel, "txtName")->text(), QStringLiteral("kim"));
        EXPECT_EQ(child<QLabel>(&panel, "txtEmail")->text(), QStringLiteral("kim@x.org"));
    }

    // The next showing finds the stored name and address again.
    child<QLabel>(&panel, "txtName")->clear();
    child<QLabel>(&panel, "txtEmail")->clear();
    // Both labels were emptied by hand, so the texts checked next can only come from the read at
    // this showing.
    reshow(&panel);
    EXPECT_EQ(child<QLabel>(&panel, "txtName")->text(), QStringLiteral("kim"));
    EXPECT_EQ(child<QLabel>(&panel, "txtEmail")->text(), QStringLiteral("kim@x.org"));
}

TEST(MemberAccountPanel, TheSideBarFactoryMakesItWithItsFormAndFonts)
{
    // The caller owns the panel; it has no parent that would delete it a second time.
    std::unique_ptr<QWidget> made(FunctionPanelFactory::createPanel(kMemberAccountFunction));
    ASSERT_NE(made, nullptr);
    auto* panel = qobject_cast<WidgetUserLoginInfo*>(made.get());
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->parent(), nullptr);
    // indexOfSignal() gives -1 for an unknown signature, so 0 or more means the signal can be
    // found by this text.
    EXPECT_GE(panel->metaObject()->indexOfSignal("setExpand(bool)"), 0);
    EXPECT_EQ(panel->minimumWidth(), 220);
    EXPECT_EQ(panel->size(), QSize(220, 511));

    const struct {
        const char* name;
        int points;
    } fonts[] = {{"label", 17}, {"label_2", 15}, {"label_4", 15}, {"btnLogout", 15}, {"txtName", 11}, {"txtEmail", 11}};
    for (const auto& f : fonts) {
        QWidget* widget = child<QWidget>(panel, f.name);
        ASSERT_NE(widget, nullptr) << f.name;
        // pointSize() is -1 for a font set in pixels, so this also requires sizes given in points.
        EXPECT_EQ(widget->font().pointSize(), f.points) << f.name;
    }
    QPushButton* logout = child<QPushButton>(panel, "btnLogout");
    ASSERT_NE(logout, nullptr);
    EXPECT_EQ(logout->property("cssClass").toString(), QStringLiteral("normalBtn"));
    EXPECT_GE(logout->minimumWidth(), 110);
    EXPECT_GE(logout->minimumHeight(), 36);
    QWidget* background = child<QWidget>(panel, "functionBackgrundWidget");
    ASSERT_NE(background, nullptr);
    // Equal minimum and maximum fix the width at 220; only the height can follow the panel.
    EXPECT_EQ(background->minimumWidth(), 220);
    EXPECT_EQ(background->maximumWidth(), 220);
    EXPECT_EQ(child<QWidget>(panel, "titleBar")->height(), 52);

    // The background follows the panel's height, taller and shorter.
    panel->show();
    for (int height : {700, 300}) {
        panel->resize(220, height);
        // Lets pending resize and layout events arrive before the heights are read.
        QApplication::processEvents();
        EXPECT_EQ(background->height(), height) << height;
        // Would fail if a minimum height kept the panel above 300.
        EXPECT_EQ(panel->height(), height) << height;
    }
}

TEST(MemberAccountPanel, ALanguageChangeTranslatesTheForm)
{
    QTranslator english;
    // The bundle folder comes from the environment; if the file cannot be loaded from there, the
    // test ends here.
    ASSERT_TRUE(english.load(qEnvironmentVariable("LUMI_BUNDLE_DIR") + QStringLiteral("/Resources/Ts/en_US.qm")));
    WidgetUserLoginInfo panel;
    // With no translator installed, the label shows the untranslated key itself.
    EXPECT_EQ(child<QLabel>(&panel, "label")->text(), QStringLiteral("LAB_SET_LAB_MEMBERSHIP"));
    QApplication::installTranslator(&english); // sends the language change to every widget
    // The widgets get the language change as posted events, so the texts change only once these
    // are processed.
    QApplication::processEvents();
    EXPECT_EQ(child<QLabel>(&panel, "label")->text(), QStringLiteral("Membership"));
    EXPECT_EQ(child<QLabel>(&panel, "label_2")->text(), QStringLiteral("Name"));
    EXPECT_EQ(child<QLabel>(&panel, "label_4")->text(), QStringLiteral("Account"));
    EXPECT_EQ(child<QPushButton>(&panel, "btnLogout")->text(), QStringLiteral("Log Out"));
    QApplication::removeTranslator(&english);
}

} // namespace

int main(int argc, char** argv)
{
    // The panel's store must never reach the session bus (and secret store) of the user.
    QTemporaryDir noBus;
    // The address names a socket in a new, empty folder, so connecting to it fails. It is set
    // before the application object exists, so nothing started by Qt sees the real bus.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + QFile::encodeName(noBus.path()) + "/no-bus");
    QApplication app(argc, argv);
    // The data folder's path is built from the application's identity, so this has to come before
    // the folder is looked up and removed.
    lumi::applyApplicationIdentity();
    QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).removeRecursively();
    ServiceSettings::setValue(QStringLiteral("MemberTokensInSecretStore"), false);
    lumi::initUiResources();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
