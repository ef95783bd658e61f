/*
 * Keeps a process-wide table of driver services, service handles and open connections, and
 * forwards numbered calls from a connection handle to the client object behind it. A caller
 * matches a service by class name, opens a client on the resulting handle, makes calls with the
 * connection handle, then closes the connection and releases the service handle. One mutex guards
 * the table, but openUserClient and the calls themselves run outside it on shared pointers copied
 * out first. Driver answers pass through a scratch buffer before they reach the caller.
 */
#include "VexaDriverUserClient.h"

#include <QList>
#include <QMap>
#include <QMutex>
#include <algorithm>
#include <cstring>
#include <vector>

VexaDriverUserClient::~VexaDriverUserClient() = default;

int VexaDriverUserClient::mapMemory(uint32_t, uint64_t*, uint64_t*)
{
    // The default for clients without mappable memory: address and size are left as they were.
    return VexaDriverReturn::kUnsupported;
}

VexaDriverService::~VexaDriverService() = default;

namespace {

struct Registry {
    // Guards the fields below. It is not recursive, so no registry function may be called while it
    // is held.
    QMutex mutex;
    QList<QPair<QString, std::shared_ptr<VexaDriverService>>> services;
    QMap<uint32_t, std::shared_ptr<VexaDriverService>> objects;
    QMap<uint32_t, std::shared_ptr<VexaDriverUserClient>> connections;
    // One counter serves both service handles and connections, so a number is not shared between
    // the two maps: the first match gives 0x1000, a connection opened next gives 0x1001. Starting
    // above 0 keeps 0 free for "none".
    uint32_t next = 0x1000;
};

Registry& registry()
{
    static auto* instance = new Registry; // never destroyed: drivers may be closed at exit
    return *instance;
}

// Returns a shared pointer rather than a reference into the map, so a call in progress keeps its
// client alive even if another thread closes the connection meanwhile. An unknown handle gives
// null.
std::shared_ptr<VexaDriverUserClient> connectionOf(uint32_t connection)
{
    Registry& r = registry();
    QMutexLocker lock(&r.mutex);
    return r.connections.value(connection);
}

} // namespace

namespace VexaDriverRegistry {

void addService(const QString& className, std::shared_ptr<VexaDriverService> service)
{
    if (!service) {
        return;
    }
    Registry& r = registry();
    QMutexLocker lock(&r.mutex);
    r.services.append(qMakePair(className, std::move(service)));
}

void removeService(const std::shared_ptr<VexaDriverService>& service)
{
    Registry& r = registry();
    QMutexLocker lock(&r.mutex);
    // Walks backwards so that removeAt does not shift entries still to be visited. A service
    // registered under several class names loses every one of these entries.
    for (int i = r.services.size() - 1; i >= 0; --i) {
        if (r.services[i].second == service) {
            r.services.removeAt(i);
        }
    }
}

uint32_t matchService(const QString& className)
{
    Registry& r = registry();
    QMutexLocker lock(&r.mutex);
    for (const auto& entry : r.services) {
        if (entry.first == className) {
            const uint32_t handle = r.next++;
            // The handle holds its own reference: removing the service later does not invalidate
            // it, and matching the same class twice gives two handles, each to be released.
            r.objects.insert(handle, entry.second);
            return handle;
        }
    }
    return 0;
}

void releaseObject(uint32_t object)
{
    Registry& r = registry();
    QMutexLocker lock(&r.mutex);
    r.objects.remove(object);
}

int openService(uint32_t service, uint32_t type, uint32_t* connection)
{
    if (!connection) {
        return VexaDriverReturn::kBadArgument;
    }
    std::shared_ptr<VexaDriverService> object;
    {
        Registry& r = registry();
        QMutexLocker lock(&r.mutex);
        object = r.objects.value(service);
    }
    if (!object) {
        return VexaDriverReturn::kBadArgument;
    }
    // Runs without the lock, since driver code may take long or call back into the registry. The
    // lock is taken again below only to store the client.
    std::shared_ptr<VexaDriverUserClient> client = object->openUserClient(type);
    if (!client) {
        return VexaDriverReturn::kNoDevice;
    }
    Registry& r = registry();
    QMutexLocker lock(&r.mutex);
    *connection = r.next++;
    r.connections.insert(*connection, std::move(client));
    return VexaDriverReturn::kSuccess;
}

void closeConnection(uint32_t connection)
{
    std::shared_ptr<VexaDriverUserClient> client;
    Registry& r = registry();
    QMutexLocker lock(&r.mutex);
    client = r.connections.take(connection);
    lock.unlock(); // the client goes outside the lock
}

int callScalarMethod(uint32_t connection, uint32_t method, const uint64_t* input, uint32_t inputCount,
                     uint64_t* output, uint32_t* outputCount)
{
    std::shared_ptr<VexaDriverUserClient> client = connectionOf(connection);
    if (!client || (inputCount > 0 && !input) || (outputCount && *outputCount > 0 && !output)) {
        return VexaDriverReturn::kBadArgument;
    }
    const uint32_t room = outputCount ? *outputCount : 0;
    // Holds exactly the caller's room, zeroed, so entries the driver counts but does not fill
    // arrive as 0.
    std::vector<uint64_t> scratch(room, 0);
    uint32_t written = room;
    int result = client->callScalarMethod(method, input, inputCount, scratch.data(), &written);
    // With room for 2 values and a driver that reports 3, the result becomes kOverrun and the
    // caller's count 0. A null outputCount means room 0, so there any reported value is an
    // overrun.
    if (result == VexaDriverReturn::kSuccess && written > room) {
        result = VexaDriverReturn::kOverrun; // more than asked for: nothing of it is taken
        written = 0;
    }
    if (outputCount) {
        *outputCount = result == VexaDriverReturn::kSuccess ? written : 0;
        if (*outputCount > 0) {
            std::copy(scratch.begin(), scratch.begin() + *outputCount, output);
        }
    }
    return result;
}

int callStructMethod(uint32_t connection, uint32_t method, const void* input, size_t inputSize, void* output,
                     size_t* outputSize)
{
    std::shared_ptr<VexaDriverUserClient> client = connectionOf(connection);
    if (!client || (inputSize > 0 && !input) || (outputSize && *outputSize > 0 && !output)) {
        return VexaDriverReturn::kBadArgument;
    }
    const size_t room = outputSize ? *outputSize : 0;
    std::vector<unsigned char> scratch(room, 0);
    size_t written = room;
    int result = client->callStructMethod(method, input, inputSize, scratch.data(), &written);
    if (result == VexaDriverReturn::kSuccess && written > room) {
        result = VexaDriverReturn::kOverrun;
        written = 0;
    }
    // The size is set to 0 on a driver error as well, whereas the argument check above returns
    // with it unchanged.
    if (outputSize) {
        *outputSize = result == VexaDriverReturn::kSuccess ? written : 0;
        if (*outputSize > 0) {
            std::memcpy(output, scratch.data(), *outputSize);
        }
    }
    return result;
}

int mapMemory(uint32_t connection, uint32_t memoryType, uint64_t* address, uint64_t* size)
{
    std::shared_ptr<VexaDriverUserClient> client = connectionOf(connection);
    if (!client || !address || !size) {
        return VexaDriverReturn::kBadArgument;
    }
    return client->mapMemory(memoryType, address, size);
}

} // namespace VexaDriverRegistry
