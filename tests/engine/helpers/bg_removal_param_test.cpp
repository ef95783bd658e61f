// Background removal parameters and effects: ranges, setters, validity lines, which effect
// each kind takes, and copies that own their effect.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <type_traits>

#include "LogCapture.h"
#include "VexaGstBgRemovalParam.h"

using lumi::test::LogCapture;
using namespace Medora;

// Copies go through default construction and assignment only.
static_assert(!std::is_copy_constructible<VexaGstBgRemovalChromaKeyParam>::value, "no copy constructor");
// These checks run at compile time. CopiesByAssignment below therefore first creates its targets
// and then assigns to them.
static_assert(!std::is_copy_constructible<VexaGstBgRemovalRtxParam>::value, "no copy constructor");
static_assert(!std::is_copy_constructible<VexaGstBgRemovalBlurEffect>::value, "no copy constructor");
static_assert(!std::is_copy_constructible<VexaGstBgRemovalTransparencyEffect>::value, "no copy constructor");

TEST(BgRemovalParams, Ranges)
{
    using Getter = void (*)(int&, int&, int&, int&);
    // The getters are called without an object. The first three numbers are the lower bound, the
    // upper bound and the default: similarity gives 0, 200 and 50, a new chroma key starts at 50,
    // and its setter refuses -1 and 201.
    const std::pair<Getter, std::array<int, 4>> rows[] = {
        {&VexaGstBgRemovalBlurEffect::getLevelSetting, {0, 100, 0, 1}},
        {&VexaGstBgRemovalChromaKeyParam::getSimilaritySetting, {0, 200, 50, 1}},
        {&VexaGstBgRemovalChromaKeyParam::getSmoothRangeSetting, {0, 100, 15, 1}},
        {&VexaGstBgRemovalChromaKeyParam::getColorSpillSetting, {0, 100, 60, 1}},
        {&VexaGstBgRemovalRtxParam::getAlphaThresholdSetting, {0, 255, 50, 1}},
    };
    for (const auto& [get, want] : rows) {
        // The number -9 appears in no expected row, so an output that the getter leaves unwritten
        // makes the comparison fail.
        std::array<int, 4> got{-9, -9, -9, -9};
        get(got[0], got[1], got[2], got[3]);
        EXPECT_EQ(got, want);
    }
    // New objects must start with the defaults reported by the range getters above, or the two
    // sources would disagree.
    VexaGstBgRemovalChromaKeyParam chroma;
    EXPECT_EQ(chroma.getType(), BG_REMOVAL_TYPE_CHROMA_KEY);
    EXPECT_EQ(chroma.getColor(), QColor(0, 177, 64, 255));
    EXPECT_EQ(chroma.getSimilarity(), 50);
    EXPECT_EQ(chroma.getSmoothRange(), 15);
    EXPECT_EQ(chroma.getColorSpill(), 60);
    VexaGstBgRemovalRtxParam rtx;
    EXPECT_EQ(rtx.getType(), BG_REMOVAL_TYPE_RTX);
    EXPECT_EQ(rtx.getAlphaThreshold(), 50);
    VexaGstBgRemovalBlurEffect blur;
    EXPECT_EQ(blur.getEffect(), BG_REMOVAL_EFFECT_BLUR);
    EXPECT_EQ(blur.getLevel(), 0);
    EXPECT_EQ(VexaGstBgRemovalTransparencyEffect().getEffect(), BG_REMOVAL_EFFECT_TRANSPARENCY);
}

