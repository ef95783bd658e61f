// The message boxes driven through their buttons: each kind with its title, text, buttons and
// result, the text-input check, the action mode, dragging by the title strip, and texts far
// longer than the box.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include <QApplication>
#include <QCheckBox>
#include <QDesktopServices>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTranslator>

#include "DialogBalloonMsg.h"
#include "GlobalSettingController.h"
#include "MessageDialog.h"
#include "MessageDialogLarge.h"
#include "UiResources.h"
#include "UiTestSupport.h"
#include "ui_MessageDialog.h"
#include "ui_MessageDialogLarge.h"

// Records the addresses handed to the system browser.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls << url; }
};

namespace {

// A move with the left button held, delivered to w like the window system's (an ignored move
// goes on to the parents).
void dragTo(QWidget* w, QPoint local)
{
    QMouseEvent move(QEvent::MouseMove, local, w->mapToGlobal(local), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &move);
}

using Mode = MessageDialogBase::MessageBoxType;

template <typename Dialog>
void prepare(Dialog& box, Mode mode)
{
    box.setMode(mode);
    box.setTitle(QStringLiteral("Delete Profile"));
    box.setText(QStringLiteral("Are you sure you want to delete this profile?"), QString(), QStringLiteral("third"));
    box.setButtonInfo(true, QStringLiteral("OK"), true, QStringLiteral("Cancel"));
}

// Each kind: the page it shows, and the result of each way out.
TEST(MessageBox, EachKindShowsItsPageAndAnswersByTheButtonPressed)
{
    struct Case {
        Mode mode;
        int page;
        const char* press; // btnRed, btnCancel, btnQuit, escape
        int result;
    };
    const Case cases[] = {
        {Mode::MSG_TEXT, 0, "btnRed", QDialog::Accepted},       {Mode::MSG_TEXT, 0, "btnCancel", QDialog::Rejected},
        {Mode::MSG_TEXT, 0, "btnQuit", QDialog::Rejected},      {Mode::MSG_TEXT, 0, "escape", QDialog::Rejected},
        {Mode::MSG_CHECK_BOX, 1, "btnRed", QDialog::Accepted},  {Mode::MSG_CHECK_BOX, 1, "btnQuit", QDialog::Rejected},
        {Mode::MSG_TEXT_INPUT, 2, "btnCancel", QDialog::Rejected},
        {Mode::MSG_TEXT_ACTION, 0, "btnCancel", QDialog::Rejected},
    };
    for (const Case& c : cases) {
        MessageDialog box;
        prepare(box, c.mode);
        Ui::MessageDialog* ui = box.form();
        bool seen = false;
        const int result = ui::test::execAndAct(&box, [&] {
            seen = true;
            EXPECT_EQ(ui->msgTabWidget->currentIndex(), c.page);
            EXPECT_FALSE(ui->msgTabWidget->tabBar()->isVisible());
            EXPECT_EQ(ui->title->text(), QStringLiteral("Delete Profile"));
            EXPECT_EQ(ui->text00->text(), QStringLiteral("Are you sure you want to delete this profile?"));
            EXPECT_EQ(ui->btnRed->text(), QStringLiteral("OK"));
            EXPECT_EQ(ui->btnCancel->text(), QStringLiteral("Cancel"));
            EXPECT_TRUE(ui->btnRed->isVisible());
            EXPECT_TRUE(ui->btnCancel->isVisible());
            if (QLatin1String(c.press) == QLatin1String("escape")) {
                QTest::keyClick(&box, Qt::Key_Escape);
            } else {
                QTest::mouseClick(box.findChild<QPushButton*>(c.press), Qt::LeftButton);
            }
        });
        EXPECT_TRUE(seen);
        EXPECT_EQ(result, c.result) << c.mode << " " << c.press;
    }
}

TEST(MessageBox, LargeBoxKindsAnswerLikeTheStandardOneAndItsLinkOpensTheSupportPage)
{
    struct Case {
        Mode mode;
        int page;
        const char* press;
        int result;
    };
    for (const Case& c : {Case{Mode::MSG_TEXT, 0, "btnRed", QDialog::Accepted}, Case{Mode::MSG_CHECK_BOX, 1, "btnCancel", QDialog::Rejected},
                          Case{Mode::MSG_TEXT_INPUT, 2, "btnQuit", QDialog::Rejected}, Case{Mode::MSG_CHECK_BOX, 1, "btnRed", QDialog::Accepted}}) {
        MessageDialogLarge box;
        prepare(box, c.mode);
        box.setButtonInfo(true, QStringLiteral("OK"), false, QString());
        const int result = ui::test::execAndAct(&box, [&] {
            EXPECT_EQ(box.form()->msgTabWidget->currentIndex(), c.page);
            EXPECT_EQ(box.form()->btnCancel->isVisible(), false);
            QTest::mouseClick(box.findChild<QPushButton*>(c.press), Qt::LeftButton);
        });
        EXPECT_EQ(result, c.result) << c.press;
    }

    MessageDialogLarge box;
    EXPECT_EQ(box.size(), QSize(402, 272));
    EXPECT_EQ(box.form()->label_02->font().pointSize(), 15);
    EXPECT_EQ(box.form()->title->font().pointSize(), 13);
    EXPECT_EQ(box.form()->label_01->font().pointSize(), 12);
    UrlRecorder recorder;
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &recorder, "open");
    prepare(box, Mode::MSG_CHECK_BOX);
    box.show();
    QTest::mouseClick(box.form()->btnLink, Qt::LeftButton);
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    ASSERT_EQ(recorder.urls.size(), 1);
    EXPECT_EQ(recorder.urls[0].scheme(), QStringLiteral("https"));
    EXPECT_EQ(recorder.urls[0].path(), QStringLiteral("/Webcam-Support"));
    EXPECT_TRUE(box.isVisible()) << "the box stays open";
}

