// How the built-in skins draw the widgets that take their whole look from the skin: the error
// message that comes and goes without moving the layout, the picture labels and the toasts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <vector>

#include <QApplication>
#include <QDialog>
#include <QVBoxLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QRadioButton>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPalette>
#include <QRegularExpression>
#include <QSet>
#include <QTabBar>
#include <QTabWidget>
#include <QXmlStreamReader>

#include "DialogToast.h"
#include "NoticeToasts.h"
#include "SouceSettingWindow.h"
#include "SouceSettingWindowDualCam.h"
#include "SourceSelectedWindow.h"
#include "UiResources.h"

namespace {

const char* const kSkins[] = {"Skin00", "Skin01"};

QImage drawn(QWidget& widget)
{
    return widget.grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

// Pixels of the picture that pass the test.
template <typename Test>
int pixelsWhere(const QImage& image, Test test)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            count += test(QColor::fromRgba(image.pixel(x, y))) ? 1 : 0;
        }
    }
    return count;
}

// An error label is drawn red ("#e4002B") while enabled; disabled, it draws nothing at all but
// keeps its size, so that showing and hiding the message never moves the layout.
TEST(SkinLooks, ErrorLabelIsRedWhileEnabledAndInvisibleButInPlaceWhileDisabled)
{
    const QColor red(0xe4, 0x00, 0x2b);
    for (const char* skin : kSkins) {
        qApp->setStyleSheet(lumi::builtInStyleSheet(QLatin1String(skin)));
        QLabel message(QStringLiteral("Wrong format"));
        QLabel empty;
        for (QLabel* label : {&message, &empty}) {
            label->setProperty("cssClass", QStringLiteral("errorLabel"));
            label->resize(200, 24);
            label->ensurePolished();
        }
        EXPECT_EQ(message.palette().color(QPalette::Active, QPalette::WindowText), red) << skin;
        EXPECT_EQ(message.palette().color(QPalette::Disabled, QPalette::WindowText).alpha(), 0) << skin;

        const int redPixels = pixelsWhere(drawn(message), [](const QColor& c) {
            return c.alpha() > 0 && c.red() > 150 && c.green() < 80 && c.blue() < 100;
        });
        EXPECT_GE(redPixels, 10) << skin << ": the enabled message shows in red";
        const QSize shownSize = message.sizeHint();

        message.setEnabled(false);
        empty.setEnabled(false);
        EXPECT_EQ(drawn(message), drawn(empty)) << skin << ": the disabled message draws nothing";
        EXPECT_EQ(message.sizeHint(), shownSize) << skin;
    }
    qApp->setStyleSheet(QString());
}

// The Esc key of the window-mode toast and the language icon of the settings are labels without
// text whose picture comes from the skin.
TEST(SkinLooks, PictureLabelsShowTheSkinsPicture)
{
    const struct {
        const char* cssClass;
        QSize size;
    } labels[] = {{"escLabel", QSize(40, 28)}, {"languageLabel", QSize(21, 21)}};
    for (const char* skin : kSkins) {
        qApp->setStyleSheet(lumi::builtInStyleSheet(QLatin1String(skin)));
        for (const auto& l : labels) {
            QLabel label, plain;
            label.setProperty("cssClass", QLatin1String(l.cssClass));
            label.resize(l.size);
            plain.resize(l.size);
            const QImage picture = drawn(label);
            const QImage background = drawn(plain);
            ASSERT_EQ(picture.size(), background.size());
            int painted = 0;
            QSet<QRgb> colours;
            for (int y = 0; y < picture.height(); ++y) {
                for (int x = 0; x < picture.width(); ++x) {
                    painted += picture.pixel(x, y) != background.pixel(x, y) ? 1 : 0;
                    colours.insert(picture.pixel(x, y));
                }
            }
            // A picture over the label's background: a good part of the label, and a drawing
            // rather than one flat colour.
            EXPECT_GE(painted, l.size.width() * l.size.height() / 10) << skin << " " << l.cssClass;
            EXPECT_GE(colours.size(), 3) << skin << " " << l.cssClass;
        }
    }
    qApp->setStyleSheet(QString());
}

// The toasts: forms of a frameless dialog whose "borderWidget" and "innerWidget" (one pixel in)
// make its frame.
QStringList toastForms()
{
    QStringList names;
    const QDir forms(qEnvironmentVariable("LUMI_SOURCE_DIR") + QStringLiteral("/resources/forms/lumiscope"));
    const QRegularExpression dialog(QStringLiteral("<widget class=\"QDialog\" name=\"(\\w+)\""));
    for (const QString& file : forms.entryList({QStringLiteral("*.ui")}, QDir::Files, QDir::Name)) {
        QFile form(forms.filePath(file));
        if (!form.open(QIODevice::ReadOnly)) {
            ADD_FAILURE() << "cannot read " << file.toStdString();
            continue;
        }
        const QString text = QString::fromUtf8(form.readAll());
        const QRegularExpressionMatch top = dialog.match(text);
        if (top.hasMatch() && text.contains(QLatin1String("name=\"borderWidget\"")) &&
            text.contains(QLatin1String("name=\"innerWidget\""))) {
            names.append(top.captured(1));
        }
    }
    return names;
}