TEST(BgRemovalParams, SettersRefuseOutOfRange)
{
    VexaGstBgRemovalChromaKeyParam chroma;
    VexaGstBgRemovalRtxParam rtx;
    VexaGstBgRemovalBlurEffect blur;
    // The std::function members hide which object a row works on, so one table can serve three
    // different classes.
    struct Row {
        const char* what;
        std::function<bool(int)> set;
        std::function<int()> get;
        int value;
        bool accepted;
    };
    // The setters are named here because several rows share each of them. They capture by
    // reference, so all rows act on the same three objects and a value accepted in one row is
    // still there in the next.
    auto similarity = [&](int v) { return chroma.setSimilarity(v); };
    auto smooth = [&](int v) { return chroma.setSmoothRange(v); };
    auto spill = [&](int v) { return chroma.setColorSpill(v); };
    auto alpha = [&](int v) { return rtx.setAlphaThreshold(v); };
    auto level = [&](int v) { return blur.setLevel(v); };
    // The rows probe the edges of each range. The alpha threshold also accepts -1, although its
    // range getter reports 0 to 255, while -2 is refused.
    const Row rows[] = {
        {"similarity", similarity, [&] { return chroma.getSimilarity(); }, 201, false},
        {"similarity", similarity, [&] { return chroma.getSimilarity(); }, -1, false},
        {"similarity", similarity, [&] { return chroma.getSimilarity(); }, 200, true},
        {"smooth", smooth, [&] { return chroma.getSmoothRange(); }, 101, false},
        {"smooth", smooth, [&] { return chroma.getSmoothRange(); }, 0, true},
        {"spill", spill, [&] { return chroma.getColorSpill(); }, 101, false},
        {"spill", spill, [&] { return chroma.getColorSpill(); }, 100, true},
        {"level", level, [&] { return blur.getLevel(); }, 101, false},
        {"level", level, [&] { return blur.getLevel(); }, 100, true},
        {"alpha", alpha, [&] { return rtx.getAlphaThreshold(); }, 256, false},
        {"alpha", alpha, [&] { return rtx.getAlphaThreshold(); }, -2, false},
        {"alpha", alpha, [&] { return rtx.getAlphaThreshold(); }, -1, true},
        {"alpha", alpha, [&] { return rtx.getAlphaThreshold(); }, 0, true},
    };
    for (const Row& row : rows) {
        // A refused call must leave the old value in place. Similarity 201 returns false and the
        // getter still says 50; then 200 returns true and the getter says 200.
        const int before = row.get();
        EXPECT_EQ(row.set(row.value), row.accepted) << row.what << " " << row.value;
        EXPECT_EQ(row.get(), row.accepted ? row.value : before) << row.what << " " << row.value;
    }
    // A default-constructed QColor is invalid, so it is refused and the default green stays. The
    // three-argument colour in the next check has alpha 255, hence equals the four-argument one
    // used earlier.
    EXPECT_FALSE(chroma.setColor(QColor()));
    EXPECT_EQ(chroma.getColor(), QColor(0, 177, 64));
    EXPECT_TRUE(chroma.setColor(QColor(10, 20, 30)));
    EXPECT_EQ(chroma.getColor(), QColor(10, 20, 30));
}

