/*
 * Manages the corner array by hand and creates the work images on first use.
 */
#include "vexaDOC.h"

#include "Workspace.h"

vexaDOC::vexaDOC()
    : m_points(nullptr)
{
}

vexaDOC::~vexaDOC()
{
    clearDoc();
}

void vexaDOC::clearDoc()
{
    delete[] m_points;
    // Otherwise, after a throwing allocDoc, the destructor would free the array again.
    m_points = nullptr;
}

int32_t* vexaDOC::allocDoc()
{
    m_points = new int32_t[8];
    return m_points;
}

sheetfinder::Workspace& vexaDOC::workspace()
{
    if (!m_workspace)
        m_workspace = std::make_unique<sheetfinder::Workspace>();
    return *m_workspace;
}
