// CPU cost of a camera's picture stages, measured against the plain camera in the same run:
//
//   plain:     a 1920x1080 YUY2 test camera in the picture-in-picture graph (1920x1080,
//              OpenGL, preview off), created as the application creates its cameras: with the
//              transformation stage (the region pass on the GPU) in its branch; the upload's
//              colour conversion makes the frame RGBA, the transformation passes it through
//   keystone:  the same camera with perspective keystone correction on (a tilted quadrilateral;
//              warped in the transformation pass, the keystone element passing frames through;
//              the pass takes the camera's YUY2 frame and converts it on the way, the upload's
//              colour conversion passing it through: one full-frame pass, as plain has)
//   chromakey: the same camera with chroma-key background removal on (keyed in the
//              transformation pass, the chroma-key stage handing the camera's YUY2 frame on
//              untouched, the pass converting it on the way: one full-frame pass, as plain has)
//   keyown:    the same, with the chroma-key stage keying in a pass of its own, as the branch
//              has it while a face effect element sits between the stage and the transformation
//              (the peer of chromakey: the key taken back from the transformation pass here; the
//              transformation then draws the keyed frame in a second pass)
//   segment:   the same camera with the model-based removal, background transparent (the kind
//              that colour and picture replacement use; they are laid behind it later)
//   segblur:   the same camera with the model-based removal, background blurred
//
// Each round switches the one running camera to a configuration, lets it settle for 1 s, then
// measures for kMeasureMs the process's CPU time (user + system) per frame leaving the mixer.
// The order of the configurations turns every round; the first two rounds are warm-up; medians
// and the spread (minimum, maximum) are printed, with each stage's median over the plain one,
// the frames counted (leaving the mixer, leaving the camera, reaching the mixer) and the share
// of the camera's frames that reach the mixer ("kept"); for the segmentation kinds also the share
// of the frames entering the removal stage that leave it. What the transformation pass takes
// (YUY2 or RGBA) and whether it draws is printed for each configuration, at the end of its
// last measured window.
//
// Like with like: the mixer sends its frames at its rate whatever reaches it, while the camera's
// branch drops frames (a leaky queue) when it falls behind, so a configuration that drops more
// would do less work per output frame and look cheaper. Camera and mixer therefore run at a rate
// the branch keeps up with on a software renderer (10/1 unless given), and a configuration whose
// kept share falls below 95 % is marked as not comparable. The same holds for the camera itself:
// on a loaded machine it delivers fewer frames than its rate (the branch holds it back), which
// the kept share does not see, so a configuration whose camera delivered below 95 % of its rate
// is marked as not comparable too.
//
// Usage: ../tests/support/run-xvfb.sh bench/bin/bench_camera_features [rounds, default 8] [frame rate, default 10]
// LUMI_BENCH_CONFIGS (names separated by commas, e.g. "plain,keystone") measures only those
// configurations, to profile one against another; the default is all of them.
// Targets: keystone and chroma key at most 1.15x the plain camera's CPU per frame, the
// segmentation kinds at most 2.0x.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QVector>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <gst/base/gstbasetransform.h>
#include <gst/gst.h>
#include <sys/resource.h>

#include "VexaGstBgRemovalParam.h"
#include "VexaGstDeviceMonitor.h"
#include "VexaGstKeystoneCorrectionParam.h"
#include "VexaGstPipGraph.h"
#include "VexaGstStreamCore.h"
#include "VideoCaptureSource.h"

namespace {

constexpr int kWarmUp = 2;
constexpr int kSettleMs = 1000;
constexpr int kMeasureMs = 5000;
const QSize kSize(1920, 1080);
constexpr double kKeptFloor = 95.0; // per cent of the camera's frames reaching the mixer (a frame or two in flight at the window's edges aside)

enum Config { kPlain = 0, kKeystone, kChromaKey, kKeyOwnPass, kSegment, kSegmentBlur, kConfigs };
const char* kNames[kConfigs] = {"plain", "keystone", "chromakey", "keyown", "segment", "segblur"};
const double kTargets[kConfigs] = {1.0, 1.15, 1.15, 0.0, 2.0, 2.0}; // 0: no target of its own

double cpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0
           + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
}

class BenchGraph : public VexaGstPipGraph {
public:
    using VexaGstPipGraph::VexaGstPipGraph;
    GstElement* videoTee() const { return m_videoTee; }
    GstElement* pipeline() const { return m_pipeline; }
};

