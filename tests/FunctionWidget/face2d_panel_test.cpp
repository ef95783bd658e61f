// The face effect panel over a recording stand-in for the scene manager, the analytics and the
// hot-key registry: the page it chooses from what is installed, the tile grid, a tile pick and
// the switch reaching the scene manager (in order), following the selected child, the hot key
// with its busy time, the tile captions and their fitted size, and the download button's
// after-download work.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetricsF>
#include <QGridLayout>
#include <QLabel>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>
#include <QPushButton>

#include <functional>
#include <memory>

#include "EffectTestSupport.h"
#include "FaceEffectItemRadioButton.h"
#include "GlobalSettingController.h"
#include "PanelSceneCalls.h"
#include "ResourceCheckRequest.h"
#include "LanguageSkinLoop.h"
#include "UiResources.h"
#include "UiTestSupport.h"
#include "WidgetFace2dItem.h"
#include "ui_widgetFace2D.h"
#include "websocketmanager.h"
#include "widgetFace2D.h"

using namespace effect_test;

// Stands in for the scene manager's and the hot-key registry's signals.
class Notifier : public QObject {
    Q_OBJECT
signals:
    void needUpdateTool();
    void globalKeyPressed(int key, bool shift, bool control, bool alt, bool keypad);
};

namespace {

// Records every call, in order, as "name(arguments)".
class RecordingServices : public PanelSceneCalls {
public:
    QStringList calls;
    bool hasChild = true;
    SCENE_CHILD_INFO child;
    bool supports = true;
    QVector<SCENE_INFO> scenes;
    int currentScene = 0;
    QList<QVector<FACE_EFFECT>> published;
    Notifier scene;
    Notifier hotkeys;

    RecordingServices() { child.strChildId = QStringLiteral("/dev/video7"); }

    bool getCurrentChildInfo(SCENE_CHILD_INFO& out) override
    {
        if (hasChild) {
            out = child;
        }
        return hasChild;
    }
    // The device lists the 2D face effects (side-bar function 300) or nothing.
    QList<int> supportFunctions(const QString&) override { return supports ? QList<int>{300} : QList<int>{}; }
    void setResourceFolder(const QString& id, const QString& folder) override
    {
        calls << QStringLiteral("setResourceFolder(%1,%2)").arg(id, folder);
    }
    bool updateSceneChildFace2d(const QString& id, const QString& path) override
    {
        calls << QStringLiteral("updateSceneChildFace2d(%1,%2)").arg(id, path);
        return true;
    }
    bool enableFace2D(const QString& id, bool on) override
    {
        calls << QStringLiteral("enableFace2D(%1,%2)").arg(id).arg(on);
        return true;
    }
    void sendGaFunctionOnOff(const QString& id, const QString& function, bool on) override
    {
        calls << QStringLiteral("sendGaFunctionOnOff(%1,%2,%3)").arg(id, function).arg(on);
    }
    void sendHotKeyUsing(const QString& key) override { calls << QStringLiteral("sendHotKeyUsing(%1)").arg(key); }
    QVector<SCENE_INFO> getSceneInfo() override { return scenes; }
    int getCurrentSceneIndex() override { return currentScene; }
    bool updateSceneChildInfo(const SCENE_CHILD_INFO& c, bool add) override
    {
        calls << QStringLiteral("updateSceneChildInfo(%1,%2)").arg(c.strChildId).arg(add);
        return true;
    }
    bool publishFaceEffects(const QVector<FACE_EFFECT>& effects) override
    {
        published << effects;
        return true;
    }
    QObject* sceneNotifier() override { return &scene; }
    QObject* hotkeyNotifier() override { return &hotkeys; }
};

// English captions of two effect labels.
class EnglishLabels : public QTranslator {
public:
    QString translate(const char* context, const char* source, const char*, int) const override
    {
        if (QByteArray(context) == "FaceEffectItemRadioButton" && QByteArray(source) == "LAB_EFFECT_MODEL_CAT01") {
            return QStringLiteral("Cat");
        }
        return QString();
    }
    bool isEmpty() const override { return false; }
};

QString modelFolder()
{
    return QDir(EffectCatalogue::effectRoot() + QStringLiteral("/params")).absolutePath();
}

class Face2D : public ::testing::Test {
protected:
    void SetUp() override
    {
        PanelSceneCalls::install(installed);
        EffectCatalogue::setMessagePresenter([this](QWidget*, EffectCatalogue::Message) { ++messages; });
        unconfigureServers(); // the panel sends no catalogue request
        clearEffectRoot();
        // The panel's model is the face landmark model: here only what the test puts in "params".
        EffectCatalogue::setSystemModelFolder(m_noSystemModel.path());
    }
    void TearDown() override
    {
        PanelSceneCalls::install(nullptr);
        EffectCatalogue::setMessagePresenter({});
        EffectCatalogue::setSystemModelFolder(QString());
        clearEffectRoot();
    }
    // The face landmark model where the face stage reads it first (its content is not read).
    void installLandmarkModel()
    {
        writeFile(EffectCatalogue::effectRoot() + QStringLiteral("/params/") +
                      QLatin1String(EffectCatalogue::kFaceLandmarkModelFile),
                  QByteArray(64, 'p'));
    }
    // Model plus two packages, "a" first and "b" second in the panel's scan order.
    void installTwo()
    {
        installLandmarkModel();
        installPackage(QStringLiteral("a"), indexJson(QStringLiteral("Alpha"), QString(), QStringLiteral("a.json")));
        installPackage(QStringLiteral("b"), indexJson(QStringLiteral("Beta"), QString(), QStringLiteral("b.json")));
    }
    // Runs check on a shown panel in each language and skin.
    static void inEachLanguageAndSkin(const std::function<void(widgetFace2D& panel)>& check)
    {
        panels::test::forEachLanguageAndSkin([&] {
            widgetFace2D panel;
            panel.resize(220, 600);
            panel.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
            QCoreApplication::processEvents();
            check(panel);
        });
    }
    std::shared_ptr<RecordingServices> installed = std::make_shared<RecordingServices>();
    RecordingServices& services = *installed;
    int messages = 0;
    QTemporaryDir m_noSystemModel;
};

} // namespace

