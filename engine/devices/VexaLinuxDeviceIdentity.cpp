/*
 * Rewrites the property structure of a V4L2 or PulseAudio device into the fields that
 * identification reads, using facts gathered from sysfs. The device class selects the video or the
 * audio path; both ask the shared facts source which USB device lies above the given sysfs path,
 * and fall back to other properties when there is none. The sysfs source answers by resolving
 * links and climbing parent folders. Each path first looks for a field it writes itself, so
 * applying the step twice changes nothing the second time.
 */
#include "VexaLinuxDeviceIdentity.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>

#include "VexaGstProductIds.h"
#include "dalrelay/LoopbackDevices.h"

namespace {

// Guards the shared pointer below, not the calls made on the source it points to.
QMutex s_sourceMutex;
std::shared_ptr<VexaDeviceFactsSource> s_source;

// A missing or unreadable attribute and an empty one both give an empty string. Trimming removes
// the newline that sysfs puts after a value.
QString readAttribute(const QString& folder, const char* name)
{
    QFile file(folder + QLatin1Char('/') + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return QString::fromUtf8(file.readAll()).trimmed();
}

// Base 16 accepts the plain form of USB attributes ("046d") as well as the prefixed form of PCI
// ones ("0x8086"). A missing or malformed value gives -1, which callers test for.
int readHexAttribute(const QString& folder, const char* name)
{
    bool ok = false;
    const int value = readAttribute(folder, name).toInt(&ok, 16);
    return ok ? value : -1;
}

// Pads with zeros on the left: 0x46d at width 4 becomes "046d". A longer value is not cut.
QString hexText(unsigned int value, int width)
{
    return QStringLiteral("%1").arg(value, width, 16, QLatin1Char('0'));
}

// A text that fits one field of a ":"-separated engine uid.
QString uidField(QString text)
{
    return text.replace(QLatin1Char(':'), QLatin1Char(' ')).trimmed();
}

// An absent field and one that does not hold a string both give an empty string.
QString stringField(const GstStructure* s, const char* field)
{
    const gchar* value = gst_structure_get_string(s, field);
    return value ? QString::fromUtf8(value) : QString();
}

// "/dev/video12" -> 12; -1 for any other text.
int videoIndexOf(const QString& node)
{
    static const QRegularExpression pattern(QStringLiteral("^/dev/video(\\d+)$"));
    const QRegularExpressionMatch match = pattern.match(node);
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

// udev and PulseAudio write sysfs paths with or without the leading "/sys".
QString sysfsPathOf(const GstStructure* s)
{
    // For example "/devices/pci0000:00/x" becomes "/sys/devices/pci0000:00/x"; an empty path stays
    // empty, which callers take as "no path given".
    QString path = stringField(s, "sysfs.path");
    if (!path.isEmpty() && !path.startsWith(QLatin1String("/sys/"))) {
        path.prepend(QLatin1String("/sys"));
    }
    return path;
}

} // namespace

VexaDeviceFactsSource::~VexaDeviceFactsSource() = default;

// --- sysfs ---------------------------------------------------------------------------------

VexaSysfsFactsSource::VexaSysfsFactsSource(QString root) : m_root(std::move(root)) {}

QString VexaSysfsFactsSource::absolute(const QString& sysfsPath) const
{
    // Paths handed in are real-system paths ("/sys/..."); a test root replaces "/sys".
    if (m_root == QLatin1String("/sys") || !sysfsPath.startsWith(QLatin1String("/sys"))) {
        return sysfsPath;
    }
    // Dropping four characters removes "/sys" and keeps the slash after it: with root "/tmp/t",
    // "/sys/class/x" becomes "/tmp/t/class/x". A path already below such a root passes through
    // unchanged above, which videoNodeAt relies on.
    return m_root + sysfsPath.mid(4);
}

bool VexaSysfsFactsSource::readUsbDevice(const QString& folder, VexaUsbDeviceFacts& facts)
{
    bool busOk = false;
    const int bus = readAttribute(folder, "busnum").toInt(&busOk);
    const QString portPath = readAttribute(folder, "devpath");
    const int vendor = readHexAttribute(folder, "idVendor");
    // Bus, port path and vendor are required, and facts is left untouched without them. The
    // attributes read further down may be missing and then stay -1 or empty.
    if (!busOk || portPath.isEmpty() || vendor < 0) {
        return false;
    }
    facts.sysPath = folder;
    facts.vendorId = vendor;
    facts.productId = readHexAttribute(folder, "idProduct");
    facts.serialNumber = readAttribute(folder, "serial");
    facts.releaseNumber = readHexAttribute(folder, "bcdDevice");
    facts.locationId = VexaLinuxDeviceIdentity::locationIdOf(bus, portPath);
    facts.vendorName = readAttribute(folder, "manufacturer");
    facts.productName = readAttribute(folder, "product");
    return true;
}

QList<VexaUsbDeviceFacts> VexaSysfsFactsSource::usbDevices()
{
    QList<VexaUsbDeviceFacts> list;
    QDir dir(m_root + QStringLiteral("/bus/usb/devices"));
    const QStringList entries = dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& entry : entries) {
        // Interfaces ("1-2:1.0") have no device attributes of their own.
        if (entry.contains(QLatin1Char(':'))) {
            continue;
        }
        VexaUsbDeviceFacts facts;
        // The entries are links. Resolving them gives the same folder that usbDeviceOf reaches by
        // climbing, so sysPath agrees between the two.
        if (readUsbDevice(QFileInfo(dir.filePath(entry)).canonicalFilePath(), facts)) {
            list.append(facts);
        }
    }
    return list;
}

bool VexaSysfsFactsSource::usbDeviceOf(const QString& sysfsPath, VexaUsbDeviceFacts& facts)
{
    // The canonical path is needed because the parents of a class link say nothing about the
    // hardware. It is empty for a path that does not exist, so the loop is skipped and the answer
    // is false.
    QString folder = QFileInfo(absolute(sysfsPath)).canonicalFilePath();
    const QString top = QFileInfo(m_root).canonicalFilePath();
    while (!folder.isEmpty() && folder != top && folder != QLatin1String("/")) {
        // The nearest ancestor with readable ids wins: from ".../1-2/1-2:1.0/video4linux/video0"
        // the climb passes the interface folder and stops at "1-2", before reaching the hub above
        // it.
        if (QFileInfo::exists(folder + QStringLiteral("/idVendor")) && readUsbDevice(folder, facts)) {
            return true;
        }
        folder = QFileInfo(folder).path();
    }
    return false;
}

bool VexaSysfsFactsSource::pciIdsOf(const QString& sysfsPath, int& vendorId, int& deviceId)
{
    QString folder = QFileInfo(absolute(sysfsPath)).canonicalFilePath();
    const QString top = QFileInfo(m_root).canonicalFilePath();
    while (!folder.isEmpty() && folder != top && folder != QLatin1String("/")) {
        // The "subsystem" link names the bus a folder belongs to. The first PCI ancestor decides
        // the result, even when its ids cannot be read; the outputs may then hold -1 although the
        // answer is false.
        const QString subsystem = QFileInfo(folder + QStringLiteral("/subsystem")).canonicalFilePath();
        if (subsystem.endsWith(QLatin1String("/bus/pci"))) {
            vendorId = readHexAttribute(folder, "vendor");
            deviceId = readHexAttribute(folder, "device");
            return vendorId >= 0 && deviceId >= 0;
        }
        folder = QFileInfo(folder).path();
    }
    return false;
}

QString VexaSysfsFactsSource::videoNodeAt(unsigned int locationId)
{
    QDir dir(m_root + QStringLiteral("/class/video4linux"));
    QList<int> indexes;
    for (const QString& entry : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System)) {
        const int index = videoIndexOf(QStringLiteral("/dev/") + entry);
        if (index < 0) {
            continue;
        }
        VexaUsbDeviceFacts facts;
        const QString node = QFileInfo(dir.filePath(entry)).canonicalFilePath();
        // "index" 0 is the first node of an interface: the capture node of a UVC camera,
        // the others carry metadata.
        const QString nodeIndex = readAttribute(node, "index");
        // A node without an "index" attribute is accepted as a first node.
        if (usbDeviceOf(node, facts) && facts.locationId == locationId
            && (nodeIndex.isEmpty() || nodeIndex == QLatin1String("0"))) {
            indexes.append(index);
        }
    }
    if (indexes.isEmpty()) {
        return {};
    }
    // Sorted as numbers, since a sort by name would put video10 before video2. The lowest matching
    // node is returned.
    std::sort(indexes.begin(), indexes.end());
    return QStringLiteral("/dev/video%1").arg(indexes.first());
}

