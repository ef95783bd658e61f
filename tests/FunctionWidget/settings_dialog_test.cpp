// The General settings page (stored settings applied at construction, user changes stored,
// the noise-reduction hot key, consent, folder, skin, versions) and the settings dialog (its
// two tabs, the restore button, dragging by the title bar, the side bar's factory), over the
// real settings store, scene manager and analytics facade (loopback collector).
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTranslator>
#include <QScrollBar>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "ApAboutSettingWindow.h"
#include "AudioController.h"
#include "ByHotkeyTextbox.h"
#include "FileDialogAnswer.h"
#include "FunctionPanelFactory.h"
#include "GlobalSettingController.h"
#include "HotkeyActions.h"
#include "HotkeyFunction.h"
#include "LumiscopeGa.h"
#include "PanelShellCalls.h"
#include "RecordingShell.h"
#include "SceneManager.h"
#include "ServiceSettings.h"
#include "SettingsTestSupport.h"
#include "LanguageSkinLoop.h"
#include "UiResources.h"
#include "UiTestSupport.h"
#include "WidgetAboutSettingHotKeyPage.h"
#include "WidgetAboutSettingNormalPage.h"
#include "ui_ApAboutSettingWindow.h"
#include "ui_WidgetAboutSettingNormalPage.h"
#include "websocketmanager.h"
#include "widgetHotkeyItem.h"
#include "ui_widgetHotkeyItem.h"

using namespace settings::test;

