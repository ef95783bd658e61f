// The analytics facade, hit format and sender against a loopback HTTP server: consent and its
// hand-over from the companion program, the tracking id setting, the field order and the
// percent-encoding of hits, the event catalogue's labels, and the sender's failure handling.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QUrlQuery>

#include <algorithm>
#include <memory>

#include "AppIdentity.h"
#include "AppTestSupport.h"
#include "GoogleAnalyzeController.h"
#include "GoogleAnalyzeHeader.h"
#include "LoopbackHttpServer.h"
#include "LumiscopeGa.h"

using lumi::test::HttpRequest;
using lumi::test::LoopbackHttpServer;

namespace {

// Letters, digits and hyphens pass percent-encoding unchanged, so the expected hit body can spell
// this id out as it stands.
const QString kTrackingId = QStringLiteral("UA-12345678-90");

// Asked anew on each call instead of being kept in a global: Qt derives AppDataLocation from the
// organisation and application names, and a constant at namespace scope would be computed before
// main has run.
QString dataFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

// ASSERT_TRUE needs a function returning void and leaves only this helper, so a calling test goes
// on after a failed open. The QFile destructor flushes and closes, so the text is on disk when the
// helper returns.
void writeFile(const QString& name, const QByteArray& text)
{
    QDir().mkpath(dataFolder());
    QFile file(dataFolder() + "/" + name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
}

using lumi::test::waitUntil;

// The event fields of a hit body (decoded).
struct Event {
    // The value stays text, like the other fields, so a missing "ev" (empty) differs from "0" and
    // the sort order is textual, not numeric.
    QString ec, ea, el, ev;
    bool operator<(const Event& o) const { return std::tie(ec, ea, el, ev) < std::tie(o.ec, o.ea, o.el, o.ev); }
    bool operator==(const Event& o) const { return std::tie(ec, ea, el, ev) == std::tie(o.ec, o.ea, o.el, o.ev); }
};

Event eventOf(const QByteArray& body)
{
    // An encoded body is plain ASCII, so Latin-1 loses nothing. FullyDecoded turns
    // "Ctrl%2BShift%2BA" back into "Ctrl+Shift+A"; a field absent from the body comes back as an
    // empty string.
    QUrlQuery query(QString::fromLatin1(body));
    auto field = [&](const char* key) { return query.queryItemValue(key, QUrl::FullyDecoded); };
    return {field("ec"), field("ea"), field("el"), field("ev")};
}

// googletest finds this by argument-dependent lookup and uses it to print both events when a
// comparison fails; without it the message would show raw bytes.
std::ostream& operator<<(std::ostream& os, const Event& e)
{
    return os << "{" << e.ec.toStdString() << ", " << e.ea.toStdString() << ", " << e.el.toStdString() << ", "
              << e.ev.toStdString() << "}";
}

class Analytics : public ::testing::Test {
protected:
    // The table tests also call this at the top of each row, so it has to be repeatable. It
    // empties the data folder but not the server's request list. It destroys the headers, so a
    // row's facade must be gone before the next call; the facades in the loops end with the loop
    // body.
    void SetUp() override
    {
        m_headers.clear();
        QDir(dataFolder()).removeRecursively();
        QDir().mkpath(dataFolder());
    }

    // The analytics settings: consent, tracking id and the collector's URL.
    void writeSettings(const char* allowGa, const QString& trackingId)
    {
        QSettings store(dataFolder() + "/ga_config.ini", QSettings::IniFormat);
        store.setIniCodec("UTF-8");
        // A null pointer leaves the key out, which is the state "never answered" and not the same
        // input as a stored "false".
        if (allowGa) {
            store.setValue("Global/allowGa", allowGa);
        }
        store.setValue("Global/TrackingId", trackingId);
        // Points the sender at this test's loopback server, which is how its hits can be counted
        // and read.
        store.setValue("Global/CollectionUrl", m_server.url());
        store.sync();
    }

    // A facade over a new header (as at a start of the program); the header lives as long as
    // the test.
    std::unique_ptr<LumiscopeGa> makeFacade(const QString& cpu = "CPU", const QString& gpu = "GPU",
                                            const QString& model = "Model")
    {
        // The tracking id is read from the settings at this moment, so writeSettings has to run
        // before makeFacade. In a hit the processor text appears as "aid", the graphics text as
        // "aiid", "16" as "sd" and the model as "fl".
        m_headers.push_back(std::make_unique<GoogleAnalyzeHeader>("1", GoogleAnalyzeHeader::storedTrackingId(), cpu,
                                                                  gpu, "16", model));
        // m_header follows the newest facade. Older headers stay in the vector because a test may
        // hold two facades at once, and each was given a raw pointer.
        m_header = m_headers.back().get();
        return std::make_unique<LumiscopeGa>(m_header, QString(), QStringLiteral("4.0.58.4"));
    }

    // Sorted because hits travel as separate asynchronous posts, whose order of arrival is not
    // fixed. Expected lists must be sorted with the same operator before they are compared.
    std::vector<Event> events() const
    {
        std::vector<Event> result;
        for (const HttpRequest& r : m_server.requests()) {
            result.push_back(eventOf(r.body));
        }
        std::sort(result.begin(), result.end());
        return result;
    }

    LoopbackHttpServer m_server;
    std::vector<std::unique_ptr<GoogleAnalyzeHeader>> m_headers;
    GoogleAnalyzeHeader* m_header = nullptr;
};

// No allowGa is stored, so the consent can come only from the hand-over file. Language and
// resolution are set before the event because the complete body is compared, including "ul" and
// "sr".
TEST_F(Analytics, HandedOverConsentSendsHitsInFieldOrderPercentEncoded)
{
    writeSettings(nullptr, kTrackingId);
    writeFile("ga.config", "true\n");
    auto ga = makeFacade("CPU & Co", "GPU=1", "Model+X");
    EXPECT_TRUE(ga->getAllow());
    EXPECT_FALSE(QFile::exists(dataFolder() + "/ga.config")); // read once and removed
    ga->updateLanguage("en-US");
    ga->updateScreenResolution("1920x1080");
    ga->sendHotKeyKeyValue("HotKey_Filter", "Ctrl+Shift+A");
    ASSERT_TRUE(waitUntil([&] { return m_server.requests().size() == 1; }, 20000));

    // Read only after the first hit has arrived: without a hit there is no client id file, as the
    // next test checks.
    QSettings ids(dataFolder() + "/gaid_config.ini", QSettings::IniFormat);
    const QString clientId = ids.value("userId").toString();
    // The braces belong to the id, as in QUuid's text form, and therefore show up in the hit as
    // %7B and %7D.
    EXPECT_TRUE(QRegularExpression("^\\{[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}\\}$")
                    .match(clientId)
                    .hasMatch())
        << clientId.toStdString();
    QString encodedId = clientId;
    encodedId.replace("{", "%7B").replace("}", "%7D");

    const HttpRequest& hit = m_server.requests().first();
    EXPECT_EQ(hit.method, "POST");
    EXPECT_EQ(hit.path, "/collect");
    EXPECT_EQ(hit.headers.value("content-type"), "application/x-www-form-urlencoded");
    // One comparison pins both order and encoding. A space becomes %20 and a real plus becomes
    // %2B, so "CPU & Co" reads "CPU%20%26%20Co" and "Model+X" reads "Model%2BX".
    const QString expected = "v=1&tid=UA-12345678-90&cid=" + encodedId +
                             "&t=event&an=Zavad&av=4.0.58.4&aid=CPU%20%26%20Co&aiid=GPU%3D1"
                             "&ua=Mozilla%2F5.0%20%28X11%3B%20Linux%20x86_64%3B%20rv%3A30.0%29%20Gecko%2F20100101%20Firef"
                             "&sd=16&fl=Model%2BX&ul=en-US&sr=1920x1080"
                             "&ec=Ap&ea=HotKey_Filter&el=Ctrl%2BShift%2BA&ev=0";
    EXPECT_EQ(QString::fromLatin1(hit.body), expected);

    QSettings consent(dataFolder() + "/ga_config.ini", QSettings::IniFormat);
    EXPECT_EQ(consent.value("Global/allowGa").toString(), "true");

    // A later run keeps the consent and the client id.
    auto again = makeFacade();
    // ga.config is gone by now, so this answer can come only from the consent written to
    // ga_config.ini.
    EXPECT_TRUE(again->getAllow());
    again->sendClickEvent("SnapShot");
    ASSERT_TRUE(waitUntil([&] { return m_server.requests().size() == 2; }, 20000));
    // The "&" on both sides makes this a match of the whole id and not of a part of a longer one.
    EXPECT_TRUE(m_server.requests()[1].body.contains("&cid=" + encodedId.toLatin1() + "&"));
    EXPECT_TRUE(m_server.requests()[1].body.endsWith("&ec=Ap&ea=BtnClickEvent&el=SnapShot&ev=1"));
    // Language, screen and window left empty leave the hit.
    EXPECT_FALSE(m_server.requests()[1].body.contains("&ul="));
    EXPECT_FALSE(m_server.requests()[1].body.contains("&sr="));
    EXPECT_FALSE(m_server.requests()[1].body.contains("&vp="));
}

// Each row lacks one condition: consent refused, consent never given, or consent given with an
// empty tracking id.
TEST_F(Analytics, NothingIsSentOrStoredWithoutConsentOrTrackingId)
{
    struct Case {
        const char* allowGa;
        QString trackingId;
    } cases[] = {{"false", kTrackingId}, {nullptr, kTrackingId}, {"true", QString()}};
    for (const Case& c : cases) {
        SetUp();
        writeSettings(c.allowGa, c.trackingId);
        auto ga = makeFacade();
        ga->updateLanguage("fr-FR"); // updates still change the header
        EXPECT_EQ(m_header->language(), "fr-FR");
        ga->sendClickEvent("SnapShot");
        ga->sendDeviceZoomSize("Camera", 120);
        ga->sendVirtualUsingTime(600);
        QCoreApplication::processEvents();
        // The condition is never true, so this spends the full 300 ms in the wait. A check
        // straight after the calls would pass even with a hit still on its way.
        waitUntil([] { return false; }, 300);
        EXPECT_TRUE(m_server.requests().isEmpty()) << (c.allowGa ? c.allowGa : "(none)");
        EXPECT_FALSE(QFile::exists(dataFolder() + "/gaid_config.ini")) << "no client id without a hit";
    }
}

// The rows fix the matching rule: "true" may stand anywhere in the text ("yes, true"), case counts
// ("TRUE" refuses), and an empty file refuses too.
TEST_F(Analytics, HandOverFileDecidesConsentOnlyWithTheWordTrue)
{
    struct Case {
        QByteArray text;
        bool consent;
    } cases[] = {{"true\n", true}, {"yes, true", true}, {"false\n", false}, {"TRUE", false}, {"", false}};
    for (const Case& c : cases) {
        SetUp();
        // The stored answer is the opposite of the expected one, so a row cannot pass by the file
        // being ignored.
        writeSettings(c.consent ? "false" : "true", kTrackingId); // the file overrides the stored answer
        writeFile("ga.config", c.text);
        auto ga = makeFacade();
        EXPECT_EQ(ga->getAllow(), c.consent) << c.text.toStdString();
        QSettings consent(dataFolder() + "/ga_config.ini", QSettings::IniFormat);
        EXPECT_EQ(consent.value("Global/allowGa").toString(), c.consent ? "true" : "false");
        EXPECT_FALSE(QFile::exists(dataFolder() + "/ga.config"));
    }
}

TEST_F(Analytics, UnreadableHandOverKeepsTheStoredConsentAndTheFile)
{
    // An empty hand-over file means refusal, so a stored "true" that survives shows that a failed
    // read is not taken for empty text.
    writeSettings("true", kTrackingId);
    // A folder in the file's place cannot be read as a file.
    ASSERT_TRUE(QDir().mkpath(dataFolder() + "/ga.config"));
    auto ga = makeFacade();
    EXPECT_TRUE(ga->getAllow());
    EXPECT_TRUE(QFileInfo(dataFolder() + "/ga.config").exists());
    QSettings consent(dataFolder() + "/ga_config.ini", QSettings::IniFormat);
    EXPECT_EQ(consent.value("Global/allowGa").toString(), "true");
}

// Nineteen calls give fifteen hits; the four marked "nothing" must leave no trace.
TEST_F(Analytics, EventCatalogueLabelsAndValues)
{
    writeSettings("true", kTrackingId);
    auto ga = makeFacade();
    // The argument is in seconds and the hit carries whole minutes: 59 gives 0, and 10860 / 60
    // gives 181, the first minute of the last bucket.
    ga->sendVirtualUsingTime(59);
    ga->sendVirtualUsingTime(10860);
    // The label and the value are both bounded below: -5 lands in the lowest bucket and is sent as
    // 0, while 401 is sent unchanged.
    ga->sendDeviceZoomSize("Cam A", -5);
    ga->sendDeviceZoomSize("Cam A", 401);
    ga->sendDevicePropertyValue("Cam A", "Property_Gain", 100);
    ga->sendDevicePropertyValue("Cam A", "Property_Gain", -1);           // nothing
    ga->sendDevicePropertyValue("Cam A", "Property_WhiteBalance", 4600);
    ga->sendDeviceBackgroundRemoveAutoValue("Cam A", 150);
    ga->sendDeviceBackgroundRemoveAutoValue("Cam A", -1);                // nothing
    // The first number selects the rotation and the second the flip. Numbers outside the known
    // range, such as 7 and -1, fall back to "Rotate0" and "FlipNone".
    ga->sendRotateFlipState("Cam A", 1, 3);
    ga->sendRotateFlipState("Cam A", 7, -1);
    // The layout index is counted from one in the label (0 gives "_1"), whereas the scene index of
    // the next call keeps its zero.
    ga->sendProfileTypeAndLayoutIndex("Cam A", "Usage_Profile_Cast", 0);
    ga->sendDeviceEptzManualModeSelectSceneIndex("Cam A", 0);
    ga->sendAppearanceStyle("Skin01");
    ga->sendHotKeyOnOff("HotKey_Face2D", false);
    ga->sendDeviceFunctionOnOff("Unknown Camera", "FunctionOnOff_Eptz", true); // nothing
    ga->sendDeviceFunctionOnOff("My Unknown", "FunctionOnOff_Eptz", true);     // nothing
    ga->sendDeviceFunctionOnOff("unknown cam", "FunctionOnOff_Eptz", true);    // lower case is a name
    ga->sendDeviceFunctionKeyStoneCorrectionMode("Cam A", false);

    std::vector<Event> expected = {
        {"Ap", "HotKeyUsing", "000_001Min", "0"},
        {"Ap", "HotKeyUsing", "181_999Min", "181"},
        {"Cam A", "DeviceZoomSize", "000~050", "0"},
        {"Cam A", "DeviceZoomSize", "400up", "401"},
        {"Cam A", "Property_Gain", "91_100", "100"},
        {"Cam A", "Property_WhiteBalance", "100up", "4600"},
        {"Cam A", "Function_BackgroundRemove_Auto", "AUTO", "150"},
        {"Cam A", "RotateFlipState", "Rotate90_FlipHorizontalAndVertical", "1"},
        {"Cam A", "RotateFlipState", "Rotate0_FlipNone", "1"},
        {"Cam A", "Usage_Layout", "Usage_Profile_Cast_1", "0"},
        {"Cam A", "Function_Eptz_Manual_Preset", "Eptz_Manual_Preset_0", "0"},
        {"Ap", "AppearanceStyle", "Light", "0"},
        {"Ap", "HotKeyOnOff", "HotKey_Face2D_Off", "0"},
        {"unknown cam", "FunctionOnOff", "FunctionOnOff_Eptz_On", "0"},
        {"Cam A", "Function_KeyStoneCorrection_Mode", "KeyStoneCorrection_Mode_Manual", "0"},
    };
    std::sort(expected.begin(), expected.end());
    // Waiting for "at least" lets a surplus hit through to the exact size check below, which then
    // reports it.
    ASSERT_TRUE(waitUntil([&] { return m_server.requests().size() >= int(expected.size()); }, 30000));
    waitUntil([] { return false; }, 300); // nothing more arrives
    const std::vector<Event> got = events();
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i], expected[i]);
    }
}