TEST(MessageBox, CheckBoxPageHidesEmptyLinesAndReportsTheTick)
{
    MessageDialog box;
    prepare(box, Mode::MSG_CHECK_BOX);
    Ui::MessageDialog* ui = box.form();
    EXPECT_TRUE(ui->label_01->isHidden());
    EXPECT_FALSE(ui->label_00->isHidden());
    EXPECT_FALSE(ui->text01->isHidden()) << "the text page keeps its empty line";
    const int result = ui::test::execAndAct(&box, [&] {
        QTest::mouseClick(ui->checkBox, Qt::LeftButton, {}, QPoint(5, ui->checkBox->height() / 2));
        QTest::mouseClick(ui->btnRed, Qt::LeftButton);
    });
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_TRUE(box.getCheckBoxModeValue());
}

TEST(MessageBox, TextInputAcceptsOnlyANewNameNotInTheRefusedList)
{
    MessageDialog box;
    box.setMode(Mode::MSG_TEXT_INPUT);
    box.setExistText({QStringLiteral("A"), QStringLiteral("B")});
    box.setInitInputString(QStringLiteral("A"));
    box.setTextInputBoxTitle(QStringLiteral("Profile Name"));
    Ui::MessageDialog* ui = box.form();
    EXPECT_EQ(ui->label->text(), QStringLiteral("Profile Name"));
    EXPECT_FALSE(ui->btnRed->isEnabled());
    struct Step {
        const char* text;
        bool enabled;
    };
    for (const Step& s : {Step{"Z", true}, Step{"B", false}, Step{"a", true}, Step{"A", false}, Step{"", true}}) {
        ui->msgLineEdit->setText(QString::fromUtf8(s.text));
        EXPECT_EQ(ui->btnRed->isEnabled(), s.enabled) << s.text;
    }
    const int result = ui::test::execAndAct(&box, [&] {
        ui->msgLineEdit->clear();
        QTest::keyClicks(ui->msgLineEdit, QStringLiteral("Work"));
        QTest::mouseClick(ui->btnRed, Qt::LeftButton);
    });
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_EQ(box.getTextBoxString(), QStringLiteral("Work"));

    // Without an initial text, an empty field is the initial text.
    MessageDialog fresh;
    fresh.setMode(Mode::MSG_TEXT_INPUT);
    fresh.form()->msgLineEdit->setText(QStringLiteral("x"));
    EXPECT_TRUE(fresh.form()->btnRed->isEnabled());
    fresh.form()->msgLineEdit->clear();
    EXPECT_FALSE(fresh.form()->btnRed->isEnabled());
}

// A name box opens ready for typing: the field holds the focus, its suggested name selected,
// so keys typed at once replace it. Both sizes, opened twice (the second time from another
// field's focus).
template <typename Dialog>
void expectNameFieldTakesTheTyping(Dialog& box)
{
    box.setMode(Mode::MSG_TEXT_INPUT);
    box.setButtonInfo(true, QStringLiteral("OK"), true, QStringLiteral("Cancel"));
    for (const QString& typed : {QStringLiteral("Work"), QStringLiteral("Home")}) {
        box.setInitInputString(QStringLiteral("Profile 1"));
        QString inFocus;
        const int result = ui::test::execAndAct(&box, [&] {
            // The box's own focus widget: the one the window system's keys reach while the box
            // is active.
            QWidget* focus = box.focusWidget();
            ASSERT_EQ(focus, box.form()->msgLineEdit);
            QTest::keyClicks(focus, typed);
            inFocus = box.form()->msgLineEdit->text();
            QTest::mouseClick(box.form()->btnRed, Qt::LeftButton);
        });
        EXPECT_EQ(inFocus, typed);
        EXPECT_EQ(result, QDialog::Accepted);
        EXPECT_EQ(box.getTextBoxString(), typed);
        box.form()->btnRed->setFocus();
    }
}

