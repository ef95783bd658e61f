/*
 * Answers driver calls from in-memory tables, so a test can script what a kernel driver says and
 * inspect what it was sent. The registry hands out the driver, openUserClient() makes a client,
 * and the client logs each call before passing it to the driver's scalarMethod() or
 * structMethod(). Clients and test code share the driver's tables, call log and open count, all
 * under one mutex. A driver has to be owned by a shared_ptr before install() or openUserClient(),
 * because both use shared_from_this().
 */
#include "VexaSimulatedDrivers.h"

#include <algorithm>
#include <cstring>

#include "VexaNorvDriver.h"

// Holds a strong reference to its driver, so a client that is still open keeps working on the same
// tables after uninstall() or after the test drops its own pointer.
class VexaSimulatedClient : public VexaDriverUserClient {
public:
    explicit VexaSimulatedClient(std::shared_ptr<VexaSimulatedDriver> driver) : m_driver(std::move(driver)) {}
    ~VexaSimulatedClient() override
    {
        // The lock ends with this body, before the m_driver member is released, so the mutex still
        // exists when it is unlocked even if this client held the last reference.
        QMutexLocker lock(&m_driver->m_mutex);
        --m_driver->m_openClients;
    }
    int callScalarMethod(uint32_t method, const uint64_t* input, uint32_t inputCount, uint64_t* output,
                         uint32_t* outputCount) override
    {
        QMutexLocker lock(&m_driver->m_mutex);
        VexaSimulatedDriver::Call call;
        call.method = method;
        for (uint32_t i = 0; i < inputCount; ++i) {
            call.scalars.append(input[i]);
        }
        // Logged ahead of the responding check, so calls() also shows the attempts a silent driver
        // turned down.
        m_driver->m_calls.append(call);
        if (!m_driver->m_responding) {
            return VexaDriverReturn::kNotResponding;
        }
        // Runs with m_mutex held. The mutex is not recursive, so a handler has to touch the tables
        // directly; calling setProperty() or value() from it would deadlock.
        return m_driver->scalarMethod(method, call.scalars, output, outputCount);
    }
    int callStructMethod(uint32_t method, const void* input, size_t inputSize, void* output,
                         size_t* outputSize) override
    {
        QMutexLocker lock(&m_driver->m_mutex);
        VexaSimulatedDriver::Call call;
        call.method = method;
        call.data = QByteArray(static_cast<const char*>(input), static_cast<int>(inputSize));
        m_driver->m_calls.append(call);
        if (!m_driver->m_responding) {
            return VexaDriverReturn::kNotResponding;
        }
        return m_driver->structMethod(method, call.data, output, outputSize);
    }

private:
    std::shared_ptr<VexaSimulatedDriver> m_driver;
};

void VexaSimulatedDriver::install()
{
    VexaDriverRegistry::addService(m_className, shared_from_this());
}

void VexaSimulatedDriver::uninstall()
{
    VexaDriverRegistry::removeService(shared_from_this());
}

void VexaSimulatedDriver::setResponding(bool responding)
{
    QMutexLocker lock(&m_mutex);
    m_responding = responding;
}

QList<VexaSimulatedDriver::Call> VexaSimulatedDriver::calls() const
{
    QMutexLocker lock(&m_mutex);
    return m_calls;
}

void VexaSimulatedDriver::clearCalls()
{
    QMutexLocker lock(&m_mutex);
    m_calls.clear();
}

int VexaSimulatedDriver::openClients() const
{
    QMutexLocker lock(&m_mutex);
    return m_openClients;
}

std::shared_ptr<VexaDriverUserClient> VexaSimulatedDriver::openUserClient(uint32_t type)
{
    QMutexLocker lock(&m_mutex);
    if (!m_responding || type != 0) {
        return nullptr;
    }
    // Counted here and taken back in the client's destructor, so openClients() balances only for
    // clients made by this method. A refused open returns earlier and leaves the count alone.
    ++m_openClients;
    lock.unlock();
    return std::make_shared<VexaSimulatedClient>(shared_from_this());
}

// --- KX80 ----------------------------------------------------------------------------------------

VexaSimulatedKX80Driver::VexaSimulatedKX80Driver() : VexaSimulatedDriver(QString::fromLatin1(VexaNorvDriver::serviceClassName()))
{
    // Zero-fills each property in this range that has a read size, so a read before any
    // setProperty() still answers its full length. Write-only numbers get no entry.
    for (uint32_t p = 19; p <= 49; ++p) {
        const int size = VexaNorvDriver::propertyReadSize(p);
        if (size > 0) {
            m_properties.insert(p, QByteArray(size, '\0'));
        }
    }
}

// Packs values back to back, low byte first, for use as property contents: {1280, 1} becomes 00 05
// 00 00 01 00 00 00.
QByteArray VexaSimulatedKX80Driver::le32(const QList<uint32_t>& values)
{
    QByteArray bytes;
    for (uint32_t v : values) {
        for (int i = 0; i < 4; ++i) {
            bytes.append(static_cast<char>((v >> (8 * i)) & 0xFF));
        }
    }
    return bytes;
}

void VexaSimulatedKX80Driver::setProperty(uint32_t property, const QByteArray& bytes)
{
    QMutexLocker lock(&m_mutex);
    m_properties.insert(property, bytes);
}

QByteArray VexaSimulatedKX80Driver::property(uint32_t property) const
{
    QMutexLocker lock(&m_mutex);
    // Looks only at the stored table: bytes given to setRawAnswer() change what a client reads but
    // not this result.
    return m_properties.value(property);
}

void VexaSimulatedKX80Driver::setRawAnswer(uint32_t property, const QByteArray& bytes)
{
    QMutexLocker lock(&m_mutex);
    m_raw.insert(property, bytes);
}

