/*
 * Controls a capture card through its driver service instead of a device path: open() connects,
 * and picture controls, properties and LED calls then go through m_service and fail while it is
 * null. Property reads pass through readProperty, which compares sizes before the driver fills the
 * buffer; readValue and readFlag build on it. LED modes are translated to driver numbers and back
 * through m_ledTable, and speeds are mirrored on the way. The start-up LED is kept apart in a
 * small text file and needs no open device. getDeviceStates combines five property reads into one
 * record.
 */
#include "VexaGstKX80DeviceController.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTextStream>
#include <cstring>

#include "VexaGstDeviceMonitor.h"
#include "VexaGstLog.h"

namespace {
const char kTag[] = "KX80DeviceCtrl";

// Driver properties.
constexpr int kSignal = 19;
constexpr int kHdcpContent = 20;
constexpr int kVersions = 21;
constexpr int kAudio = 22;
// Reading and writing a setting use separate property numbers: 23 reads the HDCP mode and 24
// writes it.
constexpr int kHdcpGet = 23;
constexpr int kHdcpSet = 24;
constexpr int kLedGet = 25;
constexpr int kLedSet = 26;
constexpr int kCustomLedGet = 29;
constexpr int kCustomLedSet = 30;
constexpr int kColorRangeGet = 34;
constexpr int kColorRangeSet = 35;
constexpr int kColorDepth = 38;
constexpr int kHdrToSdrGet = 42;
constexpr int kHdrToSdrSet = 43;
constexpr int kDynamicRange = 44;

// ProcAmp indexes of the driver.
constexpr int kBrightness = 0;
constexpr int kHue = 1;
constexpr int kSaturation = 2;
constexpr int kContrast = 3;

// LED mode -> driver number, with whether it takes a colour and a speed.
struct LedEntry {
    int driver;
    bool color;
    bool speed;
};
// The row number is the LED mode of the public methods: mode 3 is driver number 22, mode 17 is 241
// with a colour. The driver numbers must stay distinct, since findLed searches them backwards and
// stops at the first match. The row count also appears in the constructor's loop and in the bound
// of getLedCapability, so a new row means changing those too.
const LedEntry kLeds[23] = {
    {0, false, false},   {1, false, false},   {2, false, false},   {22, false, false}, {3, false, false},
    {4, false, false},   {5, false, false},   {21, false, false},  {6, false, false},  {23, false, false},
    {14, false, false},  {15, false, false},  {16, false, false},  {17, false, false}, {18, false, false},
    {19, false, false},  {20, false, false},  {241, true, false},  {244, true, true},  {245, false, true},
    {246, false, true},  {242, true, true},   {243, false, true},
};
// A mode, not a driver number: row 12 of the table is driver number 16.
constexpr int kDefaultStartUpLed = 12;

// Copying with memcpy works at any offset of a byte buffer, where a pointer cast would need
// alignment. On a little-endian machine the bytes 02 00 00 00 give 2.
uint32_t le32(const unsigned char* bytes)
{
    uint32_t value = 0;
    std::memcpy(&value, bytes, 4);
    return value;
}
} // namespace

VexaGstKX80States::~VexaGstKX80States() = default;

VexaGstKX80DeviceController::VexaGstKX80DeviceController()
{
    for (int i = 0; i < 23; ++i) {
        m_ledTable.insert(i, kLeds[i].driver);
    }
}

VexaGstKX80DeviceController::~VexaGstKX80DeviceController()
{
    // The qualified name states which close() runs: during destruction a virtual call would not
    // reach a further derived class anyway.
    VexaGstKX80DeviceController::close();
}

bool VexaGstKX80DeviceController::open(const QString& path)
{
    VexaGstDeviceMonitor* monitor = VexaGstDeviceMonitor::instance();
    // The path serves only to recognise the line-in device, which is refused; norv_open below
    // takes no path. Without a monitor the loop does not run and the check is skipped.
    for (int i = 0; monitor && i < monitor->audioDeviceSize(); ++i) {
        const VexaGstAudioDevice device = monitor->audioDevice(i);
        if (device.getPath() == path && device.name == QLatin1String("Stagehand Flare (Line-in)")) {
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "Open a KX80 Line-in device is unsupported.");
            return false;
        }
    }
    // The new service is opened in a local pointer first, so a failed attempt leaves an existing
    // connection in use.
    auto service = std::make_unique<norv_service>();
    if (!norv_open(service.get())) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "Failed to open the KX80 device.");
        return false;
    }
    // Must come before the assignment: close() shuts whatever m_service holds, which at this point
    // is still the previous connection.
    close();
    m_service = std::move(service);
    return true;
}

