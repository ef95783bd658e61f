// The preview's source windows on the offscreen platform over a recording stand-in of the scene
// manager: the source format dialog (lists from the device's formats, the stored choice, which
// store "OK" writes), the dual-sensor dialog (the width limit between the sensors, both
// children stored and rebuilt), the source selection window (the list without the child's own
// camera, the choice handed to the scene manager, the phone cast) and the phone cast dialog
// (ring frames, cancel, closing on the phone's arrival, dragging).
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTranslator>

#include "BYRadioBtn.h"
#include "ButtonTextFit.h"
#include "DialogSrtSource.h"
#include "EventWait.h"
#include "FakeSourceWindowServices.h"
#include "GlobalSettingController.h"
#include "PreviewScreen.h"
#include "SouceSettingWindow.h"
#include "SouceSettingWindowDualCam.h"
#include "SourceSelectedWindow.h"
#include "UiResources.h"
#include "UiTestSupport.h"
#include "ui_DialogSrtSource.h"
#include "ui_SouceSettingWindow.h"
#include "ui_SouceSettingWindowDualCam.h"
#include "ui_SourceSelectedWindow.h"

namespace {

using Rates = QList<QPair<int, int>>;

// Builds one size entry of a device. Each pair is a numerator and a denominator, so {30, 1} is 30
// frames per second, and the rates keep the order given. That order matters: the dialogs list
// rates in it, and the tests take the last one as the lowest.
DEVICE_RESOLUTION_INFO resolution(int w, int h, const Rates& rates)
{
    DEVICE_RESOLUTION_INFO info;
    info.sizeResolution = QSize(w, h);
    for (const auto& rate : rates) {
        info.listFrameRate << VexaGstFrameRate(rate.first, rate.second);
    }
    return info;
}

// Wraps a list of sizes as one video format. The list may be empty, which stands for a device that
// names a format but offers no size for it.
DEVICE_FORMAT_INFO format(VIDEO_FORMAT kind, const QList<DEVICE_RESOLUTION_INFO>& resolutions)
{
    DEVICE_FORMAT_INFO info;
    info.eFormat = kind;
    info.listResolution = resolutions;
    return info;
}

// Reads the texts in box order, so one comparison checks the entries, their order and their count
// together.
QStringList items(const QComboBox* box)
{
    QStringList texts;
    for (int i = 0; i < box->count(); ++i) {
        texts << box->itemText(i);
    }
    return texts;
}

QStringList rows(const QListWidget* list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i) {
        texts << list->item(i)->text();
    }
    return texts;
}

// State 1 is a source that runs in the graph, 0 one that is not in it yet. The other fields keep
// their defaults, so a test sets just those it checks.
SCENE_CHILD_INFO child(const QString& id, int state = 1)
{
    SCENE_CHILD_INFO info;
    info.strChildId = id;
    info.nState = state;
    return info;
}

// One scene with these children, the first selected.
void oneScene(FakeSourceWindowServices& fake, const QVector<SCENE_CHILD_INFO>& children)
{
    SCENE_INFO scene;
    scene.strName = QStringLiteral("Layout 1");
    scene.childList = children;
    // Replaces the whole scene list, so a second call within a test swaps the scene instead of
    // adding one.
    fake.scenes = {scene};
    fake.sceneIndex = 0;
    // An empty scene has no child to select, hence -1. Tests that need another child selected
    // overwrite this index after the call.
    fake.childIndex = children.isEmpty() ? -1 : 0;
}

// The device of the format dialog's edge cases: a preferred format with three sizes (rates
// highest first, as the device manager orders them) and a second format the dialog ignores.
QList<DEVICE_FORMAT_INFO> cameraFormats()
{
    // The 320x240 of the second format must not turn up in a resolution box, so a list of exactly
    // three sizes proves that the second format was left out. 15 frames exist at 1920x1080 alone
    // and 60 at 1280x720 alone, which lets the tests tell a kept rate from a replaced one.
    return {format(VIDEO_FORMAT_MJPEG, {resolution(1920, 1080, {{30, 1}, {15, 1}}), resolution(1280, 720, {{60, 1}, {30, 1}}),
                                        resolution(640, 480, {{30, 1}})}),
            format(VIDEO_FORMAT_YUY2, {resolution(320, 240, {{30, 1}})})};
}

// ---------------------------------------------------------------------------------------
// Source format dialog

TEST(SourceFormatDialog, ListsTheFirstFormatAndShowsTheStoredChoice)
{
    FakeSourceWindowServices fake;
    const QString id = QStringLiteral("cam-list");
    oneScene(fake, {child(id)});
    fake.formats[id] = cameraFormats();
    // With this flag the choice is read from and written to the child's own store. Without it the
    // device's keys in the global settings are used.
    fake.profile(id)->mAutoVideoFormat = true;
    fake.profile(id)->mDeviceTabName = QStringLiteral("Desk Cam");
    // The stored choice is the second size and the second rate of that size. A dialog that merely
    // took the first entries would show 1920x1080 or 60.00 and fail.
    fake.store(id)->setLastResolution(QSize(1280, 720));
    fake.store(id)->setLastFps(VexaGstFrameRate(30, 1));

    SouceSettingWindow dialog(nullptr);
    EXPECT_TRUE(dialog.InitDeviceInfo());
    auto* ui = dialog.form();
    EXPECT_EQ(ui->deviceName->text(), QStringLiteral("Desk Cam"));
    EXPECT_EQ(items(ui->cbxResolution), QStringList({"1920x1080", "1280x720", "640x480"}));
    EXPECT_EQ(ui->cbxResolution->currentText(), QStringLiteral("1280x720"));
    // Each entry carries its size as item data beside the text, and the test pins that down for
    // the first one.
    EXPECT_EQ(ui->cbxResolution->itemData(0).toSize(), QSize(1920, 1080));
    EXPECT_EQ(items(ui->cbxFps), QStringList({"60.00", "30.00"}));
    EXPECT_EQ(ui->cbxFps->currentText(), QStringLiteral("30.00"));
    EXPECT_EQ(dialog.selectedResolution(), QSize(1280, 720));
    EXPECT_EQ(dialog.selectedFrameRate(), VexaGstFrameRate(30, 1));

    // "OK" at once: nothing stored, nothing rebuilt (and the dialog closes).
    dialog.show();
    // QTest delivers the click synchronously. The dialog was opened with show() and not exec(), so
    // its handler has run by the next line and the results can be checked at once.
    QTest::mouseClick(ui->btnOk, Qt::LeftButton);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_TRUE(fake.rebuilt.isEmpty());
    EXPECT_FALSE(fake.store(id)->getIsModifyFormat());

    // A source not yet in the graph: the boxes are filled all the same, the answer is false.
    fake.selected().nState = 0;
    // An invalid size of -1 by -1 is what the store holds while nothing was chosen. The stored
    // rate of 30 stays, and 1920x1080 offers it, so the rate box ends on 30.00.
    fake.store(id)->setLastResolution(QSize(-1, -1));
    EXPECT_FALSE(dialog.InitDeviceInfo());
    EXPECT_EQ(ui->cbxResolution->currentText(), QStringLiteral("1920x1080")) << "never chosen: the largest";
    EXPECT_EQ(ui->cbxFps->currentText(), QStringLiteral("30.00"));
}

