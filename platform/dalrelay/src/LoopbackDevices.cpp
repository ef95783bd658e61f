/*
 * Finds the video nodes that belong to the v4l2loopback driver by reading sysfs, and picks one to
 * write to. listLoopbackNodes gathers the nodes, then goes through the open descriptors of other
 * processes to set inUse, and chooseLoopbackNode decides from that list. Apart from this, a locked
 * set records the nodes this process writes itself. The roots are passed in, so the same code can
 * run on another folder tree.
 */
#include "dalrelay/LoopbackDevices.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace CMIO::DPA::VEXAVideo::Server {

namespace {

bool exists(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// readlink adds no zero byte, so the string is built from the returned length. A missing path or
// one that is not a link gives an empty string.
std::string readLink(const std::string& path)
{
    char buffer[4096];
    const ssize_t n = ::readlink(path.c_str(), buffer, sizeof(buffer) - 1);
    return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
}

std::string baseName(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string firstLine(const std::string& path)
{
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) {
        line.pop_back();
    }
    return line;
}

// A folder that cannot be opened gives an empty list, which callers treat like an empty folder.
std::vector<std::string> entries(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") {
                names.push_back(name);
            }
        }
        ::closedir(dir);
    }
    return names;
}

// N of "videoN", -1 for any other name.
int videoNumber(const std::string& name)
{
    // The bare name "video" has no number and is refused here; "video12" gives 12 and "video1a"
    // gives -1.
    if (name.size() <= 5 || name.compare(0, 5, "video") != 0) {
        return -1;
    }
    for (size_t i = 5; i < name.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(name[i]))) {
            return -1;
        }
    }
    return std::atoi(name.c_str() + 5);
}

// A node with a parent device is recognised by its driver link. One without needs the loaded
// module and both attribute files.
bool isDriversNode(const std::string& folder, bool driverLoaded)
{
    if (baseName(readLink(folder + "/device/driver")) == "v4l2loopback") {
        return true;
    }
    // A parentless node with the driver's own attributes.
    return driverLoaded && !exists(folder + "/device") && exists(folder + "/max_openers") && exists(folder + "/format");
}

// The nodes that processes other than `selfPid` hold open, among `nodes`.
std::set<std::string> heldOpen(const std::string& procRoot, int selfPid, const std::set<std::string>& nodes)
{
    std::set<std::string> held;
    // Process folders are the ones named by digits alone; other entries of /proc are skipped.
    for (const std::string& pid : entries(procRoot)) {
        if (pid.empty() || !std::all_of(pid.begin(), pid.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); })) {
            continue;
        }
        if (std::atoi(pid.c_str()) == selfPid) {
            continue;
        }
        const std::string fds = procRoot + "/" + pid + "/fd";
        for (const std::string& fd : entries(fds)) {
            // Each entry in fd links to the opened path, so it must equal the node path exactly. A
            // process whose folder cannot be read adds nothing.
            const std::string target = readLink(fds + "/" + fd);
            if (nodes.count(target)) {
                held.insert(target);
            }
        }
    }
    return held;
}

// Guards g_ownNodes, which is shared by all devices of the process.
std::mutex g_ownLock;
std::set<std::string> g_ownNodes;

} // namespace

bool isLoopbackDriverLoaded(const LoopbackRoots& roots)
{
    return exists(roots.sysfs + "/module/v4l2loopback");
}

std::vector<LoopbackNode> listLoopbackNodes(const LoopbackRoots& roots, int selfPid)
{
    const bool loaded = isLoopbackDriverLoaded(roots);
    const std::string classFolder = roots.sysfs + "/class/video4linux";
    std::vector<std::pair<int, LoopbackNode>> found;
    for (const std::string& name : entries(classFolder)) {
        const int number = videoNumber(name);
        if (number < 0 || !isDriversNode(classFolder + "/" + name, loaded)) {
            continue;
        }
        LoopbackNode node;
        node.node = roots.dev + "/" + name;
        node.label = firstLine(classFolder + "/" + name + "/name");
        found.emplace_back(number, node);
    }
    // Sorted by number, as folder order is arbitrary and sorting by name would put video10 before
    // video2.
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::set<std::string> paths;
    for (const auto& entry : found) {
        paths.insert(entry.second.node);
    }
    // Done once for all nodes, since it walks every process's descriptors.
    const std::set<std::string> held = heldOpen(roots.proc, selfPid, paths);
    std::vector<LoopbackNode> nodes;
    for (auto& entry : found) {
        entry.second.inUse = held.count(entry.second.node) > 0;
        nodes.push_back(entry.second);
    }
    return nodes;
}

// A node whose label contains "lumiscope" in any case wins even when it is in use; otherwise the
// first one not in use is taken. With neither, the result is empty.
std::string chooseLoopbackNode(const std::vector<LoopbackNode>& nodes)
{
    for (const LoopbackNode& node : nodes) {
        std::string label = node.label;
        std::transform(label.begin(), label.end(), label.begin(), [](unsigned char c) { return std::tolower(c); });
        if (label.find("lumiscope") != std::string::npos) {
            return node.node;
        }
    }
    for (const LoopbackNode& node : nodes) {
        if (!node.inUse) {
            return node.node;
        }
    }
    return std::string();
}

// A set, not a count: one unmark removes the node however often it was marked.
void markOwnLoopbackNode(const std::string& node, bool own)
{
    std::lock_guard<std::mutex> lock(g_ownLock);
    if (own) {
        g_ownNodes.insert(node);
    } else {
        g_ownNodes.erase(node);
    }
}

bool isOwnLoopbackNode(const std::string& node)
{
    std::lock_guard<std::mutex> lock(g_ownLock);
    return g_ownNodes.count(node) > 0;
}

} // namespace CMIO::DPA::VEXAVideo::Server
