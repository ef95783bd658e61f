// The program itself, two real processes: the first start becomes the instance (showing the
// test camera), a later start hands "CommandToOpenAp" over and exits with 0, one log file per
// instance start and none for the hand-over, and a stale socket left by a crashed instance.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QRegularExpression>
#include <QScreen>
#include <QPainter>
#include <QPolygonF>
#include <QSettings>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontMetricsF>
#include <QMap>
#include <QProcess>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <functional>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "ChildProcess.h"
#include "MaskPictureSupport.h"

namespace {

class Program : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_tmp.isValid());
        ASSERT_TRUE(QDir().mkpath(runtimeDir()));
        QFile::setPermissions(runtimeDir(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        m_env = QProcessEnvironment::systemEnvironment();
        m_env.insert("TMPDIR", logDir());
        m_env.insert("XDG_RUNTIME_DIR", runtimeDir());
        m_env.insert("HOME", m_tmp.path() + "/home");
        m_env.insert("XDG_DATA_HOME", m_tmp.path() + "/home/.local/share");
        m_env.insert("XDG_CONFIG_HOME", m_tmp.path() + "/home/.config");
        m_env.insert("LUMISCOPE_TEST_CAMERAS", "Lumiscope Test Camera:3d71:0402:JPEG/1280x720@30");
        // Each start has a fresh settings folder, where the first-use wizard would wait for an answer.
        m_env.insert("LUMISCOPE_SKIP_FIRST_USE_WIZARD", "1");
        QDir().mkpath(logDir());
    }
    void TearDown() override
    {
        lumi::test::endProcess(m_first, 10000, 5000);
    }

    QString logDir() const { return m_tmp.path() + "/tmp"; }
    QString runtimeDir() const { return m_tmp.path() + "/runtime"; }
    QStringList logFiles() const
    {
        return QDir(logDir()).entryList({"LumiscopeV4Log.g3log.*.log"}, QDir::Files);
    }
    QString log() const
    {
        const QStringList files = logFiles();
        if (files.isEmpty()) {
            return QString();
        }
        QFile file(logDir() + "/" + files.first());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    bool waitForLog(const QString& text, int ms)
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < ms) {
            if (log().contains(text)) {
                return true;
            }
            if (m_first.state() == QProcess::NotRunning) {
                return false;
            }
            QThread::msleep(100);
        }
        return log().contains(text);
    }
    void startFirst(const QStringList& args)
    {
        m_first.setProcessEnvironment(m_env);
        m_first.setProcessChannelMode(QProcess::ForwardedChannels);
        m_first.start(QStringLiteral(LUMI_PROGRAM), args);
        ASSERT_TRUE(m_first.waitForStarted(10000));
        // The instance listens once it logged the release of its start-up semaphore.
        ASSERT_TRUE(waitForLog("deleteLater socket", 120000)) << log().toStdString();
    }
    // A later start; its exit code, or -1 when it did not end in time.
    int runSecond()
    {
        QProcess second;
        second.setProcessEnvironment(m_env);
        second.setProcessChannelMode(QProcess::ForwardedChannels);
        second.start(QStringLiteral(LUMI_PROGRAM), QStringList());
        if (!second.waitForFinished(60000)) {
            second.kill();
            second.waitForFinished();
            return -1;
        }
        return second.exitStatus() == QProcess::NormalExit ? second.exitCode() : -1;
    }
    // A virtual camera frame (1920 x 1080) as a picture, read by its client into `name` in the
    // test's folder; a null picture when the client saved no whole frame.
    QImage virtualCameraFrame(const QString& name)
    {
        QProcess client;
        client.setProcessEnvironment(m_env);
        const QString file = m_tmp.path() + "/" + name;
        client.start(QStringLiteral(LUMI_VCAM_CLIENT), {"--seconds", "60", "--frames", "5", "--save", file});
        EXPECT_TRUE(client.waitForFinished(90000));
        QFile raw(file);
        if (!raw.open(QIODevice::ReadOnly) || raw.size() != qint64(1920) * 1080 * 4) {
            return QImage();
        }
        const QByteArray data = raw.readAll();
        return QImage(reinterpret_cast<const uchar*>(data.constData()), 1920, 1080, 1920 * 4, QImage::Format_ARGB32).copy();
    }
    // Virtual camera frames until one satisfies `done` (or `ms` milliseconds have passed); the
    // last frame read.
    QImage frameWhere(const QString& name, int ms, const std::function<bool(const QImage&)>& done)
    {
        QImage frame;
        QElapsedTimer timer;
        timer.start();
        do {
            frame = virtualCameraFrame(name);
        } while (timer.elapsed() < ms && (frame.isNull() || !done(frame)));
        return frame;
    }
    // The program's settings file in the test's home folder (empty before a start made it).
    QString configFile() const
    {
        QString config;
        for (QDirIterator it(m_tmp.path() + "/home", {"config.ini"}, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();) {
            config = it.next();
        }
        return config;
    }
    // The settings group of the test camera's child in the current profile's current scene.
    static QString cameraChildGroup(const QSettings& settings)
    {
        const QString profile = settings.value("Global/CurrentProfile").toString();
        const QString scene = settings.value("Global/" + profile + "/CurrentScene", 0).toString();
        const QString child = QString::fromLatin1(QByteArray("1133-2142-fa000001").toBase64());
        return "Profile/" + profile + "/" + scene + "/" + child + "/";
    }

    QTemporaryDir m_tmp;
    QProcessEnvironment m_env;
    QProcess m_first;
};