// Walks one open dialog through a chain of choices. The steps build on each other: each row starts
// from what the row before left in the boxes, so rows cannot be reordered or removed without new
// expectations.
TEST(SourceFormatDialog, ANewResolutionKeepsTheRateItOffersElseItsLowest)
{
    FakeSourceWindowServices fake;
    const QString id = QStringLiteral("cam-keep");
    oneScene(fake, {child(id)});
    fake.formats[id] = cameraFormats();
    fake.profile(id)->mAutoVideoFormat = true;
    fake.store(id)->setLastResolution(QSize(1280, 720));
    fake.store(id)->setLastFps(VexaGstFrameRate(30, 1));

    SouceSettingWindow dialog(nullptr);
    dialog.InitDeviceInfo();
    auto* ui = dialog.form();
    struct Step {
        // The size is applied before the rate because choosing a size refills the rate box. A rate
        // such as 60.00 can be picked only once its size is in place.
        QString resolution;     // chosen in the resolution box (empty: none)
        QString fps;            // then chosen in the frame-rate box (empty: none)
        QStringList fpsItems;   // afterwards
        QString fpsCurrent;
    };
    // Starting from 1280x720 at 30, the move to 1920x1080 keeps 30 because that size offers it.
    // Then 15 is chosen, and going back to 1280x720 finds only 60 and 30, so the box falls to 30.
    // 640x480 has 30 alone, and the last row sets size and rate together.
    const Step steps[] = {
        {"1920x1080", "", {"30.00", "15.00"}, "30.00"},
        {"", "15.00", {"30.00", "15.00"}, "15.00"},
        {"1280x720", "", {"60.00", "30.00"}, "30.00"}, // no 15.00: the last and lowest
        {"640x480", "", {"30.00"}, "30.00"},
        {"1280x720", "60.00", {"60.00", "30.00"}, "60.00"},
    };
    for (const Step& step : steps) {
        if (!step.resolution.isEmpty()) {
            ui->cbxResolution->setCurrentText(step.resolution);
        }
        if (!step.fps.isEmpty()) {
            ui->cbxFps->setCurrentText(step.fps);
        }
        // Checks the list as well as the current text, since a stale list could still show the
        // right rate.
        EXPECT_EQ(items(ui->cbxFps), step.fpsItems) << qPrintable(step.resolution + step.fps);
        EXPECT_EQ(ui->cbxFps->currentText(), step.fpsCurrent) << qPrintable(step.resolution + step.fps);
    }
    EXPECT_EQ(dialog.selectedResolution(), QSize(1280, 720));
    EXPECT_EQ(dialog.selectedFrameRate(), VexaGstFrameRate(60, 1));
}

// Runs the same change once with the child's store and once with the device's keys. Each pass also
// checks that the other store kept its defaults, so a dialog writing to both would fail.
TEST(SourceFormatDialog, OkStoresInTheStoreTheProfileChooses)
{
    for (const bool perChild : {true, false}) {
        SCOPED_TRACE(perChild ? "per child" : "per device");
        FakeSourceWindowServices fake;
        // The two passes use different ids because the settings stores outlive the fake. With one
        // id, values written in the first pass would be found in the second, and the checks for
        // defaults would fail.
        const QString id = perChild ? QStringLiteral("cam-child-store") : QStringLiteral("cam-device-store");
        oneScene(fake, {child(id)});
        fake.formats[id] = cameraFormats();
        fake.profile(id)->mAutoVideoFormat = perChild;
        GlobalSettingController* global = GlobalSettingController::singleton();
        if (perChild) {
            // The start value must differ from the later choice, because "OK" without a change
            // stores nothing. Here 640x480 at 30 becomes 1920x1080 at 15.
            fake.store(id)->setLastResolution(QSize(640, 480));
            fake.store(id)->setLastFps(VexaGstFrameRate(30, 1));
        } else {
            global->setLastResolution(id, QSize(640, 480));
            global->setLastFps(id, VexaGstFrameRate(30, 1));
        }

        SouceSettingWindow dialog(nullptr);
        dialog.InitDeviceInfo();
        // Proves that the dialog read the store this pass filled. If it read the other one it
        // would find nothing chosen and show 1920x1080, and the selection below would be no change
        // at all.
        ASSERT_EQ(dialog.form()->cbxResolution->currentText(), QStringLiteral("640x480"));
        dialog.form()->cbxResolution->setCurrentText(QStringLiteral("1920x1080"));
        // Must follow the choice of the size, as 640x480 does not offer 15.00.
        dialog.form()->cbxFps->setCurrentText(QStringLiteral("15.00"));
        dialog.show();
        QTest::mouseClick(dialog.form()->btnOk, Qt::LeftButton);

        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(fake.rebuilt, QStringList({id}));
        // The mark for a changed format sits in the child's store in both passes, even when the
        // size and the rate go to the device's keys.
        EXPECT_TRUE(fake.store(id)->getIsModifyFormat());
        if (perChild) {
            EXPECT_EQ(fake.store(id)->getLastResolution(), QSize(1920, 1080));
            EXPECT_EQ(fake.store(id)->getLastFps(), VexaGstFrameRate(15, 1));
            // The device's own keys stay unwritten: their defaults.
            EXPECT_EQ(global->getLastFps(id), VexaGstFrameRate(3000, 100));
        } else {
            EXPECT_EQ(global->getLastResolution(id), QSize(1920, 1080));
            EXPECT_EQ(global->getLastFps(id), VexaGstFrameRate(15, 1));
            // In the per-device pass the child's store holds only the changed mark. Its size is
            // still the invalid one and its rate the default 3000/100.
            EXPECT_EQ(fake.store(id)->getLastResolution(), QSize(-1, -1));
            EXPECT_EQ(fake.store(id)->getLastFps(), VexaGstFrameRate(3000, 100));
        }
    }
}

// Both ways out are tried on one dialog, each after a real change in the boxes, so that there is
// something the dialog could wrongly store.
TEST(SourceFormatDialog, CancelAndTheCrossStoreNothing)
{
    FakeSourceWindowServices fake;
    const QString id = QStringLiteral("cam-cancel");
    oneScene(fake, {child(id)});
    fake.formats[id] = cameraFormats();
    fake.profile(id)->mAutoVideoFormat = true;
    SouceSettingWindow dialog(nullptr);
    for (QPushButton* button : {dialog.form()->btnCancel, dialog.form()->btnQuit}) {
        // Reads the store again in each round. Nothing was stored, so the box returns to 1920x1080
        // and choosing 640x480 is a real change the second time too.
        dialog.InitDeviceInfo();
        dialog.form()->cbxResolution->setCurrentText(QStringLiteral("640x480"));
        dialog.show();
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_FALSE(dialog.isVisible());
    }
    // Checked once after both rounds, so a write by either button shows up here.
    EXPECT_TRUE(fake.rebuilt.isEmpty());
    EXPECT_FALSE(fake.store(id)->getIsModifyFormat());
    EXPECT_EQ(fake.store(id)->getLastResolution(), QSize(-1, -1));
}

