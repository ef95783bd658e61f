// Waiting with the calling thread's Qt events served: what other threads queue to this one (a
// graph's reports, a server's replies, a device notification) arrives while the test waits.
// The LUMI_TRY_* checks below wait the same way and fail the GoogleTest case on time-out (Qt
// Test's QTRY_* macros only print there and leave the case passing).
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDebug>
#include <QElapsedTimer>
#include <QString>
#include <QThread>
#include <functional>
#include <string>
#include <type_traits>
#include <utility>

namespace lumi::test {

// One round of such a wait: the events are served for at most `sliceMs`, then the thread
// pauses `pauseMs` before the condition is asked again.
struct EventRounds {
    int sliceMs = 10;
    int pauseMs = 5;
};

// Serves events until `done` holds or `timeoutMs` have passed; false on time-out.
inline bool waitEvents(const std::function<bool()>& done, int timeoutMs, EventRounds rounds = {})
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, rounds.sliceMs);
        QThread::msleep(rounds.pauseMs);
    }
    return true;
}

// Serves events for `milliseconds` (to see that something does not happen).
inline void serveEvents(int milliseconds, EventRounds rounds = {})
{
    waitEvents([] { return false; }, milliseconds, rounds);
}

namespace detail {

template <typename T, typename = void>
struct QDebugPrintable : std::false_type {};
template <typename T>
struct QDebugPrintable<T, std::void_t<decltype(std::declval<QDebug&>() << std::declval<const T&>())>>
    : std::true_type {};

// A value as a failure message shows it: Qt's own text where Qt has one (QString, QList, ...).
template <typename T>
std::string printed(const T& value)
{
    if constexpr (QDebugPrintable<T>::value) {
        QString text;
        QDebug(&text).nospace() << value;
        return text.toStdString();
    } else {
        return testing::PrintToString(value);
    }
}

} // namespace detail

// Serves events until `done` holds or `timeoutMs` have passed; the failure names the condition.
inline testing::AssertionResult eventually(const char* doneText, const std::function<bool()>& done, int timeoutMs)
{
    if (waitEvents(done, timeoutMs)) {
        return testing::AssertionSuccess();
    }
    return testing::AssertionFailure() << "Waited " << timeoutMs << " ms for: " << doneText << "\n  still false";
}

// Serves events until `read()` equals `expected` or `timeoutMs` have passed; the failure shows
// the last value read beside the expected one.
template <typename Read, typename Expected>
testing::AssertionResult eventuallyEqual(const char* actualText, const char* expectedText, Read read,
                                         const Expected& expected, int timeoutMs)
{
    auto last = read();
    if (waitEvents([&] { return (last = read()) == expected; }, timeoutMs)) {
        return testing::AssertionSuccess();
    }
    return testing::AssertionFailure() << "Waited " << timeoutMs << " ms for " << actualText << " to equal "
                                       << expectedText << "\n  last value: " << detail::printed(last)
                                       << "\n    expected: " << detail::printed(expected);
}

} // namespace lumi::test

// The GoogleTest forms of QTRY_VERIFY_WITH_TIMEOUT and QTRY_COMPARE_WITH_TIMEOUT: the condition
// is asked again, with the thread's events served, until it holds or `timeoutMs` pass. EXPECT
// goes on after a failure; ASSERT returns from the (void) function, for what later lines need.
// (The switch keeps an `else` after the macro from binding to its `if`, as GoogleTest's do.)
#define LUMI_TRY_CHECK_(result, fail)                                                              \
    switch (0)                                                                                     \
    case 0:                                                                                        \
    default:                                                                                       \
        if (const ::testing::AssertionResult lumi_try_result = (result))                          \
            ;                                                                                      \
        else                                                                                       \
            fail() << lumi_try_result.message()

// The texts are made here, before the arguments' own macros (QStringLiteral) are expanded.
#define LUMI_TRY_TRUE_(text, condition, timeoutMs) \
    ::lumi::test::eventually(text, [&] { return bool(condition); }, (timeoutMs))
#define LUMI_TRY_EQ_(actualText, expectedText, actual, expected, timeoutMs) \
    ::lumi::test::eventuallyEqual(actualText, expectedText, [&] { return (actual); }, (expected), (timeoutMs))

#define LUMI_TRY_EXPECT_TRUE(condition, timeoutMs) \
    LUMI_TRY_CHECK_(LUMI_TRY_TRUE_(#condition, condition, timeoutMs), ADD_FAILURE)
#define LUMI_TRY_ASSERT_TRUE(condition, timeoutMs) LUMI_TRY_CHECK_(LUMI_TRY_TRUE_(#condition, condition, timeoutMs), FAIL)
#define LUMI_TRY_EXPECT_EQ(actual, expected, timeoutMs) \
    LUMI_TRY_CHECK_(LUMI_TRY_EQ_(#actual, #expected, actual, expected, timeoutMs), ADD_FAILURE)
#define LUMI_TRY_ASSERT_EQ(actual, expected, timeoutMs) \
    LUMI_TRY_CHECK_(LUMI_TRY_EQ_(#actual, #expected, actual, expected, timeoutMs), FAIL)