TEST(MessageBox, NameFieldHasTheKeyboardFocusWhenTheBoxOpens)
{
    MessageDialog box;
    expectNameFieldTakesTheTyping(box);
    MessageDialogLarge large;
    expectNameFieldTakesTheTyping(large);
}

TEST(MessageBox, ActionModeLeftButtonReportsAndStaysOpenAndCloseReportsOnce)
{
    MessageDialog box;
    prepare(box, Mode::MSG_TEXT_ACTION);
    QSignalSpy left(&box, &MessageDialog::leftButtonClicked);
    QSignalSpy right(&box, &MessageDialog::rightButtonClicked);
    bool stayedOpen = false;
    const int result = ui::test::execAndAct(&box, [&] {
        QTest::mouseClick(box.form()->btnRed, Qt::LeftButton);
        stayedOpen = box.isVisible();
        box.onCloseDialog();
    });
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(left.size(), 1);
    EXPECT_EQ(right.size(), 1);
    EXPECT_EQ(result, QDialog::Rejected);

    // Escape rejects without a signal.
    const int escaped = ui::test::execAndAct(&box, [&] { QTest::keyClick(&box, Qt::Key_Escape); });
    EXPECT_EQ(escaped, QDialog::Rejected);
    EXPECT_EQ(right.size(), 1);
}

TEST(MessageBox, ButtonInfoHidesAndShowsEachButton)
{
    MessageDialog box;
    box.show();
    box.setButtonInfo(false, QString(), true, QStringLiteral("Close"));
    EXPECT_FALSE(box.form()->btnRed->isVisible());
    EXPECT_TRUE(box.form()->btnCancel->isVisible());
    EXPECT_EQ(box.form()->btnCancel->text(), QStringLiteral("Close"));
    box.setButtonInfo(true, QStringLiteral("OK"), false, QString());
    EXPECT_TRUE(box.form()->btnRed->isVisible());
    EXPECT_FALSE(box.form()->btnCancel->isVisible());
}

TEST(MessageBox, DraggingTheTitleStripMovesTheBoxAndTheTextAreaDoesNot)
{
    MessageDialog box;
    box.move(100, 100);
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    QWidget* strip = box.form()->diaglogTopWidget;
    const QPoint start = box.pos();
    QTest::mousePress(strip, Qt::LeftButton, {}, QPoint(20, 10));
    dragTo(strip, QPoint(60, 40));
    QTest::mouseRelease(strip, Qt::LeftButton, {}, QPoint(60, 40));
    EXPECT_EQ(box.pos(), start + QPoint(40, 30));

    const QPoint after = box.pos();
    QWidget* text = box.form()->text00;
    QTest::mousePress(text, Qt::LeftButton, {}, QPoint(5, 5));
    dragTo(text, QPoint(80, 80));
    QTest::mouseRelease(text, Qt::LeftButton, {}, QPoint(80, 80));
    EXPECT_EQ(box.pos(), after);
}