TEST(SourceFormatDialog, AFormatWithoutSizesOffersNothingAndStoresNothingInvalid)
{
    FakeSourceWindowServices fake;
    const QString id = QStringLiteral("cam-empty-format");
    oneScene(fake, {child(id)});
    // The format is there but has no sizes. This differs from having no entry for the device,
    // which the second half of the test covers.
    fake.formats[id] = {format(VIDEO_FORMAT_MJPEG, {})};
    fake.profile(id)->mAutoVideoFormat = true;
    SouceSettingWindow dialog(nullptr);
    // The answer reports whether the source is in the graph and not whether the boxes could be
    // filled: the state is 1, so it is true with both boxes empty.
    EXPECT_TRUE(dialog.InitDeviceInfo());
    EXPECT_EQ(dialog.form()->cbxResolution->count(), 0);
    EXPECT_EQ(dialog.form()->cbxFps->count(), 0);
    dialog.show();
    QTest::mouseClick(dialog.form()->btnOk, Qt::LeftButton);
    // With empty boxes there is no size to store, so "OK" must not rebuild the source with an
    // invalid one.
    EXPECT_TRUE(fake.rebuilt.isEmpty());

    // No formats recorded at all: the boxes keep what they held, the answer follows the state.
    fake.formats[id] = cameraFormats();
    dialog.InitDeviceInfo();
    fake.formats.remove(id);
    // Set to 0 so that the answer has to turn false while the boxes are still full, which shows
    // that the two do not depend on each other.
    fake.selected().nState = 0;
    EXPECT_FALSE(dialog.InitDeviceInfo());
    EXPECT_EQ(items(dialog.form()->cbxResolution), QStringList({"1920x1080", "1280x720", "640x480"}));
}

// No scene is set up, so the dialog has to be built, shown and dragged without a selected child.
TEST(SourceFormatDialog, DraggingTheTitleStripMovesTheDialog)
{
    FakeSourceWindowServices fake;
    SouceSettingWindow dialog(nullptr);
    dialog.move(200, 150);
    dialog.show();
    // The start position is read only after the window is exposed, so that its placement does not
    // change between that reading and the drag.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    const QPoint start = dialog.pos();
    QWidget* strip = dialog.findChild<QWidget*>(QStringLiteral("sourceSettingTopWidget"));
    ASSERT_NE(strip, nullptr);
    // The press goes to the strip in the strip's coordinates, while the move below goes to the
    // dialog in the dialog's coordinates. The expected position therefore has to map one into the
    // other.
    QTest::mousePress(strip, Qt::LeftButton, Qt::NoModifier, QPoint(50, 10));
    // In a move event the held button is named in the button set, and the button that caused the
    // event is none. The dialog can recognise a drag only by that set.
    QMouseEvent move(QEvent::MouseMove, QPointF(80, 50), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&dialog, &move);
    QTest::mouseRelease(strip, Qt::LeftButton, Qt::NoModifier, QPoint(50, 10));
    // The grabbed point (50, 10 of the strip, wherever the strip sits in the dialog) ends under
    // the pointer (80, 50 of the dialog).
    EXPECT_EQ(dialog.pos(), start + QPoint(80, 50) - strip->mapTo(&dialog, QPoint(50, 10)));
    // Moves after the release do nothing.
    const QPoint after = dialog.pos();
    // No button is held this time, so a dialog that kept its grab after the release would jump to
    // the new point.
    QMouseEvent again(QEvent::MouseMove, QPointF(120, 90), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&dialog, &again);
    EXPECT_EQ(dialog.pos(), after);
}

// Each list drops down under its own box, wherever the dialog stands.
TEST(SourceFormatDialog, ListsOpenUnderTheirBoxes)
{
    FakeSourceWindowServices fake;
    const QString id = QStringLiteral("cam-popup");
    oneScene(fake, {child(id)});
    fake.formats[id] = cameraFormats();
    SouceSettingWindow dialog(nullptr);
    dialog.InitDeviceInfo();
    dialog.move(300, 200);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    for (QComboBox* combo : {dialog.form()->cbxResolution, dialog.form()->cbxFps}) {
        // Some styles place the popup so that the current entry covers the box. With the last
        // entry current such a shift is largest and would show plainly in the check of the top
        // edge.
        combo->setCurrentIndex(combo->count() - 1);
        combo->showPopup();
        LUMI_TRY_ASSERT_TRUE(combo->view()->isVisible(), 5000);
        // The box is taken in global coordinates because the popup is a window of its own and its
        // geometry is global as well.
        const QRect box(combo->mapToGlobal(QPoint(0, 0)), combo->size());
        const QRect list = combo->view()->window()->geometry();
        EXPECT_NEAR(list.left(), box.left(), 2) << combo->objectName().toStdString();
        // The bottom of a QRect is its top plus its height minus 1. A box at 200 with a height of
        // 30 ends at 229, so the list should begin at 230, give or take 2 pixels.
        EXPECT_NEAR(list.top(), box.bottom() + 1, 2) << combo->objectName().toStdString();
        EXPECT_GE(list.width(), box.width() - 2);
        // The first list has to be gone before the second opens, since an open popup grabs the
        // mouse and would overlap the next check.
        combo->hidePopup();
        LUMI_TRY_EXPECT_TRUE(!combo->view()->isVisible(), 5000);
    }
}

// ---------------------------------------------------------------------------------------
// Dual-sensor dialog

struct DualFixture {
    FakeSourceWindowServices fake;
    // Each test its own children: the settings stores outlive the fixture.
    QString right;
    QString left;
    // The tag makes the child ids unique per test. Reusing one would let a test start with sizes
    // and changed marks that another test stored.
    explicit DualFixture(const char* tag)
        : right(QStringLiteral("sensor-right-") + QLatin1String(tag))
        , left(QStringLiteral("sensor-left-") + QLatin1String(tag))
    {
        // The right sensor comes first and is the selected child. This order is also the one in
        // which the rebuilds are expected after "OK".
        oneScene(fake, {child(right), child(left)});
        // The right sensor has two sizes at or above the limit of 1920, the left one has a single
        // one. Only 1280x720 is offered by both sensors below it.
        fake.formats[right] = {format(VIDEO_FORMAT_MJPEG, {resolution(2560, 1440, {{30, 1}}), resolution(1920, 1080, {{60, 1}, {30, 1}}),
                                                           resolution(1280, 720, {{60, 1}, {30, 1}, {15, 1}})})};
        fake.formats[left] = {format(VIDEO_FORMAT_MJPEG, {resolution(1920, 1080, {{30, 1}}), resolution(1280, 720, {{30, 1}, {15, 1}}),
                                                          resolution(640, 480, {{30, 1}})})};
        for (const QString& id : {right, left}) {
            fake.profile(id)->mAutoVideoFormat = true;
            // Both sensors are stored at 1920x1080, a pair the dialog does not allow. Each test
            // therefore opens with the left list already narrowed.
            fake.store(id)->setLastResolution(QSize(1920, 1080));
            fake.store(id)->setLastFps(VexaGstFrameRate(30, 1));
        }
        // The direction decides which boxes a child fills: the right sensor has the plain names,
        // the left one those ending in _2.
        fake.profile(right)->mDirection = QStringLiteral("Right");
        fake.profile(left)->mDirection = QStringLiteral("Left");
    }
};

