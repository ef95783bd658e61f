// The first-use wizard on the offscreen platform with a device list of the test's own: the form,
// the steps and their captions, the layout and preselection chosen by Next, one camera per
// layout (the swap), the result with its "DEFAULT_DEVICE_ID_n" placeholders, Escape at step 1,
// the title-bar drag, and what the main window stores from the wizard's answers.
#include <gtest/gtest.h>

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <functional>
#include <vector>

#include "AppIdentity.h"
#include "AppTestSupport.h"
#include "AppTranslator.h"
#include "ElfDialog.h"
#include "FakeScenePreviewGraph.h"
#include "GlobalSettingController.h"
#include "LumiscopeV4.h"
#include "MainWindowTestSupport.h"
#include "UiResources.h"
#include "ui_ElfDialog.h"

namespace {

using lumi::test::FakeScenePreviewGraph;
using lumi::test::RecordingShellCalls;

// The bundle folder comes from the environment of the test run; the language tests hand this path
// to applyLanguage to find the translations.
QString resources()
{
    return qEnvironmentVariable("LUMI_BUNDLE_DIR") + QStringLiteral("/Resources");
}

// The test's preferred models: product ids 0a01 and 0a02 (a family text is matched on "pid_xxxx").
const QString kFirstModelFamily = QStringLiteral("vid_3d71&pid_0a01");
const QString kSecondModelFamily = QStringLiteral("vid_3d71&PID_0A02"); // matched without regard to case
// This product id is in neither setting that the fixtures store, so such a camera is listed but
// not preselected.
const QString kOtherFamily = QStringLiteral("vid_3d71&pid_0a03");
const QString kNoFamily; // a device of no known family

// The family is the text that getDevicePnPid answers for the device, the one the preferred product
// ids are looked up in.
struct FakeDevice {
    QString name;
    QString family;
};

// Replaces the program's device source through ElfDeviceSource::setInstance, so a test decides
// which cameras exist. It hands out the list as set and counts how often it is asked.
class FakeDeviceSource : public ElfDeviceSource {
public:
    QList<DEVICE_INFO> getDeviceList() override
    {
        ++listCalls;
        return devices;
    }
    // An id that was not set gives an empty string, the same answer as for a device with
    // kNoFamily.
    QString getDevicePnPid(const QString& deviceId) override { return families.value(deviceId); }

    // Replaces the whole list. Devices are numbered from 1 by position, and the pickers hold
    // "None" as item 0, so picker index n stands for "/dev/video-n". The expected indexes and
    // results in the tables rely on this.
    void set(const std::vector<FakeDevice>& list)
    {
        devices.clear();
        families.clear();
        int n = 0;
        for (const FakeDevice& device : list) {
            ++n;
            DEVICE_INFO info;
            // Id and path are different texts, so an expected "/dev/video-1" also shows that the
            // wizard answers with the path and not with the id.
            info.strId = QStringLiteral("id-%1").arg(n);
            info.strPath = QStringLiteral("/dev/video-%1").arg(n);
            info.strDisplayName = device.name;
            devices.append(info);
            families.insert(info.strId, device.family);
        }
    }

    QList<DEVICE_INFO> devices;
    QMap<QString, QString> families;
    int listCalls = 0;
};

QString configPath()
{
    return GlobalSettingController::singleton()->configPath();
}

// An invalid QVariant removes the key, so a test can tell "nothing stored" from a stored but
// malformed product id.
void setPreferredModels(const QVariant& first, const QVariant& second)
{
    QSettings settings(configPath(), QSettings::IniFormat);
    for (const auto& [key, value] : {std::pair<const char*, QVariant>{ElfDialog::kPreferredModelKey1, first},
                                     std::pair<const char*, QVariant>{ElfDialog::kPreferredModelKey2, second}}) {
        const QString name = QStringLiteral("Global/") + QLatin1String(key);
        if (value.isValid()) {
            settings.setValue(name, value);
        } else {
            settings.remove(name);
        }
    }
    // Written out at once, because the dialog's code reads the settings through an object other
    // than this one.
    settings.sync();
}

QStringList itemTexts(const QComboBox* picker)
{
    QStringList texts;
    for (int i = 0; i < picker->count(); ++i) {
        texts << picker->itemText(i);
    }
    return texts;
}

class ElfDialogTest : public ::testing::Test {
protected:
    // The source and the preferred models are in place before the dialog is built. TearDown goes
    // the other way round: the dialog is deleted first, so it does not outlive the source it may
    // ask.
    void SetUp() override
    {
        ElfDeviceSource::setInstance(&source);
        setPreferredModels(QStringLiteral("0a01"), QStringLiteral("0a02"));
        dialog = new ElfDialog;
        ui = dialog->form();
    }
    void TearDown() override
    {
        delete dialog;
        ElfDeviceSource::setInstance(nullptr);
    }

