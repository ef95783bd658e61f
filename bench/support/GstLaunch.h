// A benchmark's peer pipeline from a gst-launch description: the pipeline, or nullptr after
// "<what>: <the parser's message>" on standard error.
#pragma once

#include <gst/gst.h>

#include <cstdio>

namespace lumi::bench {

inline GstElement* launchPipeline(const char* description, const char* what)
{
    GError* error = nullptr;
    GstElement* pipeline = gst_parse_launch(description, &error);
    if (!pipeline) {
        std::fprintf(stderr, "%s: %s\n", what, error ? error->message : "?");
    }
    g_clear_error(&error);
    return pipeline;
}

} // namespace lumi::bench
