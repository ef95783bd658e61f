// Keystone correction parameters and their private data objects.
#include <gtest/gtest.h>

#include <QRect>
#include <memory>
#include <type_traits>

#include "KeystoneCorrectionParamPrivate.h"
#include "VexaGstKeystoneCorrectionParam.h"

namespace {

using namespace Medora;

// Copy construction is ruled out at compile time for all three parameter classes, so a copy has to
// be made by default construction followed by assignment, as the copy test below does. Giving one
// of them a copy constructor breaks the build here.
static_assert(!std::is_copy_constructible_v<VexaGstKeystoneCorrectionBaseParam>);
static_assert(!std::is_copy_constructible_v<VexaGstKeystoneCorrectionRotationParam>);
static_assert(!std::is_copy_constructible_v<VexaGstKeystoneCorrectionPerspectiveParam>);
// Parameters and their private objects are both deleted through base pointers; without virtual
// destructors that would be undefined behaviour and the derived part would not be destroyed.
static_assert(std::has_virtual_destructor_v<VexaGstKeystoneCorrectionBaseParam>);
static_assert(std::has_virtual_destructor_v<KeystoneCorrectionBaseParamPrivate>);

// All eight coordinates differ, so a corner that is swapped, dropped or stored with x and y
// exchanged shows up in the comparison.
VexaGstQuad sampleQuad()
{
    VexaGstQuad q;
    q.topLeft = QPoint(10, 20);
    q.topRight = QPoint(300, 25);
    q.bottomLeft = QPoint(15, 200);
    q.bottomRight = QPoint(310, 190);
    return q;
}

// Compares with EXPECT, so one call reports every corner that differs instead of stopping at the
// first.
void expectQuad(const VexaGstQuad& a, const VexaGstQuad& b)
{
    EXPECT_EQ(a.topLeft, b.topLeft);
    EXPECT_EQ(a.topRight, b.topRight);
    EXPECT_EQ(a.bottomLeft, b.bottomLeft);
    EXPECT_EQ(a.bottomRight, b.bottomRight);
}

TEST(KeystoneParam, KindFollowsTheClassWhicheverConstructorBuiltIt)
{
    EXPECT_EQ(VexaGstKeystoneCorrectionRotationParam().getType(), KEYSTONE_CORRECTION_ROTATION);
    EXPECT_EQ(VexaGstKeystoneCorrectionRotationParam(1.5f, -2.0f).getType(), KEYSTONE_CORRECTION_ROTATION);
    EXPECT_EQ(VexaGstKeystoneCorrectionPerspectiveParam().getType(), KEYSTONE_CORRECTION_PERSPECTIVE);
    EXPECT_EQ(VexaGstKeystoneCorrectionPerspectiveParam(sampleQuad(), QRect(0, 0, 640, 480)).getType(),
              KEYSTONE_CORRECTION_PERSPECTIVE);
    // The numbers themselves are pinned: reordering the enumerators would pass the named
    // comparisons above and fail here.
    EXPECT_EQ(static_cast<int>(KEYSTONE_CORRECTION_ROTATION), 0);
    EXPECT_EQ(static_cast<int>(KEYSTONE_CORRECTION_PERSPECTIVE), 1);
    // The private classes set their kind in their own default constructors, without a public
    // object around them.
    EXPECT_EQ(KeystoneCorrectionRotationParamPrivate().getType(), KEYSTONE_CORRECTION_ROTATION);
    EXPECT_EQ(KeystoneCorrectionPerspectiveParamPrivate().getType(), KEYSTONE_CORRECTION_PERSPECTIVE);
}

TEST(KeystoneParam, StartValues)
{
    const VexaGstKeystoneCorrectionRotationParam rotation;
    // Exact comparison is fine for these floats: 0, 1.5 and -2 have exact binary representations.
    EXPECT_EQ(rotation.horizontal, 0.0f);
    EXPECT_EQ(rotation.vertical, 0.0f);
    const VexaGstKeystoneCorrectionRotationParam given(1.5f, -2.0f);
    EXPECT_EQ(given.horizontal, 1.5f);
    EXPECT_EQ(given.vertical, -2.0f);

    const VexaGstKeystoneCorrectionPerspectiveParam perspective;
    EXPECT_TRUE(perspective.getOutputRect().isNull());
    EXPECT_TRUE(perspective.getOutputRect().isEmpty());
    expectQuad(perspective.getQuad(), VexaGstQuad());
    const KeystoneCorrectionPerspectiveParamPrivate d;
    EXPECT_EQ(d.outputRect.left(), 0);
    EXPECT_EQ(d.outputRect.top(), 0);
    // QRect's right() is left + width - 1, so a null rectangle at 0 with width 0 gives -1;
    // bottom() follows in the same way.
    EXPECT_EQ(d.outputRect.right(), -1);
    EXPECT_EQ(d.outputRect.bottom(), -1);
    EXPECT_EQ(d.quad.bottomRight, QPoint(0, 0));

    // The origin is off zero so that a constructor keeping only the size would be caught.
    const VexaGstKeystoneCorrectionPerspectiveParam built(sampleQuad(), QRect(5, 6, 640, 480));
    expectQuad(built.getQuad(), sampleQuad());
    EXPECT_EQ(built.getOutputRect(), QRect(5, 6, 640, 480));
}

TEST(KeystoneParam, SettersStoreWhatTheyAreGiven)
{
    VexaGstKeystoneCorrectionPerspectiveParam p;
    p.setQuad(sampleQuad());
    p.setOutputRect(QRect(0, 0, 1920, 1080));
    expectQuad(p.getQuad(), sampleQuad());
    EXPECT_EQ(p.getOutputRect(), QRect(0, 0, 1920, 1080));
}

TEST(KeystoneParam, CopiesGoThroughDefaultConstructionAndAssignment)
{
    VexaGstKeystoneCorrectionRotationParam rotation(3.0f, -4.5f);
    VexaGstKeystoneCorrectionRotationParam rotationCopy;
    // Assignment to an existing object; writing this as an initialisation would need the missing
    // copy constructor.
    rotationCopy = rotation;
    EXPECT_EQ(rotationCopy.horizontal, 3.0f);
    EXPECT_EQ(rotationCopy.vertical, -4.5f);
    EXPECT_EQ(rotationCopy.getType(), KEYSTONE_CORRECTION_ROTATION);

    auto original = std::make_unique<VexaGstKeystoneCorrectionPerspectiveParam>(sampleQuad(), QRect(1, 2, 30, 40));
    VexaGstKeystoneCorrectionPerspectiveParam copy;
    copy = *original;
    // The source is overwritten before it is destroyed: a shared private object would then show
    // the empty quad, rather than depend on what freed memory happens to hold.
    original->setQuad(VexaGstQuad());
    original->setOutputRect(QRect());
    original.reset(); // the copy owns its own private object
    expectQuad(copy.getQuad(), sampleQuad());
    EXPECT_EQ(copy.getOutputRect(), QRect(1, 2, 30, 40));
    EXPECT_EQ(copy.getType(), KEYSTONE_CORRECTION_PERSPECTIVE);

    copy = copy; // self-assignment keeps everything
    expectQuad(copy.getQuad(), sampleQuad());
}

TEST(KeystoneParam, AssignmentThroughTheBaseClassCopiesNothing)
{
    VexaGstKeystoneCorrectionRotationParam target(1.0f, 2.0f);
    const VexaGstKeystoneCorrectionRotationParam source(7.0f, 8.0f);
    VexaGstKeystoneCorrectionBaseParam& base = target;
    // The static type selects the base class's assignment, so target keeps 1 and 2 instead of
    // taking 7 and 8.
    base = source;
    EXPECT_EQ(target.horizontal, 1.0f);
    EXPECT_EQ(target.vertical, 2.0f);

    VexaGstKeystoneCorrectionPerspectiveParam perspective(sampleQuad(), QRect(0, 0, 10, 10));
    VexaGstKeystoneCorrectionBaseParam& perspectiveBase = perspective;
    // The temporary dies at the end of this statement. Had its private pointer been taken over,
    // the checks below would read a freed object.
    perspectiveBase = VexaGstKeystoneCorrectionPerspectiveParam();
    expectQuad(perspective.getQuad(), sampleQuad());
    EXPECT_EQ(perspective.getType(), KEYSTONE_CORRECTION_PERSPECTIVE);
}

// A private object that counts its destruction.
class CountingPrivate : public KeystoneCorrectionBaseParamPrivate {
public:
    // The counter belongs to the caller and must outlive this object, since the destructor writes
    // to it.
    explicit CountingPrivate(int* destroyed)
        : KeystoneCorrectionBaseParamPrivate(KEYSTONE_CORRECTION_PERSPECTIVE)
        , m_destroyed(destroyed)
    {
    }
    ~CountingPrivate() override { ++*m_destroyed; }

private:
    int* m_destroyed;
};

TEST(KeystoneParam, DestroyingThroughTheBaseFreesThePrivateObject)
{
    int destroyed = 0;
    // The parameter takes ownership of the private object handed to it, so the test never deletes
    // that object itself.
    VexaGstKeystoneCorrectionBaseParam* param = new VexaGstKeystoneCorrectionBaseParam(new CountingPrivate(&destroyed));
    EXPECT_EQ(param->getType(), KEYSTONE_CORRECTION_PERSPECTIVE);
    delete param;
    // Exactly one: 0 would mean a leak, 2 a double delete.
    EXPECT_EQ(destroyed, 1);

    // The real kinds, deleted through the base class (leak checkers watch the rest).
    std::unique_ptr<VexaGstKeystoneCorrectionBaseParam> rotation(new VexaGstKeystoneCorrectionRotationParam(1, 1));
    std::unique_ptr<VexaGstKeystoneCorrectionBaseParam> perspective(new VexaGstKeystoneCorrectionPerspectiveParam());
    EXPECT_EQ(rotation->getType(), KEYSTONE_CORRECTION_ROTATION);
    EXPECT_EQ(perspective->getType(), KEYSTONE_CORRECTION_PERSPECTIVE);
}

} // namespace
