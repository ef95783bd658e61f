// Screenshots of the function side bar, the message boxes of every kind and the toast in both
// skins, in English, for a person to look at: <build>/ui-shots/<name>-<skin>.png. The test
// checks that every picture was written and is not blank. Every device panel of the side bar is
// also shot in both skins, in English, German, French, Russian and Japanese
// (panel<type>-<skin>-<language>.png), and its picture is checked: the skin's background,
// readable texts, combo boxes and their lists and scroll bars of the skin's kind, nothing beyond
// the panel's visible width and no overlapping rows. The phone cast dialog is shot and checked
// in the same languages (phonecast-<skin>-<language>.png).
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QStyle>
#include <QStyleOption>
#include <QTest>
#include <QTextDocument>
#include <QTranslator>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>

#include "ButtonTextFit.h"
#include "DialogSrtSource.h"
#include "DialogToast.h"
#include "EventWait.h"
#include "FakeSideBarServices.h"
#include "FakeSourceWindowServices.h"
#include "FunctionController.h"
#include "GlobalSettingController.h"
#include "MessageDialog.h"
#include "MessageDialogLarge.h"
#include "UiTestSupport.h"
#include "WidgetFunctionBtn.h"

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

// HSL lightness, 0 to 255.
int lightness(QRgb c)
{
    const int high = std::max({qRed(c), qGreen(c), qBlue(c)});
    const int low = std::min({qRed(c), qGreen(c), qBlue(c)});
    return (high + low) / 2;
}

// The most frequent colour of a part of a picture.
QRgb dominant(const QImage& image, const QRect& part)
{
    std::map<QRgb, int> counts;
    const QRect area = part & image.rect();
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            ++counts[image.pixel(x, y) | 0xff000000u];
        }
    }
    const auto most = std::max_element(counts.begin(), counts.end(),
                                       [](const auto& a, const auto& b) { return a.second < b.second; });
    return most == counts.end() ? 0 : most->first;
}

// The largest lightness difference between a pixel of the part and its dominant colour: how far
// the strongest stroke of a text stands out from what it lies on.
int strongestContrast(const QImage& image, const QRect& part)
{
    const int ground = lightness(dominant(image, part));
    int strongest = 0;
    const QRect area = part & image.rect();
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            strongest = std::max(strongest, std::abs(lightness(image.pixel(x, y)) - ground));
        }
    }
    return strongest;
}

QString describe(const QWidget* widget)
{
    QString text;
    if (auto label = qobject_cast<const QLabel*>(widget)) {
        text = label->text();
    } else if (auto button = qobject_cast<const QAbstractButton*>(widget)) {
        text = button->text();
    } else if (auto combo = qobject_cast<const QComboBox*>(widget)) {
        text = combo->currentText();
    }
    return QStringLiteral("%1 %2 \"%3\"").arg(QLatin1String(widget->metaObject()->className()), widget->objectName(), text);
}

// The part of a widget that shows, in the coordinates of root: its rectangle clipped by every
// ancestor up to root (a scroll area's viewport cuts what lies beyond its width).
QRect shownPart(const QWidget* widget, const QWidget* root)
{
    QRect part(widget->mapTo(root, QPoint(0, 0)), widget->size());
    for (const QWidget* up = widget->parentWidget(); up && up != root; up = up->parentWidget()) {
        part &= QRect(up->mapTo(root, QPoint(0, 0)), up->size());
    }
    return part & root->rect();
}

// The width the text of a button or the shown entry of a combo box takes (0 for other widgets),
// and the room it has there.
int textWidth(QWidget* widget)
{
    const QFontMetrics metrics(widget->font());
    if (auto combo = qobject_cast<QComboBox*>(widget)) {
        return metrics.horizontalAdvance(combo->currentText());
    }
    auto button = qobject_cast<QAbstractButton*>(widget);
    const bool drawsItsText = qobject_cast<QPushButton*>(widget) || widget->inherits("BYRadioBtn");
    return button && drawsItsText ? metrics.horizontalAdvance(button->text()) : 0;
}

