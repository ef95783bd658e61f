// Screenshots of the function side bar, the message boxes of every kind and the toast in both
// skins, in English, for a person to look at: <build>/ui-shots/<name>-<skin>.png. The test
// checks that every picture was written and is not blank.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QTest>
#include <QTranslator>

#include <memory>

#include "DialogToast.h"
#include "FakeSideBarServices.h"
#include "FunctionController.h"
#include "MessageDialog.h"
#include "MessageDialogLarge.h"
#include "UiTestSupport.h"

namespace {

const QString kFolder = QStringLiteral(LUMI_SCREENSHOT_DIR);

// More than one colour: the widget painted something.
bool hasContent(const QImage& image)
{
    const QRgb first = image.pixel(0, 0);
    for (int y = 0; y < image.height(); y += 3) {
        for (int x = 0; x < image.width(); x += 3) {
            if (image.pixel(x, y) != first) {
                return true;
            }
        }
    }
    return false;
}

void save(QWidget& widget, const QString& name, const QString& skin)
{
    const QString file = QStringLiteral("%1/%2-%3.png").arg(kFolder, name, skin);
    QFile::remove(file);
    const QImage image = widget.grab().toImage();
    EXPECT_TRUE(hasContent(image)) << file.toStdString();
    EXPECT_TRUE(image.save(file)) << file.toStdString();
    EXPECT_GT(QFileInfo(file).size(), 0) << file.toStdString();
}

class Screenshots : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        QDir().mkpath(kFolder);
        skin = QLatin1String(GetParam());
        qApp->setStyleSheet(lumi::builtInStyleSheet(skin));
        ASSERT_FALSE(qApp->styleSheet().isEmpty());
        const QString qm = qEnvironmentVariable("LUMI_BUNDLE_DIR") + QStringLiteral("/Resources/Ts/en_US.qm");
        ASSERT_TRUE(translator.load(qm)) << qm.toStdString();
        QCoreApplication::installTranslator(&translator);
    }
    void TearDown() override
    {
        QCoreApplication::removeTranslator(&translator);
        qApp->setStyleSheet(QString());
    }

    QString skin;
    QTranslator translator;
};

TEST_P(Screenshots, SideBarWithTheDescriptionPageOpen)
{
    auto services = std::make_shared<FakeSideBarServices>();
    services->setChild(true, 1, {100, 200, 300, 500, 900});
    FunctionController bar;
    bar.setServices(services);
    bar.resize(268, 640);
    bar.show();
    bar.initFunctionKey();
    emit services->needUpdateTool();
    QTRY_COMPARE_WITH_TIMEOUT(bar.width(), 268, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!bar.deviceButtons()[3]->isVisible(), 10000); // 600 goes
    QTest::qWait(50);
    save(bar, QStringLiteral("sidebar"), skin);
}

TEST_P(Screenshots, EveryMessageBoxKind)
{
    const QString first = QStringLiteral("Are you sure you want to delete this profile?");
    struct Kind {
        const char* name;
        MessageDialogBase::MessageBoxType mode;
        bool large;
        bool longText;
    };
    for (const Kind& kind : {Kind{"message-text", MessageDialogBase::MSG_TEXT, false, false},
                             Kind{"message-input", MessageDialogBase::MSG_TEXT_INPUT, false, false},
                             Kind{"message-checkbox", MessageDialogBase::MSG_CHECK_BOX, false, false},
                             Kind{"message-action", MessageDialogBase::MSG_TEXT_ACTION, false, false},
                             Kind{"message-long-text", MessageDialogBase::MSG_TEXT, false, true},
                             Kind{"message-large-text", MessageDialogBase::MSG_TEXT, true, false},
                             Kind{"message-large-checkbox", MessageDialogBase::MSG_CHECK_BOX, true, false},
                             Kind{"message-large-input", MessageDialogBase::MSG_TEXT_INPUT, true, false}}) {
        std::unique_ptr<MessageDialogBase> box;
        if (kind.large) {
            box = std::make_unique<MessageDialogLarge>();
        } else {
            box = std::make_unique<MessageDialog>();
        }
        box->setMode(kind.mode);
        QString text = first;
        if (kind.longText) {
            for (int i = 0; i < 12; ++i) {
                text += QStringLiteral(" The camera could not be started because another program is using it.");
            }
            box->setTitle(QStringLiteral("A title far longer than the title strip of this message box can show"));
        } else {
            box->setTitle(kind.large ? QStringLiteral("CPU usage is too high") : QStringLiteral("Delete Profile"));
        }
        box->setText(text, QStringLiteral("Second line of the message."), QStringLiteral("Third line."));
        box->setButtonInfo(true, QStringLiteral("OK"), kind.mode != MessageDialogBase::MSG_CHECK_BOX || !kind.large,
                           QStringLiteral("Cancel"));
        if (kind.mode == MessageDialogBase::MSG_TEXT_INPUT) {
            box->setTextInputBoxTitle(QStringLiteral("Profile Name"));
            box->setInitInputString(QStringLiteral("Work"));
        }
        box->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(box.get()));
        QTest::qWait(30);
        save(*box, QLatin1String(kind.name), skin);
    }
}

TEST_P(Screenshots, Toast)
{
    DialogToast toast;
    toast.setDesText(QStringLiteral("Complete the keystone correction setup before you can use this hotkey."));
    toast.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&toast));
    QTest::qWait(30);
    save(toast, QStringLiteral("toast"), skin);
}

INSTANTIATE_TEST_SUITE_P(BothSkins, Screenshots, ::testing::Values("Skin00", "Skin01"));

} // namespace

int main(int argc, char** argv)
{
    return ui::test::runWidgetTests(argc, argv);
}