namespace {

constexpr int kShift = 0x02000000;
constexpr int kControl = 0x04000000;

GlobalSettingController* store()
{
    return GlobalSettingController::singleton();
}

// ---- General page --------------------------------------------------------------------------

TEST(GeneralPage, AppliesTheStoredOutputSizeAtConstructionAndStoresChoices)
{
    const QList<QSize> sizes = SceneManager::singleton()->getSupportPipGraphResolution();
    ASSERT_EQ(sizes, (QList<QSize>{{3840, 2160}, {1920, 1080}, {1280, 720}}));

    store()->setLastPipResolutionIndex(2);
    {
        WidgetAboutSettingNormalPage page;
        QComboBox* box = page.form()->cbbOutputResolution;
        EXPECT_EQ(box->count(), 4);
        EXPECT_EQ(box->itemText(0), "LAB_AUTO_RESOLUTION");
        EXPECT_EQ(box->itemText(1), "3840x2160");
        EXPECT_EQ(box->itemText(3), "1280x720");
        EXPECT_EQ(box->currentIndex(), 2);
        EXPECT_EQ(store()->getLastPipResolutionIndex(), 2);
        EXPECT_EQ(SceneManager::singleton()->m_BaseGraphResolution, QSize(1920, 1080));

        // A new size disables the box until the graph runs again.
        box->setCurrentIndex(3);
        EXPECT_EQ(store()->getLastPipResolutionIndex(), 3);
        EXPECT_EQ(SceneManager::singleton()->m_BaseGraphResolution, QSize(1280, 720));
        EXPECT_FALSE(box->isEnabled());
        emit SceneManager::singleton()->graphRun();
        EXPECT_TRUE(box->isEnabled());
    }

    // An index beyond the list keeps the automatic entry, which is applied and stored.
    store()->setLastPipResolutionIndex(7);
    WidgetAboutSettingNormalPage page;
    EXPECT_EQ(page.form()->cbbOutputResolution->currentIndex(), 0);
    EXPECT_EQ(store()->getLastPipResolutionIndex(), 0);
}

TEST(GeneralPage, NoiseReductionFollowsTheStoreTheSwitchAndItsHotKey)
{
    store()->setNoiseCancellation(false);
    HotkeyActions::find(200)->store(0x31, kControl);
    store()->setHotkeyAllowAiDenoise(true);
    WidgetAboutSettingNormalPage page;
    QCheckBox* sw = page.form()->aiNoiceCancellationSwitch;
    EXPECT_FALSE(sw->isChecked());
    EXPECT_FALSE(AudioController::singleton()->m_bEnableNoiseSuppression);
    EXPECT_FALSE(store()->getNoiseCancellation());

    sw->setChecked(true);
    EXPECT_TRUE(AudioController::singleton()->m_bEnableNoiseSuppression);
    EXPECT_TRUE(store()->getNoiseCancellation());

    // A client of the control server switched it: the switch follows and applies it.
    emit WebsocketManager::singleton()->noiseReductionChange(false);
    EXPECT_FALSE(sw->isChecked());
    EXPECT_FALSE(AudioController::singleton()->m_bEnableNoiseSuppression);
    EXPECT_FALSE(store()->getNoiseCancellation());
    emit WebsocketManager::singleton()->noiseReductionChange(true);
    EXPECT_TRUE(sw->isChecked());
    EXPECT_TRUE(store()->getNoiseCancellation());

    struct Press {
        const char* name;
        int storedModifiers;
        bool allow;
        int key;
        bool shift, control, alt, keypad;
        bool toggles;
    };
    const Press presses[] = {
        {"its own key", kControl, true, 0x31, false, true, false, false, true},
        {"another key", kControl, true, 0x32, false, true, false, false, false},
        {"without control", kControl, true, 0x31, false, false, false, false, false},
        {"switched off", kControl, false, 0x31, false, true, false, false, false},
        // Another action's Command+Shift+1 is not Command+1.
        {"extra shift", kControl, true, 0x31, true, true, false, false, false},
        {"stored shift pressed", kControl | kShift, true, 0x31, true, true, false, false, true},
        {"stored shift missing", kControl | kShift, true, 0x31, false, true, false, false, false},
        {"extra keypad", kControl, true, 0x31, false, true, false, true, false},
    };
    int uses = countEvents({"Ap", "HotKeyUsing", "HotKey_NoiceCancellation"});
    for (const Press& p : presses) {
        SCOPED_TRACE(p.name);
        HotkeyActions::find(200)->store(0x31, p.storedModifiers);
        store()->setHotkeyAllowAiDenoise(p.allow);
        const bool before = sw->isChecked();
        emit HotkeyFunction::singleton()->globalKeyPressed(p.key, p.shift, p.control, p.alt, p.keypad);
        EXPECT_EQ(sw->isChecked(), p.toggles ? !before : before);
        EXPECT_EQ(store()->getNoiseCancellation(), sw->isChecked());
        EXPECT_EQ(AudioController::singleton()->m_bEnableNoiseSuppression, sw->isChecked());
        if (p.toggles) {
            ++uses;
        }
    }
    EXPECT_TRUE(waitForEvent({"Ap", "HotKeyUsing", "HotKey_NoiceCancellation"}, uses));
    store()->setHotkeyAllowAiDenoise(false);
    HotkeyActions::find(200)->store(0x31, kControl);
}

TEST(GeneralPage, FolderSkinVersionsConsentAndPrivacyAddress)
{
    QCoreApplication::setApplicationVersion("V4.0.v58");
    store()->setSnapshotPath(QDir::tempPath() + "/no-such-folder-for-snapshots");
    store()->setStyleName("Skin01");
    auto shell = std::make_unique<panels::test::RecordingShell>();
    {
        WidgetAboutSettingNormalPage page;
        const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        EXPECT_TRUE(QDir(documents).exists());
        EXPECT_EQ(store()->getSnapshotPath(), documents);
        EXPECT_EQ(page.form()->labelSnapshotPath->text(), documents);

        // The stored skin is shown, not applied; a choice is applied through the main window.
        EXPECT_TRUE(page.form()->rbtnSkin_Light->isChecked());
        EXPECT_EQ(shell->appliedSkins, QStringList());
        page.form()->rbtnSkin_Dark->click();
        EXPECT_EQ(shell->appliedSkins, QStringList{"Skin00"});
        page.form()->rbtnSkin_Light->click();
        EXPECT_EQ(shell->appliedSkins, (QStringList{"Skin00", "Skin01"}));

        EXPECT_EQ(page.form()->swVersion->text(), "v4.0.58");
        EXPECT_TRUE(page.form()->containerDisplayTechType->isHidden());

        // No camera of the listed models: no firmware rows.
        page.show();
        EXPECT_TRUE(page.form()->containerFwVersion->isHidden());
        EXPECT_EQ(page.form()->containerFwVersionlLayout->count(), 0);
        const QWidget* copyright = page.form()->txtCopyright;
        EXPECT_EQ(page.height(), copyright->y() + copyright->height() + 20);

        // Consent: the box mirrors the facade and sets it.
        LumiscopeGa::singleton()->setAllow(false);
        page.updateGaSelected();
        EXPECT_FALSE(page.form()->cbAllowGa->isChecked());
        page.form()->cbAllowGa->setChecked(true);
        EXPECT_TRUE(LumiscopeGa::singleton()->getAllow());
        // A click on the description reaches the box beneath it.
        EXPECT_TRUE(page.form()->desAllowGa->testAttribute(Qt::WA_TransparentForMouseEvents));
    }
    shell.reset();
    EXPECT_FALSE(PanelShellCalls::instance()->reloadStyle("Skin00")); // no main window: refused

    // The privacy statement is an https address from the settings, with a fixed path.
    EXPECT_EQ(WidgetAboutSettingNormalPage::privacyUrl().scheme(), "https");
    EXPECT_EQ(WidgetAboutSettingNormalPage::privacyUrl().path(), "/software_privacy");
    ServiceSettings::setValue("PrivacyStatementUrl", "http://plain.example/software_privacy");
    EXPECT_EQ(WidgetAboutSettingNormalPage::privacyUrl().scheme(), "https");
    ServiceSettings::setValue("PrivacyStatementUrl", "https://lumiscope.example/software_privacy");
    EXPECT_EQ(WidgetAboutSettingNormalPage::privacyUrl(), QUrl("https://lumiscope.example/software_privacy"));
}

TEST(GeneralPage, ChangeStoresTheFolderChosenInTheFolderDialog)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString shown = root.filePath("shown");
    const QString chosen = root.filePath("chosen");
    const QString kept = root.filePath("kept");
    for (const QString& folder : {shown, chosen, kept}) {
        ASSERT_TRUE(QDir().mkpath(folder));
    }

