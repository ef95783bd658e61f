#include "SettingsFileWriter.h"

#include <QSettings>

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include "GuardedSettings.h"

namespace lumi {
namespace {

class SettingsFileWriter;
std::mutex g_instanceLock;
SettingsFileWriter* g_instance = nullptr; // set while the writer exists

class SettingsFileWriter {
public:
    SettingsFileWriter() : m_thread([this] { run(); }) {}

    // At the exit of the process: what is still pending is written before the thread ends.
    ~SettingsFileWriter()
    {
        {
            std::lock_guard<std::mutex> lock(g_instanceLock);
            g_instance = nullptr;
        }
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }

    void request(const QString& fileName)
    {
        bool first = false;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            first = m_pending.empty();
            if (first) {
                m_firstPending = std::chrono::steady_clock::now();
            }
            m_pending.insert(fileName);
            ++m_requested;
        }
        // Only the first change of a batch wakes the writer, which then waits out the delay on
        // its own: waking it for every change made the changing thread give up its processor.
        if (first) {
            m_wake.notify_all();
        }
    }

    // Opens the writer's handle on `fileName` now, unless it has one: QSettings writes the
    // pending changes of the file as a handle is made, so the handle is best made at once
    // after another, when nothing is pending.
    void prepare(const QString& fileName)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::unique_ptr<QSettings>& handle = m_handles[fileName];
        if (!handle) {
            handle = openHandle(fileName);
        }
    }

    bool flush()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        const quint64 wanted = m_requested;
        if (m_written >= wanted) {
            return m_lastOk;
        }
        m_flushNow = true;
        m_wake.notify_all();
        m_done.wait(lock, [&] { return m_written >= wanted; });
        return m_lastOk;
    }

private:
    void run()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [&] { return m_stop || !m_pending.empty(); });
            if (m_pending.empty()) {
                break; // stopping, and nothing is left to write
            }
            const auto due = m_firstPending + std::chrono::milliseconds(kSettingsWriteDelayMs);
            m_wake.wait_until(lock, due, [&] { return m_stop || m_flushNow; });
            std::set<QString> files;
            files.swap(m_pending);
            const quint64 covered = m_requested; // every change asked for so far is in memory
            m_flushNow = false;

            bool ok = true;
            for (const QString& fileName : files) {
                std::unique_ptr<QSettings>& handle = m_handles[fileName];
                if (!handle) {
                    handle = openHandle(fileName);
                }
                QSettings* writing = handle.get();
                lock.unlock();
                const bool written = syncSettings(writing);
                lock.lock();
                if (!written) {
                    ok = false;
                    handle.reset(); // QSettings keeps its first error: the next write gets a new handle
                }
            }

            m_written = covered;
            m_lastOk = ok;
            m_done.notify_all();
        }
        m_handles.clear();
    }

    static std::unique_ptr<QSettings> openHandle(const QString& fileName)
    {
        replaceSettingsLink(fileName); // in case the new handle writes what is pending
        auto handle = std::make_unique<QSettings>(fileName, QSettings::IniFormat);
        handle->setIniCodec("UTF-8"); // the stores' codec: the file keeps its bytes
        handle->moveToThread(nullptr); // used by the writer thread only, and gets no events
        return handle;
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    // One handle per file, used by the writer thread only. Every handle on a file shares the
    // in-memory image of it, so a sync here writes the changes made through the stores' handles.
    std::map<QString, std::unique_ptr<QSettings>> m_handles;
    std::set<QString> m_pending;
    std::chrono::steady_clock::time_point m_firstPending;
    quint64 m_requested = 0;
    quint64 m_written = 0;
    bool m_lastOk = true;
    bool m_flushNow = false;
    bool m_stop = false;
    std::thread m_thread; // last: started once the fields above are set up
};

SettingsFileWriter& writer()
{
    // Made at the first request, after QSettings' own statics, so destroyed before them.
    static SettingsFileWriter instance;
    return instance;
}

} // namespace

void requestSettingsWrite(const QString& fileName)
{
    SettingsFileWriter& instance = writer();
    {
        std::lock_guard<std::mutex> lock(g_instanceLock);
        g_instance = &instance;
    }
    instance.request(fileName);
}

void prepareSettingsWrites(const QString& fileName)
{
    SettingsFileWriter& instance = writer();
    {
        std::lock_guard<std::mutex> lock(g_instanceLock);
        g_instance = &instance;
    }
    instance.prepare(fileName);
}

bool flushSettingsWrites()
{
    SettingsFileWriter* instance = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_instanceLock);
        instance = g_instance;
    }
    return instance ? instance->flush() : true; // nothing was ever asked for
}

} // namespace lumi