void VexaGstKX80DeviceController::close()
{
    // The driver connection has to be closed while the object still exists, hence norv_close
    // before reset. The check allows repeated calls, as when open() runs with nothing connected or
    // the destructor follows an explicit close().
    if (m_service) {
        norv_close(m_service.get());
        m_service.reset();
    }
    VexaGstVexaDeviceController::close();
}

bool VexaGstKX80DeviceController::isOpened()
{
    return m_service != nullptr;
}

// --- ProcAmp --------------------------------------------------------------------------------------

bool VexaGstKX80DeviceController::getVideoProcAmpProperty(int index, int* current, int* minimum, int* maximum,
                                                          int* defaultValue, int* step)
{
    if (!m_service) {
        return false;
    }
    // The driver delivers all four numbers at once; they are collected here so that callers can
    // pass null for those they do not want, and nothing is written when the call fails.
    unsigned int values[4] = {};
    if (!property_get_property(*m_service, static_cast<unsigned int>(index), &values[0], &values[1], &values[2],
                               &values[3])) {
        return false;
    }
    int* targets[4] = {current, minimum, maximum, defaultValue};
    for (int i = 0; i < 4; ++i) {
        if (targets[i]) {
            *targets[i] = static_cast<int>(values[i]);
        }
    }
    // The driver call has no output for a step, so it is fixed at 1.
    if (step) {
        *step = 1;
    }
    return true;
}

bool VexaGstKX80DeviceController::setVideoProcAmpProperty(int index, int value)
{
    return m_service
        && property_set_property(*m_service, static_cast<unsigned int>(index), static_cast<unsigned int>(value));
}

// Generates five methods for one picture control; with Hue these are getHueSetting, getHue,
// setHue, getHueSettingMode and getHueMode. The first three need an open service, while the two
// mode queries answer manual without asking the driver, even when closed.
#define VEXA_KX80_PROCAMP(X, INDEX)                                                                     \
    bool VexaGstKX80DeviceController::get##X##Setting(int& minimum, int& maximum, int& defaultValue, int& step) \
    {                                                                                                   \
        return getVideoProcAmpProperty(INDEX, nullptr, &minimum, &maximum, &defaultValue, &step);       \
    }                                                                                                   \
    bool VexaGstKX80DeviceController::get##X(int& value)                                                \
    {                                                                                                   \
        return getVideoProcAmpProperty(INDEX, &value, nullptr, nullptr, nullptr, nullptr);              \
    }                                                                                                   \
    bool VexaGstKX80DeviceController::set##X(int value) { return setVideoProcAmpProperty(INDEX, value); } \
    bool VexaGstKX80DeviceController::get##X##SettingMode(CONTROL_FLAG& flag)                            \
    {                                                                                                   \
        flag = CONTROL_FLAG_MANUAL;                                                                     \
        return true;                                                                                    \
    }                                                                                                   \
    bool VexaGstKX80DeviceController::get##X##Mode(CONTROL_FLAG& flag)                                   \
    {                                                                                                   \
        flag = CONTROL_FLAG_MANUAL;                                                                     \
        return true;                                                                                    \
    }
VEXA_KX80_PROCAMP(Brightness, kBrightness)
VEXA_KX80_PROCAMP(Contrast, kContrast)
VEXA_KX80_PROCAMP(Saturation, kSaturation)
VEXA_KX80_PROCAMP(Hue, kHue)
#undef VEXA_KX80_PROCAMP

// The device has none of the other picture controls: their ranges are refused, their modes
// answer manual.
#define VEXA_KX80_ABSENT(X)                                                                             \
    bool VexaGstKX80DeviceController::get##X##Setting(int&, int&, int&, int&) { return false; }          \
    bool VexaGstKX80DeviceController::get##X##Mode(CONTROL_FLAG& flag)                                   \
    {                                                                                                   \
        flag = CONTROL_FLAG_MANUAL;                                                                     \
        return true;                                                                                    \
    }