    // How the user answers the folder dialog, which shows the folder "shown" when answered.
    struct Answer {
        const char* name;
        QString typed;    // written into the dialog's name box
        bool accept;
        QString expected; // the folder stored and shown afterwards
    };
    const Answer answers[] = {
        // A folder typed (or picked in the list, which writes it there) and Choose: the chosen
        // folder, not the one the dialog was showing.
        {"typed path", chosen, true, chosen},
        // Nothing picked: the folder the dialog shows.
        {"shown folder", QString(), true, shown},
        {"cancelled", chosen, false, kept},
    };
    for (const Answer& a : answers) {
        SCOPED_TRACE(a.name);
        store()->setSnapshotPath(kept);
        WidgetAboutSettingNormalPage page;
        ASSERT_EQ(page.form()->labelSnapshotPath->text(), kept);

        lumi::test::FileDialogAnswer answer([&](QFileDialog* dialog) {
            dialog->setDirectory(shown);
            EXPECT_TRUE(lumi::test::FileDialogAnswer::typeName(dialog, a.typed));
            return a.accept;
        });
        page.form()->btnChangePath->click();
        EXPECT_TRUE(answer.answered());
        EXPECT_EQ(store()->getSnapshotPath(), a.expected);
        EXPECT_EQ(page.form()->labelSnapshotPath->text(), a.expected);
    }
}

// ---- dialog --------------------------------------------------------------------------------

TEST(SettingsDialog, OpensOnGeneralAndShowsRestoreOnlyOnTheHotKeyTab)
{
    QWidget bar;
    QDialog* made = FunctionPanelFactory::createSettingsDialog(&bar);
    auto* dialog = qobject_cast<ApAboutSettingWindow*>(made);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->parent(), &bar);
    EXPECT_TRUE(dialog->windowFlags() & Qt::FramelessWindowHint);
    Ui::ApAboutSettingWindow* ui = dialog->form();
    EXPECT_EQ(ui->scrollAreaNormal->widget(), dialog->normalPage());
    EXPECT_EQ(ui->scrollAreaHotkey->widget(), dialog->hotKeyPage());

    dialog->show();
    EXPECT_EQ(ui->aboutSettingTabWidget->currentWidget(), ui->tabNormal);
    EXPECT_FALSE(ui->btnRestoreDefault->isVisible());
    EXPECT_TRUE(ui->btnFinished->isVisible());
    ui->aboutSettingTabWidget->setCurrentWidget(ui->tabHotkey);
    EXPECT_TRUE(ui->btnRestoreDefault->isVisible());
    ui->aboutSettingTabWidget->setCurrentWidget(ui->tabNormal);
    EXPECT_FALSE(ui->btnRestoreDefault->isVisible());

    // Every opening shows the consent in force.
    dialog->hide();
    LumiscopeGa::singleton()->setAllow(false);
    dialog->show();
    EXPECT_FALSE(dialog->normalPage()->form()->cbAllowGa->isChecked());
    dialog->hide();
    LumiscopeGa::singleton()->setAllow(true);
    dialog->show();
    EXPECT_TRUE(dialog->normalPage()->form()->cbAllowGa->isChecked());

    // Done and the close button end the run; the tab stays as it was left.
    ui->aboutSettingTabWidget->setCurrentWidget(ui->tabHotkey);
    EXPECT_EQ(ui::test::execAndAct(dialog, [&] { ui->btnFinished->click(); }), int(QDialog::Accepted));
    EXPECT_EQ(ui::test::execAndAct(dialog, [&] { ui->btnQuit->click(); }), int(QDialog::Rejected));
    EXPECT_EQ(ui->aboutSettingTabWidget->currentWidget(), ui->tabHotkey);
    EXPECT_TRUE(ui->btnRestoreDefault->isVisible() || !dialog->isVisible());
    delete dialog;
}