// Checks the limit on opening and then in both directions. When both stored sizes break it, the
// right sensor keeps its own and the left one gives way.
TEST(DualSensorDialog, TheSensorsNeverBothRunAt1920OrWider)
{
    DualFixture f("limit");
    SouceSettingWindowDualCam dialog(nullptr);
    EXPECT_TRUE(dialog.InitDeviceInfo());
    auto* ui = dialog.form();
    EXPECT_EQ(items(ui->cbxResolution), QStringList({"2560x1440", "1920x1080", "1280x720"}));
    EXPECT_EQ(ui->cbxResolution->currentText(), QStringLiteral("1920x1080"));
    EXPECT_EQ(items(ui->cbxFps), QStringList({"60.00", "30.00"}));
    EXPECT_EQ(ui->cbxFps->currentText(), QStringLiteral("30.00"));
    // The right sensor stands at 1920, so 1920x1080 is taken out of the left list. The stored left
    // size is no longer offered, and the box shows the widest one left.
    EXPECT_EQ(items(ui->cbxResolution_2), QStringList({"1280x720", "640x480"}));
    EXPECT_EQ(ui->cbxResolution_2->currentText(), QStringLiteral("1280x720"));
    EXPECT_EQ(items(ui->cbxFps_2), QStringList({"30.00", "15.00"}));
    EXPECT_EQ(ui->cbxFps_2->currentText(), QStringLiteral("30.00"));

    // The right sensor below 1920: the left one may take 1920x1080 again, keeping its choice.
    ui->cbxResolution->setCurrentText(QStringLiteral("1280x720"));
    EXPECT_EQ(items(ui->cbxResolution_2), QStringList({"1920x1080", "1280x720", "640x480"}));
    EXPECT_EQ(ui->cbxResolution_2->currentText(), QStringLiteral("1280x720"));
    // The left sensor is still at 1280, below the limit, so the right list stays complete.
    EXPECT_EQ(items(ui->cbxResolution), QStringList({"2560x1440", "1920x1080", "1280x720"}));

    // The left sensor at 1920: the right one keeps only what is narrower.
    ui->cbxResolution_2->setCurrentText(QStringLiteral("1920x1080"));
    // 2560x1440 and 1920x1080 both disappear, as 1920 itself already counts as too wide. The right
    // box stood on 1280x720, so its choice survives the refill.
    EXPECT_EQ(items(ui->cbxResolution), QStringList({"1280x720"}));
    EXPECT_EQ(ui->cbxResolution->currentText(), QStringLiteral("1280x720"));
    // The argument picks the sensor: true is the right one, false the left one.
    EXPECT_EQ(dialog.selectedResolution(false), QSize(1920, 1080));
    EXPECT_EQ(dialog.selectedResolution(true), QSize(1280, 720));
}

// Changes one value on each side and expects both children to be stored and rebuilt, each with its
// own size and rate.
TEST(DualSensorDialog, OkStoresAndRebuildsBothChildrenInSceneOrder)
{
    DualFixture f("ok");
    SouceSettingWindowDualCam dialog(nullptr);
    dialog.InitDeviceInfo();
    auto* ui = dialog.form();
    // A rate chosen in the limited left box belongs to the size the box shows.
    ui->cbxFps_2->setCurrentText(QStringLiteral("15.00"));
    // The right sensor moves from one size above the limit to another. The left list stays
    // narrowed, and the 15.00 chosen there must survive. 2560x1440 offers 30 alone, which the
    // right sensor already had.
    ui->cbxResolution->setCurrentText(QStringLiteral("2560x1440"));
    dialog.show();
    QTest::mouseClick(ui->btnOk, Qt::LeftButton);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(f.fake.rebuilt, QStringList({f.right, f.left}));
    EXPECT_EQ(f.fake.store(f.right)->getLastResolution(), QSize(2560, 1440));
    EXPECT_EQ(f.fake.store(f.right)->getLastFps(), VexaGstFrameRate(30, 1));
    // The first entry of the narrowed left box is 1280x720, but the first size of the device is
    // 1920x1080, which has no 15. Looking the row up in the full list would store the wrong size
    // here.
    EXPECT_EQ(f.fake.store(f.left)->getLastResolution(), QSize(1280, 720));
    EXPECT_EQ(f.fake.store(f.left)->getLastFps(), VexaGstFrameRate(15, 1));
    EXPECT_TRUE(f.fake.store(f.right)->getIsModifyFormat());
    EXPECT_TRUE(f.fake.store(f.left)->getIsModifyFormat());
}

// A left box changed by the limit alone must not count as a choice of the user, otherwise opening
// the dialog and pressing "OK" would rewrite the stored size.
TEST(DualSensorDialog, WithoutAChangeOrOnCancelNothingIsStored)
{
    DualFixture f("unchanged");
    SouceSettingWindowDualCam dialog(nullptr);
    dialog.InitDeviceInfo();
    dialog.show();
    // The limit made the left box show 1280x720, but the user changed nothing.
    QTest::mouseClick(dialog.form()->btnOk, Qt::LeftButton);
    // Starts the second half, in which there is a real change but it is cancelled.
    dialog.InitDeviceInfo();
    dialog.form()->cbxResolution->setCurrentText(QStringLiteral("1280x720"));
    dialog.show();
    QTest::mouseClick(dialog.form()->btnCancel, Qt::LeftButton);
    EXPECT_TRUE(f.fake.rebuilt.isEmpty());
    for (const QString& id : {f.right, f.left}) {
        // The left store must still hold 1920x1080 although its box never offered that size while
        // the right sensor stood at 1920.
        EXPECT_EQ(f.fake.store(id)->getLastResolution(), QSize(1920, 1080));
        EXPECT_FALSE(f.fake.store(id)->getIsModifyFormat());
    }
}

// Starts from the one case that qualifies and breaks one condition at a time.
TEST(DualSensorDialog, ThePreviewOpensItOnlyForTwoSensorsOfDifferentDirections)
{
    DualFixture f("preview");
    EXPECT_TRUE(PreviewScreen::usesDualSensorDialog());
    f.fake.profile(f.left)->mDirection = QStringLiteral("Right");
    EXPECT_FALSE(PreviewScreen::usesDualSensorDialog());
    // Puts the direction back first, so that the next answer can turn false only because of the
    // flag.
    f.fake.profile(f.left)->mDirection = QStringLiteral("Left");
    f.fake.profile(f.right)->mAutoVideoFormat = false;
    EXPECT_FALSE(PreviewScreen::usesDualSensorDialog()) << "the selected child keeps its format per device";
}

// ---------------------------------------------------------------------------------------
// Source selection window

DEVICE_INFO device(const QString& path, const QString& name)
{
    DEVICE_INFO info;
    // The id differs from the path on purpose. The child ids in these tests are paths, so code
    // that mixed up the two fields would fail to recognise the child's own camera or hand over a
    // wrong id.
    info.strId = path + QStringLiteral("-id");
    info.strPath = path;
    info.strDisplayName = name;
    return info;
}