VEXA_KX80_ABSENT(Gamma)
VEXA_KX80_ABSENT(Sharpness)
VEXA_KX80_ABSENT(WhiteBalance)
VEXA_KX80_ABSENT(BackLightCompensation)
VEXA_KX80_ABSENT(Exposure)
VEXA_KX80_ABSENT(PowerLineFrequency)
#undef VEXA_KX80_ABSENT

// --- Properties -----------------------------------------------------------------------------------

bool VexaGstKX80DeviceController::getProperty(int property, void* data)
{
    // No buffer size reaches the driver, so data must be large enough for the property. The test
    // of m_service comes first because the next operand dereferences it.
    return m_service && property_get(*m_service, static_cast<unsigned int>(property), data);
}

bool VexaGstKX80DeviceController::setProperty(int property, void* data)
{
    return m_service && property_set(*m_service, static_cast<unsigned int>(property), data);
}

bool VexaGstKX80DeviceController::readProperty(int property, void* data, int size)
{
    // This is where the buffer length is checked, because property_get is not told it. A mismatch
    // is refused before a single byte is written, so a new property needs a buffer of exactly the
    // size the driver class reports.
    if (VexaNorvDriver::propertyReadSize(static_cast<unsigned int>(property)) != size) {
        return false;
    }
    return getProperty(property, data);
}

bool VexaGstKX80DeviceController::readValue(int property, uint32_t& value)
{
    unsigned char data[4] = {};
    if (!readProperty(property, data, sizeof(data))) {
        return false;
    }
    value = le32(data);
    return true;
}

bool VexaGstKX80DeviceController::readFlag(int property, bool& on)
{
    uint32_t value = 0;
    if (!readValue(property, value)) {
        return false;
    }
    // Only 1 means on; any other number reads as off, and the call still succeeds.
    on = value == 1;
    return true;
}

bool VexaGstKX80DeviceController::writeValue(int property, uint32_t value)
{
    // The four bytes keep the machine's own order, the same convention le32 uses for reading.
    unsigned char data[4];
    std::memcpy(data, &value, 4);
    return setProperty(property, data);
}

bool VexaGstKX80DeviceController::getFirmwareVersion(QString& version)
{
    unsigned char data[512] = {};
    if (!readProperty(kVersions, data, sizeof(data))) {
        return false;
    }
    // The second half of the 512-byte block starts with eight characters, not numbers: a byte 0x31
    // appears as "1". The characters A B 1 2 0 3 0 4 become "AB12.03.04".
    const unsigned char* f = data + 256;
    version = QStringLiteral("%1%2%3%4.%5%6.%7%8")
                  .arg(QChar(f[0]))
                  .arg(QChar(f[1]))
                  .arg(QChar(f[2]))
                  .arg(QChar(f[3]))
                  .arg(QChar(f[4]))
                  .arg(QChar(f[5]))
                  .arg(QChar(f[6]))
                  .arg(QChar(f[7]));
    return true;
}

bool VexaGstKX80DeviceController::getDriverVersion(QString& version)
{
    unsigned char data[512] = {};
    if (!readProperty(kVersions, data, sizeof(data))) {
        return false;
    }
    // Up to the first NUL, never past the block.
    const void* end = std::memchr(data, 0, sizeof(data));
    // A NUL at index 5 gives a length of 5; without any NUL the whole 512 bytes are taken, so the
    // conversion does not depend on a terminator.
    const int length = end ? static_cast<int>(static_cast<const unsigned char*>(end) - data) : int(sizeof(data));
    version = QString::fromUtf8(reinterpret_cast<const char*>(data), length);
    return true;
}

bool VexaGstKX80DeviceController::getColorRange(COLOR_RANGE_FORMULA& range)
{
    uint32_t value = 0;
    if (!readValue(kColorRangeGet, value)) {
        return false;
    }
    // The driver numbers the first two ranges the other way round: its 0 is 1 here, its 1 is 0,
    // and 2 is the same on both sides. setColorRange applies the same exchange, so the two
    // switches must be changed together.
    switch (value) {
    case 0: range = static_cast<COLOR_RANGE_FORMULA>(1); return true;
    case 1: range = static_cast<COLOR_RANGE_FORMULA>(0); return true;
    case 2: range = static_cast<COLOR_RANGE_FORMULA>(2); return true;
    default: return false;
    }
}