// The pages fit their scroll areas' width under either skin and in each language: no page, and
// nothing on it, reaches past the space the vertical scroll bar leaves, so nothing is cut at the
// right and the keyboard never scrolls a page sideways.
TEST(SettingsDialog, PagesFitTheirScrollAreasWidth)
{
    panels::test::forEachLanguageAndSkin([&] {
        ApAboutSettingWindow dialog;
        Ui::ApAboutSettingWindow* ui = dialog.form();
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        for (QWidget* tab : {ui->tabNormal, ui->tabHotkey}) {
            ui->aboutSettingTabWidget->setCurrentWidget(tab);
            QCoreApplication::processEvents();
            QScrollArea* area = tab == ui->tabNormal ? ui->scrollAreaNormal : ui->scrollAreaHotkey;
            QWidget* page = area->widget();
            SCOPED_TRACE(page->objectName().toStdString());
            // Both pages are longer than the window: the vertical bar takes its share.
            ASSERT_TRUE(area->verticalScrollBar()->isVisible());
            const int room = area->viewport()->width();
            EXPECT_LE(page->width(), room);
            EXPECT_EQ(area->horizontalScrollBar()->maximum(), 0);
            for (QWidget* child : page->findChildren<QWidget*>()) {
                if (!child->isVisibleTo(page) || child->width() == 0) {
                    continue;
                }
                const int right = child->mapTo(page, QPoint(child->width(), 0)).x();
                EXPECT_LE(right, room) << child->objectName().toStdString();
            }
        }
    });
}

// Runs a check on a settings window made for each language and skin and on one that lives
// through every change of them, each shown and laid out first.
void forFreshAndLastingDialogs(const std::function<void(ApAboutSettingWindow&)>& check)
{
    ApAboutSettingWindow lasting;
    panels::test::forEachLanguageAndSkin([&] {
        ApAboutSettingWindow fresh;
        for (ApAboutSettingWindow* dialog : {&fresh, &lasting}) {
            dialog->show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
            QCoreApplication::processEvents();
            check(*dialog);
            dialog->hide();
        }
    });
}

// The General page's section titles show whole on their one line (German ones can be wider than
// the column at 15 points), in English, German and Russian under either skin, also after the language
// changes while the window exists; a title that fits keeps 15 points.
TEST(SettingsDialog, GeneralSectionTitlesShowWhole)
{
    forFreshAndLastingDialogs([&](ApAboutSettingWindow& dialog) {
        Ui::WidgetAboutSettingNormalPage* page = dialog.normalPage()->form();
        for (QLabel* title : {page->titleLanguage, page->titleOutputResolution, page->titleSnapshotPath,
                              page->titleSnapshotPath_2, page->titleAiNoiceCancellation, page->titleSwVersion,
                              page->titleGa}) {
            SCOPED_TRACE(title->text().toStdString());
            ASSERT_FALSE(title->text().startsWith(QLatin1String("LAB_")));
            const int needed = QFontMetrics(title->font()).horizontalAdvance(title->text());
            EXPECT_LE(needed, title->contentsRect().width()) << title->font().pointSize() << " points";
            QFont larger = title->font();
            larger.setPointSize(larger.pointSize() + 1);
            EXPECT_TRUE(title->font().pointSize() == 15 ||
                        QFontMetrics(larger).horizontalAdvance(title->text()) > title->contentsRect().width());
        }
    });
}

// The usage-data consent's description wraps inside its tick box's row, whole lines to the last
// (a long one at a smaller size), in English, German and Russian under either skin.
TEST(SettingsDialog, ConsentDescriptionFitsItsRow)
{
    panels::test::forEachLanguageAndSkin([&] {
        ApAboutSettingWindow dialog;
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        QCoreApplication::processEvents();
        QLabel* text = dialog.normalPage()->form()->desAllowGa;
        ASSERT_FALSE(text->text().startsWith(QLatin1String("LAB_")));
        EXPECT_LE(text->heightForWidth(text->width()), text->height()) << text->text().toStdString();
        QWidget* row = dialog.normalPage()->form()->allowGaWidget;
        EXPECT_LE(text->geometry().bottom(), row->height() - 1);
        EXPECT_LE(text->geometry().right(), row->width() - 1);
    });
}

