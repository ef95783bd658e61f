// An owning holder for one reference to a GStreamer or GObject object: the reference is given
// back when the holder goes, so no early return or error path leaks it or drops it twice.
//
// Whether the holder takes over a reference or takes a new one is said where it is made:
//   auto pad = GstRef<GstPad>::adopt(gst_element_get_static_pad(element, "src")); // full ref
//   auto bus = GstRef<GstBus>::ref(borrowedBus);                                   // new ref
// A floating reference (a new element, a new pad) is sunk on adopt, so a holder always owns a
// full one. Hand a held object to a bin or an element with get(): gst_bin_add and
// gst_element_add_pad take their own reference, and the holder's is given back as usual. Use
// release() only for a call that takes over a full reference.
//
// The reference is given back with the type's own function: gst_mini_object_unref for the
// mini objects (caps, buffers, samples, messages, events, queries ...), gst_object_unref for
// GstObject-derived objects (elements, pads, bus, clock, device ...) and g_object_unref for
// other GObjects. Things that are freed rather than unreferenced (GstStructure, GstIterator,
// strings) are held with g_autoptr / g_autofree instead.
#pragma once

#include <gst/gst.h>

#include <cstddef>

// How a type's references are taken and given back. The general case is a GObject; the mini
// object types are listed below. A mini object type of another GStreamer library (an RTSP token,
// say) declares itself with LUMI_GST_REF_MINI_OBJECT(Type) before its first holder.
template <typename T>
struct GstRefTraits {
    static T* ref(T* p) { return static_cast<T*>(g_object_ref(p)); }
    static T* sink(T* p)
    {
        // g_object_ref_sink on a floating reference turns it into a full one without adding one.
        if (g_object_is_floating(p))
            g_object_ref_sink(p);
        return p;
    }
    static void unref(T* p)
    {
        if (GST_IS_OBJECT(p))
            gst_object_unref(p);
        else
            g_object_unref(p);
    }
};

template <typename T>
struct GstMiniObjectRefTraits {
    static T* ref(T* p) { return reinterpret_cast<T*>(gst_mini_object_ref(GST_MINI_OBJECT_CAST(p))); }
    static T* sink(T* p) { return p; }
    static void unref(T* p) { gst_mini_object_unref(GST_MINI_OBJECT_CAST(p)); }
};

#define LUMI_GST_REF_MINI_OBJECT(Type) \
    template <> \
    struct GstRefTraits<Type> : GstMiniObjectRefTraits<Type> {}

LUMI_GST_REF_MINI_OBJECT(GstCaps);
LUMI_GST_REF_MINI_OBJECT(GstBuffer);
LUMI_GST_REF_MINI_OBJECT(GstBufferList);
LUMI_GST_REF_MINI_OBJECT(GstSample);
LUMI_GST_REF_MINI_OBJECT(GstMessage);
LUMI_GST_REF_MINI_OBJECT(GstEvent);
LUMI_GST_REF_MINI_OBJECT(GstQuery);
LUMI_GST_REF_MINI_OBJECT(GstContext);
LUMI_GST_REF_MINI_OBJECT(GstTagList);
LUMI_GST_REF_MINI_OBJECT(GstToc);
LUMI_GST_REF_MINI_OBJECT(GstPromise);
LUMI_GST_REF_MINI_OBJECT(GstMemory);

template <typename T>
class GstRef {
public:
    GstRef() noexcept = default;
    GstRef(std::nullptr_t) noexcept {}
    ~GstRef() { reset(); }

    // Takes over a reference the caller owns (a full one, as the get_ functions return, or a
    // floating one, which is sunk). Null gives an empty holder.
    static GstRef adopt(T* p) { return GstRef(p ? GstRefTraits<T>::sink(p) : nullptr); }
    // Takes a new reference to an object the caller only borrows. Null gives an empty holder.
    static GstRef ref(T* p) { return GstRef(p ? GstRefTraits<T>::ref(p) : nullptr); }

    GstRef(GstRef&& other) noexcept : m_p(other.release()) {}
    GstRef& operator=(GstRef&& other) noexcept
    {
        if (this != &other) {
            T* taken = other.release();
            reset();
            m_p = taken;
        }
        return *this;
    }
    GstRef(const GstRef&) = delete;
    GstRef& operator=(const GstRef&) = delete;

    T* get() const noexcept { return m_p; }
    explicit operator bool() const noexcept { return m_p != nullptr; }

    // Hands the reference to the caller, who gives it back or passes it on; the holder is empty.
    T* release() noexcept
    {
        T* p = m_p;
        m_p = nullptr;
        return p;
    }
    // Gives the reference back now; the holder is empty.
    void reset() noexcept
    {
        if (T* p = release())
            GstRefTraits<T>::unref(p);
    }

private:
    explicit GstRef(T* p) noexcept : m_p(p) {}
    T* m_p = nullptr;
};
