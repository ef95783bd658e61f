/*
 * Walks a transport stream one 188-byte packet at a time and gathers what it finds in a Report,
 * which the Report methods then query without changing it. The packet loop checks counters,
 * decodes PCRs, reads PAT and PMT sections and collects PES bytes per PID; the PAT supplies the
 * PMT's PID, and the PMT supplies the PCR PID. Times come afterwards, because PES arrival is
 * interpolated from PCRs that must first be continued across the wrap. Most damage is counted or
 * listed in the report and the walk goes on.
 */
#include "ts_checker.h"

#include <algorithm>

namespace tscheck {

// Most significant bit first, starting from all ones and with no final inversion, so running it
// over a section together with its stored CRC gives 0.
uint32_t Crc32(const uint8_t* data, size_t size)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i) {
        crc ^= uint32_t(data[i]) << 24;
        for (int k = 0; k < 8; ++k)
            crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
    return crc;
}

namespace {

// Joins the 3, 15 and 15 bits of a 33-bit stamp, dropping the marker bit after each group. Bytes
// 21 00 05 BF 21 (hex) give 65536 + 24448 + 16 = 90000, one second.
int64_t ReadStamp(const uint8_t* p)
{
    return (int64_t(p[0] & 0x0E) << 29) | (int64_t(p[1]) << 22) | (int64_t(p[2] & 0xFE) << 14) |
           (int64_t(p[3]) << 7) | (p[4] >> 1);
}

// Turns the collected raw bytes into header fields plus bare payload. Without the 00 00 01 start
// code or 9 header bytes, the payload keeps all its bytes and the stamps stay -1.
void FinishPes(Pes& pes)
{
    std::vector<uint8_t>& b = pes.payload;
    if (b.size() < 9 || b[0] != 0 || b[1] != 0 || b[2] != 1)
        return;
    pes.streamId = b[3];
    pes.declaredLength = (b[4] << 8) | b[5];
    const int flags = b[7] >> 6;
    const size_t headerLength = b[8];
    // The PTS takes bytes 9 to 13 and the DTS bytes 14 to 18, hence the minimum sizes of 14 and
    // 19.
    if (flags & 2 && b.size() >= 14)
        pes.pts = ReadStamp(&b[9]);
    if (flags == 3 && b.size() >= 19)
        pes.dts = ReadStamp(&b[14]);
    b.erase(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(std::min(b.size(), 9 + headerLength)));
}

} // namespace

Report Analyze(const std::vector<uint8_t>& data)
{
    return Analyze(data.data(), data.size());
}