int textRoom(QWidget* widget)
{
    if (auto combo = qobject_cast<QComboBox*>(widget)) {
        QStyleOptionComboBox option;
        option.initFrom(combo);
        option.editable = combo->isEditable();
        return combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo).width();
    }
    if (qobject_cast<QPushButton*>(widget)) {
        return widget->width() - 2 * button_text::kSkinPadding;
    }
    return widget->width();
}

bool isDescendant(const QWidget* widget, const QWidget* ancestor)
{
    for (const QWidget* up = widget->parentWidget(); up; up = up->parentWidget()) {
        if (up == ancestor) {
            return true;
        }
    }
    return false;
}

// What a part of a window shows (texts, combo boxes, buttons, sliders), checked in a shot of the
// whole window root: nothing reaches beyond the width its ancestors show, every text fits its
// widget and stands out from what it lies on, and no two of them lie over each other.
void checkShownControls(QWidget* root, QWidget* area, const QImage& shot)
{
        QList<QWidget*> shown;
    for (QWidget* child : area->findChildren<QWidget*>()) {
        const bool control = qobject_cast<QLabel*>(child) || qobject_cast<QComboBox*>(child)
            || qobject_cast<QAbstractButton*>(child) || qobject_cast<QSlider*>(child);
        if (control && child->isVisible() && !shownPart(child, root).isEmpty()) {
            shown << child;
        }
    }
    ASSERT_FALSE(shown.isEmpty());

    for (QWidget* widget : shown) {
        const QString what = describe(widget);
        const QRect part = shownPart(widget, root);
        auto label = qobject_cast<QLabel*>(widget);
        // Nothing reaches beyond the width its ancestors show, up to the panel: of a label,
        // the place its text takes.
        QRect whole(widget->mapTo(root, QPoint(0, 0)), widget->size());
        if (label && !label->text().isEmpty() && !label->wordWrap() && !Qt::mightBeRichText(label->text())) {
            const QSize text(QFontMetrics(label->font()).horizontalAdvance(label->text()), 1);
            const QRect room = label->contentsRect();
            const QRect placed = QStyle::alignedRect(label->layoutDirection(), label->alignment(),
                                                     text.boundedTo(room.size()), room);
            whole = QRect(label->mapTo(root, placed.topLeft()), QSize(placed.width(), widget->height()));
        }
        EXPECT_LE(part.left(), whole.left()) << "cut at the left: " << what.toStdString();
        EXPECT_GE(part.right(), whole.right()) << "cut at the right: " << what.toStdString();

        if (label && !label->text().isEmpty() && !Qt::mightBeRichText(label->text())) {
            // The whole text fits the label.
            const QRect room = label->contentsRect();
            const QFontMetrics metrics(label->font());
            if (label->wordWrap()) {
                const QRect needed = metrics.boundingRect(QRect(0, 0, room.width(), 100000),
                                                          int(label->alignment()) | Qt::TextWordWrap, label->text());
                EXPECT_LE(needed.height(), room.height() + 1) << "text cut: " << what.toStdString();
            } else {
                EXPECT_LE(metrics.horizontalAdvance(label->text()), room.width() + 1)
                    << "text cut: " << what.toStdString();
            }
        }
        // A push button's text fits inside the skin's padding, a tab's (drawn by the
        // button itself) its width, and a combo box's entry its text field.
        const int needed = textWidth(widget);
        if (needed > 0) {
            EXPECT_LE(needed, textRoom(widget) + 1) << "text cut: " << what.toStdString() << " (" << widget->font().pointSize() << " points, " << widget->width() << " px)";
        }

        // A text stands out from what it lies on: clearly while enabled, less while disabled.
        const bool errorHidden = widget->property("cssClass").toString() == QLatin1String("errorLabel")
            && !widget->isEnabled();
        const bool hasText = (label && !label->text().trimmed().isEmpty())
            || qobject_cast<QComboBox*>(widget)
            || (qobject_cast<QPushButton*>(widget) && !static_cast<QAbstractButton*>(widget)->text().isEmpty());
        if (hasText && !errorHidden) {
            const int contrast = strongestContrast(shot, part);
            EXPECT_GE(contrast, widget->isEnabled() ? 90 : 35) << "text contrast: " << what.toStdString();
        }
    }

    // Rows do not lie over each other.
    for (int i = 0; i < shown.size(); ++i) {
        for (int j = i + 1; j < shown.size(); ++j) {
            if (isDescendant(shown[i], shown[j]) || isDescendant(shown[j], shown[i])) {
                continue;
            }
            const QRect overlap = shownPart(shown[i], root) & shownPart(shown[j], root);
            EXPECT_FALSE(overlap.width() > 2 && overlap.height() > 2)
                << "overlap: " << describe(shown[i]).toStdString() << " and " << describe(shown[j]).toStdString();
        }
    }
}