bool VexaGstKX80DeviceController::setColorRange(COLOR_RANGE_FORMULA range)
{
    uint32_t value = 0;
    switch (static_cast<int>(range)) {
    case 0: value = 1; break;
    case 1: value = 0; break;
    case 2: value = 2; break;
    // An unknown range is refused before anything is sent to the driver.
    default: return false;
    }
    return writeValue(kColorRangeSet, value);
}

bool VexaGstKX80DeviceController::getHdcpMode(bool& enabled)
{
    return readFlag(kHdcpGet, enabled);
}

bool VexaGstKX80DeviceController::setHdcpMode(bool enabled)
{
    return writeValue(kHdcpSet, enabled ? 1 : 0);
}

bool VexaGstKX80DeviceController::getHdrToSdrHwConvertionMode(bool& enabled)
{
    return readFlag(kHdrToSdrGet, enabled);
}

bool VexaGstKX80DeviceController::setHdrToSdrHwConvertionMode(bool enabled)
{
    return writeValue(kHdrToSdrSet, enabled ? 1 : 0);
}

// --- LED ------------------------------------------------------------------------------------------

bool VexaGstKX80DeviceController::getLedSpeedRange(int& minimum, int& maximum, int& step)
{
    minimum = 0;
    maximum = 9;
    step = 1;
    return true;
}

bool VexaGstKX80DeviceController::getLedCapability(LED led, bool& color, bool& speed)
{
    if (led < 0 || led > 22) {
        return false;
    }
    color = kLeds[led].color;
    speed = kLeds[led].speed;
    return true;
}

// These six driver numbers are the table rows that take a colour or a speed. Their parameters
// travel in a property of their own, separate from the LED number.
bool VexaGstKX80DeviceController::isCustomizedLed(int driverLed)
{
    return driverLed >= 241 && driverLed <= 246;
}

bool VexaGstKX80DeviceController::isValidLedParameters(int driverLed, int red, int green, int blue, int speed)
{
    // A fixed pattern has no parameters, so whatever the caller passes is accepted.
    if (!isCustomizedLed(driverLed)) {
        return true;
    }
    // Colours are checked only for the three numbers that use one. The -1 that getLed reports as
    // colour for 243, 245 and 246 is therefore accepted when handed back.
    const bool colour = driverLed == 241 || driverLed == 242 || driverLed == 244;
    if (colour && (red < 0 || red > 255 || green < 0 || green > 255 || blue < 0 || blue > 255)) {
        return false;
    }
    return speed >= 0 && speed <= 9;
}

// The driver's speed scale runs opposite to the public one: driver speed 2 is 7 here. A number
// above 9 gives 0 instead of a negative result.
int VexaGstKX80DeviceController::convertToSdkLedSpeed(unsigned char driverSpeed)
{
    return driverSpeed > 9 ? 0 : 9 - driverSpeed;
}

// The mirror of convertToSdkLedSpeed, so 7 goes back to 2. Out-of-range speeds are clamped to the
// nearer end: 12 gives 0 and -1 gives 9. That matters in setStartUpLed, where the speed of a fixed
// pattern arrives here unchecked.
int VexaGstKX80DeviceController::convertToDriverLedSpeed(int speed)
{
    if (speed > 9) {
        return 0;
    }
    if (speed < 0) {
        return 9;
    }
    return 9 - speed;
}

bool VexaGstKX80DeviceController::findLed(int driverLed, LED& led) const
{
    // The table is keyed by mode, so the way back is a walk over its 23 entries; led is left alone
    // when nothing matches.
    for (auto it = m_ledTable.constBegin(); it != m_ledTable.constEnd(); ++it) {
        if (it.value() == driverLed) {
            led = static_cast<LED>(it.key());
            return true;
        }
    }
    return false;
}

