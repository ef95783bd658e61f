/*
 * Builds the element that removes a camera picture's background and turns parameter objects into
 * that element's properties. createRemoveBackground has to succeed first: it sets m_element, which
 * goes into the pipeline, and m_target, which receives the properties. For chroma key both are the
 * same element, while for the RTX kind the target sits inside a bin. updateParam then checks the
 * kind, keeps a copy and hands it to the setter of that kind. The kept copy is what lets a chroma
 * key return when setKeyAppliedDownstream gives the keying back to this stage.
 */
#include "RemoveBackground.h"

#include "ElementDescriptor.h"
#include "GlslRepository.h"
#include "GraphHelper.h"
#include "GstRef.h"
#include "VexaGstLog.h"

#include <cmath>
#include <gst/base/gstbasetransform.h>

namespace Medora {
namespace VideoProcessing {

namespace {
const char* kTag = "RemoveBackground";

double srgbToLinear(double v)
{
    // Takes a channel scaled to 0..1. Dark values use the straight segment: 10/255 = 0.0392 gives
    // 0.0392 / 12.92 = 0.0030, while 128/255 = 0.502 takes the power branch and gives about 0.216.
    return v > 0.04045 ? std::pow((v + 0.055) / 1.055, 2.4) : v / 12.92;
}

double labCurve(double t)
{
    // The straight line avoids the cube root's endless slope near zero and meets it at the
    // threshold: 7.787 * 0.008856 + 0.137931 is about 0.2069, as is the cube root of 0.008856.
    return t > 0.008856 ? std::cbrt(t) : 7.787 * t + 0.137931;
}

// CIELAB (D65) of an sRGB colour: the chroma-key shader compares every pixel with it.
void toLab(const QColor& color, float lab[3])
{
    const double r = srgbToLinear(color.red() / 255.0);
    const double g = srgbToLinear(color.green() / 255.0);
    const double b = srgbToLinear(color.blue() / 255.0);
    // Each matrix row is divided by its own sum (the middle one is already 1), so white gives fx =
    // fy = fz = 1 and ends as L 100, a 0, b 0.
    const double fx = labCurve((0.4124564 * r + 0.3575761 * g + 0.1804375 * b) / 0.95047);
    const double fy = labCurve(0.2126729 * r + 0.7151522 * g + 0.0721750 * b);
    const double fz = labCurve((0.0193339 * r + 0.1191920 * g + 0.9503041 * b) / 1.08883);
    // Pure green (0, 255, 0) comes out at about L 87.7, a -86.2, b 83.2.
    lab[0] = static_cast<float>(116.0 * fy - 16.0);
    lab[1] = static_cast<float>(500.0 * (fx - fy));
    lab[2] = static_cast<float>(200.0 * (fy - fz));
}
} // namespace

RemoveBackground::~RemoveBackground()
{
    delete m_param;
    removeElement();
}

// Refuses to run while an element exists, so removeElement must come before a rebuild. m_type
// changes only where an element was made; a failed call leaves it as it was.
bool RemoveBackground::createRemoveBackground(VIDEO_OUTPUT output, BG_REMOVAL_TYPE type)
{
    if (m_element) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "background removal element is already created");
        return false;
    }
    if (type == BG_REMOVAL_TYPE_CHROMA_KEY && output == VIDEO_OUTPUT_OPENGL) {
        // Our key stage: it keys, or hands the camera's picture on untouched in whatever format
        // it comes while the key is applied further down.
        GstElement* stage = gst_element_factory_make("vexaglchromakey", nullptr);
        if (!stage) {
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to create the chroma-key stage");
            return false;
        }
        // The factory returns a floating reference. Sinking it makes it the stage's own, so a bin
        // that adds the element later takes a second reference instead of this one.
        m_element = GST_ELEMENT(gst_object_ref_sink(stage));
        m_target = m_element;
        m_type = BG_REMOVAL_TYPE_CHROMA_KEY;
        m_ownKeyStage = true;
        return true;
    }
    if (type == BG_REMOVAL_TYPE_CHROMA_KEY) {
        GstElement* shader = gst_element_factory_make("glshader", nullptr);
        GString* text = GlslRepository::createChromaKeyBackgroundRemovalShader();
        // Both are requested before the check, so whichever of the two was made has to be released
        // here.
        if (!shader || !text) {
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to create background removal bin");
            if (shader) {
                gst_object_unref(gst_object_ref_sink(shader));
            }
            if (text) {
                GlslRepository::freeShader(text);
            }
            return false;
        }
        g_object_set(shader, "fragment", text->str, nullptr);
        GlslRepository::freeShader(text);
        m_element = GST_ELEMENT(gst_object_ref_sink(shader));
        m_target = m_element;
        m_type = BG_REMOVAL_TYPE_CHROMA_KEY;
        return true;
    }
    if (type == BG_REMOVAL_TYPE_RTX) {
        QList<ElementDescriptor> list;
        // The position in this list matters: the third entry is fetched by index 2 below as the
        // property target. New elements go behind it, as the OpenGL pair does, or the index must
        // change too.
        list << ElementDescriptor(GraphHelper::getMixerDownloadName(output))
             << ElementDescriptor(QStringLiteral("videoconvert"))
             << ElementDescriptor(QStringLiteral("vexabackgroundremove"))
             << ElementDescriptor(GraphHelper::getMixerUploadName(output));
        if (output == VIDEO_OUTPUT_OPENGL) {
            ElementDescriptor caps(QStringLiteral("capsfilter"));
            caps.addProperty(QStringLiteral("caps"), "video/x-raw(memory:GLMemory), format=RGBA");
            list << ElementDescriptor(QStringLiteral("glcolorconvert")) << caps;
        }
        GstElement* bin = nullptr;
        if (!GraphHelper::createTransformElement(&bin, list) || !bin) {
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to create background removal bin");
            return false;
        }
        m_element = GST_ELEMENT(gst_object_ref_sink(bin));
        // Borrowed from the bin without a reference, so it is valid only as long as m_element
        // holds the bin.
        m_target = list.at(2).getElement();
        m_type = BG_REMOVAL_TYPE_RTX;
        return true;
    }
    VEXA_LOG(kTag, LOG_LEVEL_ERROR, "unhandled background removal type [%d]", static_cast<int>(type));
    return false;
}

