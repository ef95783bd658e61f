// The owning reference holder: every way of making, moving and emptying one leaves the object's
// reference count where a hand-written ref/unref pair would, for each kind of object it holds.
#include <gtest/gtest.h>

#include <gst/gst.h>

#include <utility>

#include "GstRef.h"

namespace {

// Each kind makes an object with one full reference owned by the test and reads its count
// straight from the object, not through the holder.
struct GstObjectKind {
    using Type = GstElement;
    static Type* make() { return GST_ELEMENT(gst_object_ref_sink(gst_bin_new(nullptr))); }
    static int count(Type* p) { return static_cast<int>(G_OBJECT(p)->ref_count); }
    static void ref(Type* p) { gst_object_ref(p); }
    static void unref(Type* p) { gst_object_unref(p); }
};

struct PlainGObjectKind {
    using Type = GObject;
    static Type* make() { return G_OBJECT(g_object_new(G_TYPE_OBJECT, nullptr)); }
    static int count(Type* p) { return static_cast<int>(p->ref_count); }
    static void ref(Type* p) { g_object_ref(p); }
    static void unref(Type* p) { g_object_unref(p); }
};

struct CapsKind {
    using Type = GstCaps;
    static Type* make() { return gst_caps_new_empty_simple("video/x-raw"); }
    static int count(Type* p) { return GST_MINI_OBJECT_REFCOUNT_VALUE(p); }
    static void ref(Type* p) { gst_caps_ref(p); }
    static void unref(Type* p) { gst_caps_unref(p); }
};

struct BufferKind {
    using Type = GstBuffer;
    static Type* make() { return gst_buffer_new(); }
    static int count(Type* p) { return GST_MINI_OBJECT_REFCOUNT_VALUE(p); }
    static void ref(Type* p) { gst_buffer_ref(p); }
    static void unref(Type* p) { gst_buffer_unref(p); }
};

struct SampleKind {
    using Type = GstSample;
    static Type* make() { return gst_sample_new(nullptr, nullptr, nullptr, nullptr); }
    static int count(Type* p) { return GST_MINI_OBJECT_REFCOUNT_VALUE(p); }
    static void ref(Type* p) { gst_sample_ref(p); }
    static void unref(Type* p) { gst_sample_unref(p); }
};

template <typename Kind>
class GstRefTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { gst_init(nullptr, nullptr); }
};

using Kinds = ::testing::Types<GstObjectKind, PlainGObjectKind, CapsKind, BufferKind, SampleKind>;
TYPED_TEST_SUITE(GstRefTest, Kinds);

// In every case the test keeps a reference of its own, so the count shows exactly how many the
// holders took and gave back; at the end only the test's one is left.
TYPED_TEST(GstRefTest, AdoptTakesOverAReferenceAndGivesItBackOnce)
{
    using K = TypeParam;
    auto* obj = K::make();
    K::ref(obj); // the reference the holder takes over
    {
        auto held = GstRef<typename K::Type>::adopt(obj);
        EXPECT_EQ(held.get(), obj);
        EXPECT_TRUE(held);
        EXPECT_EQ(K::count(obj), 2);
    }
    EXPECT_EQ(K::count(obj), 1);
    K::unref(obj);
}

TYPED_TEST(GstRefTest, RefTakesANewReferenceAndGivesItBack)
{
    using K = TypeParam;
    auto* obj = K::make();
    {
        auto held = GstRef<typename K::Type>::ref(obj);
        EXPECT_EQ(held.get(), obj);
        EXPECT_EQ(K::count(obj), 2);
    }
    EXPECT_EQ(K::count(obj), 1);
    K::unref(obj);
}

TYPED_TEST(GstRefTest, MovingCarriesTheOneReference)
{
    using K = TypeParam;
    using Ref = GstRef<typename K::Type>;
    auto* obj = K::make();
    auto* other = K::make();
    {
        Ref first = Ref::ref(obj);
        Ref second(std::move(first));
        EXPECT_FALSE(first);
        EXPECT_EQ(first.get(), nullptr);
        EXPECT_EQ(second.get(), obj);
        EXPECT_EQ(K::count(obj), 2);

        // Assigning over a holder gives back what it held and takes the moved reference.
        Ref third = Ref::ref(other);
        EXPECT_EQ(K::count(other), 2);
        third = std::move(second);
        EXPECT_EQ(K::count(other), 1);
        EXPECT_FALSE(second);
        EXPECT_EQ(third.get(), obj);
        EXPECT_EQ(K::count(obj), 2);

        // Moving into an empty holder gives nothing back.
        Ref fourth;
        fourth = std::move(third);
        EXPECT_EQ(fourth.get(), obj);
        EXPECT_EQ(K::count(obj), 2);
    }
    EXPECT_EQ(K::count(obj), 1);
    EXPECT_EQ(K::count(other), 1);
    K::unref(obj);
    K::unref(other);
}

TYPED_TEST(GstRefTest, ResetGivesBackNowAndReleaseHandsTheReferenceOut)
{
    using K = TypeParam;
    using Ref = GstRef<typename K::Type>;
    auto* obj = K::make();
    {
        Ref held = Ref::ref(obj);
        held.reset();
        EXPECT_FALSE(held);
        EXPECT_EQ(K::count(obj), 1);
        held.reset(); // an empty holder has nothing to give back
        EXPECT_EQ(K::count(obj), 1);
    }
    EXPECT_EQ(K::count(obj), 1);

    typename K::Type* handedOut = nullptr;
    {
        Ref held = Ref::ref(obj);
        handedOut = held.release();
        EXPECT_FALSE(held);
        EXPECT_EQ(K::count(obj), 2);
    }
    EXPECT_EQ(handedOut, obj);
    EXPECT_EQ(K::count(obj), 2); // the released reference is the caller's now
    K::unref(handedOut);
    EXPECT_EQ(K::count(obj), 1);
    K::unref(obj);
}

TYPED_TEST(GstRefTest, NullMakesAnEmptyHolder)
{
    using Ref = GstRef<typename TypeParam::Type>;
    const Ref made[] = {Ref(), Ref(nullptr), Ref::adopt(nullptr), Ref::ref(nullptr)};
    for (const Ref& held : made) {
        EXPECT_FALSE(held);
        EXPECT_EQ(held.get(), nullptr);
    }
}

// A new element's floating reference becomes the holder's full one; a bin given the element
// takes a reference of its own, so the element lives on with the bin after the holder goes.
TEST(GstRefFloating, AdoptSinksAFloatingReferenceAndABinTakesItsOwn)
{
    gst_init(nullptr, nullptr);
    GstElement* parent = GST_ELEMENT(gst_object_ref_sink(gst_bin_new("parent")));
    GstElement* child = gst_bin_new("child");
    ASSERT_TRUE(g_object_is_floating(child));
    gpointer watch = child;
    g_object_add_weak_pointer(G_OBJECT(child), &watch);
    {
        auto held = GstRef<GstElement>::adopt(child);
        EXPECT_FALSE(g_object_is_floating(child));
        EXPECT_EQ(G_OBJECT(child)->ref_count, 1u);
        ASSERT_TRUE(gst_bin_add(GST_BIN(parent), held.get()));
        EXPECT_EQ(G_OBJECT(child)->ref_count, 2u);
        EXPECT_EQ(GST_OBJECT_PARENT(child), GST_OBJECT(parent));
    }
    ASSERT_NE(watch, nullptr);
    EXPECT_EQ(G_OBJECT(child)->ref_count, 1u);
    gst_object_unref(parent);
    EXPECT_EQ(watch, nullptr); // the bin's reference was the last one
}

} // namespace
