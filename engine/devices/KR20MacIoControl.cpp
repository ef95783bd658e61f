/*
 * Drives the KR20 capture card along three separate paths. Picture, mute, volume and
 * copy-protection calls go through one driver connection: init() opens it, and getIoValue() and
 * setIoValue() send a numbered method over it and fail until it is open. Input selection needs no
 * connection: it builds a Kr20Node, which finds and opens the card's video node and closes it on
 * leaving scope. Driver versions are read from files below a module folder. The video calls and
 * that folder can be replaced process-wide, each behind its own mutex.
 */
#include "KR20MacIoControl.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <cstring>
#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "VexaDriverUserClient.h"
#include "VexaGstLog.h"

namespace {
const char kIoTag[] = "MacIoCtrl";
const char kKR20Tag[] = "KR20MacIoCtrl";
const char kKextTag[] = "MacKextManager";
const char kHalcyonBundle[] = "com.tessaline.driver.NorvHalcyon";
const char kDtvFamilyBundle[] = "com.tessaline.driver.NorvDTVFamily";

// An empty function here means that the system call is used. The mutex guards the four as a set,
// so a reader gets functions that belong together.
struct SelectorBackend {
    QMutex mutex;
    VexaInputSourceSelector::NodeLister lister;
    VexaInputSourceSelector::Opener opener;
    VexaInputSourceSelector::Ioctl ioctl;
    VexaInputSourceSelector::Closer closer;
};

SelectorBackend& selectorBackend()
{
    static auto* backend = new SelectorBackend;
    return *backend;
}

QString& moduleRoot()
{
    static auto* root = new QString(QStringLiteral("/sys/module"));
    return *root;
}
QMutex g_moduleRootMutex;

// The node of the KR20 opened, with its calls; closed on destruction.
class Kr20Node {
public:
    // Tries each listed node in turn and keeps the first whose card or bus text names the KR20. If
    // none matches, m_fd stays -1, which callers check through found() before any request.
    Kr20Node()
    {
        SelectorBackend& b = selectorBackend();
        {
            // The functions are copied under the lock and called after it is released, so slow
            // device calls do not block setBackend(), and a later setBackend() does not change how
            // this object closes its node.
            QMutexLocker lock(&b.mutex);
            m_lister = b.lister;
            m_opener = b.opener;
            m_ioctl = b.ioctl;
            m_closer = b.closer;
        }
        const QStringList nodes = m_lister ? m_lister() : systemNodes();
        for (const QString& node : nodes) {
            const int fd = m_opener ? m_opener(node) : ::open(node.toLocal8Bit().constData(), O_RDWR | O_CLOEXEC);
            if (fd < 0) {
                continue;
            }
            v4l2_capability capability = {};
            if (call(fd, VIDIOC_QUERYCAP, &capability) == 0) {
                // The text fields have a fixed size, so strnlen() stops at the end of the array
                // even without a terminating zero.
                const QString card = QString::fromLatin1(
                    reinterpret_cast<const char*>(capability.card),
                    static_cast<int>(strnlen(reinterpret_cast<const char*>(capability.card), sizeof(capability.card))));
                const QString bus = QString::fromLatin1(
                    reinterpret_cast<const char*>(capability.bus_info),
                    static_cast<int>(strnlen(reinterpret_cast<const char*>(capability.bus_info),
                                             sizeof(capability.bus_info))));
                if (card.contains(QLatin1String("TessalineKR20")) || bus.contains(QLatin1String("TessalineKR20"))) {
                    // Ownership passes to the object here; the return skips the closeFd() below,
                    // which serves nodes that failed the query or did not match.
                    m_fd = fd;
                    return;
                }
            }
            closeFd(fd);
        }
    }
    ~Kr20Node()
    {
        if (m_fd >= 0) {
            closeFd(m_fd);
        }
    }
    bool found() const { return m_fd >= 0; }
    int call(unsigned long request, void* argument) { return call(m_fd, request, argument); }