TEST(BgRemovalParams, ValidityLines)
{
    // An empty list of lines also means that the object is expected to be valid, so the row needs
    // no separate flag.
    struct Row {
        const char* what;
        std::function<bool()> check;
        QList<QPair<QString, QString>> lines; // (tag, text)
    };
    VexaGstBgRemovalChromaKeyParam bare;
    VexaGstBgRemovalRtxParam bareRtx;
    VexaGstBgRemovalChromaKeyParam ready;
    VexaGstBgRemovalTransparencyEffect transparency;
    ready.setEffect(&transparency);
    VexaGstBgRemovalRtxParam readyRtx;
    VexaGstBgRemovalBlurEffect blur;
    readyRtx.setEffect(&blur);
    VexaGstBgRemovalRtxParam ownThreshold;
    ownThreshold.setEffect(&blur);
    // The threshold -1 must count as valid too, not just be accepted by the setter.
    ownThreshold.setAlphaThreshold(-1);
    // Builds one expected (tag, text) pair in the same type as the captured lines, so that whole
    // lists can be compared.
    const auto tagged = [](const char* tag, const char* text) {
        return qMakePair(QString::fromLatin1(tag), QString::fromLatin1(text));
    };
    const Row rows[] = {
        {"chroma key without effect", [&] { return bare.isValid(); },
         {tagged("BgRemovalBaseParam", "Effect is not set."),
          tagged("BgRemovalChromaKeyParam", "Base settings are invalid.")}},
        {"rtx without effect", [&] { return bareRtx.isValid(); },
         {tagged("BgRemovalBaseParam", "Effect is not set."), tagged("BgRemovalRtxParam", "Base settings are invalid.")}},
        {"chroma key ready", [&] { return ready.isValid(); }, {}},
        {"rtx ready", [&] { return readyRtx.isValid(); }, {}},
        {"rtx own threshold", [&] { return ownThreshold.isValid(); }, {}},
        {"blur", [&] { return blur.isValid(); }, {}},
        {"transparency", [&] { return transparency.isValid(); }, {}},
    };
    for (const Row& row : rows) {
        // Each row gets its own capture, so warnings from an earlier row are not counted again.
        LogCapture log;
        // The result must be true exactly when no warning is expected.
        EXPECT_EQ(row.check(), row.lines.isEmpty()) << row.what;
        QList<QPair<QString, QString>> got;
        for (const auto& line : log.lines()) {
            // Lines of other levels are ignored. The kept ones are compared in order, so the base
            // class has to report the missing effect before the derived class reports invalid base
            // settings.
            if (line.level == QLatin1String("WARNING")) {
                EXPECT_EQ(line.function, QStringLiteral("isValid"));
                got.append(qMakePair(line.tag, line.text));
            }
        }
        EXPECT_EQ(got, row.lines) << row.what;
    }
}

TEST(BgRemovalParams, EffectPairingAndOwnership)
{
    VexaGstBgRemovalChromaKeyParam chroma;
    // The bogus address is never dereferenced. It shows that getEffect writes null when there is
    // no effect, instead of leaving the caller's pointer as it was.
    VexaGstBgRemovalBaseEffect* out = reinterpret_cast<VexaGstBgRemovalBaseEffect*>(0x1);
    EXPECT_EQ(chroma.getEffect(&out), -1);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(chroma.getEffect(), -1);
    // A null effect is refused; it is not a way to clear the current one.
    EXPECT_FALSE(chroma.setEffect(nullptr));

    {
        // The heap object lets the test end the life of the original before the parameter is read
        // again.
        auto transparency = std::make_unique<VexaGstBgRemovalTransparencyEffect>();
        EXPECT_TRUE(chroma.setEffect(transparency.get()));
    } // the caller's object is gone; the parameter keeps its own copy
    EXPECT_EQ(chroma.getEffect(), BG_REMOVAL_EFFECT_TRANSPARENCY);

    VexaGstBgRemovalBlurEffect blur;
    blur.setLevel(40);
    EXPECT_FALSE(chroma.setEffect(&blur)); // chroma key takes transparency only
    // The refused blur has not displaced the transparency effect attached before.
    EXPECT_EQ(chroma.getEffect(), BG_REMOVAL_EFFECT_TRANSPARENCY);

    VexaGstBgRemovalRtxParam rtx;
    EXPECT_TRUE(rtx.setEffect(&blur));
    blur.setLevel(90); // the attached copy does not follow
    VexaGstBgRemovalBaseEffect* copy = nullptr;
    // This form returns the kind and also hands out a new copy through the pointer, which the
    // caller must delete.
    EXPECT_EQ(rtx.getEffect(&copy), BG_REMOVAL_EFFECT_BLUR);
    ASSERT_NE(copy, nullptr);
    // The cast succeeds only if the copy kept its real class, although it travels as a base
    // pointer.
    auto* blurCopy = dynamic_cast<VexaGstBgRemovalBlurEffect*>(copy);
    ASSERT_NE(blurCopy, nullptr);
    // The level is 40, as it was when setEffect ran; the later 90 reached only the original.
    EXPECT_EQ(blurCopy->getLevel(), 40);
    blurCopy->setLevel(5); // nor does the handed-out copy change the parameter
    VexaGstBgRemovalBaseEffect* again = nullptr;
    // A second request gives another object, again with level 40, because the 5 went into the
    // first copy alone.
    rtx.getEffect(&again);
    EXPECT_EQ(dynamic_cast<VexaGstBgRemovalBlurEffect*>(again)->getLevel(), 40);
    EXPECT_NE(again, copy);
    // Both copies belong to the test, so each one is deleted, through its base class pointer.
    delete copy;
    delete again;
}