// Follows a choice from the filtered list to the scene manager and checks that the new source
// takes over the place and the settings of the old one.
TEST(SourceSelection, ListsEveryCameraButTheChildsOwnAndHandsOverTheChoice)
{
    FakeSourceWindowServices fake;
    fake.devices = {device("cam-1", "Camera One"), device("cam-2", "Camera Two"), device("cam-3", "Camera Three")};
    SCENE_CHILD_INFO shown = child(QStringLiteral("cam-2"));
    // The values from here on differ from one another, so a field that was dropped or swapped on
    // the way shows up in the comparison at the end.
    shown.fPosX = 0.25f;
    shown.fPosY = 0.5f;
    shown.fWidth = 0.4f;
    shown.fHeight = 0.3f;
    shown.nOrder = 7;
    shown.nRotate = 3;
    shown.nFlip = 1;
    shown.bBeautyFaceOn = true;
    oneScene(fake, {child(QStringLiteral("cam-1")), shown});
    // Selects the second child, as oneScene() selected the first. Its camera is therefore the one
    // to be left out of the list.
    fake.childIndex = 1;

    SourceSelectedWindow window(nullptr);
    window.init();
    auto* ui = window.form();
    EXPECT_EQ(ui->sourceSelectedTabWidget->currentWidget(), ui->deviceSelect);
    // Camera One is listed although the scene already uses it. Only the camera of the selected
    // child is missing.
    EXPECT_EQ(rows(ui->deviceSelectListWidget), QStringList({"Camera One", "Camera Three"}));
    EXPECT_EQ(ui->deviceSelectListWidget->currentRow(), 0);
    EXPECT_TRUE(ui->btnFinished->isEnabled());
    // The window is not shown yet, so isVisible() would be false for each of its parts.
    // isVisibleTo() tells what would be seen once it is.
    EXPECT_TRUE(ui->deviceSelectListWidget->isVisibleTo(&window));
    EXPECT_FALSE(ui->noDeviseTxt->isVisibleTo(&window));
    EXPECT_FALSE(ui->rbtnScreen->isVisibleTo(&window));
    EXPECT_FALSE(ui->rbtnWindow->isVisibleTo(&window));

    const int result = ui::test::execAndAct(&window, [&] {
        // Row 1 of the list is Camera Three, but entry 1 of the device list is Camera Two. A row
        // used as an index into the unfiltered list would hand over the camera the child already
        // has.
        ui->deviceSelectListWidget->setCurrentRow(1);
        QTest::mouseClick(ui->btnFinished, Qt::LeftButton);
    });
    EXPECT_EQ(result, QDialog::Accepted);
    // An assertion, because the next line takes the first element and must not do so on an empty
    // list.
    ASSERT_EQ(fake.changedDevices.size(), 1);
    const SCENE_CHILD_INFO& sent = fake.changedDevices.first();
    // The child is named by the path of the device, not by its id, which would be "cam-3-id".
    EXPECT_EQ(sent.strChildId, QStringLiteral("cam-3"));
    EXPECT_EQ(sent.fPosX, shown.fPosX);
    EXPECT_EQ(sent.fPosY, shown.fPosY);
    EXPECT_EQ(sent.fWidth, shown.fWidth);
    EXPECT_EQ(sent.fHeight, shown.fHeight);
    EXPECT_EQ(sent.nOrder, shown.nOrder);
    EXPECT_EQ(sent.nRotate, shown.nRotate);
    EXPECT_EQ(sent.nFlip, shown.nFlip);
    EXPECT_EQ(sent.nState, shown.nState);
    EXPECT_EQ(sent.bBeautyFaceOn, shown.bBeautyFaceOn);
}

TEST(SourceSelection, NoOtherCameraShowsTheMessageUntilARefreshFindsOne)
{
    FakeSourceWindowServices fake;
    fake.devices = {device("cam-1", "Camera One")};
    // The only camera belongs to the selected child, so the list is empty after filtering even
    // though a device is connected.
    oneScene(fake, {child(QStringLiteral("cam-1"))});
    SourceSelectedWindow window(nullptr);
    window.init();
    auto* ui = window.form();
    EXPECT_EQ(ui->deviceSelectListWidget->count(), 0);
    EXPECT_FALSE(ui->deviceSelectListWidget->isVisibleTo(&window));
    EXPECT_TRUE(ui->noDeviseTxt->isVisibleTo(&window));
    EXPECT_FALSE(ui->btnFinished->isEnabled());

    // The new camera is added after init(), and the window has to fetch the devices again on the
    // refresh click to show it.
    fake.devices << device("cam-9", "Camera Nine");
    window.show();
    QTest::mouseClick(ui->btnRefreshDeviceList, Qt::LeftButton);
    EXPECT_EQ(rows(ui->deviceSelectListWidget), QStringList({"Camera Nine"}));
    EXPECT_TRUE(ui->deviceSelectListWidget->isVisible());
    EXPECT_FALSE(ui->noDeviseTxt->isVisible());
    EXPECT_TRUE(ui->btnFinished->isEnabled());
    window.hide();
}

// The device page has two ways out and the page with the source kinds has its own button. None of
// them may change a device or start a cast.
TEST(SourceSelection, CancelButtonsChangeNothing)
{
    FakeSourceWindowServices fake;
    fake.devices = {device("cam-1", "Camera One"), device("cam-2", "Camera Two")};
    oneScene(fake, {child(QStringLiteral("cam-1"))});
    SourceSelectedWindow window(nullptr);
    auto* ui = window.form();
    for (QPushButton* button : {ui->btnCancel_2, ui->btnQuit, ui->btnCancel}) {
        // Puts the window back on the device page, since an earlier round may have left it on
        // another one.
        window.init();
        const int result = ui::test::execAndAct(&window, [&] {
            if (button == ui->btnCancel) {
                // This button sits on the page of source kinds, which has to be in front for the
                // click to reach it.
                ui->sourceSelectedTabWidget->setCurrentWidget(ui->sourceType);
            }
            QTest::mouseClick(button, Qt::LeftButton);
        });
        EXPECT_EQ(result, QDialog::Rejected) << qPrintable(button->objectName());
    }
    EXPECT_TRUE(fake.changedDevices.isEmpty());
    EXPECT_TRUE(fake.srtStarted.isEmpty());
}

TEST(SourceSelection, NextWithTheCameraKindShowsTheDeviceList)
{
    FakeSourceWindowServices fake;
    fake.devices = {device("cam-1", "Camera One"), device("cam-2", "Camera Two")};
    oneScene(fake, {child(QStringLiteral("cam-1"))});
    SourceSelectedWindow window(nullptr);
    auto* ui = window.form();
    // Goes straight to the page of source kinds, without init() being called by the test, so the
    // step under test is the one made by the "Next" button.
    ui->sourceSelectedTabWidget->setCurrentWidget(ui->sourceType);
    ASSERT_TRUE(ui->rbtnDevice->isChecked());
    window.show();
    QTest::mouseClick(ui->btnNext, Qt::LeftButton);
    EXPECT_EQ(ui->sourceSelectedTabWidget->currentWidget(), ui->deviceSelect);
    EXPECT_EQ(rows(ui->deviceSelectListWidget), QStringList({"Camera Two"}));
    EXPECT_TRUE(fake.srtStarted.isEmpty());
    window.hide();
}