int lightness(const QColor& c)
{
    return (c.red() * 299 + c.green() * 587 + c.blue() * 114) / 1000;
}

// Every toast shows a 1-pixel frame around its inside and its text reads against the inside,
// whatever object name its owner gives it (the main window names its toasts itself); the dark
// skin's frame is #686868 around #323232.
TEST(SkinLooks, ToastsDrawTheirFrameAndReadableText)
{
    const struct {
        const char* form;
        std::function<QDialog*(QWidget*)> make;
    } toasts[] = {
        {"DialogToast",
         [](QWidget* parent) -> QDialog* {
             auto* toast = new DialogToast(parent);
             toast->setDesText(QStringLiteral("Hot key"));
             return toast;
         }},
        {"DialogMsgForNoRectWindowMode", [](QWidget* parent) -> QDialog* { return new DialogMsgForNoRectWindowMode(parent); }},
        {"DialogMsgForSnapshot",
         [](QWidget* parent) -> QDialog* {
             auto* toast = new DialogMsgForSnapshot(parent);
             toast->setPath(QStringLiteral("/home/user/Pictures"));
             return toast;
         }},
    };
    QStringList covered;
    for (const auto& t : toasts) {
        covered.append(QLatin1String(t.form));
    }
    QStringList forms = toastForms();
    forms.sort();
    covered.sort();
    EXPECT_EQ(forms.join(QLatin1Char(' ')).toStdString(), covered.join(QLatin1Char(' ')).toStdString())
        << "every toast form is checked here";

    for (const char* skin : kSkins) {
        QWidget window;
        window.setStyleSheet(lumi::builtInStyleSheet(QLatin1String(skin)));
        for (const auto& t : toasts) {
            const std::string where = std::string(skin) + " " + t.form;
            QDialog* toast = t.make(&window);
            toast->setObjectName(QStringLiteral("toastOfTheWindow"));
            const QImage shot = drawn(*toast);
            ASSERT_GE(shot.height(), 20) << where;
            const QColor edge = shot.pixelColor(0, shot.height() / 2);
            const QColor inside = shot.pixelColor(2, shot.height() / 2);
            EXPECT_EQ(edge.alpha(), 255) << where;
            EXPECT_EQ(inside.alpha(), 255) << where;
            EXPECT_NE(edge.rgb(), inside.rgb()) << where;
            const QList<QLabel*> labels = toast->findChildren<QLabel*>();
            ASSERT_FALSE(labels.isEmpty()) << where;
            for (const QLabel* label : labels) {
                EXPECT_GE(std::abs(lightness(label->palette().color(QPalette::WindowText)) - lightness(inside)), 100)
                    << where << " " << label->objectName().toStdString();
            }
            if (QLatin1String(skin) == QLatin1String("Skin00")) {
                EXPECT_EQ(edge.name(), QStringLiteral("#686868")) << where;
                EXPECT_EQ(inside.name(), QStringLiteral("#323232")) << where;
            }
            delete toast;
        }
    }
}

// The top-level style sheet a form gives its own window, and the window's object name.
QPair<QString, QString> formWindow(const QString& formFile)
{
    QFile form(formFile);
    if (!form.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "cannot read " << formFile.toStdString();
        return {};
    }
    QXmlStreamReader xml(&form);
    QString name;
    while (xml.readNextStartElement()) {
        if (xml.name() == QLatin1String("widget")) {
            name = xml.attributes().value(QLatin1String("name")).toString();
            // The window's own properties come before its first child widget.
            while (xml.readNextStartElement()) {
                if (xml.name() == QLatin1String("property") &&
                    xml.attributes().value(QLatin1String("name")) == QLatin1String("styleSheet")) {
                    return {name, xml.readElementText(QXmlStreamReader::IncludeChildElements)};
                }
                if (xml.name() == QLatin1String("widget")) {
                    return {name, QString()};
                }
                xml.skipCurrentElement();
            }
        } else if (xml.name() != QLatin1String("ui")) {
            xml.skipCurrentElement();
        }
    }
    return {name, QString()};
}