bool VexaGstKX80DeviceController::getLed(LED& led, int& red, int& green, int& blue, int& speed)
{
    unsigned char data[8] = {};
    if (!readProperty(kLedGet, data, sizeof(data))) {
        return false;
    }
    // The LED number is taken from the second of the two 32-bit words.
    const int driverLed = static_cast<int>(le32(data + 4));
    // Held in a local until every read has succeeded, so led does not change when the custom
    // parameters cannot be read.
    LED found = static_cast<LED>(0);
    if (!findLed(driverLed, found)) {
        return false;
    }
    // For a fixed pattern only led is written; the colour and speed variables keep what the caller
    // put in them.
    if (!isCustomizedLed(driverLed)) {
        led = found;
        return true;
    }
    unsigned char custom[4] = {};
    if (!readProperty(kCustomLedGet, custom, sizeof(custom))) {
        return false;
    }
    // The cases are public modes: 18 and 21 (driver 244 and 242) have colour and speed, 17 (driver
    // 241) has colour only, and the default covers 19, 20 and 22 with speed only. A parameter the
    // mode lacks is reported as -1.
    switch (static_cast<int>(found)) {
    case 18:
    case 21:
        red = custom[0];
        green = custom[1];
        blue = custom[2];
        speed = convertToSdkLedSpeed(custom[3]);
        break;
    case 17:
        red = custom[0];
        green = custom[1];
        blue = custom[2];
        speed = -1;
        break;
    default:
        red = -1;
        green = -1;
        blue = -1;
        speed = convertToSdkLedSpeed(custom[3]);
        break;
    }
    led = found;
    return true;
}

bool VexaGstKX80DeviceController::getLed(LED& led)
{
    // The parameters are read and dropped, so for a customised LED this shorter form also fails
    // when the second property cannot be read.
    int red = 0, green = 0, blue = 0, speed = 0;
    return getLed(led, red, green, blue, speed);
}

bool VexaGstKX80DeviceController::setLed(LED led, int red, int green, int blue, int speed)
{
    const auto entry = m_ledTable.constFind(static_cast<int>(led));
    if (entry == m_ledTable.constEnd()) {
        return false;
    }
    const int driverLed = entry.value();
    if (!isValidLedParameters(driverLed, red, green, blue, speed)) {
        return false;
    }
    // The parameters go out before the LED is selected, and a failure here returns early without
    // sending the selection. For a mode without colour, a -1 is simply cut to the byte 255.
    if (isCustomizedLed(driverLed)) {
        unsigned char custom[4] = {static_cast<unsigned char>(red), static_cast<unsigned char>(green),
                                   static_cast<unsigned char>(blue),
                                   static_cast<unsigned char>(convertToDriverLedSpeed(speed))};
        if (!setProperty(kCustomLedSet, custom)) {
            return false;
        }
    }
    // The driver number fills both 32-bit words; getLed reads the second one back.
    const uint32_t values[2] = {static_cast<uint32_t>(driverLed), static_cast<uint32_t>(driverLed)};
    unsigned char data[8];
    std::memcpy(data, values, sizeof(data));
    return setProperty(kLedSet, data);
}

bool VexaGstKX80DeviceController::setLed(LED led)
{
    // The same colour and speed that getStartUpLed reports when no file exists. Public speed 4 is
    // sent as driver speed 5.
    return setLed(led, 127, 127, 127, 4);
}

QString VexaGstKX80DeviceController::startUpLedPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/Tessaline/customer_led");
}

bool VexaGstKX80DeviceController::setStartUpLed(LED led, int red, int green, int blue, int speed)
{
    // Checked by the same rules as setLed, but the choice is only stored in the file: the card is
    // not contacted and need not be open.
    const auto entry = m_ledTable.constFind(static_cast<int>(led));
    if (entry == m_ledTable.constEnd() || !isValidLedParameters(entry.value(), red, green, blue, speed)) {
        return false;
    }
    const QString path = startUpLedPath();
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir(folder).exists() && !QDir().mkpath(folder)) {
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return false;
    }
    // The file holds driver numbers, not public ones: mode 18 with colour 10, 20, 30 and speed 7
    // is stored as "244,10,20,30,2". getStartUpLed has to undo both conversions, so the field
    // order and the speed scale must match there.
    const QByteArray line = QStringLiteral("%1,%2,%3,%4,%5")
                                .arg(entry.value())
                                .arg(red)
                                .arg(green)
                                .arg(blue)
                                .arg(convertToDriverLedSpeed(speed))
                                .toLatin1();
    return file.write(line) == line.size();
}