// The upper bound of a bucket is inclusive: 10 is still "000_010" and 11 opens "011_020". Minute
// labels overlap in their text, yet 1 belongs to "000_001Min" and "001_010Min" starts at 2.
// Negative zooms and minutes go to the first bucket.
TEST(AnalyticsBuckets, ValueZoomAndMinuteLabels)
{
    const std::pair<int, const char*> values[] = {{0, "000_010"},  {10, "000_010"}, {11, "011_020"}, {20, "011_020"},
                                                  {55, "051_060"}, {90, "081_090"}, {91, "91_100"},  {100, "91_100"},
                                                  {101, "100up"}};
    for (const auto& [v, label] : values) {
        EXPECT_EQ(LumiscopeGa::valueBucket(v), label) << v;
    }
    const std::pair<int, const char*> zooms[] = {{-5, "000~050"},  {50, "000~050"},  {51, "051_100"}, {100, "051_100"},
                                                 {101, "101_150"}, {250, "201_250"}, {400, "351_400"}, {401, "400up"}};
    for (const auto& [z, label] : zooms) {
        EXPECT_EQ(LumiscopeGa::zoomBucket(z), label) << z;
    }
    const std::pair<int, const char*> minutes[] = {{-3, "000_001Min"}, {1, "000_001Min"},   {2, "001_010Min"},
                                                   {10, "001_010Min"}, {11, "011_030Min"},  {60, "031_060Min"},
                                                   {61, "061_090Min"}, {120, "091_120Min"}, {150, "121_150Min"},
                                                   {180, "151_180Min"}, {181, "181_999Min"}};
    for (const auto& [m, label] : minutes) {
        EXPECT_EQ(LumiscopeGa::minuteBucket(m), label) << m;
    }
}