// The page tabs (tab widget of class "1") read on the window that holds them, in both skins: each
// tab's text stands out from the window's background (the window's own style sheet from its form,
// under the skin).
TEST(SkinLooks, PageTabsReadOnTheirWindows)
{
    const QDir forms(qEnvironmentVariable("LUMI_SOURCE_DIR") + QStringLiteral("/resources/forms/lumiscope"));
    const QRegularExpression pageTabs(
        QStringLiteral("<widget class=\"QTabWidget\"[^>]*>(?:(?!</widget>).)*?<property name=\"cssClass\"[^>]*>\\s*"
                       "<string[^>]*>1</string>"),
        QRegularExpression::DotMatchesEverythingOption);
    QStringList hosts;
    for (const QString& file : forms.entryList({QStringLiteral("*.ui")}, QDir::Files, QDir::Name)) {
        QFile form(forms.filePath(file));
        if (form.open(QIODevice::ReadOnly) && pageTabs.match(QString::fromUtf8(form.readAll())).hasMatch()) {
            hosts.append(forms.filePath(file));
        }
    }
    ASSERT_GE(hosts.size(), 2) << "the settings window and the phone cast dialog";

    for (const char* skin : kSkins) {
        QWidget window;
        window.setStyleSheet(lumi::builtInStyleSheet(QLatin1String(skin)));
        for (const QString& host : hosts) {
            const QPair<QString, QString> own = formWindow(host);
            const std::string where = std::string(skin) + " " + own.first.toStdString();
            QDialog dialog(&window);
            dialog.setObjectName(own.first);
            dialog.setStyleSheet(own.second);
            dialog.resize(500, 200);
            auto* tabs = new QTabWidget(&dialog);
            tabs->setProperty("cssClass", QStringLiteral("1"));
            tabs->addTab(new QWidget, QStringLiteral("General"));
            tabs->addTab(new QWidget, QStringLiteral("Hotkey"));
            tabs->setUsesScrollButtons(false);
            tabs->setGeometry(0, 0, 500, 200);
            dialog.show();
            QApplication::processEvents();
            const QImage shot = drawn(dialog);
            const QTabBar* bar = tabs->tabBar();
            const QPoint barAt = bar->mapTo(&dialog, QPoint(0, 0));
            // The window's background: right of the last tab, in the tab bar's row.
            const QColor background = shot.pixelColor(490, barAt.y() + bar->height() / 2);
            for (int tab = 0; tab < 2; ++tab) {
                // Inside the tab, clear of the window's frame and the tab's underline.
                const QRect area = bar->tabRect(tab).translated(barAt).adjusted(4, 4, -4, -6);
                int readable = 0;
                for (int y = area.top(); y <= area.bottom(); ++y) {
                    for (int x = area.left(); x <= area.right(); ++x) {
                        readable += std::abs(lightness(shot.pixelColor(x, y)) - lightness(background)) >= 90 ? 1 : 0;
                    }
                }
                EXPECT_GE(readable, 15) << where << " tab " << tab;
            }
        }
    }
}

// The settings window keeps its own dark background in both skins; its pages (in scroll areas)
// must not draw Qt's light default colours over it: the page stays dark, its texts and its
// lists' texts read light on it.
TEST(SkinLooks, SettingsPagesDrawOnTheWindowsDarkBackground)
{
    const QString formFile = qEnvironmentVariable("LUMI_SOURCE_DIR") +
                             QStringLiteral("/resources/forms/lumiscope/ApAboutSettingWindow.ui");
    const QPair<QString, QString> own = formWindow(formFile);
    ASSERT_EQ(own.first, QStringLiteral("ApAboutSettingWindow"));
    for (const char* skin : kSkins) {
        SCOPED_TRACE(skin);
        QWidget window;
        window.setStyleSheet(lumi::builtInStyleSheet(QLatin1String(skin)));
        QDialog dialog(&window);
        dialog.setObjectName(own.first);
        dialog.setStyleSheet(own.second);
        dialog.resize(500, 300);
        auto* scroll = new QScrollArea(&dialog);
        scroll->setGeometry(0, 0, 500, 300);
        scroll->setWidgetResizable(true);
        auto* page = new QWidget;
        auto* layout = new QVBoxLayout(page);
        auto* label = new QLabel(QStringLiteral("Language"));
        QFont big = label->font();
        big.setPointSize(20);
        label->setFont(big);
        auto* list = new QComboBox;
        list->setFont(big);
        list->addItem(QStringLiteral("Global / English"));
        list->setMinimumHeight(40);
        auto* choice = new QRadioButton(QStringLiteral("Dark mode"));
        choice->setFont(big);
        layout->addWidget(label);
        layout->addWidget(list);
        layout->addWidget(choice);
        layout->addStretch();
        scroll->setWidget(page);
        dialog.show();
        QApplication::processEvents();
        const QImage shot = drawn(dialog);

        // The page's empty part, below the widgets.
        const QColor background = shot.pixelColor(250, 280);
        EXPECT_LT(lightness(background), 80) << background.name().toStdString();
        // Texts: enough pixels far lighter than what lies under them.
        const auto readable = [&](QWidget* w, const QColor& under) {
            const QRect area(w->mapTo(&dialog, QPoint(0, 0)), w->size());
            int light = 0;
            for (int y = area.top() + 2; y < area.bottom() - 2; ++y) {
                for (int x = area.left() + 2; x < area.right() - 2; ++x) {
                    light += lightness(shot.pixelColor(x, y)) - lightness(under) >= 90 ? 1 : 0;
                }
            }
            return light;
        };
        EXPECT_GE(readable(label, background), 15);
        EXPECT_GE(readable(choice, background), 15);
        // The list's own face is dark too, with its text light on it.
        const QRect listArea(list->mapTo(&dialog, QPoint(0, 0)), list->size());
        const QColor face = shot.pixelColor(listArea.right() - 40, listArea.top() + 4);
        EXPECT_LT(lightness(face), 80) << face.name().toStdString();
        EXPECT_GE(readable(list, face), 15);

        // A page longer than the window: its scroll bar is no light strip either.
        page->setMinimumHeight(900);
        QApplication::processEvents();
        QScrollBar* bar = scroll->verticalScrollBar();
        ASSERT_TRUE(bar->isVisible());
        const QImage scrolled = drawn(dialog);
        const QRect barArea(bar->mapTo(&dialog, QPoint(0, 0)), bar->size());
        const int lightPixels = pixelsWhere(scrolled.copy(barArea), [](const QColor& c) { return lightness(c) >= 160; });
        EXPECT_LT(lightPixels, barArea.width() * barArea.height() / 10);
    }
}

