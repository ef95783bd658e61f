// The phone of bench_srt_ingest: 1920x1080 at 30/1 H.264 (and AAC) in a transport stream over
// SRT (caller) to 127.0.0.1:<port>. Every second the picture switches between black and white;
// each switch is printed as "flip <monotonic microseconds> <white 0|1>" at the moment the first
// frame of the new colour leaves the camera stand-in (after its capture-time wait). Usage: srt_ingest_sender <port>
#include <gst/gst.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {
long long nowUs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

struct State {
    GstElement* source = nullptr;
    int frame = 0;
    bool white = false;
    bool switched = false;
};

GstPadProbeReturn onFrame(GstPad*, GstPadProbeInfo*, gpointer data)
{
    auto* state = static_cast<State*>(data);
    // A live test source fills its next frame as soon as this one is pushed, then holds it
    // until its capture time: the switch is printed when that first frame of the new colour
    // passes here, at its capture time, not when the pattern is set.
    if (state->switched) {
        state->switched = false;
        std::printf("flip %lld %d\n", nowUs(), state->white ? 1 : 0);
        std::fflush(stdout);
    }
    if (++state->frame % 30 == 0) {
        state->white = !state->white;
        state->switched = true;
        g_object_set(state->source, "pattern", state->white ? 3 : 2, nullptr);
    }
    return GST_PAD_PROBE_OK;
}
} // namespace

int main(int argc, char** argv)
{
    gst_init(&argc, &argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: srt_ingest_sender <port>\n");
        return 2;
    }
    gchar* description = g_strdup_printf(
        "videotestsrc name=cam is-live=true pattern=black ! video/x-raw,format=I420,width=1920,height=1080,"
        "framerate=30/1 ! identity name=tap ! x264enc tune=zerolatency speed-preset=ultrafast key-int-max=30 "
        "bitrate=6000 ! h264parse ! mpegtsmux name=m alignment=7 ! srtsink uri=srt://127.0.0.1:%s?mode=caller "
        "latency=120 audiotestsrc is-live=true ! audio/x-raw,rate=48000,channels=2 ! avenc_aac ! aacparse ! m.",
        argv[1]);
    GError* error = nullptr;
    GstElement* pipeline = gst_parse_launch(description, &error);
    g_free(description);
    if (!pipeline) {
        std::fprintf(stderr, "sender: %s\n", error ? error->message : "?");
        return 1;
    }
    State state;
    state.source = gst_bin_get_by_name(GST_BIN(pipeline), "cam");
    GstElement* tap = gst_bin_get_by_name(GST_BIN(pipeline), "tap");
    GstPad* pad = gst_element_get_static_pad(tap, "src");
    gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_BUFFER, onFrame, &state, nullptr);
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    GstBus* bus = gst_element_get_bus(pipeline);
    GstMessage* message = gst_bus_timed_pop_filtered(bus, GST_CLOCK_TIME_NONE,
                                                     static_cast<GstMessageType>(GST_MESSAGE_ERROR | GST_MESSAGE_EOS));
    if (message) {
        gst_message_unref(message);
    }
    gst_element_set_state(pipeline, GST_STATE_NULL);
    return 0;
}
