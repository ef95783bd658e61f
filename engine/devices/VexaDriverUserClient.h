// The user clients of the maker's kernel drivers (the KX80's and the KR20's). The drivers are
// reached the way the macOS I/O Kit reaches a driver: find a service by its class name, open a
// user client on it, then call numbered methods with scalar or structure arguments.
//
// This platform has no such drivers. A driver object registered under its service class name
// stands in for one and answers the same calls; with nothing registered every lookup fails
// cleanly, as on a machine without the driver. Handles are small integers, 0 meaning none.
#pragma once

#include <QString>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "mediaforge_export.h"

namespace VexaDriverReturn {
// The result codes of the calls (I/O Kit's values).
constexpr int kSuccess = 0;
constexpr int kError = static_cast<int>(0xE00002BC);
constexpr int kBadArgument = static_cast<int>(0xE00002C2);
constexpr int kNoDevice = static_cast<int>(0xE00002C0);
constexpr int kNotResponding = static_cast<int>(0xE00002ED);
constexpr int kUnsupported = static_cast<int>(0xE00002C7);
constexpr int kOverrun = static_cast<int>(0xE00002E8);
} // namespace VexaDriverReturn

class MEDIAFORGE_EXPORT VexaDriverUserClient {
public:
    virtual ~VexaDriverUserClient();
    // A method with scalar arguments: inputCount values in, up to *outputCount values out
    // (*outputCount becomes the number written).
    virtual int callScalarMethod(uint32_t method, const uint64_t* input, uint32_t inputCount, uint64_t* output,
                                 uint32_t* outputCount) = 0;
    // A method with structure arguments: inputSize bytes in; output holds *outputSize bytes of
    // room and *outputSize becomes the number of bytes written.
    virtual int callStructMethod(uint32_t method, const void* input, size_t inputSize, void* output,
                                 size_t* outputSize) = 0;
    // Maps driver memory of a type into the process; unsupported by default.
    virtual int mapMemory(uint32_t memoryType, uint64_t* address, uint64_t* size);
};

class MEDIAFORGE_EXPORT VexaDriverService {
public:
    virtual ~VexaDriverService();
    // Opens a user client of a connection type; null when refused.
    virtual std::shared_ptr<VexaDriverUserClient> openUserClient(uint32_t type) = 0;
};

namespace VexaDriverRegistry {
// Registers a driver service under its class name (after any already registered: lookups
// take the first). Removing forgets that service; open connections stay usable.
MEDIAFORGE_EXPORT void addService(const QString& className, std::shared_ptr<VexaDriverService> service);
MEDIAFORGE_EXPORT void removeService(const std::shared_ptr<VexaDriverService>& service);

// The first registered service of a class, as a handle owned by the caller (0 when none).
MEDIAFORGE_EXPORT uint32_t matchService(const QString& className);
MEDIAFORGE_EXPORT void releaseObject(uint32_t object);
// Opens a user client on a service handle into *connection; a result code.
MEDIAFORGE_EXPORT int openService(uint32_t service, uint32_t type, uint32_t* connection);
MEDIAFORGE_EXPORT void closeConnection(uint32_t connection);

// Calls on a connection handle; kBadArgument for an unknown handle. The driver writes into
// scratch room of the caller's size; an answer longer than that room is refused (kOverrun)
// and nothing of it reaches the caller's buffer.
MEDIAFORGE_EXPORT int callScalarMethod(uint32_t connection, uint32_t method, const uint64_t* input,
                                       uint32_t inputCount, uint64_t* output, uint32_t* outputCount);
MEDIAFORGE_EXPORT int callStructMethod(uint32_t connection, uint32_t method, const void* input, size_t inputSize,
                                       void* output, size_t* outputSize);
MEDIAFORGE_EXPORT int mapMemory(uint32_t connection, uint32_t memoryType, uint64_t* address, uint64_t* size);
} // namespace VexaDriverRegistry