// --- the identity step ---------------------------------------------------------------------

std::shared_ptr<VexaDeviceFactsSource> VexaLinuxDeviceIdentity::factsSource()
{
    // The lock covers both the test and the creation, so concurrent first callers get one source.
    // The returned pointer keeps that source alive even if another is installed meanwhile.
    QMutexLocker lock(&s_sourceMutex);
    if (!s_source) {
        s_source = std::make_shared<VexaSysfsFactsSource>();
    }
    return s_source;
}

void VexaLinuxDeviceIdentity::setFactsSource(std::shared_ptr<VexaDeviceFactsSource> source)
{
    // Installing null makes the next factsSource call create the sysfs reader again.
    QMutexLocker lock(&s_sourceMutex);
    s_source = std::move(source);
}

unsigned int VexaLinuxDeviceIdentity::locationIdOf(int busNumber, const QString& portPath)
{
    // Bus 1 with ports "1.4.3" gives 0x01000000, then 1 at shift 20, 4 at 16 and 3 at 12:
    // 0x01143000. Six ports fit; deeper ones are dropped, so devices that differ only below the
    // sixth level share an id.
    unsigned int location = (static_cast<unsigned int>(busNumber) & 0xFFu) << 24;
    int shift = 20;
    for (const QString& port : portPath.split(QLatin1Char('.'), Qt::SkipEmptyParts)) {
        if (shift < 0) {
            break;
        }
        // Hubs of more than 15 ports share the last nibble value.
        const unsigned int number = qMin(port.toUInt(), 15u);
        location |= number << shift;
        shift -= 4;
    }
    return location;
}