bool VexaGstKX80DeviceController::getStartUpLed(LED& led, int& red, int& green, int& blue, int& speed)
{
    const QString path = startUpLedPath();
    QFile file(path);
    // A missing file is the normal state before a first choice, so it yields defaults and true; a
    // file that exists but cannot be opened yields false.
    if (!file.exists()) {
        led = static_cast<LED>(kDefaultStartUpLed);
        red = green = blue = 127;
        speed = 4;
        return true;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        return false;
    }
    // One short line is all the file holds; a longer one is not ours.
    const QString line = QString::fromLatin1(file.readLine(256)).trimmed();
    const QStringList fields = line.split(QLatin1Char(','));
    // A line without exactly five fields makes this call fail and removes the file, so that the
    // next call, once it is gone, answers with the defaults.
    if (fields.size() != 5) {
        file.close();
        file.remove();
        return false;
    }
    LED found = static_cast<LED>(kDefaultStartUpLed);
    // toInt gives 0 for text that is no number, and driver number 0 is mode 0. The fallback to
    // mode 12 is therefore for numbers the table lacks, such as 7.
    if (!findLed(fields[0].toInt(), found)) {
        found = static_cast<LED>(kDefaultStartUpLed);
    }
    led = found;
    red = fields[1].toInt();
    green = fields[2].toInt();
    blue = fields[3].toInt();
    speed = convertToSdkLedSpeed(static_cast<unsigned char>(fields[4].toInt() & 0xFF));
    return true;
}

// --- Input state ----------------------------------------------------------------------------------

bool VexaGstKX80DeviceController::getDeviceStates(VexaGstKX80States& states)
{
    unsigned char signal[32] = {};
    unsigned char audio[12] = {};
    unsigned char hdcp[4] = {};
    unsigned char dynamic[4] = {};
    unsigned char depth[4] = {};
    // All five reads come before the first write to states, so a failure in any of them leaves the
    // caller's record as it was.
    if (!readProperty(kSignal, signal, sizeof(signal)) || !readProperty(kAudio, audio, sizeof(audio))
        || !readProperty(kHdcpContent, hdcp, sizeof(hdcp)) || !readProperty(kDynamicRange, dynamic, sizeof(dynamic))
        || !readProperty(kColorDepth, depth, sizeof(depth))) {
        return false;
    }
    // A first word other than 2 is reported as an unlocked input. That is a valid answer, hence
    // true, and the audio, HDCP, range and depth fields are cleared so that no values of an
    // earlier signal remain.
    if (le32(signal) != 2) {
        states.setUnlocked(true);
        states.channels = 0;
        states.sampleRate = 0;
        states.hdcp = false;
        states.dynamicRange = 0;
        states.colorDepth = 0;
        return true;
    }
    // A zero in the word at offset 16 means progressive. Otherwise rate and height are both
    // doubled: 540 lines at 30 become 1080 at 60, while the width stays unchanged.
    const bool progressive = le32(signal + 16) == 0;
    const int factor = progressive ? 1 : 2;
    states.locked = true;
    states.progressive = progressive;
    states.framerate = static_cast<int>(le32(signal + 4)) * factor;
    states.width = static_cast<int>(le32(signal + 8));
    states.height = static_cast<int>(le32(signal + 12)) * factor;
    states.channels = static_cast<int>(le32(audio + 4));
    states.sampleRate = static_cast<int>(le32(audio + 8));
    states.hdcp = le32(hdcp) == 1;
    states.dynamicRange = le32(dynamic) != 0 ? 1 : 0;
    // Bits become an index: 12 gives 2 and 10 gives 1. Every other number, 8 included, gives 0 and
    // does not fail the query.
    switch (le32(depth)) {
    case 12: states.colorDepth = 2; break;
    case 10: states.colorDepth = 1; break;
    default: states.colorDepth = 0; break;
    }
    return true;
}