Report Analyze(const uint8_t* data, size_t size)
{
    Report r;
    std::map<int, int> lastCc;
    std::map<int, Pes> open;
    // A tail shorter than 188 bytes is not counted as a packet.
    for (size_t at = 0; at + 188 <= size; at += 188) {
        const uint8_t* p = data + at;
        const size_t index = r.packets++;
        if (p[0] != 0x47) {
            ++r.syncErrors;
            // The placeholder keeps pidOfPacket indexed by packet number.
            r.pidOfPacket.push_back(-1);
            continue;
        }
        const int pid = ((p[1] & 0x1F) << 8) | p[2];
        r.pidOfPacket.push_back(pid);
        const bool start = p[1] & 0x40;
        const int afc = (p[3] >> 4) & 3;
        const int cc = p[3] & 0x0F;
        size_t payload = 4;
        bool discontinuity = false;
        if (afc & 2) {
            const int afl = p[4];
            // 4 header bytes, the length byte and 183 more fill the packet exactly.
            if (afl > 183) {
                r.problems.push_back("adaptation field too long at packet " + std::to_string(index));
                continue;
            }
            if (afl > 0) {
                discontinuity = p[5] & 0x80;
                // The flags byte and the 6 PCR bytes make 7.
                if (p[5] & 0x10 && afl >= 7) {
                    const uint8_t* c = p + 6;
                    // A 33-bit base at 90 kHz and a 9-bit extension at 27 MHz: base 90000 with
                    // extension 0 gives 27000000.
                    const int64_t base = (int64_t(c[0]) << 25) | (int64_t(c[1]) << 17) |
                                         (int64_t(c[2]) << 9) | (int64_t(c[3]) << 1) | (c[4] >> 7);
                    const int64_t ext = ((c[4] & 1) << 8) | c[5];
                    r.pcrs.push_back({index, pid, base * 300 + ext, discontinuity});
                }
            }
            payload = 5 + static_cast<size_t>(afl);
        }
        if (pid == 0x1FFF) {
            r.nullPackets.push_back(index);
            continue;
        }
        // Continuity: payload packets count up by one; adaptation-only packets repeat.
        auto last = lastCc.find(pid);
        if (last != lastCc.end() && !discontinuity) {
            // The counter has 4 bits, so 15 is followed by 0.
            const int expected = (afc & 1) ? (last->second + 1) & 0x0F : last->second;
            if (cc != expected) {
                ++r.continuityErrors;
                r.problems.push_back("continuity error on PID " + std::to_string(pid) + " at packet " +
                                     std::to_string(index));
            }
        }
        // Stored even after an error, so one gap is counted once and not again for the packets
        // that follow.
        lastCc[pid] = cc;
        if (!(afc & 1) || payload >= 188)
            continue;
        const uint8_t* body = p + payload;
        const size_t bodySize = 188 - payload;
        // The PMT's PID is known only once a PAT has been read; until then its packets are not
        // parsed as sections.
        const bool psi = pid == 0 || pid == r.pmtPid || pid == 0x10 || pid == 0x11;
        if (psi && start) {
            const uint8_t* s = body + 1 + body[0];
            const size_t left = bodySize - 1 - body[0];
            const size_t length = ((s[1] & 0x0F) << 8) | s[2];
            // The length field excludes the 3 bytes up to and including itself. Only sections that
            // fit in their first packet are read.
            if (length + 3 > left) {
                r.problems.push_back("section longer than its packet on PID " + std::to_string(pid));
                continue;
            }
            if (Crc32(s, length + 3) != 0) {
                ++r.crcErrors;
                r.problems.push_back("CRC error on PID " + std::to_string(pid));
            }
            if (pid == 0 && s[0] == 0x00) {
                r.patPackets.push_back(index);
                // Entries lie between the 8 header bytes and the 4 CRC bytes: with length 13 the
                // bound is 12, so one entry is read. Program 0 names the NIT and is passed over.
                for (size_t e = 8; e + 4 <= length + 3 - 4; e += 4) {
                    const int program = (s[e] << 8) | s[e + 1];
                    if (program != 0) {
                        r.programNumber = program;
                        r.pmtPid = ((s[e + 2] & 0x1F) << 8) | s[e + 3];
                    }
                }
            } else if (pid == r.pmtPid && s[0] == 0x02) {
                r.pmtPackets.push_back(index);
                PmtSection section{index, (s[5] >> 1) & 0x1F, std::vector<uint8_t>(s, s + length + 3 - 4)};
                // Zeroed so that comparing two bodies shows a change of content, not of version.
                section.body[5] = 0; // version and current_next_indicator
                r.pmts.push_back(std::move(section));
                r.pcrPid = ((s[8] & 0x1F) << 8) | s[9];
                const size_t infoLength = ((s[10] & 0x0F) << 8) | s[11];
                // Only the streams of the latest PMT are kept.
                r.streams.clear();
                for (size_t e = 12 + infoLength; e + 5 <= length + 3 - 4;) {
                    const size_t esInfo = ((s[e + 3] & 0x0F) << 8) | s[e + 4];
                    PmtStream st{s[e], ((s[e + 1] & 0x1F) << 8) | s[e + 2],
                                 std::vector<uint8_t>(s + e + 5, s + e + 5 + esInfo)};
                    r.streams.push_back(st);
                    e += 5 + esInfo;
                }
            }
            continue;
        }
        if (psi)
            continue;
        // A new start closes the PES still open on this PID. Payload seen before a PID's first
        // start belongs to no PES and is dropped.
        if (start) {
            auto it = open.find(pid);
            if (it != open.end()) {
                FinishPes(it->second);
                r.pes[pid].push_back(std::move(it->second));
                open.erase(it);
            }
            Pes pes;
            pes.firstPacket = index;
            pes.randomAccess = (afc & 2) && p[4] > 0 && (p[5] & 0x40);
            open[pid] = std::move(pes);
        }
        auto it = open.find(pid);
        if (it != open.end()) {
            it->second.payload.insert(it->second.payload.end(), body, body + bodySize);
            it->second.lastPacket = index;
        }
    }
    // The last PES of each PID has no following start to close it.
    for (auto& [pid, pes] : open) {
        FinishPes(pes);
        r.pes[pid].push_back(std::move(pes));
    }
    // PCRs continued across the 33-bit wrap: a drop by more than half the range is a wrap.
    constexpr int64_t kWrap = (int64_t(1) << 33) * 300;
    int64_t offset = 0;
    // A PCR with the discontinuity flag starts a new time base: no wrap is inferred there.
    for (size_t i = 0; i < r.pcrs.size(); ++i) {
        // A smaller drop keeps its backward step, so PcrMonotonic can still see it.
        if (i > 0 && !r.pcrs[i].discontinuity && r.pcrs[i].value + kWrap / 2 < r.pcrs[i - 1].value)
            offset += kWrap;
        r.pcrs[i].time = r.pcrs[i].value + offset;
    }
    // Each PES's arrival and decode time on that line; stamps wrap at 2^33 (90 kHz), so the
    // decode time is taken nearest to the arrival.
    for (auto& [pid, list] : r.pes) {
        for (Pes& pes : list) {
            // Needs the continued PCR times set above and the PCR PID from the last PMT read.
            pes.arrival = r.PacketTime(pes.lastPacket);
            const int64_t stamp = pes.dts >= 0 ? pes.dts : pes.pts;
            if (stamp < 0)
                continue;
            int64_t t = stamp * 300;
            // A stamp of 900 (270000 ticks) arriving just after the first wrap becomes kWrap +
            // 270000.
            while (t + kWrap / 2 < pes.arrival)
                t += kWrap;
            while (t - kWrap / 2 > pes.arrival)
                t -= kWrap;
            pes.decodeTime = t;
        }
    }
    return r;
}

