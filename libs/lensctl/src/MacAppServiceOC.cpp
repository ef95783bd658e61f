/*
 * Manages a login entry, window visibility and a CPU reading for an application on a Linux X11
 * desktop. Launch on login is an autostart .desktop file: enabling writes one for the path found
 * in the settings, and disabling removes the entries whose Exec program is that same path, so
 * execValue and execProgram must agree on quoting. Hiding windows stores the target process id in
 * psnLow_ and showing reads it back, so a hide has to come first for both to act on the same
 * process. CPU load is the difference between two samples of per-thread clocks taken around a 200
 * ms sleep.
 */
#include <lensctl/MacAppServiceOC.h>

#include "LensctlCommon.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTextStream>

#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <thread>
#include <unistd.h>

namespace {

const char kLoginItemKey[] = "loginItem/applicationPath";
const char kDefaultLoginItem[] = "/Applications/Swivelist.app";

// --- X11 window helpers (EWMH) ---------------------------------------------------------

xcb_atom_t atom(xcb_connection_t* c, const char* name)
{
    // The 0 argument asks the server to create a missing atom, so XCB_ATOM_NONE comes back only
    // when the request itself fails.
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr);
    const xcb_atom_t a = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(reply);
    return a;
}

// Reads at most 4096 values, since the length is counted in 32-bit units. A failed request, a
// missing property or one of another format gives an empty vector, so callers need only test
// empty().
std::vector<uint32_t> property32(xcb_connection_t* c, xcb_window_t w, xcb_atom_t property, xcb_atom_t type)
{
    std::vector<uint32_t> values;
    xcb_get_property_reply_t* reply =
        xcb_get_property_reply(c, xcb_get_property(c, 0, w, property, type, 0, 4096), nullptr);
    if (reply && reply->format == 32) {
        const auto* data = static_cast<const uint32_t*>(xcb_get_property_value(reply));
        // The length is in bytes, hence the division by 4: a reply of 12 bytes holds 3 values.
        // They are copied out because the data lives inside the reply freed below.
        values.assign(data, data + xcb_get_property_value_length(reply) / 4);
    }
    free(reply);
    return values;
}

void sendToRoot(xcb_connection_t* c, xcb_window_t root, xcb_window_t w, xcb_atom_t type, uint32_t d0, uint32_t d1)
{
    xcb_client_message_event_t event = {};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = w;
    event.type = type;
    event.data.data32[0] = d0;
    event.data.data32[1] = d1;
    // These two masks deliver the event to the window manager, which listens on the root window
    // and carries out the request for w.
    xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
}

// --- Desktop Entry quoting --------------------------------------------------------------

// One Exec argument, quoted where it holds a reserved character, then escaped as a string
// value of the key file.
QString execValue(const QString& program)
{
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    QString argument = program;
    // A single percent sign starts a field code in Exec, so "50%" must be written "50%%".
    argument.replace('%', QStringLiteral("%%"));
    bool quote = false;
    for (QChar ch : argument)
        quote = quote || reserved.contains(ch);
    if (quote) {
        QString quoted = QStringLiteral("\"");
        for (QChar ch : argument) {
            // Inside double quotes these four characters still need a backslash. This is the first
            // of two escaping layers; the loop further down doubles the backslashes it adds. A
            // path /opt/a$b becomes "/opt/a\$b" here, and "/opt/a\\$b" in the file.
            if (ch == '"' || ch == '`' || ch == '$' || ch == '\\')
                quoted += '\\';
            quoted += ch;
        }
        argument = quoted + '"';
    }
    QString value;
    for (QChar ch : argument) {
        if (ch == '\\')
            value += QStringLiteral("\\\\");
        else if (ch == '\n')
            value += QStringLiteral("\\n");
        else if (ch == '\t')
            value += QStringLiteral("\\t");
        else if (ch == '\r')
            value += QStringLiteral("\\r");
        else
            value += ch;
    }
    return value;
}