// The graph's element made by a factory (the first found), with a reference; null when none.
GstElement* findElement(GstElement* bin, const char* factory)
{
    GstElement* found = nullptr;
    GstIterator* it = gst_bin_iterate_recurse(GST_BIN(bin));
    GValue item = G_VALUE_INIT;
    while (!found && gst_iterator_next(it, &item) == GST_ITERATOR_OK) {
        auto* element = GST_ELEMENT(g_value_get_object(&item));
        GstElementFactory* made = gst_element_get_factory(element);
        if (made && g_str_equal(GST_OBJECT_NAME(made), factory)) {
            found = GST_ELEMENT(gst_object_ref(element));
        }
        g_value_reset(&item);
    }
    g_value_unset(&item);
    gst_iterator_free(it);
    return found;
}

std::atomic<int> g_frames{0};
std::atomic<int> g_cameraFrames{0};
std::atomic<int> g_mixedFrames{0};
// Frames into and out of the removal stage itself (the segmentation kinds).
std::atomic<int> g_stageIn{0};
std::atomic<int> g_stageOut{0};

// What the transformation pass takes and whether it draws ("YUY2, drawn"), or "-" without one.
QByteArray transformationInput(GstElement* pipeline)
{
    GstElement* transformation = findElement(pipeline, "vexagltransformation");
    if (!transformation) {
        return QByteArrayLiteral("-");
    }
    QByteArray text("?");
    GstPad* pad = gst_element_get_static_pad(transformation, "sink");
    if (GstCaps* caps = pad ? gst_pad_get_current_caps(pad) : nullptr) {
        const gchar* format = gst_structure_get_string(gst_caps_get_structure(caps, 0), "format");
        text = format ? QByteArray(format) : QByteArrayLiteral("?");
        gst_caps_unref(caps);
    }
    if (pad) {
        gst_object_unref(pad);
    }
    text += gst_base_transform_is_passthrough(GST_BASE_TRANSFORM(transformation)) ? ", passed through" : ", drawn";
    gst_object_unref(transformation);
    return text;
}

GstPadProbeReturn countFrame(GstPad*, GstPadProbeInfo*, gpointer counter)
{
    ++*static_cast<std::atomic<int>*>(counter);
    return GST_PAD_PROBE_OK;
}

// Leaving keyown: the key goes back to the transformation pass and the stage is idle again, as
// the camera has placed them, before the camera switches anything.
void restorePlacedKey(BenchGraph& graph, int id)
{
    auto* camera = dynamic_cast<VideoCaptureSource*>(graph.findVideoSource(id));
    GstElement* stage = camera ? camera->getRemoveBgElement() : nullptr;
    GstElement* transformation = findElement(graph.pipeline(), "vexagltransformation");
    GstStructure* key = nullptr;
    if (stage && transformation && g_object_class_find_property(G_OBJECT_GET_CLASS(stage), "chroma-key")) {
        g_object_get(stage, "chroma-key", &key, nullptr);
    }
    if (key) {
        g_object_set(transformation, "chroma-key", key, nullptr);
        g_object_set(stage, "chroma-key", nullptr, nullptr);
        gst_structure_free(key);
    }
    if (transformation) {
        gst_object_unref(transformation);
    }
}