    // The index of the input of that name, -1 when none.
    int inputNamed(const QString& name)
    {
        // The driver refuses the first index past its last input, which ends the loop; the limit
        // of 64 ends it for a driver that never refuses.
        for (__u32 index = 0; index < 64; ++index) {
            v4l2_input input = {};
            input.index = index;
            if (call(VIDIOC_ENUMINPUT, &input) != 0) {
                break;
            }
            const QString inputName = QString::fromLatin1(
                reinterpret_cast<const char*>(input.name),
                static_cast<int>(strnlen(reinterpret_cast<const char*>(input.name), sizeof(input.name))));
            if (inputName == name) {
                return static_cast<int>(index);
            }
        }
        return -1;
    }
    QString inputName(int index)
    {
        v4l2_input input = {};
        input.index = static_cast<__u32>(index);
        if (call(VIDIOC_ENUMINPUT, &input) != 0) {
            return {};
        }
        return QString::fromLatin1(
            reinterpret_cast<const char*>(input.name),
            static_cast<int>(strnlen(reinterpret_cast<const char*>(input.name), sizeof(input.name))));
    }

private:
    static QStringList systemNodes()
    {
        QStringList nodes;
        // QDir::System is needed because device nodes are not regular files and would be left out.
        // The order is by text, so video10 comes before video2, which decides the winner if
        // several match.
        const QStringList names = QDir(QStringLiteral("/dev")).entryList({QStringLiteral("video*")},
                                                                          QDir::System, QDir::Name);
        for (const QString& name : names) {
            nodes.append(QStringLiteral("/dev/") + name);
        }
        return nodes;
    }
    // Repeats a request that a signal interrupted. A replacement function must therefore set errno
    // when it returns a negative value: an old EINTR left there would repeat the request.
    int call(int fd, unsigned long request, void* argument)
    {
        int result = 0;
        do {
            result = m_ioctl ? m_ioctl(fd, request, argument) : ::ioctl(fd, request, argument);
        } while (result < 0 && errno == EINTR);
        return result;
    }
    void closeFd(int fd)
    {
        if (m_closer) {
            m_closer(fd);
        } else {
            ::close(fd);
        }
    }

    int m_fd = -1;
    VexaInputSourceSelector::NodeLister m_lister;
    VexaInputSourceSelector::Opener m_opener;
    VexaInputSourceSelector::Ioctl m_ioctl;
    VexaInputSourceSelector::Closer m_closer;
};
} // namespace

// === VexaMacIoControl ==============================================================================

VexaMacIoControl::~VexaMacIoControl()
{
    // The subclass is gone by now: only this class's release runs.
    if (m_connection) {
        VexaDriverRegistry::closeConnection(m_connection);
        m_connection = 0;
    }
}

// Zero marks a closed connection, so a second call, or one before any open, closes nothing.
void VexaMacIoControl::uninit()
{
    VEXA_TRACE(kIoTag, LOG_LEVEL_DEBUG2);
    if (m_connection) {
        VexaDriverRegistry::closeConnection(m_connection);
        m_connection = 0;
    }
}

// Looks the service up by class name, opens a connection to it and makes that the current one. On
// failure the previous connection, if any, stays in use.
bool VexaMacIoControl::openService(const QString& className)
{
    VEXA_TRACE(kIoTag, LOG_LEVEL_DEBUG2);
    const uint32_t service = VexaDriverRegistry::matchService(className);
    if (!service) {
        VEXA_LOG(kIoTag, LOG_LEVEL_ERROR, "Unable to access IOService.");
        return false;
    }
    uint32_t connection = 0;
    const int result = VexaDriverRegistry::openService(service, 0, &connection);
    VexaDriverRegistry::releaseObject(service);
    if (result != VexaDriverReturn::kSuccess) {
        VEXA_LOG(kIoTag, LOG_LEVEL_ERROR, "Unable to open IOService.");
        return false;
    }
    // Closes the old connection only now that the new one is open. Assigning without this call
    // would lose the old handle unclosed.
    uninit();
    m_connection = connection;
    return true;
}

// Calls a method with no input and one 64-bit output. The caller's variable is written on success
// only.
bool VexaMacIoControl::getIoValue(uint32_t method, uint64_t& value)
{
    VEXA_TRACE(kIoTag, LOG_LEVEL_DEBUG2);
    if (!m_connection) {
        VEXA_LOG(kIoTag, LOG_LEVEL_ERROR, "the io control handle has not been initialized.");
        return false;
    }
    uint64_t out = 0;
    // Goes in as the room in out and comes back as the number of values delivered; anything but 1
    // counts as failure.
    uint32_t count = 1;
    if (VexaDriverRegistry::callScalarMethod(m_connection, method, nullptr, 0, &out, &count)
            != VexaDriverReturn::kSuccess
        || count != 1) {
        VEXA_LOG(kIoTag, LOG_LEVEL_ERROR, "failed to get device value. [%u]", method);
        return false;
    }
    value = out;
    return true;
}