// A Qt message handler is a plain function pointer without state of its own, so the captured lines
// need a global.
QStringList g_messages;
void captureMessages(QtMsgType, const QMessageLogContext&, const QString& text)
{
    g_messages << text;
}

TEST_F(Analytics, FailedPostsLogOneDebugLineAndStalledCollectorsDoNotBlock)
{
    writeSettings("true", kTrackingId);
    auto ga = makeFacade();
    auto* manager = ga->sender()->findChild<QNetworkAccessManager*>();
    ASSERT_NE(manager, nullptr);
    // Attached before the first post so that no completion is missed; each wait below runs the
    // event loop until the next reply has finished.
    QSignalSpy finished(manager, &QNetworkAccessManager::finished);
    g_messages.clear();
    QtMessageHandler previous = qInstallMessageHandler(captureMessages);

    m_server.setStatus(204);
    ga->sendClickEvent("SnapShot");
    EXPECT_TRUE(finished.wait(20000));
    EXPECT_EQ(g_messages.filter("Error posting message").size(), 0);

    m_server.setStatus(500);
    ga->sendClickEvent("SnapShot");
    EXPECT_TRUE(finished.wait(20000));
    // The list still holds the messages of the 204 post, so a count of one covers both posts: none
    // for the success, one for the failure.
    EXPECT_EQ(g_messages.filter("Error posting message").size(), 1);

    // A collector that never answers: the call returns before anything reached the server.
    m_server.setStall(true);
    const int before = m_server.requests().size();
    ga->sendClickEvent("SnapShot");
    EXPECT_EQ(m_server.requests().size(), before);
    EXPECT_TRUE(waitUntil([&] { return m_server.requests().size() == before + 1; }, 20000));
    // Between installing the handler and this line there are only EXPECT checks, which do not
    // leave the test, so the previous handler is put back even after a failure.
    qInstallMessageHandler(previous);
}

} // namespace

int main(int argc, char** argv)
{
    // No proxy of the machine stands between the sender and the loopback collector.
    qunsetenv("http_proxy");
    qunsetenv("https_proxy");
    qunsetenv("HTTP_PROXY");
    qunsetenv("all_proxy");
    QCoreApplication app(argc, argv);
    lumi::applyApplicationIdentity();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