// The program of an Exec value (the first argument, unquoted).
QString execProgram(const QString& value)
{
    // Undo the layers in the reverse order of execValue: first the string escapes of the key file,
    // then the quotes, and the doubled percent signs last.
    QString text;
    for (int i = 0; i < value.size(); ++i) {
        if (value[i] == '\\' && i + 1 < value.size()) {
            const QChar next = value[++i];
            text += next == 's' ? QChar(' ') : next == 'n' ? QChar('\n') : next == 't' ? QChar('\t')
                  : next == 'r' ? QChar('\r') : next;
        } else {
            text += value[i];
        }
    }
    QString program;
    int i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    if (i < text.size() && text[i] == '"') {
        // A backslash makes the next character literal, so an escaped quote does not end the
        // program. Arguments after the closing quote are ignored.
        for (++i; i < text.size() && text[i] != '"'; ++i) {
            if (text[i] == '\\' && i + 1 < text.size())
                ++i;
            program += text[i];
        }
    } else {
        for (; i < text.size() && !text[i].isSpace(); ++i)
            program += text[i];
    }
    return program.replace(QStringLiteral("%%"), QStringLiteral("%"));
}

bool samePath(const QString& a, const QString& b)
{
    if (a == b)
        return true;
    // Resolving links lets two spellings of one file match. canonicalFilePath is empty for a file
    // that does not exist, so without the emptiness test two different missing paths would count
    // as equal.
    const QString ca = QFileInfo(a).canonicalFilePath();
    return !ca.isEmpty() && ca == QFileInfo(b).canonicalFilePath();
}

QString autostartFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/autostart");
}

// --- CPU time per thread ----------------------------------------------------------------

bool sampleThreads(std::map<QString, double>* seconds)
{
    QDir tasks(QStringLiteral("/proc/self/task"));
    if (!tasks.exists())
        return false;
    static const double tick = double(sysconf(_SC_CLK_TCK));
    for (const QString& tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        // The first field of schedstat is the time spent running, in nanoseconds. It is preferred
        // because stat counts in clock ticks, often 10 ms long, which is coarse against a 200 ms
        // interval.
        QFile schedstat(tasks.filePath(tid + QStringLiteral("/schedstat")));
        if (schedstat.open(QIODevice::ReadOnly)) {
            const QList<QByteArray> fields = schedstat.readAll().split(' ');
            if (!fields.isEmpty()) {
                (*seconds)[tid] = fields[0].toDouble() / 1e9;
                continue;
            }
        }
        QFile stat(tasks.filePath(tid + QStringLiteral("/stat")));
        if (!stat.open(QIODevice::ReadOnly))
            continue;  // the thread ended meanwhile
        const QByteArray line = stat.readAll();
        // The thread name sits in parentheses and may itself hold spaces or a ')', so fields are
        // counted from the last one. Skipping ") " makes the state field index 0, which puts user
        // time at 11 and system time at 12.
        const int close = line.lastIndexOf(')');
        const QList<QByteArray> fields = line.mid(close + 2).split(' ');
        if (fields.size() > 12)
            (*seconds)[tid] = (fields[11].toDouble() + fields[12].toDouble()) / tick;
    }
    return !seconds->empty();
}

}  // namespace

QString MacAppServiceOC::loginItemApplicationPath()
{
    QString organization = QCoreApplication::organizationName();
    if (organization.isEmpty())
        organization = QStringLiteral("Lumiscope");
    QSettings settings(QSettings::IniFormat, QSettings::UserScope, organization, QStringLiteral("lensctl"));
    return settings.value(QLatin1String(kLoginItemKey), QLatin1String(kDefaultLoginItem)).toString();
}

QString MacAppServiceOC::loginItemFilePath()
{
    // The entry is named after the application: /Applications/Foo.app gives Foo.desktop.
    const QString name = QFileInfo(loginItemApplicationPath()).completeBaseName();
    return autostartFolder() + '/' + (name.isEmpty() ? QStringLiteral("login-item") : name)
           + QStringLiteral(".desktop");
}