bool VexaMacIoControl::setIoValue(uint32_t method, uint64_t value)
{
    VEXA_TRACE(kIoTag, LOG_LEVEL_DEBUG2);
    if (!m_connection) {
        VEXA_LOG(kIoTag, LOG_LEVEL_ERROR, "the io control handle has not been initialized.");
        return false;
    }
    uint32_t count = 0;
    if (VexaDriverRegistry::callScalarMethod(m_connection, method, &value, 1, nullptr, &count)
        != VexaDriverReturn::kSuccess) {
        VEXA_LOG(kIoTag, LOG_LEVEL_ERROR, "failed to set io value. [%u-%llu]", method,
                 static_cast<unsigned long long>(value));
        return false;
    }
    return true;
}

// === KR20MacIoControl ==============================================================================

const char* KR20MacIoControl::serviceClassName()
{
    return "TessalineVideoPropertiesControllerExecutor";
}

// Must succeed before the picture, sound and protection calls; the input source and version calls
// work without it.
bool KR20MacIoControl::init()
{
    VEXA_TRACE(kKR20Tag, LOG_LEVEL_DEBUG2);
    if (!openService(QString::fromLatin1(serviceClassName()))) {
        VEXA_LOG(kKR20Tag, LOG_LEVEL_ERROR, "Failed to open service");
        return false;
    }
    return true;
}

// Setters use methods 0 to 6 and the matching getters the same number plus 7, so brightness is 0
// and 7. The cast through uint32_t keeps the upper half zero: -1 travels as 0x00000000FFFFFFFF. No
// range is checked here.
bool KR20MacIoControl::setBrightness(int value) { return setIoValue(0, static_cast<uint64_t>(static_cast<uint32_t>(value))); }
bool KR20MacIoControl::setContrast(int value) { return setIoValue(1, static_cast<uint64_t>(static_cast<uint32_t>(value))); }
bool KR20MacIoControl::setHue(int value) { return setIoValue(2, static_cast<uint64_t>(static_cast<uint32_t>(value))); }
bool KR20MacIoControl::setSaturation(int value) { return setIoValue(3, static_cast<uint64_t>(static_cast<uint32_t>(value))); }
bool KR20MacIoControl::setSharpness(int value) { return setIoValue(4, static_cast<uint64_t>(static_cast<uint32_t>(value))); }

bool KR20MacIoControl::setMute(bool muted)
{
    return setIoValue(5, muted ? 1 : 0);
}

// The sign is flipped on the way out: -20 is sent as 20, and getVolume() turns it back. Without
// the range check, -200 would become 200, which is -56 as a signed byte.
bool KR20MacIoControl::setVolume(int volume)
{
    // Outside -127..0 the byte would wrap to another volume: refused before the driver sees it.
    if (volume < -127 || volume > 0) {
        VEXA_LOG(kKR20Tag, LOG_LEVEL_ERROR, "volume %d is out of range -127 to 0", volume);
        return false;
    }
    // The negated volume as a signed byte, sign-extended to 32 bits: -127..0 travels as 127..0.
    const auto negated = static_cast<int8_t>(-volume);
    return setIoValue(6, static_cast<uint64_t>(static_cast<uint32_t>(static_cast<int32_t>(negated))));
}

// Takes the low 32 bits as a signed number, the reverse of the setters' casts: 0xFFFFFFFF reads as
// -1.
bool KR20MacIoControl::getInt(uint32_t method, int& value)
{
    uint64_t raw = 0;
    if (!getIoValue(method, raw)) {
        return false;
    }
    value = static_cast<int>(static_cast<uint32_t>(raw));
    return true;
}

bool KR20MacIoControl::getBrightness(int& value) { return getInt(7, value); }
bool KR20MacIoControl::getContrast(int& value) { return getInt(8, value); }
bool KR20MacIoControl::getHue(int& value) { return getInt(9, value); }
bool KR20MacIoControl::getSaturation(int& value) { return getInt(10, value); }
bool KR20MacIoControl::getSharpness(int& value) { return getInt(11, value); }

bool KR20MacIoControl::getMute(bool& muted)
{
    uint64_t raw = 0;
    if (!getIoValue(12, raw)) {
        return false;
    }
    muted = raw != 0;
    return true;
}