bool VexaLinuxDeviceIdentity::apply(GstStructure* properties, const QString& deviceClass)
{
    if (!properties) {
        return false;
    }
    if (deviceClass == QLatin1String("Video/Source")) {
        return applyVideo(properties);
    }
    if (deviceClass == QLatin1String("Audio/Source") || deviceClass == QLatin1String("Audio/Sink")) {
        return applyAudio(properties);
    }
    return false;
}

bool VexaLinuxDeviceIdentity::applyVideo(GstStructure* s)
{
    // An existing location id marks a device that is already in the wanted shape.
    if (stringField(s, "device.api") != QLatin1String("v4l2") || gst_structure_has_field(s, "device.locationId")) {
        return false;
    }
    const QString node = stringField(s, "device.path");
    const int index = videoIndexOf(node);
    if (index < 0) {
        return false;
    }
    QString sysfs = sysfsPathOf(s);
    if (sysfs.isEmpty()) {
        sysfs = QStringLiteral("/sys/class/video4linux/video%1").arg(index);
    }
    // Held locally so that both lookups below ask the same source, even if it is replaced in
    // between.
    const std::shared_ptr<VexaDeviceFactsSource> source = factsSource();
    VexaUsbDeviceFacts facts;
    unsigned int location = 0;
    int transport = 0;
    bool builtIn = false;
    int vendor = 0;
    int product = 0;
    if (source->usbDeviceOf(sysfs, facts)) {
        vendor = facts.vendorId;
        product = facts.productId;
        location = facts.locationId;
        transport = static_cast<int>(kTransportUsb);
    } else {
        // Not on USB (a built-in sensor, a PCI card, a loopback device): the node number
        // stands in for the port, below a bus number USB never uses.
        if (!source->pciIdsOf(sysfs, vendor, product)) {
            // A failed lookup may have left -1 in either id, which would print as "ffffffff"; zero
            // prints as "0000".
            vendor = 0;
            product = 0;
        }
        // Node 3 becomes 0xFE000003. The id follows the node number, so it changes if the kernel
        // numbers the nodes differently.
        location = 0xFE000000u | (static_cast<unsigned int>(index) & 0xFFFFFFu);
        const bool loopback = stringField(s, "v4l2.device.driver").contains(QLatin1String("loopback"));
        transport = static_cast<int>(loopback ? kTransportVirtual : kTransportBuiltIn);
        builtIn = !loopback;
        // The program's own virtual camera (the node it writes, or one labelled for it) takes the
        // ids under which the virtual camera is known, so that it is never taken for a camera.
        if (loopback && (CMIO::DPA::VEXAVideo::Server::isOwnLoopbackNode(node.toStdString())
                         || stringField(s, "v4l2.device.card").contains(QLatin1String("Lumiscope"), Qt::CaseInsensitive))) {
            vendor = VexaGstProductIds::kUsbVendorId;
            product = VexaGstProductIds::kVirtualCameraProductId;
        }
    }
    // The byte arrays are named so that their data outlives the call below, which takes bare
    // pointers and copies the strings.
    const QByteArray vendorText = hexText(static_cast<unsigned int>(vendor), 4).toUtf8();
    const QByteArray productText = hexText(static_cast<unsigned int>(product), 4).toUtf8();
    // Not padded: 0x01143000 is written "1143000". The audio path formats its location key the
    // same way, and the two must stay alike for the group ids to match.
    const QByteArray locationText = QString::number(location, 16).toUtf8();
    const QByteArray uid = node.toUtf8();
    gst_structure_set(s, "device.vendor.id", G_TYPE_STRING, vendorText.constData(),
                      "device.product.id", G_TYPE_STRING, productText.constData(),
                      "device.locationId", G_TYPE_STRING, locationText.constData(),
                      "device.device-index", G_TYPE_INT, index,
                      "device.uid", G_TYPE_STRING, uid.constData(),
                      "device.built-in", G_TYPE_BOOLEAN, builtIn,
                      "device.transport", G_TYPE_INT, transport, nullptr);
    // The udev serial and bus path would take precedence over the location form.
    gst_structure_remove_fields(s, "device.serial", "device.bus_path", nullptr);
    return true;
}

