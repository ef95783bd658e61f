// What a benchmark needs around it, found or started by the benchmark itself so that it runs
// from the build folder with no environment set by hand:
//   - our plug-in folder, found relative to the program as the application finds its own
//     (<program folder>/../lib/gstreamer-1.0; a benchmark in bench/bin also looks in the
//     bundle beside, ../../bundle/lib/gstreamer-1.0) and appended to GST_PLUGIN_PATH;
//   - an X server: when DISPLAY is unset, a private Xvfb (1920x1080x24, no TCP) with Mesa's
//     software renderer, as tests/support/run-xvfb.sh gives the tests; it ends with the
//     benchmark;
//   - a runtime folder: when XDG_RUNTIME_DIR is unset, a private 0700 folder under the
//     temporary folder, removed at the end.
// Call these first in main, before GStreamer or Qt start.
#pragma once

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace lumi::benchenv {

inline std::filesystem::path programFolder()
{
    std::error_code error;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::current_path() : exe.parent_path();
}

// Appends the bundle's plug-in folder to GST_PLUGIN_PATH (unless it is already there); false,
// with a line on standard error, when there is none next to the program.
inline bool usePluginFolder()
{
    const std::filesystem::path here = programFolder();
    for (const std::filesystem::path& candidate :
         {here / ".." / "lib" / "gstreamer-1.0", here / ".." / ".." / "bundle" / "lib" / "gstreamer-1.0"}) {
        std::error_code error;
        if (!std::filesystem::is_directory(candidate, error))
            continue;
        const std::string folder = std::filesystem::canonical(candidate, error).string();
        if (error)
            continue;
        const char* existing = std::getenv("GST_PLUGIN_PATH");
        std::string value = existing ? existing : "";
        if (((":" + value + ":").find(":" + folder + ":")) == std::string::npos)
            value = value.empty() ? folder : value + ":" + folder;
        setenv("GST_PLUGIN_PATH", value.c_str(), 1);
        return true;
    }
    std::fprintf(stderr, "no plug-in folder next to %s (../lib/gstreamer-1.0 or ../../bundle/lib/gstreamer-1.0)\n",
                 here.c_str());
    return false;
}

// Appends folder (the build's plug-in folder, LUMI_PLUGIN_DIR) to GST_PLUGIN_PATH; call before
// GStreamer starts.
inline void appendPluginFolder(const char* folder)
{
    const char* existing = std::getenv("GST_PLUGIN_PATH");
    const std::string value = existing && *existing ? std::string(existing) + ":" + folder : std::string(folder);
    setenv("GST_PLUGIN_PATH", value.c_str(), 1);
}

// A private X server while DISPLAY is unset; nothing otherwise.
class PrivateDisplay {
public:
    PrivateDisplay()
    {
        const char* display = std::getenv("DISPLAY");
        if (display && *display)
            return;
        int fds[2];
        if (pipe(fds) != 0)
            return;
        pid_ = fork();
        if (pid_ == 0) {
            close(fds[0]);
            prctl(PR_SET_PDEATHSIG, SIGTERM); // ends with the benchmark, however it ends
            const std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1920x1080x24", "-nolisten", "tcp",
                   "-noreset", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        if (pid_ < 0) {
            close(fds[0]);
            return;
        }
        // Xvfb writes its display number once it accepts connections.
        std::string number;
        char c;
        while (read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(fds[0]);
        if (number.empty()) {
            std::fprintf(stderr, "no X server: DISPLAY is unset and Xvfb did not start\n");
            stop();
            return;
        }
        setenv("DISPLAY", (":" + number).c_str(), 1);
        // As tests/support/run-xvfb.sh: Mesa's software renderer over GLX.
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
        setenv("GST_GL_PLATFORM", "glx", 1);
        setenv("GST_GL_WINDOW", "x11", 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        std::fprintf(stderr, "started Xvfb on :%s\n", number.c_str());
    }
    ~PrivateDisplay() { stop(); }
    PrivateDisplay(const PrivateDisplay&) = delete;
    PrivateDisplay& operator=(const PrivateDisplay&) = delete;

private:
    void stop()
    {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
    }
    pid_t pid_ = -1;
};

// A private runtime folder while XDG_RUNTIME_DIR is unset; nothing otherwise.
class PrivateRuntimeFolder {
public:
    PrivateRuntimeFolder()
    {
        const char* existing = std::getenv("XDG_RUNTIME_DIR");
        if (existing && *existing)
            return;
        std::error_code error;
        std::string pattern = (std::filesystem::temp_directory_path(error) / "lumi-bench-XXXXXX").string();
        if (mkdtemp(pattern.data())) { // made 0700
            path_ = pattern;
            setenv("XDG_RUNTIME_DIR", path_.c_str(), 1);
        }
    }
    ~PrivateRuntimeFolder()
    {
        if (!path_.empty()) {
            std::error_code error;
            std::filesystem::remove_all(path_, error);
        }
    }
    PrivateRuntimeFolder(const PrivateRuntimeFolder&) = delete;
    PrivateRuntimeFolder& operator=(const PrivateRuntimeFolder&) = delete;

private:
    std::string path_;
};

// Starts a program with the given variables added to our environment and its output dropped;
// it gets SIGTERM when the benchmark ends.
inline pid_t spawn(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env)
{
    const pid_t pid = fork();
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        for (const auto& [name, value] : env) {
            setenv(name.c_str(), value.c_str(), 1);
        }
        if (FILE* null = std::fopen("/dev/null", "w")) {
            dup2(fileno(null), 1);
            dup2(fileno(null), 2);
        }
        std::vector<char*> args;
        for (const std::string& a : argv) {
            args.push_back(const_cast<char*>(a.c_str()));
        }
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    return pid;
}

// Ends a started program: SIGTERM, and SIGKILL when it has not ended after ten seconds.
inline void stop(pid_t pid)
{
    kill(pid, SIGTERM);
    for (int i = 0; i < 100; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid) {
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

// The one-minute load average, or -1 when it cannot be read.
inline double loadAverage()
{
    double one = -1;
    if (FILE* f = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(f, "%lf", &one) != 1) {
            one = -1;
        }
        std::fclose(f);
    }
    return one;
}

// The one-, five- and fifteen-minute load averages as the system writes them ("0.52 0.48 0.40").
inline std::string loadAverages()
{
    std::ifstream file("/proc/loadavg");
    std::string one, five, fifteen;
    file >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

} // namespace lumi::benchenv