bool KR20MacIoControl::getVolume(int& volume)
{
    int raw = 0;
    if (!getInt(13, raw)) {
        return false;
    }
    volume = -raw;
    return true;
}

bool KR20MacIoControl::getMacrovision(bool& protectedInput)
{
    uint64_t raw = 0;
    if (!getIoValue(14, raw)) {
        return false;
    }
    protectedInput = raw != 0;
    return true;
}

// Translates between two separate enums by name, since their numeric values need not agree.
// Sources other than composite and S-Video are refused before any video node is opened.
bool KR20MacIoControl::setInputSource(VexaGstDevice::INPUT_SOURCE input)
{
    VEXA_TRACE(kKR20Tag, LOG_LEVEL_DEBUG2);
    VexaInputSourceSelector::INPUT_SOURCE selector = VexaInputSourceSelector::INPUT_SOURCE_NONE;
    switch (static_cast<int>(input)) {
    case VexaGstDevice::INPUT_SOURCE_COMPOSITE: selector = VexaInputSourceSelector::INPUT_SOURCE_COMPOSITE; break;
    case VexaGstDevice::INPUT_SOURCE_SVIDEO: selector = VexaInputSourceSelector::INPUT_SOURCE_SVIDEO; break;
    default: VEXA_LOG(kKR20Tag, LOG_LEVEL_ERROR, "Unknown input source %d", static_cast<int>(input)); return false;
    }
    if (!VexaInputSourceSelector::setKR20InputSource(selector)) {
        VEXA_LOG(kKR20Tag, LOG_LEVEL_ERROR, "Failed to set input source %d", static_cast<int>(input));
        return false;
    }
    return true;
}

bool KR20MacIoControl::getInputSource(VexaGstDevice::INPUT_SOURCE& input)
{
    VEXA_TRACE(kKR20Tag, LOG_LEVEL_DEBUG2);
    VexaInputSourceSelector::INPUT_SOURCE selector = VexaInputSourceSelector::INPUT_SOURCE_NONE;
    if (!VexaInputSourceSelector::getKR20InputSource(selector)) {
        VEXA_LOG(kKR20Tag, LOG_LEVEL_ERROR, "Failed to get input source");
        return false;
    }
    // An input of another name arrives as INPUT_SOURCE_NONE: the result is still true and the
    // caller's variable keeps its value.
    if (selector == VexaInputSourceSelector::INPUT_SOURCE_COMPOSITE) {
        input = VexaGstDevice::INPUT_SOURCE_COMPOSITE;
    } else if (selector == VexaInputSourceSelector::INPUT_SOURCE_SVIDEO) {
        input = VexaGstDevice::INPUT_SOURCE_SVIDEO;
    }
    return true;
}

bool KR20MacIoControl::getNorvHalcyonVersion(QString& version)
{
    VEXA_TRACE(kKR20Tag, LOG_LEVEL_DEBUG2);
    return VexaMacKextManager::getVersion(QString::fromLatin1(kHalcyonBundle), version);
}

bool KR20MacIoControl::getNorvDTVFamilyVersion(QString& version)
{
    VEXA_TRACE(kKR20Tag, LOG_LEVEL_DEBUG2);
    return VexaMacKextManager::getVersion(QString::fromLatin1(kDtvFamilyBundle), version);
}

// X is pasted into the method name, so the first use below defines getBrightnessSetting(). None of
// these methods asks the driver, so they work without a connection.
#define VEXA_KR20_RANGE(X, MAX, DEF)                                                                    \
    bool KR20MacIoControl::get##X##Setting(int& minimum, int& maximum, int& defaultValue, int& step)     \
    {                                                                                                   \
        minimum = 0;                                                                                    \
        maximum = MAX;                                                                                  \
        defaultValue = DEF;                                                                             \
        step = 1;                                                                                       \
        return true;                                                                                    \
    }
VEXA_KR20_RANGE(Brightness, 10000, 5000)
VEXA_KR20_RANGE(Contrast, 10000, 5000)
VEXA_KR20_RANGE(Hue, 10000, 5000)
VEXA_KR20_RANGE(Saturation, 10000, 5000)
VEXA_KR20_RANGE(Sharpness, 100, 50)
#undef VEXA_KR20_RANGE

bool KR20MacIoControl::getVolumeSetting(int& minimum, int& maximum, int& step)
{
    // These limits match the check in setVolume(); change both together.
    minimum = -127;
    maximum = 0;
    step = 1;
    return true;
}

