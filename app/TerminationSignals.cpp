/*
 * Carries process signals into the Qt event loop through a socket pair, because a signal handler
 * may do almost nothing itself. The handler has no object to work with, so the descriptors and the
 * previous handlers are kept at file level, which is why one object at a time can be installed.
 * Set-up makes the channel first and the handlers last; the destructor goes the opposite way.
 */
#include "TerminationSignals.h"

#include "AppLog.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace lumi::app {
namespace {

// [0]: written by the handler, [1]: read by the notifier. -1 while no object is installed.
int g_fds[2] = {-1, -1};
// Same index as kSignals; filled by sigaction() during set-up and used to restore.
struct sigaction g_previous[3];

// Can interrupt the program at any point, so it keeps to async-signal-safe calls: no logging, no
// allocation, no Qt.
void onSignal(int signalNumber)
{
    // write() may change errno, which the interrupted code could be about to read.
    const int savedErrno = errno;
    const char byte = static_cast<char>(signalNumber);
    if (g_fds[0] >= 0) {
        // A full socket already holds a request; a lost byte changes nothing.
        [[maybe_unused]] const ssize_t written = ::write(g_fds[0], &byte, 1);
    }
    errno = savedErrno;
}

} // namespace

const int TerminationSignals::kSignals[3] = {SIGTERM, SIGINT, SIGHUP};

TerminationSignals::TerminationSignals(QObject* parent)
    : QObject(parent)
{
    // The second object stays inert: m_installed remains false, so its destructor leaves the first
    // one's handlers alone.
    if (g_fds[0] >= 0) {
        LOG(WARNING) << "termination signals are already handled by another object";
        return;
    }
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) {
        LOG(WARNING) << "termination signals: socketpair failed, errno " << errno;
        return;
    }
    ::fcntl(fds[0], F_SETFL, ::fcntl(fds[0], F_GETFL) | O_NONBLOCK);
    ::fcntl(fds[1], F_SETFL, ::fcntl(fds[1], F_GETFL) | O_NONBLOCK);
    // Both ends are non-blocking by now: the handler must not wait, and readPending() relies on
    // read() failing once the socket is empty. The descriptors are stored before any handler is
    // installed, so the first signal already finds them.
    g_fds[0] = fds[0];
    g_fds[1] = fds[1];
    m_notifier = new QSocketNotifier(fds[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignals::readPending);

    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // Lets system calls that support it resume after the handler instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    for (int i = 0; i < 3; ++i) {
        if (::sigaction(kSignals[i], &action, &g_previous[i]) != 0) {
            LOG(WARNING) << "termination signals: sigaction " << kSignals[i] << " failed, errno " << errno;
            // Undoes the handlers already installed: a failure at i = 2 restores 0 and 1.
            for (int j = 0; j < i; ++j) {
                ::sigaction(kSignals[j], &g_previous[j], nullptr);
            }
            // The notifier must go before its descriptor is closed.
            delete m_notifier;
            m_notifier = nullptr;
            ::close(g_fds[0]);
            ::close(g_fds[1]);
            g_fds[0] = g_fds[1] = -1;
            return;
        }
    }
    m_installed = true;
}

TerminationSignals::~TerminationSignals()
{
    if (!m_installed) {
        return;
    }
    for (int i = 0; i < 3; ++i) {
        ::sigaction(kSignals[i], &g_previous[i], nullptr);
    }
    delete m_notifier;
    m_notifier = nullptr;
    const int writeEnd = g_fds[0];
    const int readEnd = g_fds[1];
    // Cleared before closing, so that onSignal() sees -1 and not a number the system may have
    // given to another file.
    g_fds[0] = g_fds[1] = -1;
    ::close(writeEnd);
    ::close(readEnd);
}

void TerminationSignals::readPending()
{
    char bytes[16];
    ssize_t count = 0;
    // Empties the socket. Each byte is one signal, so Ctrl+C pressed twice can emit twice;
    // receivers must bear repeats.
    while ((count = ::read(g_fds[1], bytes, sizeof(bytes))) > 0) {
        for (ssize_t i = 0; i < count; ++i) {
            const int signalNumber = static_cast<unsigned char>(bytes[i]);
            LOG(INFO) << "signal " << signalNumber << " received";
            emit terminationRequested(signalNumber);
        }
    }
}

} // namespace lumi::app