// The source dialogs keep their own dark background (#1e1e1e) in both skins: every text label
// on them reads light, and their lists have a dark face with light text.
TEST(SkinLooks, SourceDialogsDrawReadableOnTheirDarkBackground)
{
    const std::vector<std::pair<const char*, std::function<QDialog*(QWidget*)>>> dialogs = {
        {"SouceSettingWindow", [](QWidget* parent) { return new SouceSettingWindow(parent); }},
        {"SouceSettingWindowDualCam", [](QWidget* parent) { return new SouceSettingWindowDualCam(parent); }},
        {"SourceSelectedWindow", [](QWidget* parent) { return new SourceSelectedWindow(parent); }},
    };
    for (const char* skin : kSkins) {
        for (const auto& entry : dialogs) {
            const std::string where = std::string(skin) + " " + entry.first;
            QWidget window;
            window.setStyleSheet(lumi::builtInStyleSheet(QLatin1String(skin)));
            QDialog* dialog = entry.second(&window);
            dialog->show();
            QApplication::processEvents();
            const QImage shot = drawn(*dialog);
            // The dialog's own background shows in its top-left corner.
            const QColor background = shot.pixelColor(0, 0);
            ASSERT_LT(lightness(background), 60) << where;
            const auto lightOn = [&](QWidget* w, const QColor& under) {
                const QRect area(w->mapTo(dialog, QPoint(0, 0)), w->size());
                int light = 0;
                for (int y = area.top() + 1; y < area.bottom(); ++y) {
                    for (int x = area.left() + 1; x < area.right(); ++x) {
                        light += lightness(shot.pixelColor(x, y)) - lightness(under) >= 90 ? 1 : 0;
                    }
                }
                return light;
            };
            int labels = 0;
            for (QLabel* label : dialog->findChildren<QLabel*>()) {
                if (!label->isVisibleTo(dialog) || label->text().trimmed().isEmpty() ||
                    label->property("cssClass").isValid() || label->width() < 20 || label->height() < 10) {
                    continue;
                }
                ++labels;
                EXPECT_GE(lightOn(label, background), 10) << where << " " << label->objectName().toStdString();
            }
            for (QComboBox* list : dialog->findChildren<QComboBox*>()) {
                if (!list->isVisibleTo(dialog)) {
                    continue;
                }
                list->addItem(QStringLiteral("1920 x 1080"));
                list->setCurrentIndex(0);
                QApplication::processEvents();
                const QImage again = drawn(*dialog);
                const QRect area(list->mapTo(dialog, QPoint(0, 0)), list->size());
                const QColor face = again.pixelColor(area.right() - 30, area.top() + 4);
                EXPECT_LT(lightness(face), 80) << where << " " << list->objectName().toStdString();
            }
            EXPECT_GT(labels, 0) << where;
            delete dialog;
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    qunsetenv("DISPLAY");
    QApplication app(argc, argv);
    lumi::initUiResources();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
