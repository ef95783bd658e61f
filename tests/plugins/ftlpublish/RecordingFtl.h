// A recording FTL client for the element's tests: every media send is kept with its time and
// flags, connections answer as the test scripted, status messages come from a script.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "ftl/ftl.h"

namespace lumi::test::ftl {

struct Sent {
    ftl_media_type_t type;
    int64_t dts;
    std::vector<uint8_t> data;
    bool endOfFrame;
    bool operator==(const Sent& other) const
    {
        return type == other.type && dts == other.dts && data == other.data && endOfFrame == other.endOfFrame;
    }
    friend void PrintTo(const Sent& sent, std::ostream* os)
    {
        *os << (sent.type == FTL_VIDEO_DATA ? "video" : "audio") << " @" << sent.dts << " " << sent.data.size()
            << " bytes (first " << (sent.data.empty() ? -1 : int(sent.data[0])) << ")" << (sent.endOfFrame ? " eof" : "");
    }
};

void reset();
std::vector<Sent> sent();
void clearSent();
// The result of each following connect (the last one repeats).
void scriptConnect(const std::vector<ftl_status_t>& results);
void pushStatus(const ftl_status_msg_t& msg);
int connectCount();
int createCount();
std::string lastHost();
std::string lastKey();
void failCreate(bool fail);

} // namespace lumi::test::ftl