// The window's title reads light on the window's dark face (#1e1e1e in both skins), in English
// and in German under either skin.
TEST(SettingsDialog, TitleReadsLightOnTheDarkTitleBar)
{
    panels::test::forEachLanguageAndSkin([&] {
        ApAboutSettingWindow dialog;
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        QCoreApplication::processEvents();
        QLabel* title = dialog.form()->aboutTitle;
        ASSERT_FALSE(title->text().startsWith(QLatin1String("LAB_")));
        // The brightest point of the title's area is its text: light, not the dark default text.
        const QImage image = dialog.grab().toImage();
        const QRect area(title->mapTo(&dialog, QPoint(0, 0)), title->size());
        int brightest = 0;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                brightest = std::max(brightest, qGray(image.pixel(x, y)));
            }
        }
        EXPECT_GE(brightest, 160);
    });
}

// The title's line fits the room the title bar's layout leaves it (34 px less its margins), whole
// from ascent to descent, in English, German and Russian under either skin, also after the language
// changes while the window exists.
TEST(SettingsDialog, TitleShowsWholeInItsTitleBar)
{
    forFreshAndLastingDialogs([&](ApAboutSettingWindow& dialog) {
        Ui::ApAboutSettingWindow* ui = dialog.form();
        QLabel* title = ui->aboutTitle;
        ASSERT_FALSE(title->text().startsWith(QLatin1String("LAB_")));
        const QFontMetrics metrics(title->font());
        const QRect room = title->contentsRect();
        EXPECT_LE(metrics.height(), room.height())
            << title->text().toStdString() << " at " << title->font().pointSize() << " points";
        EXPECT_LE(metrics.horizontalAdvance(title->text()), room.width());
        EXPECT_GE(title->geometry().top(), 0);
        EXPECT_LE(title->geometry().bottom(), ui->apAboutSettingTopWidget->height() - 1);
        // No smaller than it must be: one point more would not fit.
        QFont larger = title->font();
        larger.setPointSize(larger.pointSize() + 1);
        EXPECT_TRUE(title->font().pointSize() == 17 || QFontMetrics(larger).height() > room.height());
    });
}

// Shows the hot-key tab of a shown dialog scrolled so far that the given row is in view, and
// returns what the dialog shows.
QImage showHotKeyRow(ApAboutSettingWindow& dialog, widgetHotkeyItem* row)
{
    Ui::ApAboutSettingWindow* ui = dialog.form();
    ui->aboutSettingTabWidget->setCurrentWidget(ui->tabHotkey);
    QCoreApplication::processEvents();
    ui->scrollAreaHotkey->ensureWidgetVisible(row, 0, 0);
    QCoreApplication::processEvents();
    return dialog.grab().toImage();
}

int brightestIn(const QImage& image, const QRect& area)
{
    int brightest = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            brightest = std::max(brightest, qGray(image.pixel(x, y)));
        }
    }
    return brightest;
}

// Where a line box draws its cursor, after its scrolling.
QRect cursorOf(QLineEdit* box)
{
    return box->inputMethodQuery(Qt::ImCursorRectangle).toRect();
}

QList<widgetHotkeyItem*> hotKeyRows(ApAboutSettingWindow& dialog)
{
    return dialog.hotKeyPage()->eptzSceneItems() + dialog.hotKeyPage()->apItems();
}

// The hot-key rows lie on the settings window's dark face in both skins: the switch's text reads
// light and the key box has a dark face (not the light skin's dark text, nor Qt's light default
// box), in English, German and Russian.
TEST(SettingsDialog, HotKeyRowsAreDrawnForTheDarkFace)
{
    panels::test::forEachLanguageAndSkin([&] {
        ApAboutSettingWindow dialog;
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        for (widgetHotkeyItem* row : hotKeyRows(dialog)) {
            const QImage image = showHotKeyRow(dialog, row);
            QCheckBox* box = row->form()->cbHotkeyOnOff;
            SCOPED_TRACE(box->text().toStdString());
            // The text lies to the right of the 16-pixel tick box.
            const QPoint boxAt = box->mapTo(&dialog, QPoint(0, 0));
            EXPECT_GE(brightestIn(image, QRect(boxAt + QPoint(24, 0), QSize(box->width() - 24, box->height()))), 140);
            QWidget* keys = row->form()->txtHotkey;
            const QPoint keysAt = keys->mapTo(&dialog, QPoint(0, 0));
            EXPECT_LT(qGray(image.pixel(keysAt + QPoint(keys->width() / 2, 3))), 90);
        }
    });
}