void VexaSimulatedKX80Driver::setProcAmp(uint32_t index, uint32_t current, uint32_t minimum, uint32_t maximum,
                                         uint32_t defaultValue)
{
    QMutexLocker lock(&m_mutex);
    m_procAmp.insert(index, {current, minimum, maximum, defaultValue});
}

uint32_t VexaSimulatedKX80Driver::procAmpValue(uint32_t index) const
{
    QMutexLocker lock(&m_mutex);
    // An index that was never set gives an empty list and then 0, the same as a current value of
    // 0.
    return m_procAmp.value(index).value(0);
}

int VexaSimulatedKX80Driver::scalarMethod(uint32_t method, const QList<uint64_t>& input, uint64_t* output,
                                          uint32_t* outputCount)
{
    if (method == 16 && input.size() == 2 && m_procAmp.contains(static_cast<uint32_t>(input[0]))) {
        // Replaces the current value alone and does not clamp it to the stored minimum and
        // maximum, so a test sees exactly what was sent.
        m_procAmp[static_cast<uint32_t>(input[0])][0] = static_cast<uint32_t>(input[1]);
        if (outputCount) {
            *outputCount = 0;
        }
        return VexaDriverReturn::kSuccess;
    }
    // The caller must offer room for four values; with less, or with an unknown index, the call
    // ends in kBadArgument and output is untouched.
    if (method == 17 && input.size() == 1 && m_procAmp.contains(static_cast<uint32_t>(input[0])) && outputCount
        && *outputCount >= 4) {
        const QList<uint32_t> values = m_procAmp.value(static_cast<uint32_t>(input[0]));
        for (int i = 0; i < 4; ++i) {
            output[i] = values[i];
        }
        *outputCount = 4;
        return VexaDriverReturn::kSuccess;
    }
    return VexaDriverReturn::kBadArgument;
}

int VexaSimulatedKX80Driver::structMethod(uint32_t method, const QByteArray& input, void* output, size_t* outputSize)
{
    const int readSize = VexaNorvDriver::propertyReadSize(method);
    const int writeSize = VexaNorvDriver::propertyWriteSize(method);
    // Reads are tested first, so a number that has a read size is answered as a read whatever
    // input came with it.
    if (readSize > 0) {
        // The override is chosen by presence, not by content: an empty raw answer yields a
        // zero-length reply instead of the stored bytes.
        QByteArray answer = m_raw.contains(method) ? m_raw.value(method) : m_properties.value(method);
        const size_t room = outputSize ? *outputSize : 0;
        // Copies no more than fits but reports the full length below. A 6-byte answer into a
        // 4-byte buffer copies 4 and reports 6, which lets a test check how callers treat a size
        // mismatch.
        const size_t size = std::min(room, static_cast<size_t>(answer.size()));
        if (size > 0) {
            std::memcpy(output, answer.constData(), size);
        }
        if (outputSize) {
            *outputSize = static_cast<size_t>(answer.size()); // what the driver claims to answer
        }
        return VexaDriverReturn::kSuccess;
    }
    if (writeSize > 0) {
        if (input.size() != writeSize) {
            return VexaDriverReturn::kBadArgument;
        }
        // Writes show through the matching reads.
        switch (method) {
        // These writes land under the number of their read, so after writing 24 the bytes are
        // found with property(23), while property(24) is unchanged.
        case 24: m_properties.insert(23, input); break;
        case 26: m_properties.insert(25, input); break;
        case 30: m_properties.insert(29, input); break;
        case 35: m_properties.insert(34, input); break;
        case 43: m_properties.insert(42, input); break;
        default: m_properties.insert(method, input); break;
        }
        if (outputSize) {
            *outputSize = 0;
        }
        return VexaDriverReturn::kSuccess;
    }
    return VexaDriverReturn::kSuccess;
}

// --- KR20 ----------------------------------------------------------------------------------------

VexaSimulatedKR20Driver::VexaSimulatedKR20Driver() : VexaSimulatedDriver(QStringLiteral("TessalineVideoPropertiesControllerExecutor"))
{
}

void VexaSimulatedKR20Driver::setValue(uint32_t getMethod, uint64_t value)
{
    QMutexLocker lock(&m_mutex);
    m_values.insert(getMethod, value);
}

uint64_t VexaSimulatedKR20Driver::value(uint32_t getMethod) const
{
    QMutexLocker lock(&m_mutex);
    return m_values.value(getMethod);
}

int VexaSimulatedKR20Driver::scalarMethod(uint32_t method, const QList<uint64_t>& input, uint64_t* output,
                                          uint32_t* outputCount)
{
    // The offset puts the value where its getter looks: method 3 stores in slot 10, and method 10
    // reads it back.
    if (method <= 6 && input.size() == 1) {
        m_values.insert(method + 7, input[0]);
        if (outputCount) {
            *outputCount = 0;
        }
        return VexaDriverReturn::kSuccess;
    }
    // Slot 14 has no setter, since the highest one, 6, reaches slot 13; only setValue() changes
    // it. A slot never set reads as 0.
    if (method >= 7 && method <= 14 && input.isEmpty() && outputCount && *outputCount >= 1) {
        output[0] = m_values.value(method);
        *outputCount = 1;
        return VexaDriverReturn::kSuccess;
    }
    return VexaDriverReturn::kBadArgument;
}

int VexaSimulatedKR20Driver::structMethod(uint32_t, const QByteArray&, void*, size_t*)
{
    // The client has already logged the call by now, so a structure call made to this driver by
    // mistake still shows in calls().
    return VexaDriverReturn::kUnsupported;
}
