// The panels' tests reach a panel's controls by their object names (the forms' names): a name
// that finds nothing is a failure of the test, not a crash.
#pragma once

#include <gtest/gtest.h>

#include <QLatin1String>
#include <QWidget>

namespace panels::test {

// The descendant of parent of type T with this object name; null, with a failure, where there
// is none.
template <typename T>
T* child(QWidget* parent, const char* name)
{
    T* widget = parent->findChild<T*>(QLatin1String(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
}

} // namespace panels::test