// Each hot-key row's switch shows its whole text (German ones are longer than the row at 15
// points), in English, German and Russian under either skin, also after the language changes while
// the window exists; a text that fits keeps 15 points.
TEST(SettingsDialog, HotKeyRowsShowTheirWholeText)
{
    forFreshAndLastingDialogs([&](ApAboutSettingWindow& dialog) {
        for (widgetHotkeyItem* row : hotKeyRows(dialog)) {
            showHotKeyRow(dialog, row);
            QCheckBox* box = row->form()->cbHotkeyOnOff;
            SCOPED_TRACE(box->text().toStdString());
            ASSERT_FALSE(box->text().startsWith(QLatin1String("LAB_")));
            EXPECT_LE(box->sizeHint().width(), box->width()) << box->font().pointSize() << " points";
            const QRect area = dialog.form()->scrollAreaHotkey->viewport()->rect();
            EXPECT_LE(box->mapTo(dialog.form()->scrollAreaHotkey->viewport(), QPoint(box->width(), 0)).x(),
                      area.width());
            QFont larger = box->font();
            larger.setPointSize(larger.pointSize() + 1);
            const int textNow = QFontMetrics(box->font()).horizontalAdvance(box->text());
            const int textLarger = QFontMetrics(larger).horizontalAdvance(box->text());
            EXPECT_TRUE(box->font().pointSize() == 15 ||
                        box->sizeHint().width() - textNow + textLarger > box->width());
        }
    });
}

// A key box's message shows whole between the box's left edge and the restore button that lies
// over its right end (German messages are longer than the box at its regular size), and always
// from its first letter, in English, German and Russian under either skin; one too long for the box
// even at 9 points shows its start at 9 points (the tool tip holds it all). A key shown
// afterwards has the regular size again.
TEST(SettingsDialog, HotKeyBoxMessagesShowWholeClearOfTheRestoreButton)
{
    panels::test::forEachLanguageAndSkin([&] {
        ApAboutSettingWindow dialog;
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        widgetHotkeyItem* row = dialog.hotKeyPage()->apItems().last();
        showHotKeyRow(dialog, row);
        ByHotkeyTextbox* box = row->form()->txtHotkey;
        const int regularPoints = box->font().pointSize();
        const int restoreLeft = row->form()->btnHotkeyRestore->geometry().left();
        ASSERT_EQ(row->form()->btnHotkeyRestore->parentWidget(), box->parentWidget());
        for (const auto& show : std::vector<std::function<void()>>{
                 [&] { box->ShowSameKeyError(); }, [&] { box->ShowRegKeyFailMsg(); },
                 [&] { box->ShowEmptyKeySetting(); }, [&] { box->ShowErrorKeySetting(); }}) {
            show();
            QCoreApplication::processEvents();
            SCOPED_TRACE(box->text().toStdString());
            ASSERT_FALSE(box->text().startsWith(QLatin1String("LAB_")));
            box->setCursorPosition(0);
            EXPECT_GE(cursorOf(box).left(), 0);
            const int textStart = cursorOf(box).center().x();
            box->setCursorPosition(box->text().size());
            const bool whole = box->x() + cursorOf(box).center().x() <= restoreLeft;
            // Whole, unless not even 9 points (the smallest that still reads) would fit the room.
            QFont smallest = box->font();
            smallest.setPointSize(9);
            const bool fitsAtSmallest =
                QFontMetrics(smallest).horizontalAdvance(box->text()) <= restoreLeft - box->x() - textStart;
            EXPECT_TRUE(whole || !fitsAtSmallest) << box->font().pointSize() << " points";
            EXPECT_TRUE(whole || box->font().pointSize() == 9) << box->font().pointSize() << " points";
            EXPECT_EQ(box->toolTip(), box->text());
            box->setCursorPosition(0);
            EXPECT_GE(cursorOf(box).left(), 0) << "scrolled";
        }
        box->SetCurrentKey(Qt::Key_F5, 0);
        EXPECT_EQ(box->font().pointSize(), regularPoints);
    });
}