// Nothing installed: the download page and no tiles. Model and two packages: the effect page
// with two tiles side by side, published as the offered effects.
TEST_F(Face2D, PageAndTilesFollowWhatIsInstalled)
{
    {
        widgetFace2D panel;
        EXPECT_EQ(panel.form()->face2dEffectTabWidget->currentWidget(), panel.form()->beforeDownloadPage);
        EXPECT_TRUE(panel.tiles().isEmpty());
        EXPECT_TRUE(services.published.isEmpty());
        EXPECT_TRUE(panel.form()->face2dEffectTabWidget->tabBar()->isHidden());
    }
    // Packages without the landmark model, and the AI model archive (which the face stage
    // does not read here): still the download page, which says that the model is missing and
    // offers no download, since no configured server could bring it.
    installPackage(QStringLiteral("a"), indexJson(QStringLiteral("Alpha"), QString(), QStringLiteral("a.json")));
    installModel(EffectCatalogue::kAiModelArchiveSize, 10);
    {
        widgetFace2D panel;
        EXPECT_EQ(panel.form()->face2dEffectTabWidget->currentWidget(), panel.form()->beforeDownloadPage);
        EXPECT_EQ(panel.form()->des01->text(), QStringLiteral("LAB_EFFECT_NO_FACE_MODEL"));
        EXPECT_TRUE(panel.form()->hWidget_DownloadBtn->isHidden());
        EXPECT_TRUE(panel.form()->hWidget_DownloadBtn_2->isHidden());
        EXPECT_TRUE(panel.form()->des02->isHidden());
    }
    // The system's model alone is enough.
    {
        QTemporaryDir system;
        writeFile(system.path() + QLatin1Char('/') + QLatin1String(EffectCatalogue::kFaceLandmarkModelFile),
                  QByteArray(64, 'p'));
        EffectCatalogue::setSystemModelFolder(system.path());
        widgetFace2D panel;
        EXPECT_EQ(panel.form()->face2dEffectTabWidget->currentWidget(), panel.form()->faceEffectPage);
        EffectCatalogue::setSystemModelFolder(m_noSystemModel.path());
    }
    clearEffectRoot();
    installTwo();
    services.published.clear();
    widgetFace2D panel;
    EXPECT_EQ(panel.form()->face2dEffectTabWidget->currentWidget(), panel.form()->faceEffectPage);
    EXPECT_EQ(panel.form()->des01->text(), QStringLiteral("LAB_EFFECT_DES"));
    EXPECT_FALSE(panel.form()->hWidget_DownloadBtn->isHidden());
    ASSERT_EQ(panel.tiles().size(), 2);
    const QList<EffectItemInfo> scanned = panel.catalogue()->m_listEffectItemInfo;
    for (int i = 0; i < 2; ++i) {
        int row = -1, column = -1, rowSpan = 0, columnSpan = 0;
        panel.tileGrid()->getItemPosition(panel.tileGrid()->indexOf(panel.tiles()[i]), &row, &column, &rowSpan,
                                          &columnSpan);
        EXPECT_EQ(QPoint(column, row), QPoint(i, 0)) << i;
        EXPECT_EQ(panel.tiles()[i]->getFilePath(), scanned[i].strFolder + QLatin1Char('/') + scanned[i].strEffectFile);
    }
    ASSERT_FALSE(services.published.isEmpty());
    ASSERT_EQ(services.published.last().size(), 2);
    EXPECT_EQ(services.published.last()[0].strName, scanned[0].strName);
    EXPECT_EQ(panel.form()->scrollArea_Face2D->widget()->objectName(), QStringLiteral("scrollArea_Face2D_Widget"));
    // Tiles are usable only while the switch is on.
    EXPECT_FALSE(panel.form()->scrollArea_Face2D->isEnabled());
}

