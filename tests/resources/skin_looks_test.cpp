// How the built-in skins draw the labels that take their whole look from the skin: the error
// message that comes and goes without moving the layout, and the picture labels.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPalette>
#include <QSet>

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

} // namespace

int main(int argc, char** argv)
{
    qunsetenv("DISPLAY");
    QApplication app(argc, argv);
    lumi::initUiResources();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