// Pictures for a person to look at: the window on either tab, and each page whole, in English,
// German, French, Russian and Japanese, in both skins, each skinned button's caption whole:
// <build>/ui-shots/settings_<tab>-<skin>-<language>.png and settings_<tab>_page-<skin>-<language>.png.
TEST(SettingsDialog, ScreenshotsOfBothTabsInFiveLanguages)
{
    const QString folder = QStringLiteral(LUMI_SCREENSHOT_DIR);
    QDir().mkpath(folder);
    for (const char* language : {"en_US", "de_DE", "fr_FR", "ru_RU", "ja_JP"}) {
        QTranslator translator;
        ASSERT_TRUE(translator.load(qEnvironmentVariable("LUMI_BUNDLE_DIR") +
                                    QStringLiteral("/Resources/Ts/%1.qm").arg(QLatin1String(language))));
        QCoreApplication::installTranslator(&translator);
        for (const char* skin : {"Skin00", "Skin01"}) {
            qApp->setStyleSheet(lumi::builtInStyleSheet(QLatin1String(skin)));
            ApAboutSettingWindow dialog;
            Ui::ApAboutSettingWindow* ui = dialog.form();
            dialog.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
            for (const auto& tab : {std::make_pair(ui->tabNormal, "general"), std::make_pair(ui->tabHotkey, "hotkey")}) {
                ui->aboutSettingTabWidget->setCurrentWidget(tab.first);
                QCoreApplication::processEvents();
                // The skinned buttons show their whole caption inside the skins' padding (10
                // pixels a side): the row's Restore Defaults and Done, the folder's Change.
                for (QPushButton* button : dialog.findChildren<QPushButton*>()) {
                    const QString look = button->property("cssClass").toString();
                    if (!button->isVisible() || button->text().isEmpty()
                        || (look != QLatin1String("normalBtn") && look != QLatin1String("redBtn"))) {
                        continue;
                    }
                    EXPECT_LE(QFontMetrics(button->font()).horizontalAdvance(button->text()), button->width() - 20)
                        << language << " " << skin << " " << button->objectName().toStdString() << " \""
                        << button->text().toStdString() << "\"";
                }
                QScrollArea* area = tab.first == ui->tabNormal ? ui->scrollAreaNormal : ui->scrollAreaHotkey;
                const QString name = QStringLiteral("%1/settings_%2%4-%3-%5.png").arg(folder, QLatin1String(tab.second),
                                                                                      QLatin1String(skin));
                // The page whole, on the window's face (#1e1e1e in both skins).
                QPixmap page(area->widget()->size());
                page.fill(QColor(0x1e, 0x1e, 0x1e));
                area->widget()->render(&page, QPoint(), QRegion(), QWidget::DrawChildren);
                for (const auto& shot : {std::make_pair(dialog.grab(), QString()), std::make_pair(page, QStringLiteral("_page"))}) {
                    const QString file = name.arg(shot.second, QLatin1String(language));
                    EXPECT_TRUE(shot.first.save(file)) << file.toStdString();
                }
            }
        }
        qApp->setStyleSheet(QString());
        QCoreApplication::removeTranslator(&translator);
    }
}

TEST(SettingsDialog, RestoreDefaultsResetsEveryHotKeyWithoutAsking)
{
    panels::test::RecordingShell shell;
    const int& refreshes = shell.hotKeyInfoUpdates;
    HotkeyActions::find(300)->store(Qt::Key_G, kControl | kShift);
    store()->setHotkeyAllowFilter(true);
    ApAboutSettingWindow dialog;
    dialog.show();
    Ui::ApAboutSettingWindow* ui = dialog.form();

    // Not on the hot-key tab: nothing happens.
    ui->btnRestoreDefault->click();
    EXPECT_EQ(HotkeyActions::find(300)->key(), int(Qt::Key_G));

    ui->aboutSettingTabWidget->setCurrentWidget(ui->tabHotkey);
    ui->btnRestoreDefault->click();
    EXPECT_EQ(HotkeyActions::find(300)->key(), 0x32);
    EXPECT_EQ(HotkeyActions::find(300)->modifiers(), kControl);
    EXPECT_FALSE(store()->getHotkeyAllowFilter());
    EXPECT_EQ(refreshes, 1);
    EXPECT_TRUE(waitForEvent({"Ap", "BtnClickEvent", "RestoreDefaults_HotKey"}));
}

