/*
 * Drives a kernel driver through a matched service and a connection opened on it, turning plain
 * functions into numbered driver calls. norv_open fills the two ids of a norv_service, the calls
 * in between receive that struct by value, and norv_close gives both ids back. Calls carry either
 * 64-bit numbers, through scalar(), or a fixed block of bytes, through structure(), and both turn
 * an answer of unexpected size into an error. Properties 19 to 49 take their block sizes from two
 * tables and use the property number as the method number.
 */
#include "VexaNorvDriver.h"

#include <cstdio>
#include <cstring>

#include "VexaDriverUserClient.h"

namespace {

using namespace VexaDriverRegistry;
constexpr int kOk = VexaDriverReturn::kSuccess;

// Read and write sizes of properties 19 to 49 (47 and 48 send their buffer and fill it).
const int kReadSize[] = {32, 4, 512, 12, 4, 0, 8, 0, 4, 0, 4, 0, 8, 0, 8, 4, 0, 4, 0, 4, 2, 0, 32, 4, 0, 4, 4, 0, 2,
                         130, 0};
// Both tables are indexed by property number minus 19, so each needs 31 entries. A property has a
// size in only one of them: 24 is entry 5, which is 0 for reading and 4 for writing.
const int kWriteSize[] = {0, 0, 0, 0, 0, 4, 0, 8, 0, 4, 0, 4, 0, 8, 0, 0, 4, 0, 4, 0, 0, 2, 0, 0, 4, 0, 0, 4, 0,
                          0, 130};
constexpr unsigned int kFirstProperty = 19;
constexpr unsigned int kLastProperty = 49;

bool connected(const norv_service& s)
{
    return s.service != 0 && s.connection != 0;
}

// count goes in as the room in out and comes back as the number of values answered, so a call that
// expects 4 values and gets 3 ends in kError. The driver's own error codes pass through unchanged.
int scalar(const norv_service& s, uint32_t method, const uint64_t* in, uint32_t inCount, uint64_t* out,
           uint32_t outCount)
{
    uint32_t count = outCount;
    const int result = callScalarMethod(s.connection, method, in, inCount, out, outCount ? &count : nullptr);
    // A reply with fewer values than the method has is no reply.
    return result == kOk && count != outCount ? VexaDriverReturn::kError : result;
}

// The same contract for a block of bytes: success needs exactly outSize bytes back. A caller that
// accepts a shorter answer, as property_get_uid does, has to use callStructMethod itself.
int structure(const norv_service& s, uint32_t method, const void* in, size_t inSize, void* out, size_t outSize)
{
    size_t size = outSize;
    const int result = callStructMethod(s.connection, method, in, inSize, out, outSize ? &size : nullptr);
    return result == kOk && size != outSize ? VexaDriverReturn::kError : result;
}

} // namespace

const char* VexaNorvDriver::serviceClassName()
{
    return "com_tessaline_KX80Driver";
}

int VexaNorvDriver::propertyReadSize(unsigned int property)
{
    return property >= kFirstProperty && property <= kLastProperty ? kReadSize[property - kFirstProperty] : -1;
}

int VexaNorvDriver::propertyWriteSize(unsigned int property)
{
    return property >= kFirstProperty && property <= kLastProperty ? kWriteSize[property - kFirstProperty] : -1;
}

// Expects a norv_service that is not open, since both ids are overwritten without being released.
// For such a struct a failure leaves both ids 0, so a later norv_close has nothing to release.
bool norv_open(norv_service* s)
{
    if (!s) {
        return false;
    }
    s->service = matchService(QString::fromLatin1(VexaNorvDriver::serviceClassName()));
    if (s->service == 0) {
        std::fputs("service not found\n", stdout);
        return false;
    }
    if (openService(s->service, 0, &s->connection) != kOk) {
        std::fputs("service open failed\n", stdout);
        releaseObject(s->service);
        s->service = 0;
        s->connection = 0;
        return false;
    }
    return true;
}