TEST(SourceSelection, MobileDeviceStartsAPhoneCastForTheSelectedChild)
{
    FakeSourceWindowServices fake;
    oneScene(fake, {child(QStringLiteral("cam-1")), child(QStringLiteral("cam-2"))});
    fake.childIndex = 1;
    QWidget owner;
    SourceSelectedWindow window(&owner);
    auto* ui = window.form();
    DialogSrtSource* cast = window.phoneCastDialog();
    ASSERT_NE(cast, nullptr);
    // The cast dialog belongs to the owner of the selection window and not to the selection window
    // itself.
    EXPECT_EQ(cast->parentWidget(), &owner);

    // The value -1 is neither Rejected nor Accepted, so the later check also proves that the
    // action ran to its end.
    int castResult = -1;
    const int result = ui::test::execAndAct(&window, [&] {
        ui->sourceSelectedTabWidget->setCurrentWidget(ui->sourceType);
        ui->rbtnApp->setChecked(true);
        // The phone's stream arrives once the cast dialog runs.
        QTimer* arrival = new QTimer(&window);
        // The click on "Next" runs the cast dialog in a nested event loop. The arrival must be set
        // up before that click, and the timer fires inside the loop. The timer pointer is captured
        // by value, so the handler does not depend on the local variable.
        QObject::connect(arrival, &QTimer::timeout, [&, arrival] {
            if (cast->isVisible()) {
                // Stops before the signal is sent, so the arrival is reported once.
                arrival->stop();
                emit fake.srtSourceAdd();
            }
        });
        arrival->start(20);
        QTest::mouseClick(ui->btnNext, Qt::LeftButton);
        // Reached only after the click has returned, by which time the cast dialog has closed and
        // its result is final.
        castResult = cast->result();
    });
    // The selection window ends as rejected because no camera was chosen in it. Only the "Done"
    // path accepts.
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_EQ(fake.srtStarted, QStringList({"cam-2"}));
    EXPECT_FALSE(cast->isVisible());
    EXPECT_EQ(castResult, QDialog::Rejected);
    EXPECT_TRUE(fake.srtCancelled.isEmpty()) << "an arrived cast is not withdrawn";

    // With no child selected nothing is cast; the window closes.
    fake.childIndex = -1;
    const int second = ui::test::execAndAct(&window, [&] {
        ui->sourceSelectedTabWidget->setCurrentWidget(ui->sourceType);
        ui->rbtnApp->setChecked(true);
        QTest::mouseClick(ui->btnNext, Qt::LeftButton);
    });
    EXPECT_EQ(second, QDialog::Rejected);
    // The list still has the one entry from the first run, so the second run started no cast.
    EXPECT_EQ(fake.srtStarted, QStringList({"cam-2"}));
    EXPECT_FALSE(cast->isVisible());
}

// ---------------------------------------------------------------------------------------
// Phone cast dialog

TEST(PhoneCastDialog, TheRingRunsFramesOneToTwelveWhileShown)
{
    FakeSourceWindowServices fake;
    // A missing image would give an empty pixmap without an error, so the resources of both skins
    // are checked by name first.
    for (const char* skin : {"Skin00", "Skin01"}) {
        for (int i = 1; i <= DialogSrtSource::kRingFrames; ++i) {
            EXPECT_TRUE(QFile::exists(DialogSrtSource::ringFramePath(QLatin1String(skin), i))) << skin << " " << i;
        }
    }
    DialogSrtSource dialog(nullptr);
    EXPECT_TRUE(QFile::exists(QStringLiteral(":/Resource/SrtAndroid.svg")));
    EXPECT_TRUE(QFile::exists(QStringLiteral(":/Resource/SrtIos.svg")));
    EXPECT_TRUE(QFile::exists(QStringLiteral(":/Resource/Skin01/UIKit/img_device_connect.svg")));

    // The frame shown comes from the skin in use.
    for (const QString& skin : {QStringLiteral("Skin00"), QStringLiteral("Skin01")}) {
        // The dialog was built before the skin is set here, so it has to look up the skin each
        // time it shows a frame.
        fake.skin = skin;
        dialog.setImageIndex(7);
        EXPECT_EQ(dialog.imageIndex(), 7);
        const QImage shown = dialog.form()->progressLabel->pixmap(Qt::ReturnByValue).toImage();
        // Rendered at the size of the label. The images can be equal only when both were drawn at
        // the same size.
        const QImage expected = QIcon(DialogSrtSource::ringFramePath(skin, 7))
                                    .pixmap(dialog.form()->progressLabel->size())
                                    .toImage();
        EXPECT_FALSE(shown.isNull());
        EXPECT_EQ(shown, expected) << qPrintable(skin);
    }

    EXPECT_NE(dialog.ringAnimation()->state(), QAbstractAnimation::Running) << "hidden: the ring stands still";
    // The recording is connected before the dialog is shown, so that it includes the start of the
    // first cycle.
    QList<int> seen;
    QObject::connect(dialog.ringAnimation(), &QVariantAnimation::valueChanged,
                     [&](const QVariant& value) { seen << value.toInt(); });
    dialog.show();
    EXPECT_EQ(dialog.ringAnimation()->state(), QAbstractAnimation::Running);
    // Two wraps from 12 back to a low frame, however slowly the machine runs.
    auto wraps = [&] {
        int n = 0;
        for (int i = 1; i < seen.size(); ++i) {
            n += seen.at(i) < seen.at(i - 1) ? 1 : 0;
        }
        return n;
    };
    // Between two wraps lies one cycle that ran from start to end, whatever frame the recording
    // began with. The limit of 20 seconds keeps a stopped ring from blocking the run.
    EXPECT_TRUE(QTest::qWaitFor([&] { return wraps() >= 2; }, 20000));
    dialog.hide();
    EXPECT_NE(dialog.ringAnimation()->state(), QAbstractAnimation::Running);
    for (int value : seen) {
        EXPECT_GE(value, 1);
        EXPECT_LE(value, DialogSrtSource::kRingFrames);
    }
    // Within a cycle the frames climb; a cycle that ran whole reached frame 12.
    bool reachedTop = false;
    for (int i = 1; i < seen.size(); ++i) {
        if (seen.at(i) < seen.at(i - 1)) {
            // Looks at the last frame before each wrap. Accepting 11 as well as 12 allows for a
            // slow timer that skips the final frame.
            reachedTop = reachedTop || seen.at(i - 1) >= 11;
        }
    }
    EXPECT_TRUE(reachedTop);
}

TEST(PhoneCastDialog, BothCancelButtonsCloseAndWithdrawThePendingCast)
{
    FakeSourceWindowServices fake;
    oneScene(fake, {child(QStringLiteral("cam-1")), child(QStringLiteral("cam-2"))});
    DialogSrtSource dialog(nullptr);
    auto* ui = dialog.form();

    // The cast was started for cam-2; the selection moved to cam-1 meanwhile.
    dialog.setPendingChildId(QStringLiteral("cam-2"));
    // The selected child is now cam-1. A dialog that went by the selection would withdraw the
    // wrong cast, so the id remembered at the start has to win.
    fake.childIndex = 0;
    int result = ui::test::execAndAct(&dialog, [&] { QTest::mouseClick(ui->cancelButton, Qt::LeftButton); });
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_EQ(fake.srtCancelled, QStringList({"cam-2"}));

    // Without a pending child the selected child's cast is withdrawn.
    result = ui::test::execAndAct(&dialog, [&] { QTest::mouseClick(ui->cancelRightTopButton, Qt::LeftButton); });
    EXPECT_EQ(result, QDialog::Rejected);
    // The second entry is cam-1, which shows that the first cancel also cleared the remembered id.
    // Had it stayed, cam-2 would be withdrawn twice.
    EXPECT_EQ(fake.srtCancelled, QStringList({"cam-2", "cam-1"}));
    EXPECT_FALSE(dialog.isVisible());
}