// The D-Bus session bus launchers (dbus-launch --autolaunch) running for the X display `display`.
QStringList autolaunchedBusesFor(const QString& display)
{
    QStringList found;
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile command(QStringLiteral("/proc/%1/cmdline").arg(pid));
        QFile environment(QStringLiteral("/proc/%1/environ").arg(pid));
        if (!command.open(QIODevice::ReadOnly) || !environment.open(QIODevice::ReadOnly)) {
            continue;
        }
        const QList<QByteArray> arguments = command.readAll().split('\0');
        if (arguments.size() < 2 || !arguments.at(0).endsWith("dbus-launch") || arguments.at(1) != "--autolaunch") {
            continue;
        }
        if (environment.readAll().split('\0').contains("DISPLAY=" + display.toUtf8())) {
            found << pid;
        }
    }
    found.sort();
    return found;
}

// Outside a desktop session (no session bus address) the program starts no session bus for the
// X display: the D-Bus library would launch one as the window appears, have the window wait for
// it, and leave it running after the program.
TEST_F(Program, WithoutASessionBusNoneIsStartedForTheDisplay)
{
    m_env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    const QString display = m_env.value(QStringLiteral("DISPLAY"));
    ASSERT_FALSE(display.isEmpty());
    const QStringList before = autolaunchedBusesFor(display);
    startFirst({});
    ASSERT_TRUE(waitForLog(QStringLiteral("the graph runs"), 120000)) << log().toStdString();
    // No new one (a launcher that another program left for an earlier server of the same display
    // number may be there, and may end meanwhile).
    for (const QString& pid : autolaunchedBusesFor(display)) {
        EXPECT_TRUE(before.contains(pid)) << "a session bus launched for " << display.toStdString() << ": " << pid.toStdString();
    }
}

TEST_F(Program, SecondStartHandsOverAndExitsWithZero)
{
    startFirst({});
    ASSERT_TRUE(waitForLog("the graph runs", 120000)) << log().toStdString(); // the test camera shows
    EXPECT_EQ(runSecond(), 0);
    ASSERT_TRUE(waitForLog("CommandToOpenAp -", 30000)) << log().toStdString();
    EXPECT_EQ(m_first.state(), QProcess::Running);
    EXPECT_EQ(logFiles().size(), 1) << "the hand-over writes no log";
    const QString text = log();
    EXPECT_TRUE(text.contains("\tINFO [app/AppMain.cpp->run:")) << text.toStdString();
    EXPECT_FALSE(text.contains("\tDEBUG [")) << text.toStdString();
}

