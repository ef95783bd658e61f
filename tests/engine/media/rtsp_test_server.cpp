// A live RTSP server for the network source tests: serves a red test picture (H.264, live) at
// rtsp://127.0.0.1:<port>/live until killed. Usage: rtsp_test_server <port>
#include <gst/gst.h>
#include <gst/rtsp-server/rtsp-server.h>

#include <cstdio>
#include <cstdlib>

// Builds one launch-line factory, mounts it, binds the port given as text, and prints "ready" once
// listening, before the main loop starts serving clients.
int main(int argc, char** argv)
{
    gst_init(&argc, &argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: rtsp_test_server <port>\n");
        return 2;
    }
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    GstRTSPServer* server = gst_rtsp_server_new();
    gst_rtsp_server_set_address(server, "127.0.0.1");
    gst_rtsp_server_set_service(server, argv[1]);
    GstRTSPMountPoints* mounts = gst_rtsp_server_get_mount_points(server);
    GstRTSPMediaFactory* factory = gst_rtsp_media_factory_new();
    // The server finds the stream by the payloader name pay0; a key frame at least every 15
    // pictures at 15/1 lets a late client decode within about a second.
    gst_rtsp_media_factory_set_launch(
        factory, "( videotestsrc is-live=true pattern=red ! video/x-raw,format=I420,width=320,height=240,framerate=15/1 "
                 "! x264enc tune=zerolatency speed-preset=ultrafast key-int-max=15 ! rtph264pay name=pay0 pt=96 )");
    gst_rtsp_media_factory_set_shared(factory, TRUE);
    gst_rtsp_mount_points_add_factory(mounts, "/live", factory);
    // Only the mount points are released here: add_factory took over the factory's reference.
    g_object_unref(mounts);
    if (gst_rtsp_server_attach(server, nullptr) == 0) {
        std::fprintf(stderr, "rtsp_test_server: cannot listen on port %s\n", argv[1]);
        return 1;
    }
    std::printf("ready\n");
    // Piped stdout is block-buffered, so without the flush "ready" would stay unseen while the
    // loop runs.
    std::fflush(stdout);
    g_main_loop_run(loop);
    return 0;
}