TEST(PhoneCastDialog, DragsByTheTopBarButNotByItsButton)
{
    FakeSourceWindowServices fake;
    oneScene(fake, {child(QStringLiteral("cam-1"))});
    DialogSrtSource dialog(nullptr);
    dialog.move(100, 50);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QWidget* bar = dialog.form()->topBackgroundWidget;
    const QPoint start = dialog.pos();

    // Pressing the close button starts no drag.
    QTest::mousePress(dialog.form()->cancelRightTopButton, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    // The point lies far from the button, so a drag started by mistake would move the dialog
    // visibly.
    QMouseEvent stray(QEvent::MouseMove, QPointF(300, 300), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&dialog, &stray);
    EXPECT_EQ(dialog.pos(), start);
    // Leave the button without clicking it.
    QTest::mouseRelease(dialog.form()->cancelRightTopButton, Qt::LeftButton, Qt::NoModifier, QPoint(-50, -50));
    // The release was outside the button, which Qt does not count as a click. The dialog must
    // still be open for the second half.
    ASSERT_TRUE(dialog.isVisible());

    QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, QPoint(200, 12));
    QMouseEvent move(QEvent::MouseMove, QPointF(260, 40), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&dialog, &move);
    // The bar was grabbed at (200, 12) and the pointer is now at (260, 40), which gives a shift of
    // (60, 28). This holds as long as the bar starts at the dialog's origin.
    EXPECT_EQ(dialog.pos(), start + QPoint(60, 28));
    QTest::mouseRelease(bar, Qt::LeftButton, Qt::NoModifier, QPoint(200, 12));
    dialog.hide();
    // Merely hiding the dialog is not a cancel, so no cast is withdrawn.
    EXPECT_TRUE(fake.srtCancelled.isEmpty());
}


// ---------------------------------------------------------------------------------------
// The preview's menu opens the windows

TEST(PreviewMenu, OffersTheSourceWindowsAndOpensThem)
{
    FakeSourceWindowServices fake;
    const QString id = QStringLiteral("cam-menu");
    // State 0 is a source that does not run yet, which is the first of the two menu states
    // checked.
    oneScene(fake, {child(id, 0)});
    fake.formats[id] = cameraFormats();
    fake.devices = {device("cam-menu", "Camera Menu"), device("cam-other", "Camera Other")};
    QWidget parent;
    PreviewScreen* preview = new PreviewScreen(&parent);
    ASSERT_NE(preview->sourceSettingWindow(), nullptr);
    // The windows belong to the parent of the preview, not to the preview itself.
    EXPECT_EQ(preview->sourceSettingWindow()->parentWidget(), &parent);
    EXPECT_EQ(preview->sourceSelectedWindow()->parentWidget(), &parent);
    EXPECT_EQ(preview->sourceSettingWindowDualCam()->parentWidget(), &parent);

    // Not yet running: no "Source Settings", the source entry adds.
    emit preview->menu()->aboutToShow();
    EXPECT_FALSE(preview->actionSourceSetting()->isVisible());
    EXPECT_FALSE(preview->actionDeleteSource()->isVisible());
    // The signal has to be sent again after this change, because the menu adapts its entries when
    // it is about to show.
    fake.selected().nState = 1;
    emit preview->menu()->aboutToShow();
    EXPECT_TRUE(preview->actionSourceSetting()->isVisible());
    EXPECT_TRUE(preview->actionDeleteSource()->isVisible());

    struct {
        QString name;
    } opened;
    // Runs a menu entry and records which window it opened. The entry blocks in the modal loop of
    // that window, so a timer has to look at the window and close it from inside the loop.
    auto trigger = [&](QAction* action) {
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                opened.name = modal->objectName();
                if (auto* dialog = qobject_cast<QDialog*>(modal)) {
                    // Ends the modal loop, which lets the signal at the bottom of this function
                    // return.
                    dialog->reject();
                }
                poll.stop();
            }
        });
        poll.start();
        QTimer guard;
        // If the poll does not close the window, this second timer does so after 15 seconds, and
        // the test fails on the name instead of hanging.
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                dialog->reject();
            }
        });
        guard.start(15000);
        // Clears the name of the previous call, which could otherwise pass for the new one. The
        // timers cannot fire before the signal below enters an event loop.
        opened.name.clear();
        emit preview->menu()->triggered(action);
    };
    trigger(preview->actionSourceSetting());
    EXPECT_EQ(opened.name, QStringLiteral("SouceSettingWindow"));
    trigger(preview->actionChangeSource());
    EXPECT_EQ(opened.name, QStringLiteral("SourceSelectedWindow"));
    // Filled when the window was opened from the menu and still readable after it closed. The
    // selected child's own camera is missing from it.
    EXPECT_EQ(rows(preview->sourceSelectedWindow()->form()->deviceSelectListWidget), QStringList({"Camera Other"}));

    // Two sensors of one camera in the scene: the dual-sensor dialog.
    const QString right = QStringLiteral("cam-menu-r");
    const QString left = QStringLiteral("cam-menu-l");
    // Replaces the scene with two running sensors. Their ids are new, so neither has a stored
    // size.
    oneScene(fake, {child(right), child(left)});
    for (const QString& sensor : {right, left}) {
        fake.profile(sensor)->mAutoVideoFormat = true;
        fake.formats[sensor] = cameraFormats();
    }
    fake.profile(right)->mDirection = QStringLiteral("Right");
    fake.profile(left)->mDirection = QStringLiteral("Left");
    trigger(preview->actionSourceSetting());
    EXPECT_EQ(opened.name, QStringLiteral("SouceSettingWindowDualCam"));
    // With nothing stored the right sensor takes its largest size, 1920x1080. That limits the left
    // one to the two sizes narrower than 1920.
    EXPECT_EQ(items(preview->sourceSettingWindowDualCam()->form()->cbxResolution_2), QStringList({"1280x720", "640x480"}));
}

