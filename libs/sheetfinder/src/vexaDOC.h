// The detector object behind a libsheetfinder handle: it owns the corner array of the last
// successful detection (eight integers, x0..x3 then y0..y3), null until there is one, and
// the work images that detections on it reuse.
#ifndef SHEETFINDER_VEXADOC_H
#define SHEETFINDER_VEXADOC_H

#include <cstdint>
#include <memory>

namespace sheetfinder {
struct Workspace;
}

class vexaDOC
{
public:
    vexaDOC();
    ~vexaDOC();
    vexaDOC(const vexaDOC&) = delete;
    vexaDOC& operator=(const vexaDOC&) = delete;

    // Frees the corner array, if any, and forgets it.
    void clearDoc();
    // Allocates a new, uninitialised corner array and keeps it. Does not free an array held
    // before: call clearDoc first. Throws std::bad_alloc.
    int32_t* allocDoc();

    const int32_t* points() const { return m_points; }
    // The detection's work images, kept for the next call on this handle. Throws
    // std::bad_alloc.
    sheetfinder::Workspace& workspace();

private:
    int32_t* m_points;
    std::unique_ptr<sheetfinder::Workspace> m_workspace;
};

#endif // SHEETFINDER_VEXADOC_H