bool VexaLinuxDeviceIdentity::applyAudio(GstStructure* s)
{
    // Devices that carry an engine uid are already in the shape the identification reads.
    if (gst_structure_has_field(s, "uid") || !gst_structure_has_field(s, "device.class")) {
        return false;
    }
    const QString sysfs = sysfsPathOf(s);
    const QString description = stringField(s, "device.description");
    const std::shared_ptr<VexaDeviceFactsSource> source = factsSource();
    VexaUsbDeviceFacts facts;
    QString uid;
    QString modelUid;
    // Must be 64 bits wide: it is passed as a variable argument under G_TYPE_UINT64, where a plain
    // unsigned int would be misread. Virtual is the answer unless a branch below finds USB or an
    // ALSA card.
    guint64 transport = kTransportVirtual;
    bool builtIn = false;
    if (!sysfs.isEmpty() && source->usbDeviceOf(sysfs, facts)) {
        // The same key as the camera function of that device: its serial number, else its
        // location id text, so that both share a group id.
        const QString key = facts.serialNumber.isEmpty() ? QString::number(facts.locationId, 16)
                                                         : uidField(facts.serialNumber);
        // ALSA counts devices from 0 and the uid from 1, so device "0" ends in ":1". A missing or
        // unreadable number also gives 1.
        bool ok = false;
        const int stream = stringField(s, "alsa.device").toInt(&ok);
        uid = QStringLiteral("AppleUSBAudioEngine:%1:%2:%3:%4")
                  .arg(uidField(facts.vendorName), uidField(facts.productName), key)
                  .arg(ok ? stream + 1 : 1);
        modelUid = QStringLiteral("%1:%2:%3")
                       .arg(uidField(facts.productName))
                       .arg(hexText(static_cast<unsigned int>(facts.vendorId), 4))
                       .arg(hexText(static_cast<unsigned int>(facts.productId), 4));
        transport = kTransportUsb;
    } else {
        // Off USB the bus path serves as the uid, then the description; if both are missing the
        // uid is empty.
        uid = stringField(s, "device.bus_path");
        if (uid.isEmpty()) {
            uid = description;
        }
        modelUid = uidField(stringField(s, "device.product.name"));
        if (gst_structure_has_field(s, "alsa.card")) {
            transport = kTransportBuiltIn;
            builtIn = true;
        }
    }
    const QByteArray uidBytes = uid.toUtf8();
    const QByteArray modelBytes = modelUid.toUtf8();
    gst_structure_set(s, "uid", G_TYPE_STRING, uidBytes.constData(),
                      "model-uid", G_TYPE_STRING, modelBytes.constData(),
                      "transport", G_TYPE_UINT64, transport,
                      "built-in", G_TYPE_BOOLEAN, builtIn, nullptr);
    // Has to come after the reads above, since the bus path may have supplied the uid. For a USB
    // device the vendor and product ids live on inside the model uid.
    gst_structure_remove_fields(s, "device.vendor.id", "device.product.id", "device.serial",
                                "device.bus_path", nullptr);
    return true;
}