// === VexaInputSourceSelector =======================================================================

void VexaInputSourceSelector::setBackend(NodeLister lister, Opener opener, Ioctl ioctl, Closer closer)
{
    // Replaces all four under one lock. A Kr20Node that already exists goes on with its own
    // copies.
    SelectorBackend& b = selectorBackend();
    QMutexLocker lock(&b.mutex);
    b.lister = std::move(lister);
    b.opener = std::move(opener);
    b.ioctl = std::move(ioctl);
    b.closer = std::move(closer);
}

// The same strings are looked for among the driver's inputs and mapped back by
// getInputSourceType(), so the two methods must stay in step. Other values give an empty string.
QString VexaInputSourceSelector::getInputSourceName(INPUT_SOURCE input)
{
    switch (input) {
    case INPUT_SOURCE_COMPOSITE: return QStringLiteral("Composite");
    case INPUT_SOURCE_SVIDEO: return QStringLiteral("S-Video");
    default: return {};
    }
}

VexaInputSourceSelector::INPUT_SOURCE VexaInputSourceSelector::getInputSourceType(const QString& name)
{
    if (name == QLatin1String("Composite")) {
        return INPUT_SOURCE_COMPOSITE;
    }
    if (name == QLatin1String("S-Video")) {
        return INPUT_SOURCE_SVIDEO;
    }
    return INPUT_SOURCE_NONE;
}

// Finds the input by name, because its index is the driver's choice. The node is closed again on
// every return.
bool VexaInputSourceSelector::setKR20InputSource(INPUT_SOURCE input)
{
    if (input != INPUT_SOURCE_COMPOSITE && input != INPUT_SOURCE_SVIDEO) {
        return false;
    }
    Kr20Node node;
    if (!node.found()) {
        return false;
    }
    int index = node.inputNamed(getInputSourceName(input));
    if (index < 0) {
        return false;
    }
    return node.call(VIDIOC_S_INPUT, &index) == 0;
}

// Asks for the current index, then for that input's name, and maps the name to the enum. A failed
// request or an empty name returns false and leaves input unchanged.
bool VexaInputSourceSelector::getKR20InputSource(INPUT_SOURCE& input)
{
    Kr20Node node;
    if (!node.found()) {
        return false;
    }
    int index = -1;
    if (node.call(VIDIOC_G_INPUT, &index) != 0 || index < 0) {
        return false;
    }
    const QString name = node.inputName(index);
    if (name.isEmpty()) {
        return false;
    }
    input = getInputSourceType(name);
    return true;
}

// === VexaMacKextManager ============================================================================

void VexaMacKextManager::setModuleRoot(const QString& root)
{
    QMutexLocker lock(&g_moduleRootMutex);
    moduleRoot() = root.isEmpty() ? QStringLiteral("/sys/module") : root;
}

bool VexaMacKextManager::getVersion(const QString& bundleId, QString& version)
{
    VEXA_TRACE(kKextTag, LOG_LEVEL_DEBUG2);
    VEXA_LOG(kKextTag, LOG_LEVEL_DEBUG, "The input bundle id is %s", bundleId.toUtf8().constData());
    // Takes the part after the last dot: com.tessaline.driver.NorvHalcyon gives NorvHalcyon.
    const QString name = bundleId.section(QLatin1Char('.'), -1);
    // An identifier that ends in a dot leaves no name, and a slash would lead to another folder
    // level; both end with version unchanged.
    if (name.isEmpty() || name.contains(QLatin1Char('/'))) {
        return true;
    }
    QString root;
    {
        QMutexLocker lock(&g_moduleRootMutex);
        root = moduleRoot();
    }
    // Module names are lower case on Linux; the exact spelling is tried first.
    for (const QString& candidate : {name, name.toLower()}) {
        QFile file(root + QLatin1Char('/') + candidate + QStringLiteral("/version"));
        if (!file.open(QIODevice::ReadOnly)) {
            continue;
        }
        // 127 bytes at most, as the version buffer of the driver list holds.
        const QString text = QString::fromUtf8(file.read(127)).trimmed();
        VEXA_LOG(kKextTag, LOG_LEVEL_DEBUG, "The version of %s is %s", bundleId.toUtf8().constData(),
                 text.toUtf8().constData());
        // The first file that opens ends the search, even if it is empty; version then becomes an
        // empty string.
        version = QStringLiteral("%1").arg(text);
        return true;
    }
    return true;
}