// The connection goes before the service it was opened on. Each id is zeroed once given back, so a
// second close does nothing, but copies of the struct keep the old ids and must not be used
// afterwards.
void norv_close(norv_service* s)
{
    if (!s) {
        return;
    }
    if (s->connection) {
        closeConnection(s->connection);
        s->connection = 0;
    }
    if (s->service) {
        releaseObject(s->service);
        s->service = 0;
    }
}

int norv_reset(norv_service s)
{
    return scalar(s, 0, nullptr, 0, nullptr, 0);
}

void video_set_format(norv_service s, unsigned int a, unsigned int b, unsigned int c, unsigned int d, float rate)
{
    if (!connected(s)) {
        return;
    }
    // Four 32-bit values fill bytes 0 to 15 and the float's own bytes follow at 16, all in the
    // machine's byte order. video_get_format unpacks the same layout, so the two must change
    // together.
    unsigned char data[20];
    const uint32_t values[4] = {a, b, c, d};
    std::memcpy(data, values, 16);
    std::memcpy(data + 16, &rate, 4);
    structure(s, 1, data, sizeof(data), nullptr, 0);
}

void video_get_format(norv_service s, unsigned int* a, unsigned int* b, unsigned int* c, unsigned int* d,
                      float* rate)
{
    if (!connected(s)) {
        return;
    }
    unsigned char data[20] = {};
    if (structure(s, 2, nullptr, 0, data, sizeof(data)) != kOk) {
        return;
    }
    uint32_t values[4];
    std::memcpy(values, data, 16);
    if (a) {
        *a = values[0];
    }
    if (b) {
        *b = values[1];
    }
    if (c) {
        *c = values[2];
    }
    if (d) {
        *d = values[3];
    }
    if (rate) {
        std::memcpy(rate, data + 16, 4);
    }
}

bool video_querybuf(norv_service s, norv_buffer* buffer)
{
    if (!buffer) {
        return false;
    }
    uint64_t address = 0;
    uint64_t size = 0;
    // The mapping number is the memory type plus 100, so type 2 is mapped as 102. The buffer's
    // fields change only after a successful mapping.
    if (mapMemory(s.connection, buffer->memory_type + 100, &address, &size) != kOk) {
        return false;
    }
    buffer->address = address;
    buffer->size = size;
    buffer->mapped = true;
    return true;
}

int video_streamon(norv_service s) { return scalar(s, 3, nullptr, 0, nullptr, 0); }
int video_streamoff(norv_service s) { return scalar(s, 4, nullptr, 0, nullptr, 0); }

static int threeValues(norv_service s, uint32_t method, int a, int b, int c)
{
    const int32_t values[3] = {a, b, c};
    return structure(s, method, values, sizeof(values), nullptr, 0);
}

int audio_set_format(norv_service s, int a, int b, int c) { return threeValues(s, 5, a, b, c); }
int audio_streamon(norv_service s) { return scalar(s, 6, nullptr, 0, nullptr, 0); }
int audio_streamoff(norv_service s) { return scalar(s, 7, nullptr, 0, nullptr, 0); }
int audiomixer_set_format(norv_service s, int a, int b, int c) { return threeValues(s, 8, a, b, c); }
int audiomixer_streamon(norv_service s) { return scalar(s, 9, nullptr, 0, nullptr, 0); }
int audiomixer_streamoff(norv_service s) { return scalar(s, 10, nullptr, 0, nullptr, 0); }

static bool oneOut(norv_service s, uint32_t method, const uint64_t* in, uint32_t inCount, unsigned int* value)
{
    uint64_t out = 0;
    if (scalar(s, method, in, inCount, &out, 1) != kOk) {
        return false;
    }
    // The 64-bit answer is cut to its low 32 bits. With a null pointer the call is still made and
    // its success reported.
    if (value) {
        *value = static_cast<unsigned int>(out);
    }
    return true;
}

bool property_get_vendor_id(norv_service s, unsigned int* id) { return oneOut(s, 11, nullptr, 0, id); }
bool property_get_device_id(norv_service s, unsigned int* id) { return oneOut(s, 12, nullptr, 0, id); }

