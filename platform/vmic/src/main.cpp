// lumiscope-vmic: the virtual microphone driver stand-in (see VirtualMicDriver.h). Listens on
// 127.0.0.1 port 55591 (or --port N), talks to the PulseAudio server of PULSE_SERVER or the
// user's own, and on SIGTERM, SIGINT or SIGHUP unloads what it loaded and exits 0.
#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include "VirtualMicDriver.h"

namespace {

// Returns 2, which main hands on as the exit status for bad arguments; 1 is kept for a socket that
// cannot listen and 0 for an orderly stop.
int usage()
{
    std::fprintf(stderr, "usage: lumiscope-vmic [--port N]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    long port = 55591;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--port" && i + 1 < argc) {
            // `end` must reach the closing zero, so "80x" is turned down; an empty value parses as
            // 0 and falls to the range check, as does 65536.
            char* end = nullptr;
            port = std::strtol(argv[++i], &end, 10);
            if (!end || *end || port < 1 || port > 65535) {
                return usage();
            }
        } else {
            return usage();
        }
    }

    // Blocked signals no longer end the process; signalfd makes them readable in the poll below,
    // so unloading runs as ordinary code. The block comes before the driver is built because
    // threads started later inherit the mask.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGHUP);
    sigprocmask(SIG_BLOCK, &stopSignals, nullptr);
    const int signals = signalfd(-1, &stopSignals, SFD_CLOEXEC);

    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || signals < 0 || bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        std::fprintf(stderr, "lumiscope-vmic: cannot listen on 127.0.0.1:%ld: %s\n", port, std::strerror(errno));
        return 1;
    }
    std::fprintf(stderr, "lumiscope-vmic: listening on 127.0.0.1:%ld\n", port);

    vmic::VirtualMicDriver driver("LumiscopeVirtualMic", LUMI_VMIC_BUNDLE_ID);
    for (;;) {
        pollfd waiting[2] = {{fd, POLLIN, 0}, {signals, POLLIN, 0}};
        if (poll(waiting, 2, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            break;
        }
        // Looked at before the socket: once a stop signal is pending, a waiting request is left
        // unserved.
        if (waiting[1].revents & POLLIN) {
            break;
        }
        if (!(waiting[0].revents & POLLIN)) {
            continue;
        }
        uint8_t datagram[1024];
        sockaddr_in from{};
        socklen_t fromLength = sizeof from;
        // MSG_TRUNC makes recvfrom return the full size of the datagram: one of 1500 bytes gives
        // 1500 although only 1024 are stored, so it cannot pass for a shorter one.
        const ssize_t length = recvfrom(fd, datagram, sizeof datagram, MSG_TRUNC, reinterpret_cast<sockaddr*>(&from),
                                        &fromLength);
        if (length < 0) {
            continue;
        }
        if (from.sin_family != AF_INET || from.sin_addr.s_addr != htonl(INADDR_LOOPBACK)) {
            std::fprintf(stderr, "lumiscope-vmic: ignored a datagram from outside 127.0.0.1\n");
            continue;
        }
        vmic::Request request;
        std::string reason;
        // Starts as refused, so a datagram that does not parse is answered with 1 as well.
        int32_t answer = 1;
        if (vmic::parseRequest(datagram, static_cast<size_t>(length), request, reason)) {
            answer = driver.handle(request);
        } else {
            std::fprintf(stderr, "lumiscope-vmic: refused %s\n", reason.c_str());
        }
        sendto(fd, &answer, sizeof answer, 0, reinterpret_cast<const sockaddr*>(&from), fromLength);
    }
    // Both ways out of the loop, a stop signal and a failed poll, pass through here.
    driver.clear();
    std::fprintf(stderr, "lumiscope-vmic: stopped\n");
    close(fd);
    return 0;
}