bool apply(BenchGraph& graph, int id, Config config)
{
    restorePlacedKey(graph, id);
    graph.disableKeystoneCorrection(id);
    graph.disableRemoveBackground(id);
    if (config == kKeystone) {
        Medora::VexaGstQuad quad;
        quad.topLeft = QPoint(300, 120);
        quad.topRight = QPoint(1600, 180);
        quad.bottomLeft = QPoint(200, 1000);
        quad.bottomRight = QPoint(1750, 950);
        Medora::VexaGstKeystoneCorrectionPerspectiveParam param(quad, QRect(QPoint(0, 0), kSize));
        if (!graph.enableKeystoneCorrection(id, &param)) {
            return false;
        }
        // Measured where it is meant to be drawn: in the transformation pass, the keystone
        // element passing frames through.
        Source* camera = graph.findVideoSource(id);
        GstElement* keystone = camera ? camera->getKeystone() : nullptr;
        GstElement* transformation = findElement(graph.pipeline(), "vexagltransformation");
        GstStructure* warp = nullptr;
        if (transformation) {
            g_object_get(transformation, "keystone", &warp, nullptr);
            gst_object_unref(transformation);
        }
        const bool placed = keystone && warp && gst_base_transform_is_passthrough(GST_BASE_TRANSFORM(keystone));
        if (warp) {
            gst_structure_free(warp);
        }
        return placed;
    }
    if (config == kChromaKey || config == kKeyOwnPass) {
        Medora::VexaGstBgRemovalChromaKeyParam param;
        Medora::VexaGstBgRemovalTransparencyEffect effect;
        param.setEffect(&effect);
        if (!graph.enableRemoveBackground(id, &param)) {
            return false;
        }
        auto* camera = dynamic_cast<VideoCaptureSource*>(graph.findVideoSource(id));
        GstElement* stage = camera ? camera->getRemoveBgElement() : nullptr;
        GstElement* transformation = findElement(graph.pipeline(), "vexagltransformation");
        bool placed = stage && transformation;
        const auto keyOf = [](GstElement* element) {
            GstStructure* key = nullptr;
            g_object_get(element, "chroma-key", &key, nullptr);
            return key;
        };
        if (placed && config == kKeyOwnPass) {
            // The stage keys again, then the transformation pass lets the key go.
            GstStructure* key = keyOf(transformation);
            g_object_set(stage, "chroma-key", key, nullptr);
            g_object_set(transformation, "chroma-key", nullptr, nullptr);
            if (key) {
                gst_structure_free(key);
            }
        }
        if (placed) {
            // Measured where it was meant to be keyed (the stage enters or leaves its pass-through
            // with the caps of its next frame at the latest).
            GstStructure* inPass = keyOf(transformation);
            GstStructure* inStage = keyOf(stage);
            placed = (inPass != nullptr) == (config == kChromaKey) && (inStage != nullptr) == (config == kKeyOwnPass);
            const auto passes = [stage] { return gst_base_transform_is_passthrough(GST_BASE_TRANSFORM(stage)) != FALSE; };
            QElapsedTimer waited;
            waited.start();
            while (placed && passes() != (config == kChromaKey) && waited.elapsed() < 5000) {
                QThread::msleep(10);
            }
            placed = placed && passes() == (config == kChromaKey);
            for (GstStructure* key : {inPass, inStage}) {
                if (key) {
                    gst_structure_free(key);
                }
            }
        }
        if (transformation) {
            gst_object_unref(transformation);
        }
        return placed;
    }
    if (config == kSegment || config == kSegmentBlur) {
        Medora::VexaGstBgRemovalRtxParam param;
        Medora::VexaGstBgRemovalTransparencyEffect transparent;
        Medora::VexaGstBgRemovalBlurEffect blur;
        blur.setLevel(50);
        if (config == kSegmentBlur) {
            param.setEffect(&blur);
        } else {
            param.setEffect(&transparent);
        }
        return graph.setRtxBackgroundRemovalModelFolder(id, QStringLiteral(LUMI_MODEL_DIR))
               && graph.enableRemoveBackground(id, &param);
    }
    return true;
}

// The configurations named in LUMI_BENCH_CONFIGS (all when it is unset or empty); false with a
// message for a name that is none of them.
bool chosenConfigs(QVector<Config>* chosen)
{
    const QByteArray names = qgetenv("LUMI_BENCH_CONFIGS");
    for (int c = 0; c < kConfigs; ++c) {
        if (names.isEmpty() || names.split(',').contains(QByteArray(kNames[c]))) {
            chosen->append(static_cast<Config>(c));
        }
    }
    for (const QByteArray& name : names.split(',')) {
        if (!name.isEmpty() && std::find(std::begin(kNames), std::end(kNames), name) == std::end(kNames)) {
            std::fprintf(stderr, "LUMI_BENCH_CONFIGS: no configuration is called %s\n", name.constData());
            return false;
        }
    }
    return !chosen->isEmpty();
}