// The switch on a child without an effect file picks the first tile, loads it, then enables;
// a pick of the second tile (released outside it) loads that one; a click on the checked tile
// loads nothing.
TEST_F(Face2D, SwitchAndTilePicksReachTheSceneManagerInOrder)
{
    installTwo();
    widgetFace2D panel;
    ASSERT_EQ(panel.tiles().size(), 2);
    const QString first = panel.tiles()[0]->getFilePath();
    const QString second = panel.tiles()[1]->getFilePath();
    const QString id = services.child.strChildId;

    panel.form()->enableSwitch->click();
    EXPECT_EQ(services.calls, (QStringList{
                                  QStringLiteral("updateSceneChildFace2d(%1,%2)").arg(id, first),
                                  QStringLiteral("setResourceFolder(%1,%2)").arg(id, modelFolder()),
                                  QStringLiteral("enableFace2D(%1,1)").arg(id),
                                  QStringLiteral("sendGaFunctionOnOff(%1,FunctionOnOff_Face2D,1)").arg(id),
                              }));
    EXPECT_TRUE(panel.tiles()[0]->button()->isChecked());
    EXPECT_TRUE(panel.form()->scrollArea_Face2D->isEnabled());

    services.calls.clear();
    FaceEffectItemRadioButton* button = panel.tiles()[1]->button();
    QTest::mousePress(button, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    QTest::mouseRelease(button, Qt::LeftButton, Qt::NoModifier, QPoint(500, 500));
    EXPECT_EQ(services.calls, (QStringList{
                                  QStringLiteral("setResourceFolder(%1,%2)").arg(id, modelFolder()),
                                  QStringLiteral("updateSceneChildFace2d(%1,%2)").arg(id, second),
                              }));
    EXPECT_TRUE(button->isChecked());
    EXPECT_FALSE(panel.tiles()[0]->button()->isChecked());

    services.calls.clear();
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_TRUE(services.calls.isEmpty()) << services.calls.join(QLatin1Char(' ')).toStdString();

    // Off for a child whose file is the second tile's: no tile step.
    services.child.strLastFace2dFilePath = second;
    panel.form()->enableSwitch->click();
    EXPECT_EQ(services.calls, (QStringList{
                                  QStringLiteral("setResourceFolder(%1,%2)").arg(id, modelFolder()),
                                  QStringLiteral("enableFace2D(%1,0)").arg(id),
                                  QStringLiteral("sendGaFunctionOnOff(%1,FunctionOnOff_Face2D,0)").arg(id),
                              }));

    // Without a selected child nothing reaches the scene manager.
    services.calls.clear();
    services.hasChild = false;
    panel.form()->enableSwitch->click();
    QTest::mouseClick(panel.tiles()[0]->button(), Qt::LeftButton);
    EXPECT_TRUE(services.calls.isEmpty()) << services.calls.join(QLatin1Char(' ')).toStdString();
}

// needUpdateTool copies the child's state into the switch and tiles without calling back.
TEST_F(Face2D, FollowingTheSelectedChildChangesOnlyTheWidgets)
{
    installTwo();
    widgetFace2D panel;
    ASSERT_EQ(panel.tiles().size(), 2);
    services.child.bIsFace2dOn = true;
    services.child.strLastFace2dFilePath = panel.tiles()[1]->getFilePath();
    emit services.scene.needUpdateTool();
    EXPECT_TRUE(panel.form()->enableSwitch->isChecked());
    EXPECT_TRUE(panel.tiles()[1]->button()->isChecked());
    EXPECT_TRUE(panel.form()->scrollArea_Face2D->isEnabled());
    EXPECT_TRUE(services.calls.isEmpty()) << services.calls.join(QLatin1Char(' ')).toStdString();

    // A file that matches no tile leaves the previous check; off disables the tiles.
    services.child.bIsFace2dOn = false;
    services.child.strLastFace2dFilePath = QStringLiteral("/elsewhere/x.json");
    emit services.scene.needUpdateTool();
    EXPECT_FALSE(panel.form()->enableSwitch->isChecked());
    EXPECT_TRUE(panel.tiles()[1]->button()->isChecked());
    EXPECT_FALSE(panel.form()->scrollArea_Face2D->isEnabled());
    EXPECT_TRUE(services.calls.isEmpty());
}

// The hot key: Control required, Shift/Alt/Keypad exactly as stored, one use per busy time,
// reported even when the device lacks the function.
TEST_F(Face2D, HotKeyTogglesTheSwitchOncePerBusyTime)
{
    installTwo();
    GlobalSettingController* settings = GlobalSettingController::singleton();
    settings->setHotkeyAllowFace2D(true);
    settings->setHotkeyFace2D(Qt::Key_F2, 0x04000000 | 0x02000000); // Ctrl + Shift + F2
    widgetFace2D panel;
    services.child.strLastFace2dFilePath = panel.tiles()[0]->getFilePath();
    QCheckBox* sw = panel.form()->enableSwitch;
    auto press = [&](int key, bool shift, bool control, bool alt, bool keypad) {
        emit services.hotkeys.globalKeyPressed(key, shift, control, alt, keypad);
    };
    auto idle = [&] { return waitUntil([&] { return !panel.isBusy(); }, 10000); };

    press(Qt::Key_F2, true, false, false, false); // no Control: ignored, not even busy
    EXPECT_FALSE(panel.isBusy());
    press(Qt::Key_F2, false, true, false, false); // Shift missing: busy, no toggle, no report
    EXPECT_TRUE(panel.isBusy());
    ASSERT_TRUE(idle());
    EXPECT_FALSE(sw->isChecked());
    EXPECT_TRUE(services.calls.isEmpty());

    press(Qt::Key_F2, true, true, true, false); // extra Alt: another action's hot key
    ASSERT_TRUE(idle());
    EXPECT_FALSE(sw->isChecked());
    EXPECT_TRUE(services.calls.isEmpty());

    press(Qt::Key_F2, true, true, false, false);
    press(Qt::Key_F2, true, true, false, false); // within the busy time: dropped
    ASSERT_TRUE(idle());
    EXPECT_TRUE(sw->isChecked());
    EXPECT_EQ(services.calls.count(QStringLiteral("sendHotKeyUsing(HotKey_Face2D)")), 1);
    EXPECT_EQ(services.calls.filter(QStringLiteral("enableFace2D")).size(), 1);

    services.calls.clear();
    services.supports = false; // reported, not toggled
    press(Qt::Key_F2, true, true, false, false);
    ASSERT_TRUE(idle());
    EXPECT_TRUE(sw->isChecked());
    EXPECT_EQ(services.calls, (QStringList{QStringLiteral("sendHotKeyUsing(HotKey_Face2D)")}));

    services.calls.clear();
    settings->setHotkeyAllowFace2D(false); // switched off: nothing
    services.supports = true;
    press(Qt::Key_F2, true, true, false, false);
    ASSERT_TRUE(idle());
    EXPECT_TRUE(services.calls.isEmpty());
    EXPECT_TRUE(sw->isChecked());
}

// Without the landmark model the download page says so, translated, in full, with the
// package to install, and offers no download (no server is configured that could bring it).
TEST_F(Face2D, TheMissingModelIsToldInTheLanguageShown)
{
    inEachLanguageAndSkin([](widgetFace2D& panel) {
        EXPECT_EQ(panel.form()->face2dEffectTabWidget->currentWidget(), panel.form()->beforeDownloadPage);
        QLabel* text = panel.form()->des01;
        ASSERT_TRUE(text->isVisible());
        EXPECT_FALSE(text->text().startsWith(QLatin1String("LAB_"))) << text->text().toStdString();
        EXPECT_TRUE(text->text().contains(QLatin1String("libdlib-data"))) << text->text().toStdString();
        EXPECT_TRUE(text->wordWrap());
        const QRect onPage(text->mapTo(panel.form()->beforeDownloadPage, QPoint(0, 0)),
                           QSize(text->width(), text->heightForWidth(text->width())));
        EXPECT_LE(onPage.bottom(), panel.form()->beforeDownloadPage->height() - 1);
        EXPECT_LE(text->heightForWidth(text->width()), text->height()) << text->text().toStdString();
        EXPECT_FALSE(panel.form()->btnStartDownload->isVisible());
    });
}

// The download page's button shows its whole text inside the panel, in English, German and
// Russian under either skin.
TEST_F(Face2D, DownloadButtonShowsItsWholeText)
{
    installLandmarkModel();
    inEachLanguageAndSkin([](widgetFace2D& panel) {
        QPushButton* button = panel.form()->btnStartDownload;
        ASSERT_TRUE(button->isVisible());
        ASSERT_FALSE(button->text().startsWith(QLatin1String("LAB_")));
        EXPECT_LE(button->sizeHint().width(), button->width()) << button->text().toStdString();
        // The skins pad the button's text by 10 px at either side.
        EXPECT_LE(button->fontMetrics().horizontalAdvance(button->text()), button->width() - 20);
        const QRect onPanel(button->mapTo(&panel, QPoint(0, 0)), button->size());
        EXPECT_GE(onPanel.left(), 0);
        EXPECT_LE(onPanel.right(), panel.width() - 1);
        EXPECT_LE(onPanel.bottom(), panel.height() - 1);
        // Its parent shows all of it.
        const QRect inParent = button->geometry();
        EXPECT_GE(inParent.left(), 0);
        EXPECT_LE(inParent.right(), button->parentWidget()->width() - 1);
        EXPECT_LE(inParent.bottom(), button->parentWidget()->height() - 1);
    });
}

// Captions: the translated label for a known term, the id itself for a term without
// translation, the name for an unknown term; long captions shrink to at most 11 points.
TEST_F(Face2D, TileCaptionsAreTranslatedAndFitted)
{
    EnglishLabels english;
    QCoreApplication::installTranslator(&english);
    struct Case {
        const char* name;
        const char* term;
        QString caption;
    } cases[] = {
        {"cat", "LAB_EFFECT_MODEL_CAT01", QStringLiteral("Cat")},
        {"angry", "LAB_EFFECT_MODEL_ANGRY", QStringLiteral("LAB_EFFECT_MODEL_ANGRY")},
        {"Sunglasses", "LAB_UNKNOWN", QStringLiteral("Sunglasses")},
        {"", "", QString()},
    };
    for (const Case& c : cases) {
        EffectItemInfo info;
        info.strName = QLatin1String(c.name);
        info.strNameTerm = QLatin1String(c.term);
        WidgetFace2dItem tile(info, nullptr);
        EXPECT_EQ(tile.button()->paintedText(), c.caption) << c.term;
    }
    QCoreApplication::removeTranslator(&english);

    EffectItemInfo shortName;
    shortName.strName = QStringLiteral("Hat");
    WidgetFace2dItem small(shortName, nullptr);
    EXPECT_EQ(small.button()->fittedPointSize(), 14);
    EffectItemInfo longName;
    longName.strName = QStringLiteral("An extremely long effect caption that never fits");
    WidgetFace2dItem large(longName, nullptr);
    EXPECT_EQ(large.button()->fittedPointSize(), 11);
    // A caption that needs exactly one step: wider than 92 at 14 points, within at 13.
    QFont font = large.button()->font();
    auto width = [&](const QString& text, int points) {
        font.setPointSize(points);
        return QFontMetricsF(font).horizontalAdvance(text);
    };
    QString mid;
    for (int n = 1; n < 40 && mid.isEmpty(); ++n) {
        const QString text(n, QLatin1Char('W'));
        if (width(text, 14) > 92.0 && width(text, 13) <= 92.0) {
            mid = text;
        }
    }
    if (!mid.isEmpty()) {
        EffectItemInfo midName;
        midName.strName = mid;
        WidgetFace2dItem tile(midName, nullptr);
        EXPECT_EQ(tile.button()->fittedPointSize(), 13) << mid.toStdString();
    }
}

// After a download that finished (here: nothing left to fetch), the panel rescans, shows the
// effect page and re-applies the children of the current scene whose effect is on.
TEST_F(Face2D, AFinishedDownloadShowsTheEffectsAndReappliesTheChildren)
{
    ASSERT_NE(Server::instance().port(), 0);
    widgetFace2D panel;
    EXPECT_EQ(panel.form()->face2dEffectTabWidget->currentWidget(), panel.form()->beforeDownloadPage);
    installTwo();
    writeFile(Server::instance().root() + QStringLiteral("/world/interaction/face/facelist.json"), R"({"effect":[]})");
    configureServers();
    SCENE_INFO scene;
    for (const char* id : {"c1", "c2", "c3"}) {
        SCENE_CHILD_INFO c;
        c.strChildId = QLatin1String(id);
        c.bIsFace2dOn = QByteArray(id) != "c2";
        scene.childList.append(c);
    }
    services.scenes = {SCENE_INFO(), scene};
    services.currentScene = 1;
    QMetaObject::invokeMethod(&panel, "on_btnStartDownload_clicked");
    EXPECT_EQ(panel.form()->face2dEffectTabWidget->currentWidget(), panel.form()->faceEffectPage);
    EXPECT_EQ(panel.tiles().size(), 2);
    EXPECT_EQ(messages, 0);
    EXPECT_EQ(services.calls, (QStringList{QStringLiteral("updateSceneChildInfo(c1,0)"),
                                           QStringLiteral("updateSceneChildInfo(c3,0)")}));
}

int main(int argc, char** argv)
{
    return ui::test::runWidgetTests(argc, argv);
}

#include "face2d_panel_test.moc"

TEST_F(Face2D, TheUsersSwitchOnAsksForAnImmediateResourceCheck)
{
    int requests = 0;
    ResourceCheckRequest::install([&] { ++requests; });
    installTwo();
    widgetFace2D panel;
    panel.form()->enableSwitch->setChecked(true); // a re-read: no request
    panel.form()->enableSwitch->setChecked(false);
    EXPECT_EQ(requests, 0);
    panel.form()->enableSwitch->click(); // on
    EXPECT_EQ(requests, 1);
    panel.form()->enableSwitch->click(); // off
    EXPECT_EQ(requests, 1);
    ResourceCheckRequest::install({});
}