TEST(MessageBox, TextsFarLongerThanTheBoxStayReadable)
{
    const QString sentence = QStringLiteral("The camera could not be started because another program is using it. ");
    QString longText;
    for (int i = 0; i < 30; ++i) {
        longText += sentence;
    }
    const QString longWord(600, QLatin1Char('x'));
    const QString longTitle = QStringLiteral("A title that goes on and on well past the width of the title strip of the box");

    MessageDialog box;
    box.setMode(Mode::MSG_TEXT);
    box.setTitle(longTitle);
    box.setText(longText, longWord, QString());
    box.setButtonInfo(true, QStringLiteral("OK"), true, QStringLiteral("Cancel"));
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    Ui::MessageDialog* ui = box.form();
    EXPECT_EQ(box.size(), QSize(402, 202));

    // The title is shortened to its strip and readable in full as its tool tip.
    EXPECT_LE(ui->title->fontMetrics().horizontalAdvance(ui->title->text()), ui->diaglogTopWidget->width());
    EXPECT_EQ(ui->title->toolTip(), longTitle);

    // The lines wrap within the page (the word without blanks too) and the page scrolls.
    auto* scroll = box.findChild<QScrollArea*>("textOnlyScroll");
    ASSERT_NE(scroll, nullptr);
    for (QLabel* line : {ui->text00, ui->text01}) {
        EXPECT_LE(line->width(), scroll->viewport()->width()) << line->objectName().toStdString();
    }
    EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0);
    QString shown = ui->text01->text();
    shown.remove(QChar(0x200B));
    EXPECT_EQ(shown, longWord) << "no character is lost";

    // The buttons stay on the box and usable.
    EXPECT_TRUE(box.rect().contains(ui->btnRed->mapTo(&box, ui->btnRed->rect().bottomRight())));
    const int result = ui::test::execAndAct(&box, [&] { QTest::mouseClick(ui->btnRed, Qt::LeftButton); });
    EXPECT_EQ(result, QDialog::Accepted);
}


// The text page shows its scroll bar only when its texts do not fit the page: lines left empty
// keep their place, but blank space below the last text never calls for scrolling (the effects'
// download messages have one line of text and two empty ones). Whether a text fits is measured
// here from the label font: the page's top margin, each line wrapped on the page's width (at
// least its 21-pixel minimum) and 8 pixels between lines, up to the last line with text.
template <typename Dialog, typename Form>
void checkTextPageScrollBar(const char* kind)
{
    const QString sentence = QStringLiteral("No download server is configured for the chosen region. ");
    struct Case {
        QString first, second, third;
    };
    QList<Case> cases = {
        {sentence.trimmed(), QString(), QString()},
        {QStringLiteral("First"), QStringLiteral("Second"), QStringLiteral("Third")},
        {QString(), QStringLiteral("Only the second line"), QString()},
    };
    for (int repeat : {2, 3, 4, 6, 30}) {
        cases.append({sentence.repeated(repeat).trimmed(), QString(), QString()});
    }
    for (const char* skin : {"Skin00", "Skin01"}) {
        qApp->setStyleSheet(lumi::builtInStyleSheet(QLatin1String(skin)));
        int fitting = 0;
        int scrolling = 0;
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(kind) + " " + skin + ": " + c.first.left(40).toStdString() + "|" +
                         c.second.toStdString() + "|" + c.third.toStdString());
            Dialog box;
            box.setMode(Mode::MSG_TEXT);
            box.setTitle(QStringLiteral("Downloading"));
            box.setText(c.first, c.second, c.third);
            box.setButtonInfo(false, QString(), true, QStringLiteral("Close"));
            box.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
            QCoreApplication::processEvents();
            Form* ui = box.form();
            auto* scroll = box.template findChild<QScrollArea*>(QStringLiteral("textOnlyScroll"));
            ASSERT_NE(scroll, nullptr);
            const QRect page = scroll->contentsRect();
            const QFontMetrics metrics(ui->text00->font());
            int bottom = 8;
            int textBottom = 0;
            const QString lines[3] = {c.first, c.second, c.third};
            for (int i = 0; i < 3; ++i) {
                bottom += i == 0 ? 0 : 8;
                bottom += std::max(21, metrics.boundingRect(QRect(0, 0, page.width(), 100000), Qt::TextWordWrap, lines[i]).height());
                if (!lines[i].isEmpty()) {
                    textBottom = bottom;
                }
            }
            if (std::abs(textBottom - page.height()) < 4) {
                continue; // too close to call by measuring
            }
            const bool fits = textBottom < page.height();
            (fits ? fitting : scrolling) += 1;
            EXPECT_EQ(scroll->verticalScrollBar()->isVisible(), !fits) << "text ends at " << textBottom << " of " << page.height();
            if (!fits) {
                EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0);
            }
            // Every line with text is shown whole, within the page's width.
            for (QLabel* line : {ui->text00, ui->text01, ui->text02}) {
                EXPECT_FALSE(line->isHidden()) << "the text page keeps every line in place";
                EXPECT_LE(line->width(), scroll->viewport()->width());
                EXPECT_GE(line->height(), line->heightForWidth(line->width()));
            }
            box.hide();
        }
        EXPECT_GE(fitting, 3);
        EXPECT_GE(scrolling, 1);
    }
    qApp->setStyleSheet(QString());
}

TEST(MessageBox, TextPageScrollsOnlyWhenItsTextsDoNotFit)
{
    checkTextPageScrollBar<MessageDialog, Ui::MessageDialog>("MessageDialog");
    checkTextPageScrollBar<MessageDialogLarge, Ui::MessageDialogLarge>("MessageDialogLarge");
}