double median(QVector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0.0 : values.at(values.size() / 2);
}

} // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(kWarmUp + 1, atoi(argv[1])) : 8;
    const int fps = argc > 2 ? std::max(1, atoi(argv[2])) : 10;
    QVector<Config> chosen;
    if (!chosenConfigs(&chosen)) {
        return 1;
    }
    qputenv("QT_NO_GLIB", "1");
    QByteArray pluginPath = qgetenv("GST_PLUGIN_PATH");
    pluginPath = pluginPath.isEmpty() ? QByteArray(LUMI_PLUGIN_DIR) : pluginPath + ':' + LUMI_PLUGIN_DIR;
    qputenv("GST_PLUGIN_PATH", pluginPath);
    qputenv("LUMISCOPE_TEST_CAMERAS", QStringLiteral("Bench Camera:1234:5790:YUY2/1920x1080@%1").arg(fps).toUtf8());
    QCoreApplication app(argc, argv);
    VexaGstStreamCore::init(LOG_LEVEL_ERROR, LOG_TYPE_QUEUE, QString());
    VexaGstDeviceMonitor* monitor = VexaGstDeviceMonitor::instance();
    monitor->scan();
    QString path;
    for (int i = 0; i < monitor->videoDeviceSize(); ++i) {
        if (monitor->videoDevice(i).name == QLatin1String("Bench Camera")) {
            path = monitor->videoDevice(i).getPath();
        }
    }
    if (path.isEmpty()) {
        std::fprintf(stderr, "the test camera is not listed\n");
        return 1;
    }

    BenchGraph graph(kSize, false);
    Medora::Graph::VexaGstVideoMixerParam mixer;
    mixer.background.color = Medora::VexaGstBackground::COLOR_BLACK;
    mixer.frameRate = VexaGstFrameRate(fps, 1);
    graph.setVideoMixerOutputProperty(mixer);
    graph.setVideoOutput(VIDEO_OUTPUT_OPENGL);
    if (!graph.runGraph()) {
        std::fprintf(stderr, "the graph did not run\n");
        return 1;
    }
    QElapsedTimer wait;
    wait.start();
    while (!graph.isGraphRunning() && wait.elapsed() < 10000) {
        QThread::msleep(20);
    }
    // Transformation stage on, as the application's cameras have it, so every configuration
    // measures the branch users run.
    const int id = graph.createVideoCaptureDeviceSync(path, kSize, VIDEO_FORMAT_YUY2, VexaGstFrameRate(fps, 1), true,
                                                      false, VIDEO_DECODER_SOFTWARE, QString(), false);
    if (id < 0 || !graph.addSourceToGraphAsync(id)) {
        std::fprintf(stderr, "the camera did not join the graph\n");
        return 1;
    }
    GstPad* pad = gst_element_get_static_pad(graph.videoTee(), "sink");
    gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_BUFFER, countFrame, &g_frames, nullptr);
    QThread::msleep(2000);
    // Frames the camera delivers (in front of the branch's leaky queue) and frames that reach
    // the mixer.
    auto* camera = dynamic_cast<VideoCaptureSource*>(graph.findVideoSource(id));
    GstPad* cameraPad = camera && camera->getFaceLandmarkElement()
                            ? gst_element_get_static_pad(camera->getFaceLandmarkElement(), "src")
                            : nullptr;
    GstPad* mixerPad = camera ? camera->getMixerSinkPad() : nullptr;
    if (!cameraPad || !mixerPad) {
        std::fprintf(stderr, "the camera's branch has not the expected pads\n");
        return 1;
    }
    gst_pad_add_probe(cameraPad, GST_PAD_PROBE_TYPE_BUFFER, countFrame, &g_cameraFrames, nullptr);
    gst_pad_add_probe(mixerPad, GST_PAD_PROBE_TYPE_BUFFER, countFrame, &g_mixedFrames, nullptr);

    QVector<double> perFrame[kConfigs];
    QVector<double> kept[kConfigs];
    QVector<double> delivered[kConfigs]; // per cent of the frames the camera's rate promises in the window
    QVector<double> counted[kConfigs][3]; // frames leaving the mixer, leaving the camera, reaching the mixer
    QVector<double> passed[kConfigs];
    QByteArray input[kConfigs]; // what the transformation pass took at the end of the last window
    for (int round = 0; round < rounds; ++round) {
        for (int k = 0; k < chosen.size(); ++k) {
            const Config config = chosen.at((round + k) % chosen.size());
            if (!apply(graph, id, config)) {
                std::fprintf(stderr, "%s could not be switched on\n", kNames[config]);
                return 1;
            }
            // The removal stage's own pads, while it is in the branch.
            GstElement* stage = config == kSegment || config == kSegmentBlur
                                    ? findElement(graph.pipeline(), "vexabackgroundremove")
                                    : nullptr;
            GstPad* stageIn = stage ? gst_element_get_static_pad(stage, "sink") : nullptr;
            GstPad* stageOut = stage ? gst_element_get_static_pad(stage, "src") : nullptr;
            const gulong inProbe = stageIn ? gst_pad_add_probe(stageIn, GST_PAD_PROBE_TYPE_BUFFER, countFrame, &g_stageIn, nullptr) : 0;
            const gulong outProbe = stageOut ? gst_pad_add_probe(stageOut, GST_PAD_PROBE_TYPE_BUFFER, countFrame, &g_stageOut, nullptr) : 0;
            QThread::msleep(kSettleMs);
            const int stageInStart = g_stageIn.load();
            const int stageOutStart = g_stageOut.load();
            const double cpuStart = cpuMs();
            const int framesStart = g_frames.load();
            const int cameraStart = g_cameraFrames.load();
            const int mixedStart = g_mixedFrames.load();
            QThread::msleep(kMeasureMs);
            const int frames = g_frames.load() - framesStart;
            const int cameraFrames = g_cameraFrames.load() - cameraStart;
            const int mixedFrames = g_mixedFrames.load() - mixedStart;
            const double cpu = cpuMs() - cpuStart;
            input[config] = transformationInput(graph.pipeline());
            const int intoStage = g_stageIn.load() - stageInStart;
            const int outOfStage = g_stageOut.load() - stageOutStart;
            if (round >= kWarmUp && frames > 0) {
                perFrame[config].append(cpu / frames);
                kept[config].append(cameraFrames > 0 ? 100.0 * mixedFrames / cameraFrames : 0.0);
                delivered[config].append(100.0 * cameraFrames / (fps * kMeasureMs / 1000.0));
                counted[config][0].append(frames);
                counted[config][1].append(cameraFrames);
                counted[config][2].append(mixedFrames);
                if (stage) {
                    passed[config].append(intoStage > 0 ? 100.0 * outOfStage / intoStage : 0.0);
                }
            }
            if (stageIn) {
                gst_pad_remove_probe(stageIn, inProbe);
                gst_object_unref(stageIn);
            }
            if (stageOut) {
                gst_pad_remove_probe(stageOut, outProbe);
                gst_object_unref(stageOut);
            }
            if (stage) {
                gst_object_unref(stage);
            } else if (config == kSegment || config == kSegmentBlur) {
                std::fprintf(stderr, "%s: no removal stage in the branch\n", kNames[config]);
                return 1;
            }
        }
    }
    graph.stopGraph();
    gst_object_unref(pad);
    gst_object_unref(cameraPad);

    const double plain = median(perFrame[kPlain]);
    std::printf("CPU per output frame, 1920x1080 camera and mixer at %d/1, %d measured rounds of %d ms\n", fps,
                rounds - kWarmUp, kMeasureMs);
    for (const Config c : chosen) {
        const auto& values = perFrame[c];
        const double m = median(values);
        char target[32];
        std::snprintf(target, sizeof target, kTargets[c] > 0 ? "target %.2f" : "no target", kTargets[c]);
        std::printf("  %-10s median %7.2f ms  spread %7.2f .. %7.2f ms  ratio %.2f (%s)  kept %5.1f%% "
                    "(spread %5.1f .. %5.1f)\n",
                    kNames[c], m, values.isEmpty() ? 0.0 : *std::min_element(values.begin(), values.end()),
                    values.isEmpty() ? 0.0 : *std::max_element(values.begin(), values.end()), plain > 0 ? m / plain : 0.0,
                    target, median(kept[c]),
                    kept[c].isEmpty() ? 0.0 : *std::min_element(kept[c].begin(), kept[c].end()),
                    kept[c].isEmpty() ? 0.0 : *std::max_element(kept[c].begin(), kept[c].end()));
        const bool dropped = median(kept[c]) < kKeptFloor;
        const bool heldBack = median(delivered[c]) < kKeptFloor;
        std::printf("  %-10s frames per round (median): %4.0f out of the mixer, %4.0f from the camera (%5.1f%% of its "
                    "rate), %4.0f into the mixer%s%s\n",
                    kNames[c], median(counted[c][0]), median(counted[c][1]), median(delivered[c]), median(counted[c][2]),
                    dropped ? "  -- frames dropped: not comparable" : "",
                    heldBack ? "  -- camera held back: not comparable" : "");
        std::printf("  %-10s the transformation pass takes %s\n", kNames[c], input[c].constData());
        if (!passed[c].isEmpty()) {
            // Frames the removal stage passed on of those it received: below 100 % it dropped some.
            std::printf("  %-10s the removal stage passed on %5.1f%% of its frames (spread %5.1f .. %5.1f)\n", kNames[c],
                        median(passed[c]), *std::min_element(passed[c].begin(), passed[c].end()),
                        *std::max_element(passed[c].begin(), passed[c].end()));
        }
    }
    return 0;
}