TEST(BgRemovalParams, CopiesByAssignment)
{
    VexaGstBgRemovalChromaKeyParam source;
    // All values differ from the defaults, so a member forgotten by the assignment would show:
    // similarity would read 50 instead of 7.
    source.setColor(QColor(1, 2, 3));
    source.setSimilarity(7);
    source.setSmoothRange(8);
    source.setColorSpill(9);
    VexaGstBgRemovalTransparencyEffect transparency;
    source.setEffect(&transparency);

    // The target lives on the heap so that it can be destroyed before the source is checked again.
    auto copy = std::make_unique<VexaGstBgRemovalChromaKeyParam>();
    *copy = source;
    EXPECT_EQ(copy->getColor(), QColor(1, 2, 3));
    EXPECT_EQ(copy->getSimilarity(), 7);
    EXPECT_EQ(copy->getSmoothRange(), 8);
    EXPECT_EQ(copy->getColorSpill(), 9);
    EXPECT_EQ(copy->getEffect(), BG_REMOVAL_EFFECT_TRANSPARENCY);
    EXPECT_TRUE(copy->isValid());
    copy.reset(); // destroying the copy leaves the source's effect alone
    EXPECT_EQ(source.getEffect(), BG_REMOVAL_EFFECT_TRANSPARENCY);
    // Self-assignment must keep the effect. An operator that deleted the old effect before copying
    // would lose it here.
    source = source;
    EXPECT_EQ(source.getEffect(), BG_REMOVAL_EFFECT_TRANSPARENCY);

    // Assigning a parameter without effect drops the target's effect.
    VexaGstBgRemovalRtxParam withEffect;
    VexaGstBgRemovalBlurEffect blur;
    withEffect.setEffect(&blur);
    withEffect.setAlphaThreshold(-1);
    VexaGstBgRemovalRtxParam empty;
    VexaGstBgRemovalRtxParam target;
    // The target starts without effect and with threshold 50, so both the blur and the -1 must
    // come from the assignment.
    target = withEffect;
    EXPECT_EQ(target.getEffect(), BG_REMOVAL_EFFECT_BLUR);
    EXPECT_EQ(target.getAlphaThreshold(), -1);
    // Going back the other way removes the blur and restores 50, so nothing of the former state
    // survives.
    target = empty;
    EXPECT_EQ(target.getEffect(), -1);
    EXPECT_EQ(target.getAlphaThreshold(), 50);

    // Assignment through the base class copies nothing.
    VexaGstBgRemovalBaseParam& base = target;
    // Both sides have the static type of the base class, so the derived operator is not chosen.
    // The source still carries a blur, yet the target stays at -1.
    base = static_cast<const VexaGstBgRemovalBaseParam&>(withEffect);
    EXPECT_EQ(target.getEffect(), -1);

    VexaGstBgRemovalBlurEffect level;
    level.setLevel(33);
    VexaGstBgRemovalBlurEffect other;
    // Effects follow the same pattern as parameters: create first, then assign, and the level 33
    // comes along.
    other = level;
    EXPECT_EQ(other.getLevel(), 33);
}