// Loads the bundle's translation of a language into translator and installs it.
void installBundleTranslation(QTranslator& translator, const char* language)
{
    const QString qm =
        qEnvironmentVariable("LUMI_BUNDLE_DIR") + QStringLiteral("/Resources/Ts/%1.qm").arg(QLatin1String(language));
    ASSERT_TRUE(translator.load(qm)) << qm.toStdString();
    QCoreApplication::installTranslator(&translator);
}

class Screenshots : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        QDir().mkpath(kFolder);
        skin = QLatin1String(GetParam());
        qApp->setStyleSheet(lumi::builtInStyleSheet(skin));
        ASSERT_FALSE(qApp->styleSheet().isEmpty());
        ASSERT_NO_FATAL_FAILURE(installBundleTranslation(translator, "en_US"));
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
    LUMI_TRY_EXPECT_EQ(bar.width(), 268, 10000);
    LUMI_TRY_EXPECT_TRUE(!bar.deviceButtons()[3]->isVisible(), 10000); // 600 goes
    // The short waits before a picture let the posted layout and paint events settle; nothing
    // observable marks their end.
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
        QTest::qWait(30); // settling before the picture
        save(*box, QLatin1String(kind.name), skin);
    }
}

TEST_P(Screenshots, Toast)
{
    DialogToast toast;
    toast.setDesText(QStringLiteral("Complete the keystone correction setup before you can use this hotkey."));
    toast.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&toast));
    QTest::qWait(30); // settling before the picture
    save(toast, QStringLiteral("toast"), skin);
}

// The languages the panels are shot and checked in: English, and those with the longest words
// and other scripts.
const char* const kPanelLanguages[] = {"en_US", "de_DE", "fr_FR", "ru_RU", "ja_JP"};

