// The detector object behind a libsheetfinder handle: it owns the corner array of the last
// successful detection (eight integers, x0..x3 then y0..y3), null until there is one.
#ifndef SHEETFINDER_VEXADOC_H
#define SHEETFINDER_VEXADOC_H

#include <cstdint>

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

private:
    int32_t* m_points;
};

#endif // SHEETFINDER_VEXADOC_H
