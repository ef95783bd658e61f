// Descriptions of parameter objects for the log.
#include <gtest/gtest.h>

#include "ClassDescriptionHelper.h"
#include "VexaGstRenderer.h"

using Medora::ClassDescriptionHelper;
using namespace Medora;

namespace {
// Stands in as a non-null renderer for the pointer overload of toString. It passes QWIDGET to the
// base class, and the expected text prints that type as 0.
class FakeRenderer : public VexaGstRenderer {
public:
    FakeRenderer() : VexaGstRenderer(QWIDGET) {}
    void setVisible(bool) override {}
    // A default QSize is invalid (-1 by -1), which does no harm here because the expected text
    // carries only the type.
    QSize getSize() override { return {}; }
};
} // namespace

TEST(ClassDescriptions, Texts)
{
    // Left untouched, so its row pins the defaults; the colour 4294967295 is 0xFFFFFFFF in
    // decimal.
    VexaGstTextParam text;
    VexaGstTextParam styled;
    styled.family = QStringLiteral("Serif");
    styled.size = 12;
    // Expected as unsigned decimal, 4278255360; a signed 32-bit conversion would print a negative
    // number.
    styled.textColor = 0xFF00FF00u;
    styled.outline = true;
    styled.outlineColor = 16;
    styled.bold = true;
    styled.italic = true;
    styled.horizontalAlignment = VexaGstTextParam::ALIGN_RIGHT;
    styled.verticalAlignment = VexaGstTextParam::ALIGN_BOTTOM;
    // Set only to show that the description leaves the text itself out.
    styled.text = QStringLiteral("not shown");
    // A family name is the user's text: placeholders in it are not the description's own.
    VexaGstTextParam odd = styled;
    // With chained QString::arg calls the size 12 would replace the %1 inside this name, because
    // each call fills the lowest marker left.
    odd.family = QStringLiteral("Mono %2 %1 %9");
    VexaGstMarqueeParam marquee;
    VexaGstQuad quad;
    VexaGstQuad corners;
    // Eight different numbers, so swapped corners or coordinates change the text.
    corners.topLeft = {1, 2};
    corners.topRight = {3, 4};
    corners.bottomLeft = {5, 6};
    corners.bottomRight = {7, 8};
    FakeRenderer renderer;
    VexaGstKeystoneCorrectionRotationParam rotation(1.5f, 0.0f);
    VexaGstKeystoneCorrectionPerspectiveParam perspective;
    VexaGstBgRemovalChromaKeyParam chroma;
    VexaGstBgRemovalRtxParam rtx;
    rtx.setAlphaThreshold(-1);
    VexaGstBgRemovalBlurEffect blur;
    // The effect turns the last field into 1, where the chroma key row without one expects -1.
    rtx.setEffect(&blur);

    // The texts are built while this array is initialised, so every setting must come before it.
    // The casts on nullptr pick the overload, and the background removal one words null
    // differently.
    const std::pair<QString, const char*> rows[] = {
        {ClassDescriptionHelper::toString(text),
         "family: Sans, size: 32, text color: 4294967295, outline: 0, outline color: 0, bold: 0, italic: 0, "
         "horizontal alignment: 0, vertical alignment: 0"},
        {ClassDescriptionHelper::toString(styled),
         "family: Serif, size: 12, text color: 4278255360, outline: 1, outline color: 16, bold: 1, italic: 1, "
         "horizontal alignment: 2, vertical alignment: 2"},
        {ClassDescriptionHelper::toString(odd),
         "family: Mono %2 %1 %9, size: 12, text color: 4278255360, outline: 1, outline color: 16, bold: 1, "
         "italic: 1, horizontal alignment: 2, vertical alignment: 2"},
        {ClassDescriptionHelper::toString(marquee), "direction: 0, pixel per second 100"},
        {ClassDescriptionHelper::toString(quad),
         "Top Left:[0,0] Top Right:[0,0] Bottom Left:[0,0] Bottom Right:[0,0]"},
        {ClassDescriptionHelper::toString(corners),
         "Top Left:[1,2] Top Right:[3,4] Bottom Left:[5,6] Bottom Right:[7,8]"},
        {ClassDescriptionHelper::toString(static_cast<VexaGstRenderer*>(nullptr)), "NULL"},
        {ClassDescriptionHelper::toString(&renderer), "Renderer Type [0]"},
        {ClassDescriptionHelper::toString(static_cast<const VexaGstKeystoneCorrectionBaseParam*>(nullptr)), "NULL"},
        {ClassDescriptionHelper::toString(&rotation), "Keystone Correction Type [Rotation]. Horizontal 1.5 Vertical 0"},
        {ClassDescriptionHelper::toString(&perspective), "Keystone Correction Type [1]"},
        {ClassDescriptionHelper::toString(static_cast<const VexaGstBgRemovalBaseParam*>(nullptr)),
         "Input parameter is null."},
        {ClassDescriptionHelper::toString(&chroma),
         "Type: 0, ColorRGB: 0 177 64, Similarity: 50, Smooth range: 15, Color spill: 60, Effect: -1"},
        {ClassDescriptionHelper::toString(&rtx), "Type: 1, AlphaThreshold: -1, Effect: 1"},
    };
    for (const auto& [got, want] : rows) {
        // EXPECT_EQ does not stop the test, so one run reports every wrong row.
        EXPECT_EQ(got, QLatin1String(want));
    }
}