// Every device panel of the side bar in the skin, in each of those languages.
TEST_P(Screenshots, EveryDevicePanelInTheSkinsColours)
{
    // The program tells the panels its skin when it loads the skin's style sheet.
    GlobalSettingController::singleton()->setStyleName(skin);
    const bool dark = skin == QLatin1String("Skin00");
    for (const char* language : kPanelLanguages) {
        QTranslator translation;
        if (QLatin1String(language) != QLatin1String("en_US")) {
            ASSERT_NO_FATAL_FAILURE(installBundleTranslation(translation, language));
        }
        auto services = std::make_shared<FakeSideBarServices>();
        services->setChild(true, 1, {100, 200, 300, 400, 500, 700, 800, 900});
        FunctionController bar;
        bar.setServices(services);
        bar.resize(268, 760);
        bar.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
        bar.initFunctionKey();
        emit services->needUpdateTool();
        LUMI_TRY_ASSERT_EQ(bar.width(), 268, 10000);
        int panels = 0;
        for (WidgetFunctionBtn* button : bar.deviceButtons()) {
            if (!button->isVisible()) {
                continue;
            }
            button->forceToCheck(true);
            LUMI_TRY_ASSERT_TRUE(button->panel() && button->panel()->isVisible(), 10000);
            QTest::qWait(100); // settling before the picture
            ++panels;
            QWidget* panel = button->panel();
            const QString name = QStringLiteral("panel%1-%2-%3").arg(button->type()).arg(skin, QLatin1String(language));
            SCOPED_TRACE(name.toStdString());
            const QImage shot = bar.grab().toImage().convertToFormat(QImage::Format_RGB32);
            const QRect panelPart = shownPart(panel, &bar);
            ASSERT_FALSE(panelPart.isEmpty());
            const QString file = QStringLiteral("%1/%2.png").arg(kFolder, name);
            QFile::remove(file);
            EXPECT_TRUE(shot.copy(panelPart).save(file)) << file.toStdString();

            // The panel lies on the skin's background.
            const int ground = lightness(dominant(shot, panelPart));
            if (dark) {
                EXPECT_LT(ground, 70) << "panel background";
            } else {
                EXPECT_GT(ground, 200) << "panel background";
            }

            checkShownControls(&bar, panel, shot);

            // Combo boxes and their lists, and scroll bars, have the skin's face.
            for (QComboBox* combo : panel->findChildren<QComboBox*>()) {
                if (!combo->isVisible()) {
                    continue;
                }
                const int face = lightness(dominant(shot, shownPart(combo, &bar)));
                EXPECT_TRUE(dark ? face < 100 : face > 150) << "combo face " << face << ": " << describe(combo).toStdString();
                if (!combo->isEnabled()) {
                    continue;
                }
                combo->showPopup();
                LUMI_TRY_ASSERT_TRUE(combo->view()->isVisible(), 5000);
                QTest::qWait(50); // settling before the picture
                const QImage list = combo->view()->grab().toImage().convertToFormat(QImage::Format_RGB32);
                const int listFace = lightness(dominant(list, list.rect()));
                EXPECT_TRUE(dark ? listFace < 100 : listFace > 150) << "list face " << listFace << ": " << describe(combo).toStdString();
                EXPECT_GE(strongestContrast(list, list.rect()), 90) << "list text: " << describe(combo).toStdString();
                combo->hidePopup();
                LUMI_TRY_EXPECT_TRUE(!combo->view()->isVisible(), 5000);
            }
            for (QScrollBar* bar_ : panel->findChildren<QScrollBar*>()) {
                if (!bar_->isVisible() || shownPart(bar_, &bar).isEmpty()) {
                    continue;
                }
                const int face = lightness(dominant(shot, shownPart(bar_, &bar)));
                EXPECT_TRUE(dark ? face < 100 : face > 150) << "scroll bar face " << face << ": " << bar_->objectName().toStdString();
            }
        }
        EXPECT_GE(panels, 7);
        QCoreApplication::removeTranslator(&translation);
    }
}

// The phone cast dialog in the skin, in each of those languages: every text shows whole, none
// runs past the strip it stands in (at the bottom too: the dialog has a fixed size), and
// nothing lies over anything else.
TEST_P(Screenshots, PhoneCastDialogInEveryCheckedLanguage)
{
    FakeSourceWindowServices services;
    services.skin = skin;
    for (const char* language : kPanelLanguages) {
        SCOPED_TRACE(language);
        QTranslator translation;
        if (QLatin1String(language) != QLatin1String("en_US")) {
            ASSERT_NO_FATAL_FAILURE(installBundleTranslation(translation, language));
        }
        DialogSrtSource dialog(nullptr);
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        LUMI_TRY_ASSERT_TRUE(dialog.imageIndex() > 0, 10000); // the ring has drawn a frame
        const QImage shot = dialog.grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QString file = QStringLiteral("%1/phonecast-%2-%3.png").arg(kFolder, skin, QLatin1String(language));
        QFile::remove(file);
        EXPECT_TRUE(shot.save(file)) << file.toStdString();
        EXPECT_EQ(dialog.size(), QSize(600, 686));

        checkShownControls(&dialog, &dialog, shot);
        // A text label shows its whole height too: no strip of the dialog cuts it at the bottom.
        for (QLabel* label : dialog.findChildren<QLabel*>()) {
            if (!label->isVisible() || label->text().isEmpty()) {
                continue;
            }
            const QRect whole(label->mapTo(&dialog, QPoint(0, 0)), label->size());
            EXPECT_EQ(shownPart(label, &dialog), whole) << "cut: " << describe(label).toStdString();
        }
        dialog.hide();
        QCoreApplication::removeTranslator(&translation);
    }
}

INSTANTIATE_TEST_SUITE_P(BothSkins, Screenshots, ::testing::Values("Skin00", "Skin01"));

} // namespace

int main(int argc, char** argv)
{
    return ui::test::runWidgetTests(argc, argv);
}
