// Simulated kernel drivers for tests: the KX80's driver (service "com_tessaline_KX80Driver":
// numbered properties as fixed-size structures, ProcAmp by scalars) and the KR20's picture
// and audio controller (service "TessalineVideoPropertiesControllerExecutor": one 64-bit
// scalar per method). Each answers from a table, records every call with the bytes or values
// that went in, and can stop answering or answer short, as a device pulled mid-way would.
// Register one with install() and take it away with uninstall().
#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QMutex>
#include <memory>

#include "VexaDriverUserClient.h"

class VexaSimulatedDriver : public VexaDriverService, public std::enable_shared_from_this<VexaSimulatedDriver> {
public:
    struct Call {
        uint32_t method = 0;
        QList<uint64_t> scalars; // scalar inputs
        QByteArray data;         // structure input
    };

    explicit VexaSimulatedDriver(const QString& className) : m_className(className) {}
    void install();
    void uninstall();

    // A driver that stops answering fails every call (and refuses new user clients).
    void setResponding(bool responding);
    QList<Call> calls() const;
    void clearCalls();
    int openClients() const;

    std::shared_ptr<VexaDriverUserClient> openUserClient(uint32_t type) override;

protected:
    friend class VexaSimulatedClient;
    virtual int scalarMethod(uint32_t method, const QList<uint64_t>& input, uint64_t* output, uint32_t* outputCount) = 0;
    virtual int structMethod(uint32_t method, const QByteArray& input, void* output, size_t* outputSize) = 0;

    mutable QMutex m_mutex;
    QString m_className;
    bool m_responding = true;
    QList<Call> m_calls;
    int m_openClients = 0;
};

// The KX80's driver: property reads answer the stored bytes of their size, writes store
// their bytes (the LED and colour range writes also change what the matching read answers).
class VexaSimulatedKX80Driver : public VexaSimulatedDriver {
public:
    VexaSimulatedKX80Driver();
    void setProperty(uint32_t property, const QByteArray& bytes);
    QByteArray property(uint32_t property) const;
    // Bytes a read of a property answers regardless of its size (short or long replies).
    void setRawAnswer(uint32_t property, const QByteArray& bytes);
    // ProcAmp index: current, minimum, maximum, default.
    void setProcAmp(uint32_t index, uint32_t current, uint32_t minimum, uint32_t maximum, uint32_t defaultValue);
    uint32_t procAmpValue(uint32_t index) const;

    static QByteArray le32(const QList<uint32_t>& values);

protected:
    int scalarMethod(uint32_t method, const QList<uint64_t>& input, uint64_t* output, uint32_t* outputCount) override;
    int structMethod(uint32_t method, const QByteArray& input, void* output, size_t* outputSize) override;

private:
    QMap<uint32_t, QByteArray> m_properties;
    QMap<uint32_t, QByteArray> m_raw;
    QMap<uint32_t, QList<uint32_t>> m_procAmp;
};

// The KR20's controller: methods 0 to 6 store their value in slots 7 to 13 (set n is read by
// get n + 7); method 14 answers the copy-protection flag.
class VexaSimulatedKR20Driver : public VexaSimulatedDriver {
public:
    VexaSimulatedKR20Driver();
    void setValue(uint32_t getMethod, uint64_t value);
    uint64_t value(uint32_t getMethod) const;

protected:
    int scalarMethod(uint32_t method, const QList<uint64_t>& input, uint64_t* output, uint32_t* outputCount) override;
    int structMethod(uint32_t method, const QByteArray& input, void* output, size_t* outputSize) override;

private:
    QMap<uint32_t, uint64_t> m_values;
};
