// Test streams: made with gst-launch-1.0 pipelines that end in mpegtsmux, then split into
// access units with their time stamps by the test's own TS checker.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tstest {

struct AccessUnit {
    std::vector<uint8_t> bytes;
    int64_t pts = -1; // 90 kHz
    int64_t dts = -1;
};

// Decoded-frame facts from ffprobe: the packet's PTS, picture type and decode index, in
// display order.
struct Frame {
    int64_t pts;
    char type;
    int coded;
};

// Runs a shell command; its standard output goes to out when given. Returns the exit status.
int Run(const std::string& command, std::string* out = nullptr);

// A folder for generated files under the test's private home; streams made by a pipeline
// are kept there and reused while the pipeline stays the same.
std::string WorkDir();

// Runs `gst-launch-1.0 -q <pipeline>`, where the pipeline names its output file as {out};
// returns the file's path, or "" when the pipeline fails.
std::string MakeStream(const std::string& name, const std::string& pipeline);

// The PES payloads of the first PMT stream of the given stream_type, in stream order.
std::vector<AccessUnit> Demux(const std::string& tsPath, int streamType);

// The video frames of a transport stream as ffprobe decodes them.
std::vector<Frame> ProbeFrames(const std::string& tsPath);

std::vector<uint8_t> ReadFile(const std::string& path);
bool WriteFile(const std::string& path, const std::vector<uint8_t>& data);

// Removes the access unit delimiters (NAL type 9) from an H.264 Annex B access unit.
std::vector<uint8_t> StripH264Delimiters(const std::vector<uint8_t>& au);

// The standard pipelines of the tests: 320x240 test pattern, tone.
std::string VideoSource(int frames, int fps = 30);
std::string AudioSource(int rate, double seconds, int channels = 2);

} // namespace tstest
