#include "ts_checker.h"

#include <algorithm>

namespace tscheck {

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

int64_t ReadStamp(const uint8_t* p)
{
    return (int64_t(p[0] & 0x0E) << 29) | (int64_t(p[1]) << 22) | (int64_t(p[2] & 0xFE) << 14) |
           (int64_t(p[3]) << 7) | (p[4] >> 1);
}

void FinishPes(Pes& pes)
{
    std::vector<uint8_t>& b = pes.payload;
    if (b.size() < 9 || b[0] != 0 || b[1] != 0 || b[2] != 1)
        return;
    pes.streamId = b[3];
    pes.declaredLength = (b[4] << 8) | b[5];
    const int flags = b[7] >> 6;
    const size_t headerLength = b[8];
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
    for (size_t at = 0; at + 188 <= size; at += 188) {
        const uint8_t* p = data + at;
        const size_t index = r.packets++;
        if (p[0] != 0x47) {
            ++r.syncErrors;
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
            if (afl > 183) {
                r.problems.push_back("adaptation field too long at packet " + std::to_string(index));
                continue;
            }
            if (afl > 0) {
                discontinuity = p[5] & 0x80;
                if (p[5] & 0x10 && afl >= 7) {
                    const uint8_t* c = p + 6;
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
            const int expected = (afc & 1) ? (last->second + 1) & 0x0F : last->second;
            if (cc != expected) {
                ++r.continuityErrors;
                r.problems.push_back("continuity error on PID " + std::to_string(pid) + " at packet " +
                                     std::to_string(index));
            }
        }
        lastCc[pid] = cc;
        if (!(afc & 1) || payload >= 188)
            continue;
        const uint8_t* body = p + payload;
        const size_t bodySize = 188 - payload;
        const bool psi = pid == 0 || pid == r.pmtPid || pid == 0x10 || pid == 0x11;
        if (psi && start) {
            const uint8_t* s = body + 1 + body[0];
            const size_t left = bodySize - 1 - body[0];
            const size_t length = ((s[1] & 0x0F) << 8) | s[2];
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
                for (size_t e = 8; e + 4 <= length + 3 - 4; e += 4) {
                    const int program = (s[e] << 8) | s[e + 1];
                    if (program != 0) {
                        r.programNumber = program;
                        r.pmtPid = ((s[e + 2] & 0x1F) << 8) | s[e + 3];
                    }
                }
            } else if (pid == r.pmtPid && s[0] == 0x02) {
                r.pmtPackets.push_back(index);
                r.pcrPid = ((s[8] & 0x1F) << 8) | s[9];
                const size_t infoLength = ((s[10] & 0x0F) << 8) | s[11];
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
        if (it != open.end())
            it->second.payload.insert(it->second.payload.end(), body, body + bodySize);
    }
    for (auto& [pid, pes] : open) {
        FinishPes(pes);
        r.pes[pid].push_back(std::move(pes));
    }
    return r;
}

int64_t Report::MaxPcrGap() const
{
    int64_t gap = 0;
    for (size_t i = 1; i < pcrs.size(); ++i)
        gap = std::max(gap, pcrs[i].value - pcrs[i - 1].value);
    return gap;
}

bool Report::PcrMonotonic() const
{
    for (size_t i = 1; i < pcrs.size(); ++i)
        if (pcrs[i].value < pcrs[i - 1].value)
            return false;
    return true;
}

double Report::RateBetween(size_t a, size_t b) const
{
    const double bits = double(pcrs[b].packet - pcrs[a].packet) * 188.0 * 8.0;
    const double seconds = double(pcrs[b].value - pcrs[a].value) / 27e6;
    return seconds > 0 ? bits / seconds : 0.0;
}

} // namespace tscheck