// The balloon: 452 x 272 with the icon, the close cross and the link; it fades in from almost
// transparent to opaque; the cross and the second button close it without silencing; the link
// opens the support page and the balloon stays; a notice while the pointer rests on it is
// dropped; it goes to the lower right of the available area.
TEST(Balloon, FadesInOffersTheCrossAndTheLinkAndHoldsWhileThePointerRests)
{
    GlobalSettingController::singleton()->setResourceMsgAllowTime(0);
    DialogBalloonMsg balloon;
    EXPECT_EQ(balloon.size(), QSize(452, 272));
    EXPECT_EQ(balloon.container()->geometry(), QRect(1, 1, 450, 270));
    EXPECT_EQ(balloon.iconButton()->size(), QSize(50, 50));
    EXPECT_EQ(balloon.closeButton()->size(), QSize(24, 24));
    for (const auto& language : {std::pair<const char*, const char*>{"en_US", "Other solutions"},
                                 {"de_DE", "Weitere L\u00f6sungen"}}) {
        QTranslator translator;
        ASSERT_TRUE(translator.load(qEnvironmentVariable("LUMI_BUNDLE_DIR")
                                    + QStringLiteral("/Resources/Ts/%1.qm").arg(QLatin1String(language.first))));
        QCoreApplication::installTranslator(&translator); // a language change translates the link
        const QString expected = QString::fromUtf8(language.second);
        EXPECT_TRUE(QTest::qWaitFor([&] { return balloon.linkButton()->text() == expected; }, 10000))
            << language.first << ": " << balloon.linkButton()->text().toStdString();
        QCoreApplication::removeTranslator(&translator);
    }
    EXPECT_TRUE(balloon.linkButton()->font().underline());
    EXPECT_LT(balloon.windowOpacity(), 0.01);

    auto show = [&](const QString& title) {
        return balloon.showMsg(title, QStringLiteral("line"), QString(), QString(), true, QStringLiteral("OK"), true,
                               QStringLiteral("Later"));
    };
    ASSERT_TRUE(show(QStringLiteral("first")));
    EXPECT_TRUE(balloon.isVisible());
    EXPECT_TRUE(QTest::qWaitFor([&] { return balloon.windowOpacity() > 0.999; }, 20000));

    balloon.reminderBox()->setChecked(true);
    QTest::mouseClick(balloon.closeButton(), Qt::LeftButton);
    EXPECT_FALSE(balloon.isVisible());
    EXPECT_EQ(GlobalSettingController::singleton()->getResourceMsgAllowTime(), 0) << "the cross silences nothing";
    ASSERT_TRUE(show(QStringLiteral("second")));
    EXPECT_FALSE(balloon.reminderBox()->isChecked());
    balloon.reminderBox()->setChecked(true);
    QTest::mouseClick(balloon.cancelButton(), Qt::LeftButton);
    EXPECT_FALSE(balloon.isVisible());
    EXPECT_EQ(GlobalSettingController::singleton()->getResourceMsgAllowTime(), 0);

    ASSERT_TRUE(show(QStringLiteral("third")));
    UrlRecorder recorder;
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &recorder, "open");
    QTest::mouseClick(balloon.linkButton(), Qt::LeftButton);
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    ASSERT_EQ(recorder.urls.size(), 1);
    EXPECT_EQ(recorder.urls[0].path(), QStringLiteral("/Webcam-Support"));
    EXPECT_TRUE(balloon.isVisible()) << "the balloon stays";

    // The pointer on the balloon holds it: the next notice is dropped until it leaves.
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(balloon.container(), &enter);
    EXPECT_FALSE(show(QStringLiteral("dropped")));
    EXPECT_EQ(balloon.title(), QStringLiteral("third"));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(balloon.container(), &leave);
    EXPECT_TRUE(show(QStringLiteral("fourth")));
    EXPECT_EQ(balloon.title(), QStringLiteral("fourth"));
    balloon.hide();

    EXPECT_EQ(DialogBalloonMsg::placement(QRect(0, 25, 1440, 875), QSize(452, 272), QPoint(5, 5)), QPoint(988, 603));
    EXPECT_EQ(DialogBalloonMsg::placement(QRect(0, 0, 452, 900), QSize(452, 272), QPoint(5, 5)), QPoint(5, 5));
}

} // namespace

int main(int argc, char** argv)
{
    return ui::test::runWidgetTests(argc, argv);
}

#include "message_dialog_test.moc"
