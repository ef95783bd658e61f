// The servers the stream tests publish to, each on a free loopback port and stopped with the
// test: nginx with the RTMP module recording what it receives, srt-live-transmit calling the
// graph's SRT listener and writing a file, a small HTTP server writing the posted body, and a
// receiving GStreamer pipeline. Plus the engine log, searched for secrets.
#pragma once

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <arpa/inet.h>
#include <gst/gst.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "ChildProcess.h"
#include "EngineTestSupport.h"
#include "LoopbackPorts.h"
#include "RecordTestSupport.h"
#include "VexaGstLog.h"

namespace lumi::test {

// Whether a program holds that UDP port of the loopback (a bind of our own is refused).
inline bool udpPortTaken(int port)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    const sockaddr_in address = loopbackAddress(port);
    const bool taken = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0;
    ::close(fd);
    return taken;
}

inline bool portAccepts(int port)
{
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), static_cast<quint16>(port));
    return socket.waitForConnected(200);
}

// A program of the test, ended (SIGTERM, then SIGKILL) when the object goes.
class TestProcess {
public:
    ~TestProcess() { stop(); }
    bool start(const QString& program, const QStringList& arguments, const QString& output = {})
    {
        if (!output.isEmpty()) {
            m_process.setStandardOutputFile(output);
        }
        m_process.setProcessChannelMode(output.isEmpty() ? QProcess::MergedChannels : QProcess::SeparateChannels);
        m_process.start(program, arguments);
        return m_process.waitForStarted(10000);
    }
    void stop() { endProcess(m_process, 10000, 5000); }
    bool running() const { return m_process.state() != QProcess::NotRunning; }
    QProcess& process() { return m_process; }

private:
    QProcess m_process;
};

// nginx with the RTMP module: application "live", every stream recorded to <dir>/<key>.flv.
class NginxRtmp {
public:
    explicit NginxRtmp(const QString& dir) : m_dir(dir), m_port(freeLoopbackPort(SOCK_STREAM))
    {
        QDir().mkpath(dir + "/rec");
    }
    bool start()
    {
        QFile config(m_dir + "/nginx.conf");
        if (!config.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            return false;
        }
        config.write(QStringLiteral("load_module /usr/lib/nginx/modules/ngx_rtmp_module.so;\n"
                                    "daemon off;\nmaster_process off;\n"
                                    "error_log %1/error.log info;\npid %1/nginx.pid;\n"
                                    "events { worker_connections 64; }\n"
                                    "rtmp { server { listen 127.0.0.1:%2; application live {\n"
                                    "  live on; record all; record_path %1/rec; record_unique off; } } }\n")
                         .arg(m_dir)
                         .arg(m_port)
                         .toUtf8());
        config.close();
        if (!m_process.start(QStringLiteral("nginx"), {QStringLiteral("-p"), m_dir, QStringLiteral("-c"),
                                                       m_dir + "/nginx.conf"})) {
            return false;
        }
        return waitEvents([&] { return portAccepts(m_port); }, 10000);
    }
    void stop() { m_process.stop(); }
    int port() const { return m_port; }
    QString url() const { return QStringLiteral("rtmp://127.0.0.1:%1/live").arg(m_port); }
    QString recording(const QString& key) const { return m_dir + "/rec/" + key + ".flv"; }

private:
    QString m_dir;
    int m_port;
    TestProcess m_process;
};

// Receives a body of POST requests (chunked or not) into a file.
class HttpReceiver {
public:
    explicit HttpReceiver(const QString& dir) : m_dir(dir), m_port(freeLoopbackPort(SOCK_STREAM)) {}
    bool start()
    {
        QFile script(m_dir + "/receiver.py");
        script.open(QIODevice::WriteOnly | QIODevice::Truncate);
        script.write(R"(import sys, http.server
out = sys.argv[2]
class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = 'HTTP/1.1'
    def do_POST(self):
        with open(out, 'ab') as f:
            if self.headers.get('Transfer-Encoding', '').lower() == 'chunked':
                while True:
                    line = self.rfile.readline()
                    if not line:
                        break
                    size = int(line.strip().split(b';')[0], 16)
                    if size == 0:
                        self.rfile.readline()
                        break
                    f.write(self.rfile.read(size))
                    f.flush()
                    self.rfile.readline()
            else:
                f.write(self.rfile.read(int(self.headers.get('Content-Length', '0'))))
        self.send_response(200)
        self.send_header('Content-Length', '0')
        self.end_headers()
    def log_message(self, *args):
        pass
http.server.ThreadingHTTPServer(('127.0.0.1', int(sys.argv[1])), Handler).serve_forever()
)");
        script.close();
        if (!m_process.start(QStringLiteral("python3"), {m_dir + "/receiver.py", QString::number(m_port), body()})) {
            return false;
        }
        return waitEvents([&] { return portAccepts(m_port); }, 10000);
    }
    void stop() { m_process.stop(); }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1/push").arg(m_port); }
    QString body() const { return m_dir + "/body.rtp"; }

private:
    QString m_dir;
    int m_port;
    TestProcess m_process;
};

// A GStreamer pipeline of the test; stop() ends it with end of stream, so that its muxer
// finishes the file.
class ReceiverPipeline {
public:
    explicit ReceiverPipeline(const QString& description)
    {
        GError* error = nullptr;
        m_pipeline = gst_parse_launch(description.toUtf8().constData(), &error);
        if (error) {
            ADD_FAILURE() << error->message;
            g_clear_error(&error);
        }
    }
    ~ReceiverPipeline() { stop(); }
    bool start() { return m_pipeline && gst_element_set_state(m_pipeline, GST_STATE_PLAYING) != GST_STATE_CHANGE_FAILURE; }
    void stop()
    {
        if (!m_pipeline) {
            return;
        }
        gst_element_send_event(m_pipeline, gst_event_new_eos());
        GstBus* bus = gst_element_get_bus(m_pipeline);
        GstMessage* msg = gst_bus_timed_pop_filtered(bus, 10 * GST_SECOND,
                                                     static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
        if (msg) {
            gst_message_unref(msg);
        }
        gst_object_unref(bus);
        gst_element_set_state(m_pipeline, GST_STATE_NULL);
        gst_object_unref(m_pipeline);
        m_pipeline = nullptr;
    }

private:
    GstElement* m_pipeline = nullptr;
};

// Whether the engine log holds the text (after everything queued was written).
inline bool engineLogContains(const QByteArray& text)
{
    VexaGstLog::flush();
    QFile log(engineLogPath());
    if (!log.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "no engine log at " << engineLogPath().toStdString();
        return false;
    }
    return log.readAll().contains(text);
}

// How many times the engine log holds the text (after everything queued was written).
inline int engineLogCount(const QByteArray& text)
{
    VexaGstLog::flush();
    QFile log(engineLogPath());
    return log.open(QIODevice::ReadOnly) ? static_cast<int>(log.readAll().count(text)) : 0;
}

} // namespace lumi::test