// Leaving the normal state (the last camera left, the graph failed) closes the open source
// windows, a modal one too; the normal state leaves them open.
TEST(PreviewMenu, LeavingTheNormalStateClosesTheOpenSourceWindows)
{
    FakeSourceWindowServices fake;
    const QString id = QStringLiteral("cam-gone");
    oneScene(fake, {child(id, 1)});
    fake.formats[id] = cameraFormats();
    QWidget parent;
    PreviewScreen* preview = new PreviewScreen(&parent);
    const QList<QDialog*> windows{preview->sourceSettingWindow(), preview->sourceSettingWindowDualCam(),
                                  preview->sourceSelectedWindow()};
    // Tries each window with both abnormal states. The normal state comes first in each round, so
    // a window that closed on just any state change would be caught.
    for (MAIN_UI_STATE state : {MAIN_UI_STATE_NO_DEVICE, MAIN_UI_STATE_GRAPH_FAILED}) {
        for (QDialog* window : windows) {
            window->show();
            ASSERT_TRUE(window->isVisible());
            preview->onMainUiStateChanged(MAIN_UI_STATE_NORMAL);
            EXPECT_TRUE(window->isVisible()) << window->objectName().toStdString();
            preview->onMainUiStateChanged(state);
            EXPECT_FALSE(window->isVisible()) << window->objectName().toStdString() << " " << int(state);
        }
    }

    // "Source Settings" run from the menu: the state change ends its modal loop.
    emit preview->menu()->aboutToShow();
    bool closedByState = false;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // Waits for this very window to be the modal one, so the state changes only while its loop
        // is running.
        if (QApplication::activeModalWidget() == preview->sourceSettingWindow()) {
            poll.stop();
            // Set before the state change. If that change does not end the modal loop, the guard
            // below takes the mark back.
            closedByState = true;
            preview->onMainUiStateChanged(MAIN_UI_STATE_NO_DEVICE);
        }
    });
    poll.start();
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&] {
        // Reaching the guard means that the state change did not close the window, so the mark is
        // withdrawn before the window is closed by force.
        closedByState = false;
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            dialog->reject();
        }
    });
    guard.start(15000);
    // Blocks until the modal loop has ended, either through the state change or through the guard.
    emit preview->menu()->triggered(preview->actionSourceSetting());
    EXPECT_TRUE(closedByState);
    EXPECT_FALSE(preview->sourceSettingWindow()->isVisible());
}

// The selection window's three buttons share the row of a window of fixed width: in every
// language each caption shows whole inside the skin's padding (German "Aktualisieren" and Russian
// "Обновить" are wider than a button at 14 points and step down); one that fits keeps 14 points.
TEST(SourceSelection, ButtonsShowTheirWholeCaptionInEveryLanguage)
{
    FakeSourceWindowServices fake;
    oneScene(fake, {child(QStringLiteral("cam-buttons"))});
    // The padding and the button fonts come from the skin, so widths measured without it would say
    // nothing about the real window.
    qApp->setStyleSheet(lumi::builtInStyleSheet(QStringLiteral("Skin00")));
    SourceSelectedWindow selection(nullptr);
    selection.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&selection));
    for (const char* language : {"en_US", "de_DE", "fr_FR", "es_ES", "it_IT", "pt_PT", "nl_NL", "pl_PL", "cs_CZ",
                                 "hu_HU", "ru_RU", "ja_JP", "ko_KR", "zh_CN", "zh_TW", "th_TH"}) {
        SCOPED_TRACE(language);
        QTranslator translator;
        // The translations are read from the bundle directory named in the environment. Without
        // that variable the path is wrong and the test stops here.
        ASSERT_TRUE(translator.load(qEnvironmentVariable("LUMI_BUNDLE_DIR") +
                                    QStringLiteral("/Resources/Ts/%1.qm").arg(QLatin1String(language))));
        QCoreApplication::installTranslator(&translator);
        // Lets the language change reach the buttons, so that captions and font sizes are up to
        // date before they are measured.
        QCoreApplication::processEvents();
        for (QPushButton* button : {selection.form()->btnFinished, selection.form()->btnRefreshDeviceList,
                                    selection.form()->btnCancel_2}) {
            SCOPED_TRACE(button->text().toStdString());
            // The ids begin with LAB_, so a caption that still does so has no translation in this
            // language.
            ASSERT_FALSE(button->text().startsWith(QLatin1String("LAB_")));
            // The padding counts on both sides: a button 120 wide with a padding of 10 would leave
            // 100 for the text.
            const int room = button->width() - 2 * button_text::kSkinPadding;
            EXPECT_LE(QFontMetrics(button->font()).horizontalAdvance(button->text()), room)
                << button->font().pointSize() << " points";
            QFont larger = button->font();
            larger.setPointSize(larger.pointSize() + 1);
            // A font below 14 points is accepted only if one point more would not fit. A caption
            // shown at 12 must therefore be too wide at 13, which catches a font that shrank
            // further than needed.
            EXPECT_TRUE(button->font().pointSize() == 14 ||
                        QFontMetrics(larger).horizontalAdvance(button->text()) > room);
        }
        QCoreApplication::removeTranslator(&translator);
    }
    selection.hide();
    // The style sheet belongs to the whole application, so it is cleared for the tests that
    // follow.
    qApp->setStyleSheet(QString());
}

// A language whose texts are the ids with a mark, for the windows' own contexts.
class MarkedTexts : public QTranslator {
public:
    // Marks the id instead of translating it, so LAB_DONE becomes ~LAB_DONE and a text that was
    // refreshed can be told from one that was not. For other contexts the null string means no
    // translation, and Qt goes on with the next translator or the id itself.
    QString translate(const char* context, const char* source, const char*, int) const override
    {
        const QLatin1String c(context);
        if (c == QLatin1String("SourceSelectedWindow") || c == QLatin1String("SouceSettingWindow") ||
            c == QLatin1String("DialogSrtSource")) {
            return QStringLiteral("~") + QLatin1String(source);
        }
        return QString();
    }
    // A translator with no loaded file counts as empty, and Qt sends no language change when an
    // empty one is installed. Without this override the windows would not be told to refresh.
    bool isEmpty() const override { return false; }
};

TEST(SourceWindows, FollowALanguageChangeWhileOpen)
{
    FakeSourceWindowServices fake;
    oneScene(fake, {child(QStringLiteral("cam-lang"))});
    fake.formats[QStringLiteral("cam-lang")] = cameraFormats();
    SourceSelectedWindow selection(nullptr);
    SouceSettingWindow format(nullptr);
    format.InitDeviceInfo();
    // This dialog is never shown, yet its texts are expected to follow the change as well.
    DialogSrtSource cast(nullptr);
    selection.show();
    format.show();
    MarkedTexts marked;
    QCoreApplication::installTranslator(&marked);
    QCoreApplication::processEvents();
    EXPECT_EQ(selection.form()->label->text(), QStringLiteral("~LAB_VIDEO_INPUT_SELECTION"));
    EXPECT_EQ(selection.form()->btnFinished->text(), QStringLiteral("~LAB_DONE"));
    EXPECT_EQ(format.form()->label_2->text(), QStringLiteral("~LAB_RESOLUTION"));
    // The sizes are filled in by code and not by the form, so refreshing the texts must not clear
    // them.
    EXPECT_EQ(items(format.form()->cbxResolution), QStringList({"1920x1080", "1280x720", "640x480"}));
    EXPECT_EQ(cast.form()->aboutSettingTabWidget->tabText(1), QStringLiteral("~LAB_iOS"));
    QCoreApplication::removeTranslator(&marked);
    QCoreApplication::processEvents();
    // With the translator gone the plain id is back, which shows that the texts follow a removal
    // as well as an installation.
    EXPECT_EQ(selection.form()->label->text(), QStringLiteral("LAB_VIDEO_INPUT_SELECTION"));
    selection.hide();
    format.hide();
}

} // namespace

int main(int argc, char** argv)
{
    // The result of the test run becomes the exit code of the program.
    return ui::test::runWidgetTests(argc, argv);
}
