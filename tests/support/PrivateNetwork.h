// Test programs that need a network namespace of their own (fixed ports, announcements,
// links of their own) run themselves again through tests/support/run-netns.sh, which marks
// the run inside it with LUMI_IN_NETNS.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace lumi::test {

// True inside the private network namespace. Outside it the program starts again inside one
// and this does not return; false when that could not be started.
inline bool inPrivateNetwork(int argc, char** argv)
{
    if (getenv("LUMI_IN_NETNS")) {
        return true;
    }
    const std::string script =
        std::string(getenv("LUMI_SOURCE_DIR") ? getenv("LUMI_SOURCE_DIR") : ".") + "/tests/support/run-netns.sh";
    std::vector<char*> arguments{const_cast<char*>(script.c_str())};
    for (int i = 0; i < argc; ++i) {
        arguments.push_back(argv[i]);
    }
    arguments.push_back(nullptr);
    execv(script.c_str(), arguments.data());
    perror("run-netns.sh");
    return false;
}

} // namespace lumi::test