void MacAppServiceOC::setLaunchOnLogin(bool launch)
{
    const QString application = loginItemApplicationPath();
    if (launch) {
        if (!QDir().mkpath(autostartFolder()))
            return;
        // QSaveFile writes to a temporary file and replaces the target at commit, so a failure on
        // the way leaves an existing entry as it was.
        QSaveFile file(loginItemFilePath());
        if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
            return;
        QTextStream out(&file);
        out.setCodec("UTF-8");
        out << "[Desktop Entry]\n"
            << "Type=Application\n"
            << "Name=" << QFileInfo(application).completeBaseName() << "\n"
            << "Exec=" << execValue(application) << "\n"
            << "Terminal=false\n"
            << "X-GNOME-Autostart-enabled=true\n";
        // The stream has its own buffer, which must reach the file before commit.
        out.flush();
        file.commit();
        return;
    }
    QDir folder(autostartFolder());
    // Entries are matched by what they start, not by file name, so one that was renamed or written
    // by another tool is removed too.
    for (const QString& entry : folder.entryList({QStringLiteral("*.desktop")}, QDir::Files)) {
        QFile file(folder.filePath(entry));
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            continue;
        bool matches = false;
        bool inEntry = false;
        while (!file.atEnd()) {
            const QString line = QString::fromUtf8(file.readLine()).trimmed();
            // Other groups, such as desktop actions, can hold Exec lines of their own; only the
            // main group decides.
            if (line.startsWith('['))
                inEntry = line == QLatin1String("[Desktop Entry]");
            else if (inEntry && line.startsWith(QLatin1String("Exec=")))
                matches = samePath(execProgram(line.mid(5)), application);
        }
        file.close();
        if (matches)
            QFile::remove(folder.filePath(entry));
    }
}

void MacAppServiceOC::hideShowWindowFromDock(bool show)
{
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (!c || xcb_connection_has_error(c)) {
        // A connection in error state is still an allocated object and has to be disconnected.
        if (c)
            xcb_disconnect(c);
        return;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const xcb_atom_t clientList = atom(c, "_NET_CLIENT_LIST");
    const xcb_atom_t wmPid = atom(c, "_NET_WM_PID");
    const xcb_atom_t active = atom(c, "_NET_ACTIVE_WINDOW");
    uint32_t pid;
    if (!show) {
        const std::vector<uint32_t> front = property32(c, root, active, XCB_ATOM_WINDOW);
        const std::vector<uint32_t> frontPid =
            front.empty() ? std::vector<uint32_t>() : property32(c, front[0], wmPid, XCB_ATOM_CARDINAL);
        // With no active window, or one without a process id, the target falls back to this
        // process.
        pid = frontPid.empty() ? uint32_t(getpid()) : frontPid[0];
        psnHigh_ = 0;
        psnLow_ = pid;
    } else {
        // Zero means that no hide has stored a process, so our own windows are shown.
        pid = psnLow_ ? psnLow_ : uint32_t(getpid());
    }
    const xcb_atom_t changeState = atom(c, "WM_CHANGE_STATE");
    for (uint32_t window : property32(c, root, clientList, XCB_ATOM_WINDOW)) {
        const std::vector<uint32_t> owner = property32(c, window, wmPid, XCB_ATOM_CARDINAL);
        if (owner.empty() || owner[0] != pid)
            continue;
        if (show) {
            xcb_map_window(c, window);
            // The 1 tells the window manager that the request comes from an ordinary application.
            sendToRoot(c, root, window, active, 1, XCB_CURRENT_TIME);
        } else {
            sendToRoot(c, root, window, changeState, 3 /* IconicState */, 0);
        }
    }
    // Requests are only queued until now; disconnecting without a flush could drop them.
    xcb_flush(c);
    xcb_disconnect(c);
}

// Returns percent of one core, so two fully busy threads read about 200, and -1 when no sample can
// be taken. The call blocks for at least 200 ms.
float MacAppServiceOC::getCPULoading()
{
    using Clock = std::chrono::steady_clock;
    std::map<QString, double> before, after;
    // Each thread's clock is read at some moment during its sample, and a sample of many
    // threads on a busy machine takes a while: the time between the two samples' middles is
    // the time the readings span (from the start of one to the end of the other would add
    // both samples' length, and read a busy process as less busy).
    const auto t0 = Clock::now();
    if (!sampleThreads(&before))
        return -1.0f;
    const auto t1 = Clock::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const auto t2 = Clock::now();
    if (!sampleThreads(&after))
        return -1.0f;
    const auto t3 = Clock::now();
    // With samples of 10 ms each, the times are 0, 10, 210 and 220 ms, and (210 + 210) / 2 gives
    // 210 ms. A thread that ran for 105 ms of it counts as 50%.
    const double elapsed = std::chrono::duration<double>((t2 - t0) + (t3 - t1)).count() / 2;
    double busy = 0;
    for (const auto& [tid, seconds] : after) {
        const auto it = before.find(tid);
        // A thread that started between the samples has no earlier reading and is left out, as is
        // one that ended.
        if (it != before.end() && seconds > it->second)
            busy += seconds - it->second;
    }
    return elapsed > 0 ? float(busy / elapsed * 100.0) : -1.0f;
}