bool RemoveBackground::updateParam(const VexaGstBgRemovalBaseParam* param)
{
    if (!param) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "background removal param is null");
        return false;
    }
    if (param->getType() != m_type) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "background removal type is not correct");
        return false;
    }
    // removeElement leaves m_type alone, so the kind can match although there is no element any
    // more.
    if (!m_element) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "background removal element is not created");
        return false;
    }
    if (m_type == BG_REMOVAL_TYPE_RTX) {
        // The copy is made before the old parameter is deleted, so a caller may pass in the very
        // pointer that getParam returned. The type check above is what makes the cast valid.
        auto* copy = new VexaGstBgRemovalRtxParam;
        *copy = *static_cast<const VexaGstBgRemovalRtxParam*>(param);
        delete m_param;
        m_param = copy;
        return setRtxParam(copy);
    }
    auto* copy = new VexaGstBgRemovalChromaKeyParam;
    *copy = *static_cast<const VexaGstBgRemovalChromaKeyParam*>(param);
    delete m_param;
    m_param = copy;
    return setChromaKeyParam(copy);
}

// Applies without storing: a key set directly here is not what appliedChromaKeyUniforms returns
// later, since that reads the copy kept by updateParam.
bool RemoveBackground::setChromaKeyParam(const VexaGstBgRemovalChromaKeyParam* param)
{
    if (!param || !m_target) {
        return false;
    }
    GstStructure* uniforms = chromaKeyUniforms(param);
    if (!uniforms) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "Failed to create chroma key background removal structure.");
        return false;
    }
    if (!m_ownKeyStage) {
        g_object_set(m_target, "uniforms", uniforms, nullptr);
    } else if (!m_keyDownstream) {
        g_object_set(m_target, "chroma-key", uniforms, nullptr); // else it stays idle
    }
    // The property call works on its own copy of the structure, so this one is freed on every
    // path, also when nothing was set.
    gst_structure_free(uniforms);
    return true;
}

GstStructure* RemoveBackground::chromaKeyUniforms(const VexaGstBgRemovalChromaKeyParam* param)
{
    if (!param) {
        return nullptr;
    }
    float key[3];
    toLab(param->getColor(), key);
    const int similarity = param->getSimilarity();
    const int smooth = param->getSmoothRange();
    // Similarity 20 with smooth range 10 gives min 20, max 30 and step 0.1; a smooth range of 0
    // gives step 0 instead of a division by zero. Each value must be a floating-point argument,
    // because the variadic call reads G_TYPE_FLOAT as a double.
    return gst_structure_new(
        "uniforms", "cb_chromakey_lab_l", G_TYPE_FLOAT, key[0], "cb_chromakey_lab_a", G_TYPE_FLOAT, key[1],
        "cb_chromakey_lab_b", G_TYPE_FLOAT, key[2], "cb_chromakeysimilarity_min", G_TYPE_FLOAT,
        static_cast<float>(similarity), "cb_chromakeysimilarity_max", G_TYPE_FLOAT,
        static_cast<float>(similarity + smooth), "cb_chromakeysmoothstep", G_TYPE_FLOAT,
        smooth == 0 ? 0.0F : static_cast<float>(1.0 / smooth), "cb_chromakeycolorspill", G_TYPE_FLOAT,
        static_cast<float>(param->getColorSpill() / 100.0), nullptr);
}

