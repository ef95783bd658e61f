/*
 * Makes test streams with command-line tools and reads them back as access units and frames.
 * VideoSource and AudioSource give the head of a pipeline, MakeStream runs the full pipeline
 * through Run and keeps the result in WorkDir, and Demux or ProbeFrames then take the resulting
 * path. A failed pipeline shows as an empty path and an unreadable file as an empty vector, so
 * callers check for emptiness.
 */
#include "es_streams.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "ts_checker.h"

namespace tstest {

int Run(const std::string& command, std::string* out)
{
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return -1;
    char buffer[4096];
    size_t n;
    // Read to the end even when out is null, or a command with much output could block or die on
    // the closed pipe.
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        if (out)
            out->append(buffer, n);
    const int status = pclose(pipe);
    // A command ended by a signal has no exit status and gives -1, the same as a failed popen.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string WorkDir()
{
    // Set up once, on the first call; a later change of HOME has no effect. The error_code
    // overload keeps a failed create_directories from throwing.
    static const std::string dir = [] {
        const char* home = std::getenv("HOME");
        std::string base = home && *home ? home : "/tmp";
        std::string d = base + "/tsforge-streams";
        std::error_code error;
        std::filesystem::create_directories(d, error);
        return d;
    }();
    return dir;
}

std::string MakeStream(const std::string& name, const std::string& pipeline)
{
    // The pipeline's hash in the name: a changed pipeline makes a new file.
    const size_t dot = name.rfind('.');
    // "a.ts" becomes "a-<hash>.ts". The hash is taken while {out} is still in the text, so the
    // path does not influence it.
    const std::string path = WorkDir() + "/" + name.substr(0, dot) + "-" +
                             std::to_string(std::hash<std::string>()(pipeline) % 1000000007u) +
                             (dot == std::string::npos ? "" : name.substr(dot));
    struct stat st;
    // An empty file does not count as made, so the pipeline runs again.
    if (stat(path.c_str(), &st) == 0 && st.st_size > 0)
        return path;
    std::string command = "gst-launch-1.0 -q " + pipeline;
    const size_t at = command.find("{out}");
    if (at != std::string::npos)
        command.replace(at, 5, path);
    if (Run(command + " >/dev/null 2>&1") != 0)
        return "";
    return stat(path.c_str(), &st) == 0 && st.st_size > 0 ? path : "";
}

std::vector<uint8_t> ReadFile(const std::string& path)
{
    std::vector<uint8_t> data;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return data;
    if (std::fseek(f, 0, SEEK_END) == 0) {
        const long size = std::ftell(f);
        std::rewind(f);
        if (size > 0) {
            data.resize(static_cast<size_t>(size));
            // The second resize cuts the vector to the bytes really read if the read falls short.
            data.resize(std::fread(data.data(), 1, data.size(), f));
        }
    }
    std::fclose(f);
    return data;
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& data)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    // A file that could not be opened leaves the stream in a failed state, which gives false here.
    return static_cast<bool>(out);
}

std::vector<AccessUnit> Demux(const std::string& tsPath, int streamType)
{
    const std::vector<uint8_t> data = ReadFile(tsPath);
    const tscheck::Report report = tscheck::Analyze(data);
    std::vector<AccessUnit> units;
    for (const tscheck::PmtStream& s : report.streams) {
        if (s.type != streamType)
            continue;
        auto it = report.pes.find(s.pid);
        if (it == report.pes.end())
            break;
        for (const tscheck::Pes& pes : it->second) {
            AccessUnit unit;
            // One PES payload becomes one unit, so the muxer must have put exactly one access unit
            // in each packet.
            unit.bytes = pes.payload;
            unit.pts = pes.pts;
            unit.dts = pes.dts;
            units.push_back(std::move(unit));
        }
        break;
    }
    return units;
}

std::vector<Frame> ProbeFrames(const std::string& tsPath)
{
    std::string out;
    Run("ffprobe -v error -select_streams v:0 -show_entries frame=pts,pict_type,coded_picture_number "
        "-of csv=p=0 '" + tsPath + "'",
        &out);
    std::vector<Frame> frames;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        // pts,pict_type,coded_picture_number (ffprobe keeps its own field order)
        std::istringstream fields(line);
        std::string pts, type, coded;
        // "3000,B,2" becomes pts 3000, type B, index 2; a line with fewer than three fields is
        // skipped.
        if (!std::getline(fields, pts, ',') || !std::getline(fields, type, ',') ||
            !std::getline(fields, coded, ','))
            continue;
        if (pts.empty() || type.empty())
            continue;
        frames.push_back({std::stoll(pts), type[0], std::atoi(coded.c_str())});
    }
    return frames;
}

std::vector<uint8_t> StripH264Delimiters(const std::vector<uint8_t>& au)
{
    std::vector<uint8_t> out;
    size_t i = 0;
    while (i < au.size()) {
        // An AUD is 00 00 (00) 01 09 xx: drop it with its start code.
        size_t sc = i;
        // Five bytes are the shortest delimiter with its start code: 00 00 01 09 F0 leaves j at 2
        // and moves i to 5. With a four-byte start code j steps to 3 and i ends at 6.
        if (i + 5 <= au.size() && au[i] == 0 && au[i + 1] == 0) {
            size_t j = i + 2;
            if (au[j] == 0 && j + 1 < au.size())
                ++j;
            // The mask keeps the five type bits and ignores nal_ref_idc. A delimiter cut off
            // before its payload byte is not matched and stays in the output.
            if (au[j] == 1 && j + 2 < au.size() && (au[j + 1] & 0x1F) == 9) {
                i = j + 3; // start code, header and primary_pic_type byte
                continue;
            }
        }
        out.push_back(au[sc]);
        i = sc + 1;
    }
    return out;
}

std::string VideoSource(int frames, int fps)
{
    return "videotestsrc num-buffers=" + std::to_string(frames) +
           " pattern=ball ! video/x-raw,format=I420,width=320,height=240,framerate=" +
           std::to_string(fps) + "/1";
}

std::string AudioSource(int rate, double seconds, int channels)
{
    // Adding 0.999 before the cast rounds a part buffer up: 1 s at 48000 Hz is 46.875 buffers, so
    // 47 are made, slightly more than a second.
    const int buffers = static_cast<int>(seconds * rate / 1024.0 + 0.999);
    return "audiotestsrc num-buffers=" + std::to_string(buffers) +
           " samplesperbuffer=1024 wave=ticks ! audio/x-raw,rate=" + std::to_string(rate) +
           ",channels=" + std::to_string(channels);
}

} // namespace tstest
