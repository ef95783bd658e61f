// The graphics-capability probe of the background removal: no graphics card of the kind it
// looks for is ever reported, so every feature takes its branch for machines without one.
#pragma once

class CheckRtx {
public:
    CheckRtx() = default;
    bool detectNvidiaRTXCard() const { return m_bFound; }

private:
    bool m_bFound = false;
};