TEST_F(Program, TrayOnlyStartAndStaleSocketOfACrashedInstance)
{
    // The socket file a crashed instance leaves behind, with nobody listening.
    const QByteArray path = QFile::encodeName(runtimeDir() + "/applicationKeyLumiscopeV4");
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    qstrncpy(address.sun_path, path.constData(), sizeof(address.sun_path));
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ::close(fd);

    startFirst({"CloseMainWindow"});
    EXPECT_FALSE(log().contains("startGraph")); // in the tray only: no window, no graph
    EXPECT_EQ(runSecond(), 0);
    ASSERT_TRUE(waitForLog("CommandToOpenAp -", 60000)) << log().toStdString();
    EXPECT_EQ(logFiles().size(), 1);
}

// A hand-over to a tray-only instance without a profile: the window's first-use wizard waits
// for the user longer than the later start waits for the answer, whose socket is gone when the
// wizard closes; the instance goes on.
TEST_F(Program, HandOverWhileTheFirstUseWizardWaits)
{
    m_env.remove("LUMISCOPE_SKIP_FIRST_USE_WIZARD");
    startFirst({"CloseMainWindow"});
    EXPECT_EQ(runSecond(), 0); // returns once its 3000 ms wait for the answer are over
    ASSERT_TRUE(waitForLog("CommandToOpenAp +", 30000)) << log().toStdString();
    EXPECT_FALSE(log().contains("showElf: result"));
    // Escape answers the wizard (the window titled "Lumiscope"), given the keyboard first.
    QElapsedTimer timer;
    timer.start();
    while (!log().contains("showElf: result") && m_first.state() == QProcess::Running && timer.elapsed() < 60000) {
        QProcess::execute(QStringLiteral("xdotool"), {"search", "--onlyvisible", "--name", "^Lumiscope$", "windowfocus",
                                                      "--sync", "key", "Escape"});
        QThread::msleep(1000);
    }
    ASSERT_TRUE(waitForLog("showElf: result 0", 10000)) << log().toStdString();
    ASSERT_TRUE(waitForLog("CommandToOpenAp -", 30000)) << log().toStdString();
    QThread::msleep(1000);
    EXPECT_EQ(m_first.state(), QProcess::Running);
    EXPECT_EQ(m_first.exitCode(), 0);
}