void sendMouse(QWidget* target, QEvent::Type type, QPoint pos)
{
    QMouseEvent event(type, pos, target->mapToGlobal(pos), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

TEST(SettingsDialog, DragsByItsTitleBarOnly)
{
    ApAboutSettingWindow dialog;
    dialog.move(100, 100);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QWidget* title = dialog.form()->apAboutSettingTopWidget;
    const QPoint start = dialog.pos();

    // A press elsewhere (the tab bar) and a move: the dialog stays.
    QWidget* tabs = dialog.form()->aboutSettingTabWidget;
    sendMouse(tabs, QEvent::MouseButtonPress, QPoint(30, 10));
    sendMouse(&dialog, QEvent::MouseMove, QPoint(200, 200));
    sendMouse(tabs, QEvent::MouseButtonRelease, QPoint(30, 10));
    EXPECT_EQ(dialog.pos(), start);

    // Pressed at (50, 10) of the title bar, moved to (90, 40) of the dialog: the pressed point
    // follows the pointer.
    sendMouse(title, QEvent::MouseButtonPress, QPoint(50, 10));
    sendMouse(&dialog, QEvent::MouseMove, QPoint(90, 40));
    const QPoint grabbed = title->mapTo(&dialog, QPoint(50, 10));
    EXPECT_TRUE(waitUntil([&] { return dialog.pos() == start + QPoint(90, 40) - grabbed; }, 10000))
        << dialog.pos().x() << "," << dialog.pos().y();
    sendMouse(title, QEvent::MouseButtonRelease, QPoint(50, 10));
    const QPoint dropped = dialog.pos();
    sendMouse(&dialog, QEvent::MouseMove, QPoint(10, 10));
    EXPECT_EQ(dialog.pos(), dropped);
}

// The language box names the languages in their own scripts and the translations are written in
// them: the system has a font for each script, which Qt falls back to through fontconfig, so no
// text shows as empty boxes.
TEST(SettingsDialog, EveryScriptOfTheLanguagesHasAFont)
{
    const QFontDatabase fonts;
    for (QFontDatabase::WritingSystem script :
         {QFontDatabase::Latin, QFontDatabase::Cyrillic, QFontDatabase::SimplifiedChinese,
          QFontDatabase::TraditionalChinese, QFontDatabase::Japanese, QFontDatabase::Korean, QFontDatabase::Thai}) {
        EXPECT_FALSE(fonts.families(script).isEmpty()) << QFontDatabase::writingSystemName(script).toStdString();
    }
}

// Last (its own suite, defined last): it installs translations while its pages live.
TEST(GeneralPageLanguage, AppliesTheStoredLanguageAndReportsOnlyTheUsersChoice)
{
    const QString target = QCoreApplication::applicationDirPath() + "/../Resources/Ts";
    QDir().mkpath(target);
    for (const char* locale : {"de_DE", "en_US"}) {
        const QString from = qEnvironmentVariable("LUMI_BUNDLE_DIR") + "/Resources/Ts/" + locale + ".qm";
        QFile::remove(target + "/" + locale + ".qm");
        ASSERT_TRUE(QFile::copy(from, target + "/" + locale + ".qm")) << from.toStdString();
    }

    store()->setAppLanguage("de_DE");
    {
        WidgetAboutSettingNormalPage page;
        EXPECT_EQ(page.form()->cbbLanguage->currentIndex(), 4);
        EXPECT_TRUE(page.translator().filePath().endsWith("/../Resources/Ts/de_DE.qm"))
            << page.translator().filePath().toStdString();
        EXPECT_EQ(store()->getAppLanguage(), "de_DE");
    }
    store()->setAppLanguage("en_US");
    WidgetAboutSettingNormalPage page;
    EXPECT_EQ(page.form()->cbbLanguage->currentIndex(), 0);
    EXPECT_TRUE(page.translator().filePath().endsWith("/../Resources/Ts/en_US.qm"));
    EXPECT_EQ(store()->getAppLanguage(), "en_US");
    EXPECT_EQ(page.form()->cbbLanguage->count(), 14);

    // The user's choice, on the visible page, is stored and reported.
    page.show();
    page.form()->cbbLanguage->setCurrentIndex(12);
    EXPECT_EQ(store()->getAppLanguage(), "zh_TW");
    EXPECT_TRUE(waitForEvent({"Ap", "LanguageSetting", "zh-TW"}));
    EXPECT_EQ(countEvents({"Ap", "LanguageSetting", "de-DE"}), 0);
    EXPECT_EQ(countEvents({"Ap", "LanguageSetting", "en-US"}), 0);
    EXPECT_EQ(WidgetAboutSettingNormalPage::localeOfIndex(13), "th_TH");
    EXPECT_EQ(WidgetAboutSettingNormalPage::localeOfIndex(14), "en_US");
    EXPECT_EQ(WidgetAboutSettingNormalPage::localeOfIndex(-1), "en_US");
    // The copies would translate the texts of every later test program in this build folder.
    for (const char* locale : {"de_DE", "en_US"}) {
        QFile::remove(target + "/" + locale + ".qm");
    }
}

} // namespace

int main(int argc, char** argv)
{
    return runSettingsTests(argc, argv);
}
