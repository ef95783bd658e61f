// The plain function interface to the KX80's kernel driver: open and close a connection,
// reset, video and audio format and streaming calls, ProcAmp get and set, register access,
// and the numbered driver properties 19 to 49, each read or written as one structure of a
// fixed size (the property number is the user-client method number). The driver is found by
// its service class "com_tessaline_KX80Driver" (see VexaDriverUserClient.h).
#pragma once

#include <cstdint>

#include "mediaforge_export.h"

struct MEDIAFORGE_EXPORT norv_service {
    uint32_t service = 0;    // the matched driver service, 0 when none
    uint32_t connection = 0; // the user-client connection, 0 when none
};

struct MEDIAFORGE_EXPORT norv_buffer {
    uint32_t memory_type = 0;
    uint64_t address = 0;
    uint64_t size = 0;
    bool mapped = false;
};

namespace VexaNorvDriver {
// The service class of the driver.
MEDIAFORGE_EXPORT const char* serviceClassName();
// Read and write structure sizes of a property (0: none; -1 for a number outside 19 to 49).
MEDIAFORGE_EXPORT int propertyReadSize(unsigned int property);
MEDIAFORGE_EXPORT int propertyWriteSize(unsigned int property);
} // namespace VexaNorvDriver

MEDIAFORGE_EXPORT bool norv_open(norv_service* service);
MEDIAFORGE_EXPORT void norv_close(norv_service* service);
MEDIAFORGE_EXPORT int norv_reset(norv_service service);
MEDIAFORGE_EXPORT void video_set_format(norv_service service, unsigned int a, unsigned int b, unsigned int c,
                                        unsigned int d, float rate);
MEDIAFORGE_EXPORT void video_get_format(norv_service service, unsigned int* a, unsigned int* b, unsigned int* c,
                                        unsigned int* d, float* rate);
MEDIAFORGE_EXPORT bool video_querybuf(norv_service service, norv_buffer* buffer);
MEDIAFORGE_EXPORT int video_streamon(norv_service service);
MEDIAFORGE_EXPORT int video_streamoff(norv_service service);
MEDIAFORGE_EXPORT int audio_set_format(norv_service service, int a, int b, int c);
MEDIAFORGE_EXPORT int audio_streamon(norv_service service);
MEDIAFORGE_EXPORT int audio_streamoff(norv_service service);
MEDIAFORGE_EXPORT int audiomixer_set_format(norv_service service, int a, int b, int c);
MEDIAFORGE_EXPORT int audiomixer_streamon(norv_service service);
MEDIAFORGE_EXPORT int audiomixer_streamoff(norv_service service);
MEDIAFORGE_EXPORT bool property_get_vendor_id(norv_service service, unsigned int* id);
MEDIAFORGE_EXPORT bool property_get_device_id(norv_service service, unsigned int* id);
MEDIAFORGE_EXPORT bool property_get_uid(norv_service service, unsigned char* buffer, unsigned long length);
MEDIAFORGE_EXPORT bool property_get_reg(norv_service service, unsigned int a, unsigned int b, unsigned int* value);
MEDIAFORGE_EXPORT bool property_set_reg(norv_service service, unsigned int a, unsigned int b, unsigned int value);
MEDIAFORGE_EXPORT bool property_set_property(norv_service service, unsigned int index, unsigned int value);
MEDIAFORGE_EXPORT bool property_get_property(norv_service service, unsigned int index, unsigned int* current,
                                             unsigned int* minimum, unsigned int* maximum, unsigned int* defaultValue);
MEDIAFORGE_EXPORT bool property_get_state(norv_service service, unsigned int index, unsigned int* state);
// The buffer holds the property's read (or write) size. A read succeeds only when the driver
// answers exactly that many bytes.
MEDIAFORGE_EXPORT bool property_get(norv_service service, unsigned int property, void* data);
MEDIAFORGE_EXPORT bool property_set(norv_service service, unsigned int property, void* data);