// A step onto a flagged PCR is not measured; fewer than two PCRs give 0.
int64_t Report::MaxPcrGap() const
{
    int64_t gap = 0;
    for (size_t i = 1; i < pcrs.size(); ++i)
        if (!pcrs[i].discontinuity)
            gap = std::max(gap, pcrs[i].time - pcrs[i - 1].time);
    return gap;
}

bool Report::PcrMonotonic() const
{
    for (size_t i = 1; i < pcrs.size(); ++i)
        if (!pcrs[i].discontinuity && pcrs[i].time < pcrs[i - 1].time)
            return false;
    return true;
}

double Report::RateBetween(size_t a, size_t b) const
{
    const double bits = double(pcrs[b].packet - pcrs[a].packet) * 188.0 * 8.0;
    const double seconds = double(pcrs[b].time - pcrs[a].time) / 27e6;
    return seconds > 0 ? bits / seconds : 0.0;
}

// The end index j carries over from one start to the next, which relies on times that do not fall.
// With PCRs every 40 ms and a 1 s window, start 0 ends at PCR 25.
double Report::MaxWindowRate(int64_t window) const
{
    double worst = 0;
    size_t j = 0;
    for (size_t i = 0; i < pcrs.size(); ++i) {
        j = std::max(j, i);
        bool crossed = false;
        while (j < pcrs.size() && pcrs[j].time - pcrs[i].time < window)
            crossed = crossed || pcrs[j++].discontinuity;
        // Later starts would need an even later end, so none can complete a window.
        if (j == pcrs.size())
            break;
        if (!crossed && !pcrs[j].discontinuity)
            worst = std::max(worst, RateBetween(i, j));
    }
    return worst;
}

int Report::PcrDiscontinuities() const
{
    int n = 0;
    for (const Pcr& p : pcrs)
        n += p.discontinuity;
    return n;
}

int64_t Report::PacketTime(size_t packet) const
{
    std::vector<const Pcr*> line;
    for (const Pcr& p : pcrs)
        if (p.pid == pcrPid)
            line.push_back(&p);
    if (line.empty())
        return 0;
    if (line.size() == 1)
        return line[0]->time;
    // Picks the first PCR at or after the packet, held between the second and the last. With PCRs
    // at packets 10, 20 and 30, packet 25 uses the last pair, and packet 5 is extrapolated from
    // the first.
    size_t b = 1;
    while (b + 1 < line.size() && line[b]->packet < packet)
        ++b;
    // Interpolation stays within one time base: a packet before a discontinuity is timed
    // from the PCRs before it, one after it from the PCRs after it.
    if (line[b]->discontinuity) {
        // With PCRs at 10, 20, 30 (flagged) and 40, packet 25 is timed from 10 and 20, packet 30
        // from 30 and 40.
        if (line[b]->packet <= packet && b + 1 < line.size() && !line[b + 1]->discontinuity)
            ++b;
        else if (b >= 2 && line[b]->packet > packet)
            --b;
    }
    const Pcr& p0 = *line[b - 1];
    const Pcr& p1 = *line[b];
    // A packet yields at most one PCR, so the two packet numbers differ and the divisor is not
    // zero.
    const double perPacket = double(p1.time - p0.time) / double(p1.packet - p0.packet);
    return p0.time + static_cast<int64_t>((double(packet) - double(p0.packet)) * perPacket);
}

// A PID without PES returns 0 and leaves *worst untouched; one whose PES all lack a PTS sets it to
// INT64_MIN. A negative worst means even the latest PES was early.
int Report::LatePes(int pid, int64_t tolerance, int64_t* worst) const
{
    int late = 0;
    int64_t most = INT64_MIN;
    auto it = pes.find(pid);
    if (it == pes.end())
        return 0;
    for (const Pes& p : it->second) {
        if (p.pts < 0)
            continue;
        const int64_t lateness = p.arrival - p.decodeTime;
        most = std::max(most, lateness);
        late += lateness > tolerance;
    }
    if (worst)
        *worst = most;
    return late;
}

// Compares neighbours only, so a return to older content under an unchanged version counts as
// well.
int Report::PmtChangesWithoutNewVersion() const
{
    int n = 0;
    for (size_t i = 1; i < pmts.size(); ++i)
        n += pmts[i].body != pmts[i - 1].body && pmts[i].version == pmts[i - 1].version;
    return n;
}

} // namespace tscheck