GstStructure* RemoveBackground::appliedChromaKeyUniforms() const
{
    // m_param survives removeElement, so after a rebuild it can be of another kind than the stage;
    // its own type is checked before the cast.
    if (m_type != BG_REMOVAL_TYPE_CHROMA_KEY || !m_param || m_param->getType() != BG_REMOVAL_TYPE_CHROMA_KEY) {
        return nullptr;
    }
    return chromaKeyUniforms(static_cast<const VexaGstBgRemovalChromaKeyParam*>(m_param));
}

void RemoveBackground::setKeyAppliedDownstream(bool downstream)
{
    if (m_type != BG_REMOVAL_TYPE_CHROMA_KEY || !m_element || downstream == m_keyDownstream) {
        return;
    }
    m_keyDownstream = downstream;
    if (m_ownKeyStage) {
        // The stage passes pictures through by itself while it has no key, and draws with one.
        GstStructure* uniforms = downstream ? nullptr : appliedChromaKeyUniforms();
        // Null uniforms clear the key. They also occur when the key comes back before any
        // parameter was applied, and the stage then goes on passing pictures through.
        g_object_set(m_element, "chroma-key", uniforms, nullptr);
        if (uniforms) {
            gst_structure_free(uniforms);
        }
        return;
    }
    GraphHelper::switchPassthrough(m_element, downstream);
}

bool RemoveBackground::setRtxParam(const VexaGstBgRemovalRtxParam* param)
{
    if (!param || !m_target) {
        return true;
    }
    g_object_set(m_target, "enable-background-remove", TRUE, nullptr);
    const int threshold = param->getAlphaThreshold();
    // -1 switches the custom threshold off; any other value is set together with its switch.
    if (threshold == -1) {
        g_object_set(m_target, "use-background-remove-threshold", FALSE, nullptr);
    } else {
        g_object_set(m_target, "use-background-remove-threshold", TRUE, "background-remove-threshold", threshold,
                     nullptr);
    }
    // getEffect hands over an object that is deleted below. Starting from null sends a parameter
    // without an effect to the plain mode.
    VexaGstBgRemovalBaseEffect* effect = nullptr;
    param->getEffect(&effect);
    if (effect && effect->getEffect() == BG_REMOVAL_EFFECT_BLUR) {
        // A level of 35 becomes a strength of 0.35.
        const int level = static_cast<VexaGstBgRemovalBlurEffect*>(effect)->getLevel();
        g_object_set(m_target, "background-remove-mode", 2, "background-remove-blur-strength",
                     static_cast<float>(level / 100.0), nullptr);
    } else {
        g_object_set(m_target, "background-remove-mode", 0, nullptr);
    }
    delete effect;
    return true;
}

GstElement* RemoveBackground::getElement()
{
    return m_element ? GST_ELEMENT(gst_object_ref(m_element)) : nullptr;
}

// May be called repeatedly. m_target goes too, as it points at the element or into its bin; m_type
// and m_param stay.
void RemoveBackground::removeElement()
{
    if (m_element) {
        gst_object_unref(m_element);
    }
    m_element = nullptr;
    m_target = nullptr;
    m_ownKeyStage = false;
}

bool RemoveBackground::isModelFolderUsable(const QString& folder)
{
    if (folder.isEmpty()) {
        return false;
    }
    // A throwaway element, never put in a pipeline: it is given the folder and asked whether the
    // model is ready, then released on return.
    const auto probe = GstRef<GstElement>::adopt(gst_element_factory_make("vexabackgroundremove", nullptr));
    if (!probe) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "the background removal element is not installed");
        return false;
    }
    g_object_set(probe.get(), "background-remove-model", folder.toUtf8().constData(), nullptr);
    gboolean ready = FALSE;
    g_object_get(probe.get(), "model-ready", &ready, nullptr);
    return ready;
}

// The folder is not remembered here, so it has to be set again after the element is rebuilt. An
// empty folder leaves the element's current model in place.
void RemoveBackground::setRtxBackgroundRemovalModelFolder(const QString& folder)
{
    if (folder.isEmpty() || !m_target || m_type != BG_REMOVAL_TYPE_RTX) {
        return;
    }
    g_object_set(m_target, "background-remove-model", folder.toUtf8().constData(), nullptr);
}

} // namespace VideoProcessing
} // namespace Medora
