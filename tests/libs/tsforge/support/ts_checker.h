// A small MPEG-2 transport stream checker for the tests and the benchmark: continuity
// counters, PCR values and spacing, PAT/PMT placement and CRC, and PES reassembly per PID.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace tscheck {

struct Pcr {
    size_t packet;     // packet index in the stream
    int pid;
    int64_t value;     // 27 MHz
    bool discontinuity;
};

struct Pes {
    size_t firstPacket;
    int64_t pts = -1;  // 90 kHz, -1 when absent
    int64_t dts = -1;
    bool randomAccess = false;
    int streamId = 0;
    int declaredLength = 0; // PES_packet_length
    std::vector<uint8_t> payload;
};

struct PmtStream {
    int type;
    int pid;
    std::vector<uint8_t> descriptors;
};

struct Report {
    size_t packets = 0;
    int syncErrors = 0;
    int continuityErrors = 0;
    int crcErrors = 0;
    std::vector<std::string> problems;
    std::vector<Pcr> pcrs;
    std::vector<size_t> patPackets, pmtPackets, nullPackets;
    std::vector<int> pidOfPacket;
    int pmtPid = -1;
    int pcrPid = -1;
    int programNumber = -1;
    std::vector<PmtStream> streams;
    std::map<int, std::vector<Pes>> pes;

    // Largest step between successive PCRs (27 MHz ticks) and whether they never decrease.
    int64_t MaxPcrGap() const;
    bool PcrMonotonic() const;
    // Bit rate over [first, last] PCR, from the byte distance between the PCR packets.
    double RateBetween(size_t firstPcr, size_t lastPcr) const;
};

Report Analyze(const uint8_t* data, size_t size);
Report Analyze(const std::vector<uint8_t>& data);

uint32_t Crc32(const uint8_t* data, size_t size);

} // namespace tscheck