    // The eight pickers by their name in the form, for tables.
    QComboBox* picker(const char* name) const { return dialog->findChild<QComboBox*>(QLatin1String(name)); }
    // The order is that of the index columns in the tables below. In a picker's name the first
    // digit is the layout and the last one the slot, so 201 is the second slot of layout 2.
    QList<QComboBox*> pickers() const
    {
        return {ui->cbbDeviceList000, ui->cbbDeviceList100, ui->cbbDeviceList101, ui->cbbDeviceList200,
                ui->cbbDeviceList201, ui->cbbDeviceList300, ui->cbbDeviceList301, ui->cbbDeviceList302};
    }
    std::vector<int> indexes() const
    {
        std::vector<int> out;
        for (QComboBox* p : pickers()) {
            out.push_back(p->currentIndex());
        }
        return out;
    }
    // Starts from an empty list, since getPipSetting appends to whatever the caller passes.
    QStringList result(int* layout)
    {
        QStringList out;
        *layout = dialog->getPipSetting(out);
        return out;
    }

    FakeDeviceSource source;
    ElfDialog* dialog = nullptr;
    Ui::ElfDialog* ui = nullptr;
};

TEST_F(ElfDialogTest, FormAndSteps)
{
    EXPECT_EQ(dialog->objectName(), "ElfDialog");
    // Equal minimum and maximum sizes make the dialog's size fixed.
    EXPECT_EQ(dialog->minimumSize(), QSize(438, 459));
    EXPECT_EQ(dialog->maximumSize(), QSize(438, 459));
    EXPECT_TRUE(dialog->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(dialog->parentWidget(), nullptr);
    // Two uses side by side; the video call, the cast and the fourth layout are not offered.
    for (QWidget* hidden : {static_cast<QWidget*>(ui->btnPhone), static_cast<QWidget*>(ui->labPhone),
                            static_cast<QWidget*>(ui->btnSrtMode), static_cast<QWidget*>(ui->labSrt),
                            static_cast<QWidget*>(ui->rbtnPip_03)}) {
        EXPECT_TRUE(hidden->isHidden()) << hidden->objectName().toStdString();
    }
    // The buttons are 124 wide with a gap of 13 (0 + 124 + 13 = 137). The caption of the second
    // one is 116 wide and starts at 141, which leaves 4 pixels free on either side of it.
    EXPECT_EQ(ui->btnLiveStream->geometry(), QRect(0, 14, 124, 88));
    EXPECT_EQ(ui->btnMetting->geometry(), QRect(137, 14, 124, 88));
    EXPECT_EQ(ui->labMetting->geometry(), QRect(141, 57, 116, 40));
    // The captions lie on top of their buttons; without this attribute they would take the clicks
    // meant for the buttons.
    EXPECT_TRUE(ui->labLiveStream->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_TRUE(ui->labMetting->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_TRUE(ui->btnLiveStream->isChecked());
    EXPECT_TRUE(ui->rbtnPip_00->isChecked());
    EXPECT_TRUE(ui->dialogTabWidget->tabBar()->isHidden());
    EXPECT_TRUE(ui->dialogTabWidget_2->tabBar()->isHidden());
    EXPECT_EQ(ui->btnRed->property("cssClass").toString(), "redBtn");
    EXPECT_EQ(ui->btnRed_3->property("cssClass").toString(), "redBtn");
    EXPECT_EQ(ui->btnRefresh->property("cssClass").toString(), "normalBtn");
    EXPECT_EQ(ui->btnRestoreDefault->property("cssClass").toString(), "normalBtn");
    EXPECT_EQ(ui->title->font().pointSize(), 17);
    EXPECT_EQ(ui->label->font().pointSize(), 15);
    EXPECT_EQ(ui->title_9->font().pointSize(), 15);
    EXPECT_EQ(ui->labLiveStream->font().pointSize(), 14);
    // English texts.
    EXPECT_EQ(ui->labLiveStream->text(), "Live stream");
    EXPECT_EQ(ui->labMetting->text(), "Conference call");
    EXPECT_EQ(ui->btnRed->text(), "Next");
    EXPECT_EQ(ui->btnRed_3->text(), "Done");
    EXPECT_EQ(ui->btnRefresh->text(), "Refresh");
    EXPECT_EQ(ui->btnRestoreDefault->text(), "Back");
    EXPECT_EQ(ui->label->text(), "Layout");
    EXPECT_EQ(ui->title_7->text(), "Source");
    // The pickers stay empty until the first Next; the device list is not asked for before.
    for (QComboBox* p : pickers()) {
        EXPECT_EQ(p->count(), 0) << p->objectName().toStdString();
    }
    EXPECT_EQ(source.listCalls, 0);

    // Every showing starts at step 1; Next goes to step 2, Back returns, each with its caption.
    dialog->show();
    EXPECT_EQ(ui->dialogTabWidget->currentWidget(), ui->pgOne);
    EXPECT_EQ(ui->title->text(), "Step 1. Select Use");
    ui->btnRed->click();
    EXPECT_EQ(ui->dialogTabWidget->currentWidget(), ui->pgTwo);
    EXPECT_EQ(ui->title->text(), "Step 2. Select Video Source");
    ui->btnRestoreDefault->click();
    EXPECT_EQ(ui->dialogTabWidget->currentWidget(), ui->pgOne);
    EXPECT_EQ(ui->title->text(), "Step 1. Select Use");
    // Leaves the dialog at step 2 on purpose, so that the hide and show at the end have something
    // to reset. The picture block also ends with this dialog at step 2.
    ui->btnRed->click();
#ifdef LUMI_SCREENSHOT_DIR
    // Pictures of both steps for a look at the form.
    QDir().mkpath(QStringLiteral(LUMI_SCREENSHOT_DIR));
    ui->btnRestoreDefault->click();
    // Pending layout and paint events are handled first, so that the picture shows the finished
    // form.
    QApplication::processEvents();
    dialog->grab().save(QStringLiteral(LUMI_SCREENSHOT_DIR "/elf_dialog_step1.png"));
    // The devices are set before Next is pressed, because Next is what loads the list into the
    // pickers.
    source.set({{"Cam A", kFirstModelFamily}, {"Cam B", kOtherFamily}});
    ui->btnRed->click();
    QApplication::processEvents();
    dialog->grab().save(QStringLiteral(LUMI_SCREENSHOT_DIR "/elf_dialog_step2.png"));
    // The light skin.
    GlobalSettingController::singleton()->setStyleName(QStringLiteral("Skin01"));
    {
        // A second dialog, built while the light style is set and destroyed at the end of the
        // block, before the style name is put back.
        ElfDialog light;
        light.show();
        QApplication::processEvents();
        light.grab().save(QStringLiteral(LUMI_SCREENSHOT_DIR "/elf_dialog_step1_light.png"));
        light.form()->btnRed->click();
        QApplication::processEvents();
        light.grab().save(QStringLiteral(LUMI_SCREENSHOT_DIR "/elf_dialog_step2_light.png"));
    }
    // The style name lives in a singleton shared by all tests of this process, so it must not stay
    // changed.
    GlobalSettingController::singleton()->setStyleName(QStringLiteral("Skin00"));
#endif
    dialog->hide();
    dialog->show();
    EXPECT_EQ(ui->dialogTabWidget->currentWidget(), ui->pgOne);
    EXPECT_EQ(ui->title->text(), "Step 1. Select Use");
}

// Next reloads the devices, picks the layout by their number and preselects the preferred models.
TEST_F(ElfDialogTest, NextChoosesLayoutAndPreselects)
{
    const struct Case {
        const char* what;
        std::vector<FakeDevice> devices;
        // QVariant() stands for a key that is not stored at all.
        QVariant firstModel, secondModel; // the stored product ids
        // No device or one gives layout 0; two or three devices give layout 1.
        int layout;                       // the layout shown after Next
        // Expected indexes of 000, 100, 101, 200, 201, 300, 301, 302.
        std::vector<int> indexes;
        // A slot that shows "None" answers with a placeholder carrying its own position: with only
        // the second slot empty the list ends in "DEFAULT_DEVICE_ID_2", not in 1.
        QStringList result; // getPipSetting for the shown layout
    } cases[] = {
        {"no device", {}, "0a01", "0a02", 0, {0, 0, 0, 0, 0, 0, 0, 0}, {"DEFAULT_DEVICE_ID_1"}},
        {"one preferred camera", {{"Cam A", kFirstModelFamily}}, "0a01", "0a02", 0, {1, 1, 0, 1, 0, 1, 0, 0},
         {"/dev/video-1"}},
        {"preferred and other", {{"Cam A", kFirstModelFamily}, {"Cam B", kOtherFamily}}, "0a01", "0a02", 1,
         {1, 1, 0, 1, 0, 1, 0, 0}, {"/dev/video-1", "DEFAULT_DEVICE_ID_2"}},
        {"both models, second listed first",
         {{"Cam O", kOtherFamily}, {"Cam 2", kSecondModelFamily}, {"Cam 1", kFirstModelFamily}}, "0a01", "0a02", 1,
         {3, 3, 2, 3, 2, 3, 2, 0}, {"/dev/video-3", "/dev/video-2"}},
        {"a later first model replaces an earlier one", {{"Cam A", kFirstModelFamily}, {"Cam B", kFirstModelFamily}},
         "0A01", "0a02", 1, {2, 2, 0, 2, 0, 2, 0, 0}, {"/dev/video-2", "DEFAULT_DEVICE_ID_2"}},
        {"no family, no preselection", {{"Cam X", kNoFamily}, {"Cam Y", kNoFamily}}, "0a01", "0a02", 1,
         {0, 0, 0, 0, 0, 0, 0, 0}, {"DEFAULT_DEVICE_ID_1", "DEFAULT_DEVICE_ID_2"}},
        {"no preferred models stored", {{"Cam A", kFirstModelFamily}, {"Cam B", kSecondModelFamily}}, QVariant(),
         QVariant(), 1, {0, 0, 0, 0, 0, 0, 0, 0}, {"DEFAULT_DEVICE_ID_1", "DEFAULT_DEVICE_ID_2"}},
        {"malformed product ids are ignored", {{"Cam A", kFirstModelFamily}, {"Cam B", kSecondModelFamily}},
         "0a0", "pid_0a02", 1, {0, 0, 0, 0, 0, 0, 0, 0}, {"DEFAULT_DEVICE_ID_1", "DEFAULT_DEVICE_ID_2"}},
    };
    // Worked through for "both models, second listed first": the items are None, Cam O, Cam 2, Cam
    // 1. The first model is at index 3 and goes to the first slot of every layout, the second is
    // at 2 and goes to the second slots, and 302, a third slot, stays at 0. Layout 1 then answers
    // "/dev/video-3", "/dev/video-2".
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        setPreferredModels(c.firstModel, c.secondModel);
        source.set(c.devices);
        // Each row gets a dialog of its own, built after its settings and devices are in place, so
        // no choice is carried over from the row before.
        ElfDialog fresh;
        Ui::ElfDialog* form = fresh.form();
        fresh.show();
        form->btnRed->click();
        EXPECT_EQ(form->dialogTabWidget->currentWidget(), form->pgTwo);
        EXPECT_EQ(form->dialogTabWidget_2->currentIndex(), c.layout);
        EXPECT_EQ(form->rbtnPip_00->isChecked(), c.layout == 0);
        EXPECT_EQ(form->rbtnPip_01->isChecked(), c.layout == 1);
        EXPECT_FALSE(form->rbtnPip_02->isChecked());
        // "None" comes first in every picker, which is why index 0 means no camera and the devices
        // count from 1.
        QStringList expectedItems{"None"};
        for (const FakeDevice& d : c.devices) {
            expectedItems << d.name;
        }
        std::vector<int> shown;
        for (QComboBox* p : {form->cbbDeviceList000, form->cbbDeviceList100, form->cbbDeviceList101,
                             form->cbbDeviceList200, form->cbbDeviceList201, form->cbbDeviceList300,
                             form->cbbDeviceList301, form->cbbDeviceList302}) {
            EXPECT_EQ(itemTexts(p), expectedItems) << p->objectName().toStdString();
            shown.push_back(p->currentIndex());
        }
        EXPECT_EQ(shown, c.indexes);
        QStringList out;
        EXPECT_EQ(fresh.getPipSetting(out), c.layout);
        EXPECT_EQ(out, c.result);
    }
}

// Within one layout a camera shows in one slot only: choosing a camera another slot shows hands
// that slot the chooser's previous choice; "None" may repeat.
TEST_F(ElfDialogTest, OneCameraPerLayout)
{
    // Without preferred models all pickers start at "None", which gives the steps a known starting
    // state.
    setPreferredModels(QVariant(), QVariant());
    source.set({{"Cam 1", kOtherFamily}, {"Cam 2", kOtherFamily}, {"Cam 3", kOtherFamily}});
    dialog->show();
    ui->btnRed->click();
    ASSERT_EQ(indexes(), std::vector<int>({0, 0, 0, 0, 0, 0, 0, 0}));

    struct Step {
        const char* picker;
        int index;
        // The state of all eight pickers after the step. The steps build on each other, so
        // inserting or removing one changes the rows that follow.
        std::vector<int> after; // 000, 100, 101, 200, 201, 300, 301, 302
    };
    // The three-slot swaps in numbers, starting from 1, 2, 3: slot 302 takes 1 and 300 gets its 3,
    // giving 3, 2, 1. Slot 301 takes 3 and 300 gets its 2, giving 2, 3, 1. Slot 300 takes 1 and
    // 302 gets its 2, giving 1, 3, 2. Choosing "None" swaps nothing, even when another slot
    // already shows it.
    const std::vector<Step> steps = {
        {"cbbDeviceList100", 1, {0, 1, 0, 0, 0, 0, 0, 0}},
        // 101 takes camera 1 from 100, which gets 101's "None".
        {"cbbDeviceList101", 1, {0, 0, 1, 0, 0, 0, 0, 0}},
        {"cbbDeviceList100", 2, {0, 2, 1, 0, 0, 0, 0, 0}},
        // 100 takes camera 1 back: the two swap.
        {"cbbDeviceList100", 1, {0, 1, 2, 0, 0, 0, 0, 0}},
        // "None" in both slots is allowed.
        {"cbbDeviceList100", 0, {0, 0, 2, 0, 0, 0, 0, 0}},
        {"cbbDeviceList101", 0, {0, 0, 0, 0, 0, 0, 0, 0}},
        // Layouts do not affect each other, and the single slot of layout 0 has no partner.
        {"cbbDeviceList200", 3, {0, 0, 0, 3, 0, 0, 0, 0}},
        {"cbbDeviceList000", 3, {3, 0, 0, 3, 0, 0, 0, 0}},
        {"cbbDeviceList201", 3, {3, 0, 0, 0, 3, 0, 0, 0}},
        // Three slots: partners are examined in a fixed order and only the first match swaps.
        {"cbbDeviceList300", 1, {3, 0, 0, 0, 3, 1, 0, 0}},
        {"cbbDeviceList301", 2, {3, 0, 0, 0, 3, 1, 2, 0}},
        {"cbbDeviceList302", 3, {3, 0, 0, 0, 3, 1, 2, 3}},
        {"cbbDeviceList302", 1, {3, 0, 0, 0, 3, 3, 2, 1}},
        {"cbbDeviceList301", 3, {3, 0, 0, 0, 3, 2, 3, 1}},
        {"cbbDeviceList300", 1, {3, 0, 0, 0, 3, 1, 3, 2}},
        {"cbbDeviceList301", 0, {3, 0, 0, 0, 3, 1, 0, 2}},
        {"cbbDeviceList300", 0, {3, 0, 0, 0, 3, 0, 0, 2}},
        // Re-choosing the shown camera changes nothing else.
        {"cbbDeviceList302", 2, {3, 0, 0, 0, 3, 0, 0, 2}},
    };
    for (size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "step " << i << ": " << steps[i].picker << " -> " << steps[i].index);
        // QComboBox emits currentIndexChanged for a programmatic change too, so this triggers the
        // swap like a user's choice. With an unchanged index, as in the last step, it emits
        // nothing.
        picker(steps[i].picker)->setCurrentIndex(steps[i].index);
        EXPECT_EQ(indexes(), steps[i].after);
    }

    // Refresh reloads the pickers and forgets the choices (no preferred model is stored).
    ui->btnRefresh->click();
    EXPECT_EQ(indexes(), std::vector<int>({0, 0, 0, 0, 0, 0, 0, 0}));
    // The swap rule works on the reloaded pickers: 100 taking 101's camera hands 101 its "None".
    ui->cbbDeviceList101->setCurrentIndex(2);
    ui->cbbDeviceList100->setCurrentIndex(2);
    EXPECT_EQ(ui->cbbDeviceList101->currentIndex(), 0);
    EXPECT_EQ(ui->cbbDeviceList100->currentIndex(), 2);
}

// The result: slots in the layout's order, placeholders numbered by slot position, appended.
TEST_F(ElfDialogTest, ResultOfEachLayout)
{
    setPreferredModels(QVariant(), QVariant());
    source.set({{"Cam 1", kOtherFamily}, {"Cam 2", kOtherFamily}, {"Cam 3", kOtherFamily}});
    dialog->show();
    ui->btnRed->click();
    ASSERT_TRUE(ui->rbtnPip_01->isChecked());

    // Checking a layout button shows its page.
    QTest::mouseClick(ui->rbtnPip_02, Qt::LeftButton);
    EXPECT_TRUE(ui->rbtnPip_02->isChecked());
    EXPECT_FALSE(ui->rbtnPip_01->isChecked());
    EXPECT_EQ(ui->dialogTabWidget_2->currentWidget(), ui->pipThree);
    QTest::mouseClick(ui->rbtnPip_00, Qt::LeftButton);
    EXPECT_FALSE(ui->rbtnPip_02->isChecked());
    EXPECT_EQ(ui->dialogTabWidget_2->currentWidget(), ui->pipOne);

    // The layouts get different choices, so a result read from the wrong layout's pickers would
    // show. All four can be set while only one page is visible.
    ui->cbbDeviceList000->setCurrentIndex(2);
    ui->cbbDeviceList200->setCurrentIndex(3);
    ui->cbbDeviceList300->setCurrentIndex(1);
    ui->cbbDeviceList301->setCurrentIndex(3);

    int layout = -1;
    EXPECT_EQ(result(&layout), QStringList({"/dev/video-2"}));
    EXPECT_EQ(layout, 0);
    ui->rbtnPip_01->setChecked(true);
    // Both slots of layout 1 were left at "None", so both placeholders appear, numbered by slot.
    EXPECT_EQ(result(&layout), QStringList({"DEFAULT_DEVICE_ID_1", "DEFAULT_DEVICE_ID_2"}));
    EXPECT_EQ(layout, 1);
    ui->rbtnPip_02->setChecked(true);
    // Picker 200 shows item 3, hence "/dev/video-3"; picker 201 is at "None" and in second
    // position, hence number 2.
    EXPECT_EQ(result(&layout), QStringList({"/dev/video-3", "DEFAULT_DEVICE_ID_2"}));
    EXPECT_EQ(layout, 2);

    // Layout 3 (not offered, but answered): the pickers numbered 1, 3, 2 in that order.
    QButtonGroup* group = dialog->findChild<QButtonGroup*>();
    ASSERT_NE(group, nullptr);
    // An exclusive QButtonGroup refuses to uncheck its checked button, so exclusivity has to go
    // before rbtnPip_02 can be cleared. From here on the test itself must uncheck the old layout
    // button before it checks another.
    group->setExclusive(false);
    ui->rbtnPip_02->setChecked(false);
    ui->rbtnPip_03->setChecked(true);
    EXPECT_EQ(ui->dialogTabWidget_2->currentWidget(), ui->pipFour);
    // The answer follows the slots 300, 302, 301, with items 1, 0 and 3. The empty picker 302 is
    // second in the answer, so its placeholder has number 2 although its name ends in 2 as the
    // third picker.
    EXPECT_EQ(result(&layout), QStringList({"/dev/video-1", "DEFAULT_DEVICE_ID_2", "/dev/video-3"}));
    EXPECT_EQ(layout, 3);
    ui->cbbDeviceList302->setCurrentIndex(2);
    EXPECT_EQ(result(&layout), QStringList({"/dev/video-1", "/dev/video-2", "/dev/video-3"}));

    // getPipSetting appends to the caller's list.
    ui->rbtnPip_03->setChecked(false);
    ui->rbtnPip_01->setChecked(true);
    ui->cbbDeviceList101->setCurrentIndex(1);
    QStringList out{"kept"};
    EXPECT_EQ(dialog->getPipSetting(out), 1);
    EXPECT_EQ(out, QStringList({"kept", "DEFAULT_DEVICE_ID_1", "/dev/video-1"}));

    // The use of step 1.
    EXPECT_EQ(dialog->getMode(), 0);
    // Step 1 has to be showing again, because childAt finds visible widgets only.
    ui->btnRestoreDefault->click();
    // The caption lets a click through to its button.
    const QPoint onCaption = ui->labMetting->geometry().center();
    // childAt skips widgets that are transparent for the mouse, so it answers with what a real
    // click at the caption's centre would reach.
    ASSERT_EQ(ui->pgOne->childAt(onCaption), ui->btnMetting);
    QTest::mouseClick(ui->btnMetting, Qt::LeftButton, Qt::NoModifier, ui->btnMetting->mapFrom(ui->pgOne, onCaption));
    EXPECT_TRUE(ui->btnMetting->isChecked());
    EXPECT_FALSE(ui->btnLiveStream->isChecked());
    // The use is 2 although it is the second of the two buttons on offer: 1 belongs to the hidden
    // video call, as the profile key table below shows.
    EXPECT_EQ(dialog->getMode(), 2);
    // Back and Next keep the use; Next applies the device-count rule to the layout again.
    ui->btnRed->click();
    EXPECT_EQ(dialog->getMode(), 2);
    // Three cameras are listed, so Next selects layout 1.
    EXPECT_TRUE(ui->rbtnPip_01->isChecked());
}

TEST_F(ElfDialogTest, ExecEndsWithZero)
{
    source.set({{"Cam A", kFirstModelFamily}, {"Cam B", kSecondModelFamily}});
    // Escape at step 1, before Next was ever pressed: the pickers are still empty.
    int code = -1;
    // exec blocks until the dialog closes, so the key press has to be delivered while exec's own
    // event loop is running. The helper is given the action and the blocking call separately for
    // that reason.
    lumi::test::whileModal(
        dialog, [&] { QTest::keyClick(dialog, Qt::Key_Escape); }, [&] { code = dialog->exec(); });
    // QDialog::Rejected is 0 as well, and Done ends with the same code, so a caller cannot tell
    // Escape from Done by the return value. The starting value -1 shows that exec really returned
    // one.
    EXPECT_EQ(code, 0);
    EXPECT_EQ(dialog->getMode(), 0);
    int layout = -1;
    // A picker without items is treated like one that shows "None".
    EXPECT_EQ(result(&layout), QStringList({"DEFAULT_DEVICE_ID_1"}));
    EXPECT_EQ(layout, 0);

    // Done at step 2 also ends with 0.
    code = -1;
    lumi::test::whileModal(
        dialog,
        [&] {
            // The second run begins at step 1 again, so Next has to be pressed before Done.
            EXPECT_EQ(ui->dialogTabWidget->currentWidget(), ui->pgOne);
            ui->btnRed->click();
            ui->btnRed_3->click();
        },
        [&] { code = dialog->exec(); });
    EXPECT_EQ(code, 0);
    EXPECT_FALSE(dialog->isVisible());
    // Both cameras are preferred models: the first goes to slot 100 and the second to 101, and two
    // devices select layout 1.
    EXPECT_EQ(result(&layout), QStringList({"/dev/video-1", "/dev/video-2"}));
    EXPECT_EQ(layout, 1);
}

TEST_F(ElfDialogTest, TitleBarDrag)
{
    dialog->show();
    dialog->move(100, 100);
    QApplication::processEvents();
    // The position is read back instead of assuming 100, 100, because the platform decides where a
    // window ends up.
    const QPoint start = dialog->pos();
    QWidget* bar = ui->diaglogTopWidget;
    const QPoint onBar(10, 10);
    // The press is sent to the title bar but the move to the dialog, so the same point is needed
    // in the dialog's coordinates.
    const QPoint pressInDialog = bar->mapTo(dialog, onBar);

    QMouseEvent press(QEvent::MouseButtonPress, onBar, bar->mapToGlobal(onBar), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(bar, &press);
    EXPECT_TRUE(press.isAccepted());
    // A move event names no button as its cause but lists the left one as held. Both positions lie
    // 50, 20 from the press, so the window must move by exactly that much.
    QMouseEvent move(QEvent::MouseMove, pressInDialog + QPoint(50, 20), dialog->mapToGlobal(pressInDialog + QPoint(50, 20)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(dialog, &move);
    EXPECT_EQ(dialog->pos(), start + QPoint(50, 20));

    // The held buttons of a release no longer include the released one, hence NoButton in that
    // place.
    QMouseEvent release(QEvent::MouseButtonRelease, onBar, bar->mapToGlobal(onBar), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(bar, &release);
    // Noted after the release, so that the check below covers only the last move, which comes with
    // no button held.
    const QPoint after = dialog->pos();
    QMouseEvent later(QEvent::MouseMove, QPoint(200, 200), dialog->mapToGlobal(QPoint(200, 200)), Qt::NoButton,
                      Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(dialog, &later);
    EXPECT_EQ(dialog->pos(), after) << "no drag after the release";
}

// A language change re-translates the form, the step caption and the pickers' "None".
TEST_F(ElfDialogTest, LanguageChange)
{
    source.set({{"Cam A", kOtherFamily}});
    dialog->show();
    // Going to step 2 fills the pickers and puts the second caption in the title, so both can be
    // checked for retranslation.
    ui->btnRed->click();
    ASSERT_TRUE(lumi::app::applyLanguage(resources(), QStringLiteral("de_DE")));
    QApplication::processEvents(); // the widgets hear of the change through posted events
    EXPECT_EQ(ui->title->text(), QString::fromUtf8("Schritt 2. Videoquelle wählen"));
    EXPECT_EQ(ui->btnRed_3->text(), "Fertig");
    EXPECT_EQ(ui->btnRestoreDefault->text(), QString::fromUtf8("Zurück"));
    EXPECT_EQ(ui->labMetting->text(), "Konferenzanruf");
    for (QComboBox* p : pickers()) {
        // Only the "None" item is translated; the camera's name stays as the device source gave
        // it.
        EXPECT_EQ(itemTexts(p), QStringList({"Keine", "Cam A"})) << p->objectName().toStdString();
    }
    // The translation applies to the whole application, and the tests after this one compare
    // English texts.
    ASSERT_TRUE(lumi::app::applyLanguage(resources(), QStringLiteral("en_US")));
    QApplication::processEvents();
    EXPECT_EQ(ui->title->text(), "Step 2. Select Video Source");
    EXPECT_EQ(ui->cbbDeviceList000->itemText(0), "None");
    EXPECT_EQ(ui->labMetting->text(), "Conference call");
}

// The use captions show whole in their fixed boxes in every language: a caption that wraps to
// more lines than its box holds ("Conference call") or has a word wider than it
// ("Konferenzanruf") is drawn smaller; one that fits keeps the design's size.
TEST_F(ElfDialogTest, UseCaptionsShowWholeInEveryLanguage)
{
    dialog->show();
    // German stands last because the first font check after the loop is about the German caption.
    for (const char* language : {"en_US", "fr_FR", "es_ES", "it_IT", "pt_PT", "nl_NL", "pl_PL", "cs_CZ", "hu_HU", "ru_RU",
                                 "ja_JP", "ko_KR", "zh_CN", "zh_TW", "th_TH", "de_DE"}) {
        SCOPED_TRACE(language);
        ASSERT_TRUE(lumi::app::applyLanguage(resources(), QString::fromLatin1(language)));
        QApplication::processEvents();
        for (QLabel* caption : {ui->labLiveStream, ui->labMetting}) {
            SCOPED_TRACE(caption->text().toStdString());
            const QRect box = caption->contentsRect();
            // The text is laid out at the box's width with far more height than it needs. Too many
            // lines then show up as a height above the box, and a word that cannot be wrapped
            // shows up as a width above it.
            const QRect drawn = QFontMetrics(caption->font())
                                    .boundingRect(QRect(0, 0, box.width(), 1000), Qt::AlignCenter | Qt::TextWordWrap,
                                                  caption->text());
            EXPECT_LE(drawn.width(), box.width());
            EXPECT_LE(drawn.height(), box.height());
            // Shrinking has a lower limit: a caption that fitted only below 9 points would fail
            // here.
            EXPECT_GE(caption->font().pointSize(), 9);
        }
    }
    EXPECT_EQ(ui->labLiveStream->font().pointSize(), 14) << "\"Livestream\" fits at the design's size";
    // Back to English, for the following tests and to check that the size is worked out anew for
    // each language: the short caption has 14 points and the two-line one less.
    ASSERT_TRUE(lumi::app::applyLanguage(resources(), QStringLiteral("en_US")));
    QApplication::processEvents();
    EXPECT_EQ(ui->labLiveStream->font().pointSize(), 14);
    EXPECT_LT(ui->labMetting->font().pointSize(), 14) << "two lines at 14 pt are taller than the box";
}

// Modes outside 0 to 3, such as 4 and -1, fall back to the live stream key.
TEST(ElfProfileKeys, ByMode)
{
    const struct {
        int mode;
        const char* key;
    } cases[] = {{0, "LAB_IMG_LIVE_STREAM"},     {1, "LAB_IMG_VIDEO_CALL"}, {2, "LAB_IMG_CONFERENCE_CALL"},
                 {3, "LAB_ELF_IMG_CAST"},        {4, "LAB_IMG_LIVE_STREAM"}, {-1, "LAB_IMG_LIVE_STREAM"}};
    for (const auto& c : cases) {
        EXPECT_EQ(ElfDialog::profileKeyForMode(c.mode), QString::fromLatin1(c.key)) << c.mode;
    }
}

// What the main window stores from the wizard (showElf).
class MainWindowElf : public lumi::test::MainWindowSuite {
protected:
    static void SetUpTestSuite() { createWindow(); }
    static void TearDownTestSuite() { destroyWindow(); }
    void SetUp() override
    {
        ElfDeviceSource::setInstance(&source);
        setPreferredModels(QStringLiteral("0a01"), QStringLiteral("0a02"));
        clearStored();
        // The variable may come from the environment of the test run and would keep the wizard
        // from showing.
        qunsetenv(ElfDialog::kSkipVariable);
    }
    void TearDown() override
    {
        ElfDeviceSource::setInstance(nullptr);
        clearStored();
    }
    // ProfileList is removed too: an existing profile is one of the conditions under which showElf
    // shows no wizard.
    static void clearStored()
    {
        QSettings settings(configPath(), QSettings::IniFormat);
        for (const char* key : {"ProfileList", "ElfPreferredProfile", "ElfPreferredScene", "PreferredDeviceList"}) {
            settings.remove(QStringLiteral("Global/") + QLatin1String(key));
        }
        settings.sync();
    }
    // Lists the stored answers in the fixed order of the loop, so a test can compare with a plain
    // list. ProfileList is left out because a test sets it itself and it is not an answer of the
    // wizard.
    static QStringList storedKeys()
    {
        QSettings settings(configPath(), QSettings::IniFormat);
        QStringList keys;
        for (const char* key : {"ElfPreferredProfile", "ElfPreferredScene", "PreferredDeviceList"}) {
            if (settings.contains(QStringLiteral("Global/") + QLatin1String(key))) {
                keys << QLatin1String(key);
            }
        }
        return keys;
    }
    // Runs showElf, acting on the wizard once it shows; false when no wizard showed.
    static bool runShowElf(const std::function<void(ElfDialog*)>& act)
    {
        bool shown = false;
        // showElf returns only after the wizard has closed, so the wizard has to be operated from
        // a timer that fires inside its event loop. The timer is started before the call for that
        // reason.
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            // The timer keeps running while the wizard is open; this check makes sure that the
            // action is carried out once.
            if (shown) {
                return;
            }
            for (QWidget* top : QApplication::topLevelWidgets()) {
                auto* wizard = qobject_cast<ElfDialog*>(top);
                if (wizard && wizard->isVisible()) {
                    // Set before the action runs, because the action may process events and let
                    // the timer fire again.
                    shown = true;
                    EXPECT_EQ(wizard->parentWidget(), nullptr);
                    act(wizard);
                    // A wizard the action left open is closed so that a failure cannot hang.
                    QTimer::singleShot(10000, wizard, [wizard] { wizard->done(1); });
                    // Leaves the list of top-level windows at once, since the action may have
                    // closed some of them.
                    return;
                }
            }
        });
        poll.start();
        window->showElf();
        // Still false when showElf came back without a visible wizard having been found.
        return shown;
    }

    FakeDeviceSource source;
};

TEST_F(MainWindowElf, StoresTheChoicesOfDone)
{
    source.set({{"Cam O", kOtherFamily}, {"Cam 1", kFirstModelFamily}});
    // Next puts Cam 1, the second device, into slot 100 (item 2). The test then chooses item 1,
    // Cam O, for slot 101, so the stored list is "/dev/video-2", "/dev/video-1" and the scene is
    // 1.
    ASSERT_TRUE(runShowElf([](ElfDialog* wizard) {
        Ui::ElfDialog* form = wizard->form();
        form->btnMetting->click();
        form->btnRed->click();
        form->cbbDeviceList101->setCurrentIndex(1);
        form->btnRed_3->click();
    }));
    GlobalSettingController* settings = GlobalSettingController::singleton();
    EXPECT_EQ(settings->getElfPreferredProfile(), "LAB_IMG_CONFERENCE_CALL");
    EXPECT_EQ(settings->getElfPreferredScene(), 1);
    EXPECT_EQ(settings->getPreferredDeviceList(), QStringList({"/dev/video-2", "/dev/video-1"}));
    // Reads the file through a separate object, to show that the answer was written out and is not
    // merely held by the controller.
    QSettings file(configPath(), QSettings::IniFormat);
    EXPECT_EQ(file.value("Global/ElfPreferredProfile").toString(), "LAB_IMG_CONFERENCE_CALL");
}

TEST_F(MainWindowElf, EscapeAtStepOneStoresTheDefaults)
{
    source.set({{"Cam 1", kFirstModelFamily}, {"Cam 2", kSecondModelFamily}});
    // Both cameras are preferred models, but Next was not pressed and the pickers are empty, so
    // the defaults are stored: live stream, scene 0 and a single placeholder.
    ASSERT_TRUE(runShowElf([](ElfDialog* wizard) { QTest::keyClick(wizard, Qt::Key_Escape); }));
    GlobalSettingController* settings = GlobalSettingController::singleton();
    EXPECT_EQ(storedKeys(), QStringList({"ElfPreferredProfile", "ElfPreferredScene", "PreferredDeviceList"}));
    EXPECT_EQ(settings->getElfPreferredProfile(), "LAB_IMG_LIVE_STREAM");
    EXPECT_EQ(settings->getElfPreferredScene(), 0);
    EXPECT_EQ(settings->getPreferredDeviceList(), QStringList({"DEFAULT_DEVICE_ID_1"}));
}

TEST_F(MainWindowElf, NoWizardNoChange)
{
    source.set({{"Cam 1", kFirstModelFamily}});
    const struct {
        const char* what;
        // Sets up the one condition of the row under which no wizard may show.
        std::function<void()> arrange;
    } cases[] = {
        {"a profile exists", [] { GlobalSettingController::singleton()->setProfileList({"LAB_IMG_LIVE_STREAM"}); }},
        {"an automated run", [] { qputenv(ElfDialog::kSkipVariable, "1"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the conditions of the row before, so that each row is tested with its own
        // condition alone.
        clearStored();
        qunsetenv(ElfDialog::kSkipVariable);
        c.arrange();
        // Should a wizard show after all, clicking Done closes it, and the test fails instead of
        // waiting.
        EXPECT_FALSE(runShowElf([](ElfDialog* wizard) { wizard->form()->btnRed_3->click(); }));
        EXPECT_EQ(storedKeys(), QStringList());
    }
    qunsetenv(ElfDialog::kSkipVariable);
    // "0" does not skip.
    clearStored();
    qputenv(ElfDialog::kSkipVariable, "0");
    // Only the showing matters here, so the wizard is closed at once without an answer.
    EXPECT_TRUE(runShowElf([](ElfDialog* wizard) { wizard->reject(); }));
    qunsetenv(ElfDialog::kSkipVariable);
}

} // namespace

// English is set before the tests run, because they compare the form's texts literally.
int main(int argc, char** argv)
{
    return lumi::test::runOffscreenWindowTests(
        argc, argv, [] { lumi::app::applyLanguage(resources(), QStringLiteral("en_US")); });
}
