// A small MPEG-2 transport stream checker for the tests and the benchmark: continuity
// counters, PCR values and spacing (across the 33-bit wrap), PAT/PMT placement, CRC and PMT
// versions, PES reassembly per PID, and the time each PES arrives against its decode time.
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
    int64_t value;     // 27 MHz, as written (wraps at 2^33 * 300)
    bool discontinuity;
    int64_t time = 0;  // value continued across the wrap: never jumps back by a wrap
};

struct Pes {
    size_t firstPacket;
    size_t lastPacket = 0;
    int64_t pts = -1;  // 90 kHz, -1 when absent
    int64_t dts = -1;
    bool randomAccess = false;
    int streamId = 0;
    int declaredLength = 0; // PES_packet_length
    std::vector<uint8_t> payload;
    // 27 MHz times on the PCR time line (continued across the wrap): when the last packet
    // arrives (from the PCRs around it) and the decode time (the PTS when no DTS is sent).
    int64_t arrival = 0;
    int64_t decodeTime = 0;
};

// One PMT as sent: its version and its section without version and CRC.
struct PmtSection {
    size_t packet;
    int version;
    std::vector<uint8_t> body;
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
    std::vector<PmtSection> pmts;

    // Largest step between successive PCRs (27 MHz ticks) and whether they never decrease.
    int64_t MaxPcrGap() const;
    bool PcrMonotonic() const;
    // Bit rate over [first, last] PCR, from the byte distance between the PCR packets.
    double RateBetween(size_t firstPcr, size_t lastPcr) const;
    // Highest bit rate over windows of the given length (27 MHz ticks) that begin at a PCR
    // and end at the first PCR at least that much later.
    double MaxWindowRate(int64_t window) const;
    // Number of PCRs with the discontinuity flag.
    int PcrDiscontinuities() const;
    // Time of a packet from the PCRs of the PCR PID around it (extrapolated at the ends).
    int64_t PacketTime(size_t packet) const;
    // PES of a PID whose last packet arrives more than `tolerance` after its decode time;
    // the worst lateness goes to *worst.
    int LatePes(int pid, int64_t tolerance, int64_t* worst = nullptr) const;
    // PMTs whose content differs from the one before while their version does not.
    int PmtChangesWithoutNewVersion() const;
};

Report Analyze(const uint8_t* data, size_t size);
Report Analyze(const std::vector<uint8_t>& data);

uint32_t Crc32(const uint8_t* data, size_t size);

} // namespace tscheck