bool property_get_uid(norv_service s, unsigned char* buffer, unsigned long length)
{
    if (length > 1024 || (length > 0 && !buffer)) {
        return false;
    }
    // The driver may answer fewer bytes than the room given: an identifier is as long as it is.
    size_t size = length;
    return callStructMethod(s.connection, 13, nullptr, 0, buffer, &size) == kOk;
}

bool property_get_reg(norv_service s, unsigned int a, unsigned int b, unsigned int* value)
{
    const uint64_t in[2] = {a, b};
    return oneOut(s, 14, in, 2, value);
}

bool property_set_reg(norv_service s, unsigned int a, unsigned int b, unsigned int value)
{
    const uint64_t in[3] = {a, b, value};
    return scalar(s, 15, in, 3, nullptr, 0) == kOk;
}

bool property_set_property(norv_service s, unsigned int index, unsigned int value)
{
    if (!connected(s)) {
        return false;
    }
    const uint64_t in[2] = {index, value};
    return scalar(s, 16, in, 2, nullptr, 0) == kOk;
}

bool property_get_property(norv_service s, unsigned int index, unsigned int* current, unsigned int* minimum,
                           unsigned int* maximum, unsigned int* defaultValue)
{
    if (!connected(s)) {
        return false;
    }
    const uint64_t in[1] = {index};
    uint64_t out[4] = {};
    const int result = scalar(s, 17, in, 1, out, 4);
    if (result != kOk) {
        std::printf("error=%x, property=%d\n", static_cast<unsigned int>(result), static_cast<int>(index));
        return false;
    }
    // This is the order in which the driver's four answers are taken. Null targets are skipped, so
    // a caller can ask for just one of them.
    unsigned int* targets[4] = {current, minimum, maximum, defaultValue};
    for (int i = 0; i < 4; ++i) {
        if (targets[i]) {
            *targets[i] = static_cast<unsigned int>(out[i]);
        }
    }
    return true;
}

bool property_get_state(norv_service s, unsigned int index, unsigned int* state)
{
    if (!connected(s)) {
        return false;
    }
    // Cleared before the call, so a driver error leaves 0 here; without a connection the function
    // has already returned and the caller's value stays.
    if (state) {
        *state = 0;
    }
    const uint64_t in[1] = {index};
    uint64_t out = 0;
    const int result = scalar(s, 18, in, 1, &out, 1);
    if (result != kOk) {
        std::printf("error=%x, property=%d\n", static_cast<unsigned int>(result), static_cast<int>(index));
        return false;
    }
    if (state) {
        *state = static_cast<unsigned int>(out);
    }
    return true;
}

bool property_get(norv_service s, unsigned int property, void* data)
{
    const int size = VexaNorvDriver::propertyReadSize(property);
    // A property without a read size, such as 24, is still called with no data either way; the
    // result code alone decides and data may be null.
    if (size <= 0) {
        return structure(s, property, nullptr, 0, nullptr, 0) == kOk;
    }
    if (!data) {
        return false;
    }
    // Read into room of our own: the caller's buffer changes only on a whole answer.
    unsigned char answer[512];
    // The array above must hold the largest entry of kReadSize, 512 for property 21. For 47 and 48
    // the caller's buffer is also the input, so its 2 or 130 bytes must be filled in before the
    // call.
    const bool sendsBuffer = property == 47 || property == 48;
    const int result = structure(s, property, sendsBuffer ? data : nullptr, sendsBuffer ? size : 0, answer,
                                 static_cast<size_t>(size));
    if (result != kOk) {
        return false;
    }
    std::memcpy(data, answer, static_cast<size_t>(size));
    return true;
}

bool property_set(norv_service s, unsigned int property, void* data)
{
    const int size = VexaNorvDriver::propertyWriteSize(property);
    // Mirrors property_get: property 49 sends 130 bytes from data, while one without a write size,
    // such as 19, is called empty.
    if (size <= 0) {
        return structure(s, property, nullptr, 0, nullptr, 0) == kOk;
    }
    if (!data) {
        return false;
    }
    return structure(s, property, data, static_cast<size_t>(size), nullptr, 0) == kOk;
}