// The program's visible main window ("LumiscopeV4") on the X screen, found with xdotool.
QRect programWindow()
{
    QProcess search;
    search.start(QStringLiteral("xdotool"), {"search", "--onlyvisible", "--name", "^LumiscopeV4$"});
    if (!search.waitForFinished(10000)) {
        return QRect();
    }
    const QStringList ids = QString::fromUtf8(search.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    QRect largest;
    for (const QString& id : ids) {
        QProcess geometry;
        geometry.start(QStringLiteral("xdotool"), {"getwindowgeometry", "--shell", id.trimmed()});
        if (!geometry.waitForFinished(10000)) {
            continue;
        }
        QMap<QString, int> values;
        for (const QString& line : QString::fromUtf8(geometry.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts)) {
            const int eq = line.indexOf('=');
            if (eq > 0) {
                values.insert(line.left(eq), line.mid(eq + 1).toInt());
            }
        }
        const QRect r(values.value("X"), values.value("Y"), values.value("WIDTH"), values.value("HEIGHT"));
        if (r.width() * r.height() > largest.width() * largest.height()) {
            largest = r;
        }
    }
    return largest;
}

// The colour bars of the test pattern: white, yellow, cyan, green, magenta, red, blue.
const QRgb kBars[] = {qRgb(255, 255, 255), qRgb(255, 255, 0), qRgb(0, 255, 255), qRgb(0, 255, 0),
                      qRgb(255, 0, 255),   qRgb(255, 0, 0),   qRgb(0, 0, 255)};

// How many pixels of the image lie near each bar colour.
QVector<int> barPixels(const QImage& image)
{
    QVector<int> counts(7, 0);
    for (int y = 0; y < image.height(); y += 2) {
        for (int x = 0; x < image.width(); x += 2) {
            const QRgb c = image.pixel(x, y);
            for (int i = 0; i < 7; ++i) {
                if (std::abs(qRed(c) - qRed(kBars[i])) < 40 && std::abs(qGreen(c) - qGreen(kBars[i])) < 40
                    && std::abs(qBlue(c) - qBlue(kBars[i])) < 40) {
                    ++counts[i];
                }
            }
        }
    }
    return counts;
}

// A termination signal (a desktop log-out, `kill`, a service manager, Ctrl+C, a closed
// terminal) ends the program the way the tray's Close does: exit code 0, the orderly quit and
// then the last line of the start-up function in the log; it records no tray close.
TEST_F(Program, TerminationSignalsEndTheProgramInOrder)
{
    struct Case {
        int signalNumber;
        QStringList args;
        const char* ready; // the log line after which the signal is sent
    };
    const Case cases[] = {
        {SIGTERM, {}, "the graph runs"},
        {SIGINT, {"CloseMainWindow"}, "deleteLater socket"},
        {SIGHUP, {"CloseMainWindow"}, "deleteLater socket"},
    };
    const QRegularExpression quitLine(QStringLiteral("\\[app/TrayIconController\\.cpp->quitApplication:\\d+\\]\\t\\+\\n"));
    const QRegularExpression lastRunLine(QStringLiteral("\\[app/AppMain\\.cpp->run:\\d+\\]\\t-\\n"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.signalNumber);
        for (const QString& file : logFiles()) {
            QFile::remove(logDir() + "/" + file);
        }
        startFirst(c.args);
        ASSERT_TRUE(waitForLog(c.ready, 120000)) << log().toStdString();
        ASSERT_EQ(::kill(static_cast<pid_t>(m_first.processId()), c.signalNumber), 0);
        ASSERT_TRUE(m_first.waitForFinished(90000)) << log().toStdString();
        EXPECT_EQ(m_first.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(m_first.exitCode(), 0);

        const QString text = log();
        const int received = text.indexOf(QStringLiteral("signal %1 received").arg(c.signalNumber));
        ASSERT_GE(received, 0) << text.toStdString();
        const QRegularExpressionMatch quit = quitLine.match(text, received);
        ASSERT_TRUE(quit.hasMatch()) << text.toStdString();
        EXPECT_TRUE(lastRunLine.match(text, quit.capturedEnd()).hasMatch()) << text.toStdString();

        // The signal is not the user's Close from the tray.
        QDirIterator configs(m_tmp.path() + "/home", {"config.ini"}, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (configs.hasNext()) {
            QFile config(configs.next());
            ASSERT_TRUE(config.open(QIODevice::ReadOnly));
            EXPECT_FALSE(config.readAll().contains("TrayIconCloseState=1"));
        }
    }
}

// An ordinary webcam (no model of the maker's) is all there is: it is shown and published.
TEST_F(Program, TheWindowShowsTheLivePictureAndTheVirtualCameraServesIt)
{
    m_env.insert("LUMISCOPE_TEST_CAMERAS", "Desk Webcam:046d:085e:YUY2/1280x720@30");
    startFirst({});
    ASSERT_TRUE(waitForLog("the graph runs, window hidden = false", 120000)) << log().toStdString();

    // The screen as the user sees it, on the same X server.
    int argc = 1;
    char name[] = "process_test";
    char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication app(argc, argv);
    const QString shots = QStringLiteral(LUMI_SCREENSHOT_DIR);
    QDir().mkpath(shots);
    QImage screen;
    QVector<int> bars;
    QElapsedTimer timer;
    timer.start();
    do {
        QThread::msleep(500);
        screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
        bars = barPixels(screen);
    } while (timer.elapsed() < 120000 && *std::min_element(bars.begin(), bars.end()) < 500);
    const QSize screenSize = QGuiApplication::primaryScreen()->size();
    screen.save(shots + QStringLiteral("/lumiscope_program_%1x%2.png").arg(screenSize.width()).arg(screenSize.height()));
    for (int i = 0; i < 7; ++i) {
        EXPECT_GE(bars[i], 500) << "bar " << i << " of the test pattern";
    }

    // The first show: 1366x768 centred on a screen of at least 1920x1080 (at 96 dpi), the
    // form's own 1140x640 on a smaller one.
    const QSize expected = screenSize.width() >= 1920 && screenSize.height() >= 1080 ? QSize(1366, 768) : QSize(1140, 640);
    const QRect window = programWindow();
    EXPECT_EQ(window.size(), expected) << "on a " << screenSize.width() << "x" << screenSize.height() << " screen";
    if (window.isValid() && QRect(QPoint(0, 0), screenSize).contains(window)) {
        // The live picture is inside the window (the preview), not elsewhere on the screen.
        const QVector<int> inWindow = barPixels(screen.copy(window));
        for (int i = 0; i < 7; ++i) {
            EXPECT_GE(inWindow[i], 500) << "bar " << i << " inside the window";
        }
        screen.copy(window).save(shots + QStringLiteral("/lumiscope_window_%1x%2.png").arg(window.width()).arg(window.height()));
    }

    // A client of the virtual camera receives the program's picture.
    QProcess client;
    client.setProcessEnvironment(m_env);
    const QString frame = m_tmp.path() + "/frame.raw";
    // Up to 60 s for a few frames: the first one is slow on a loaded machine.
    client.start(QStringLiteral(LUMI_VCAM_CLIENT), {"--seconds", "60", "--frames", "5", "--save", frame});
    ASSERT_TRUE(client.waitForFinished(90000));
    const QString out = QString::fromUtf8(client.readAllStandardOutput());
    EXPECT_EQ(client.exitCode(), 0) << out.toStdString() << client.readAllStandardError().toStdString();
    const QRegularExpressionMatch device = QRegularExpression("device .* (\\d+)x(\\d+) \\d+/\\d+").match(out);
    const QRegularExpressionMatch frames = QRegularExpression("frames (\\d+) bytes-per-frame (\\d+)").match(out);
    ASSERT_TRUE(device.hasMatch() && frames.hasMatch()) << out.toStdString();
    EXPECT_GT(frames.captured(1).toInt(), 0);
    const int w = device.captured(1).toInt();
    const int h = device.captured(2).toInt();
    // The virtual camera's first mode, the output's own.
    EXPECT_EQ(QSize(w, h), QSize(1920, 1080));
    QFile file(frame);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray data = file.readAll();
    ASSERT_EQ(data.size(), qint64(w) * h * 4) << "one BGRA frame";
    const QImage picture(reinterpret_cast<const uchar*>(data.constData()), w, h, w * 4, QImage::Format_ARGB32);
    picture.save(shots + "/lumiscope_vcam_frame.png");
    const QVector<int> seen = barPixels(picture);
    for (int i = 0; i < 7; ++i) {
        EXPECT_GE(seen[i], 500) << "bar " << i << " in the virtual camera's frame";
    }
}

// Two cameras of the maker's family in a watched file; the child of the first one fills the
// output of a fresh start. The first camera unplugged: the virtual camera's picture becomes the
// no-device picture (the picture file over the whole output) with the child's message in the
// middle at the size its placement gives (15 pixels at a 1920-pixel output, four times over
// for the child's width: its ink as wide as Qt measures it in that font).
TEST_F(Program, AnUnpluggedCameraLeavesTheNoDevicePictureAndItsMessageInTheVirtualCamera)
{
    const QByteArray camA = "Live Cam A:3d71:0402:JPEG/1280x720@30\n";
    const QByteArray camB = "Live Cam B:3d71:0402:JPEG/1280x720@30\n";
    const QString camerasFile = m_tmp.path() + "/cameras.txt";
    auto setCameras = [&](const QByteArray& cameras) {
        QSaveFile file(camerasFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(cameras);
        ASSERT_TRUE(file.commit());
    };
    setCameras(camA + camB);
    m_env.remove("LUMISCOPE_TEST_CAMERAS");
    m_env.insert("LUMISCOPE_TEST_CAMERAS_FILE", camerasFile);

    int argc = 1;
    char name[] = "process_test";
    char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication app(argc, argv);
    const QImage placeholder(QFileInfo(QStringLiteral(LUMI_PROGRAM)).absolutePath() + "/../Resources/NoDevice.png");
    ASSERT_FALSE(placeholder.isNull());
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(60);
    const double inkWidth = QFontMetricsF(font).tightBoundingRect(QStringLiteral("Right click to create a new source.")).width();

    // A virtual camera frame (1920 x 1080 BGRA) as a picture; null when none came.
    QString clientSaid;
    auto frame = [&] {
        QProcess client;
        client.setProcessEnvironment(m_env);
        const QString file = m_tmp.path() + "/frame.raw";
        QFile::remove(file);
        client.start(QStringLiteral(LUMI_VCAM_CLIENT), {"--seconds", "60", "--frames", "3", "--save", file});
        EXPECT_TRUE(client.waitForFinished(90000));
        clientSaid = QString::fromUtf8(client.readAllStandardOutput() + client.readAllStandardError());
        QFile raw(file);
        if (!raw.open(QIODevice::ReadOnly) || raw.size() != qint64(1920) * 1080 * 4) {
            return QImage();
        }
        const QByteArray data = raw.readAll();
        return QImage(reinterpret_cast<const uchar*>(data.constData()), 1920, 1080, 1920 * 4, QImage::Format_ARGB32).copy();
    };
    auto barsShown = [](const QImage& picture) {
        const QVector<int> bars = barPixels(picture);
        return *std::min_element(bars.begin(), bars.end()) >= 500;
    };
    // The share of a grid outside the middle band that matches the picture file.
    auto placeholderShare = [&](const QImage& picture) {
        int points = 0, matching = 0;
        for (int gy = 1; gy < 20; ++gy) {
            if (gy > 7 && gy < 13) {
                continue;
            }
            for (int gx = 1; gx < 20; ++gx) {
                const QRgb want = placeholder.pixel(placeholder.width() * gx / 20, placeholder.height() * gy / 20);
                const QRgb got = picture.pixel(1920 * gx / 20, 1080 * gy / 20);
                ++points;
                matching += std::abs(qRed(want) - qRed(got)) < 24 && std::abs(qGreen(want) - qGreen(got)) < 24
                                    && std::abs(qBlue(want) - qBlue(got)) < 24
                                ? 1
                                : 0;
            }
        }
        return double(matching) / points;
    };
    // The width of the bright ink in the middle band.
    auto messageWidth = [](const QImage& picture) {
        int left = 1920, right = -1;
        for (int y = 1080 * 2 / 5; y < 1080 * 3 / 5; ++y) {
            for (int x = 96; x < 1920 - 96; ++x) {
                const QRgb c = picture.pixel(x, y);
                if (qRed(c) > 160 && qGreen(c) > 160 && qBlue(c) > 160) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
            }
        }
        return right >= left ? right - left + 1 : 0;
    };

    startFirst({});
    ASSERT_TRUE(waitForLog("the graph runs", 120000)) << log().toStdString();
    QImage picture;
    QElapsedTimer timer;
    timer.start();
    do {
        picture = frame();
    } while (timer.elapsed() < 90000 && (picture.isNull() || !barsShown(picture)));
    ASSERT_TRUE(!picture.isNull() && barsShown(picture)) << "the camera's picture first";

    setCameras(camB);
    timer.restart();
    do {
        picture = frame();
    } while (timer.elapsed() < 90000
             && (picture.isNull() || placeholderShare(picture) < 0.9 || std::abs(messageWidth(picture) - inkWidth) > inkWidth * 0.15));
    ASSERT_FALSE(picture.isNull()) << clientSaid.toStdString();
    picture.save(QStringLiteral(LUMI_SCREENSHOT_DIR) + "/lumiscope_vcam_unplugged.png");
    EXPECT_GE(placeholderShare(picture), 0.9) << log().right(6000).toStdString();
    EXPECT_NEAR(messageWidth(picture), inkWidth, inkWidth * 0.15);
}

// A document camera (an ordinary webcam looking at a page from an angle, a photograph played by
// the test camera): with the page's corners as the stored, finished keystone frame of its
// child, the program straightens the page over the whole virtual camera picture.
TEST_F(Program, KeystoneStraightensTheDocumentInTheVirtualCamerasPicture)
{
    // The page: a light quadrilateral on a dark desk, corners in picture fractions.
    const QPointF corners[4] = {{0.26, 0.18}, {0.77, 0.26}, {0.18, 0.83}, {0.84, 0.89}}; // tl tr bl br
    QImage photo(1280, 720, QImage::Format_RGB32);
    photo.fill(QColor(50, 60, 70));
    {
        QPainter painter(&photo);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(245, 245, 245));
        auto at = [&](const QPointF& c) { return QPointF(c.x() * photo.width(), c.y() * photo.height()); };
        painter.drawPolygon(QPolygonF({at(corners[0]), at(corners[1]), at(corners[3]), at(corners[2])}));
        // A blue mark at the page's middle, where its diagonals cross: straightened, it is the
        // middle of the picture.
        const QPointF a = at(corners[0]), b = at(corners[3]), c = at(corners[1]), d = at(corners[2]);
        const double t = ((c.x() - a.x()) * (d.y() - c.y()) - (c.y() - a.y()) * (d.x() - c.x()))
                         / ((b.x() - a.x()) * (d.y() - c.y()) - (b.y() - a.y()) * (d.x() - c.x()));
        painter.setBrush(QColor(20, 40, 220));
        painter.drawEllipse(a + t * (b - a), 30, 30);
    }
    const QString page = m_tmp.path() + "/page.png";
    ASSERT_TRUE(photo.save(page));
    m_env.insert("LUMISCOPE_TEST_CAMERAS", "Document Camera:046d:085e:YUY2/1280x720@30:picture=" + page);

    // The share of a grid over the picture's middle 80 percent that shows the page.
    auto pageShare = [](const QImage& picture) {
        int light = 0, all = 0;
        for (int y = 108; y < 972; y += 24) {
            for (int x = 192; x < 1728; x += 24) {
                ++all;
                light += qGray(picture.pixel(x, y)) > 200 ? 1 : 0;
            }
        }
        return double(light) / all;
    };

    // First start: the profile and its child are made; the page lies at an angle.
    startFirst({});
    ASSERT_TRUE(waitForLog("the graph runs", 120000)) << log().toStdString();
    const QImage before = virtualCameraFrame("before.raw");
    ASSERT_FALSE(before.isNull());
    EXPECT_LT(pageShare(before), 0.75);
    m_first.terminate();
    ASSERT_TRUE(m_first.waitForFinished(30000));

    // The stored keystone frame of the camera's child in the current scene: on and done.
    const QString config = configFile();
    ASSERT_FALSE(config.isEmpty());
    {
        QSettings settings(config, QSettings::IniFormat);
        const QString group = cameraChildGroup(settings);
        ASSERT_TRUE(settings.contains(group + "KeystoneCorrectionEnableV2")) << group.toStdString();
        settings.setValue(group + "KeystoneCorrectionEnableV2", true);
        settings.setValue(group + "KeystoneCorrectionModeV2", false);
        settings.setValue(group + "KeystoneCorrectionV2_bIsDone", true);
        settings.setValue(group + "KeystoneCorrectionV2_topLeft", corners[0]);
        settings.setValue(group + "KeystoneCorrectionV2_topRight", corners[1]);
        settings.setValue(group + "KeystoneCorrectionV2_bottomLeft", corners[2]);
        settings.setValue(group + "KeystoneCorrectionV2_bottomRight", corners[3]);
    }
    QFile::remove(logDir() + "/" + logFiles().value(0));

    // Second start: the page fills the picture.
    startFirst({});
    ASSERT_TRUE(waitForLog("the graph runs", 120000)) << log().toStdString();
    const QImage after = frameWhere("after.raw", 60000, [&](const QImage& frame) { return pageShare(frame) >= 0.95; });
    ASSERT_FALSE(after.isNull());
    after.save(QStringLiteral(LUMI_SCREENSHOT_DIR) + "/lumiscope_vcam_keystone.png");
    EXPECT_GE(pageShare(after), 0.95);
    const QRgb middle = after.pixel(960, 540);
    EXPECT_TRUE(qBlue(middle) > 150 && qRed(middle) < 100) << QColor(middle).name().toStdString();
}

// A face sticker of the catalogue that ships in the bundle, through the whole program: a
// webcam shows a portrait photograph (scikit-image's astronaut, enlarged so that the face is
// about 200 pixels wide); the mask package is installed where the face effect panel's download
// puts it, and the camera's child has face effects on with that sticker. The virtual camera's
// picture then shows the mask's purple on the face: inside the face's box, known from the
// photograph (not found by the program), and not elsewhere.
TEST_F(Program, AFaceStickerOfTheBundledCatalogueLandsOnTheFaceInTheVirtualCamerasPicture)
{
    const QImage portrait(QStringLiteral(LUMI_PORTRAIT));
    ASSERT_FALSE(portrait.isNull()) << LUMI_PORTRAIT;
    // The astronaut's face in the 512 x 512 photograph; the part (100, 0, 320, 320) around it is
    // shown at 720 x 720 in the middle of the camera's 1280 x 720 picture.
    const QRect faceInPhoto(180, 80, 92, 100);
    const QRect part(100, 0, 320, 320);
    const double scale = 720.0 / part.width();
    QImage photo(1280, 720, QImage::Format_RGB32);
    photo.fill(QColor(40, 40, 40));
    {
        QPainter painter(&photo);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRect(280, 0, 720, 720), portrait.copy(part));
    }
    const QString picture = m_tmp.path() + "/portrait.png";
    ASSERT_TRUE(photo.save(picture));
    // The face's box in the virtual camera's 1920 x 1080 picture (the camera's x 1.5).
    const QRectF face((280 + (faceInPhoto.x() - part.x()) * scale) * 1.5, (faceInPhoto.y() - part.y()) * scale * 1.5,
                      faceInPhoto.width() * scale * 1.5, faceInPhoto.height() * scale * 1.5);
    m_env.insert("LUMISCOPE_TEST_CAMERAS", "Face Camera:046d:085e:YUY2/1280x720@30:picture=" + picture);

    const QRectF around = lumi::test::aroundFace(face);

    // First start: the child is made; no purple anywhere.
    startFirst({});
    ASSERT_TRUE(waitForLog("the graph runs", 120000)) << log().toStdString();
    const QImage before = virtualCameraFrame("before.raw");
    ASSERT_FALSE(before.isNull());
    EXPECT_EQ(lumi::test::maskPurple(before, QRectF(), false), 0);
    m_first.terminate();
    ASSERT_TRUE(m_first.waitForFinished(30000));

    // The mask package, unpacked into the effect folder as the download does.
    const QString config = configFile();
    ASSERT_FALSE(config.isEmpty());
    const QString official = QFileInfo(config).absolutePath() + "/EffectResource/OFFICIAL";
    const QString catalogue = QFileInfo(QStringLiteral(LUMI_PROGRAM)).absolutePath() + "/../Resources/EffectCatalogue";
    QProcess unzip;
    unzip.start(QStringLiteral("python3"), {"-m", "zipfile", "-e", catalogue + "/interaction/face/packs/mask.zip",
                                            official + "/mask"});
    ASSERT_TRUE(unzip.waitForFinished(60000));
    ASSERT_EQ(unzip.exitCode(), 0) << unzip.readAllStandardError().toStdString();
    const QString sticker = official + "/mask/mask.cfg";
    ASSERT_TRUE(QFileInfo::exists(sticker));
    {
        QSettings settings(config, QSettings::IniFormat);
        const QString group = cameraChildGroup(settings);
        ASSERT_TRUE(settings.contains(group + "KeystoneCorrectionEnableV2")) << group.toStdString();
        settings.setValue(group + "Face2D_OnOff", true);
        settings.setValue(group + "LastFace2dFilePath", sticker);
    }
    QFile::remove(logDir() + "/" + logFiles().value(0));

    // Second start: the mask is on the face.
    startFirst({});
    ASSERT_TRUE(waitForLog("the graph runs", 120000)) << log().toStdString();
    const QImage after = frameWhere("after.raw", 90000,
                                    [&](const QImage& frame) { return lumi::test::maskPurple(frame, around, true) >= 2000; });
    ASSERT_FALSE(after.isNull());
    after.save(QStringLiteral(LUMI_SCREENSHOT_DIR) + "/lumiscope_vcam_face_sticker.png");
    const int onFace = lumi::test::maskPurple(after, around, true);
    EXPECT_GE(onFace, 2000) << "face box " << face.x() << "," << face.y() << " " << face.width() << "x" << face.height()
                            << "\n" << log().toStdString();
    EXPECT_LE(lumi::test::maskPurple(after, around, false), onFace / 50);
    // The mask covers the eyes: its purple lies in the upper half of the face.
    EXPECT_GT(lumi::test::maskPurple(after, QRectF(face.x(), face.y(), face.width(), face.height() / 2), true), onFace / 2);
}

} // namespace
