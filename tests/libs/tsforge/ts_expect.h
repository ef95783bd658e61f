// The checks every transport stream the tests multiplex must pass, with GoogleTest.
#pragma once

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "ts_checker.h"

namespace tstest {

// The checks every output passes: packets, counters, CRC, PCR never back and within the
// interval, no PCR discontinuity flag on a continuous clock, PMT versions, PAT next to PMT,
// every PES in before its decode time (or at most lateTolerance after it).
inline void ExpectSoundTransportStream(const tscheck::Report& r, int64_t pcrInterval, int64_t lateTolerance = 0,
                                       int discontinuities = 0)
{
    EXPECT_EQ(0, r.syncErrors);
    EXPECT_EQ(0, r.continuityErrors) << (r.problems.empty() ? "" : r.problems.front());
    EXPECT_EQ(0, r.crcErrors);
    EXPECT_TRUE(r.PcrMonotonic());
    EXPECT_LE(r.MaxPcrGap(), pcrInterval) << "largest PCR gap";
    EXPECT_EQ(discontinuities, r.PcrDiscontinuities()) << "PCRs flagged as discontinuous";
    EXPECT_EQ(0, r.PmtChangesWithoutNewVersion()) << "PMT changed without a new version";
    // Each PAT is followed by the PMT, with at most PCR packets in between.
    std::set<size_t> pcrPackets;
    for (const tscheck::Pcr& p : r.pcrs)
        pcrPackets.insert(p.packet);
    for (size_t pat : r.patPackets) {
        size_t k = pat + 1;
        while (k < r.pidOfPacket.size() && pcrPackets.count(k))
            ++k;
        if (k < r.pidOfPacket.size())
            EXPECT_EQ(r.pmtPid, r.pidOfPacket[k]) << "packet after the PAT at " << pat;
    }
    // Every PES is in before its decode time (audio: its PTS).
    for (const auto& [pid, list] : r.pes) {
        int64_t worst = 0;
        EXPECT_EQ(0, r.LatePes(pid, lateTolerance, &worst))
            << "late PES on PID " << pid << ", worst by " << worst / 27 << " us" << [&] {
                   std::string at;
                   for (size_t i = 0; i < list.size(); ++i)
                       if (list[i].pts >= 0 && list[i].arrival > list[i].decodeTime)
                           at += " " + std::to_string(i) + "/" + std::to_string(list.size()) + " pts " + std::to_string(list[i].pts) + " arrival " + std::to_string(list[i].arrival / 300) + " packets " + std::to_string(list[i].firstPacket) + "-" + std::to_string(list[i].lastPacket) + " of " + std::to_string(r.packets);
                   return at;
               }();
    }
}

} // namespace tstest
