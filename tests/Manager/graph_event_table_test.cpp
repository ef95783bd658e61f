// The table of pending graph events: keys pending side by side, release wakes the waiter,
// an unknown release changes nothing, a bounded wait gives up, a report that came before its
// registration is kept for it.
#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <atomic>
#include <thread>

#include "GraphEventTable.h"

TEST(GraphEventTable, KeysStayPendingUntilTheirOwnRelease)
{
    GraphEventTable table;
    table.lock(65538); // sink 3
    table.lock(3);     // source 3
    EXPECT_EQ(table.count(), 2);
    EXPECT_TRUE(table.unlock(65538));
    EXPECT_TRUE(table.contains(3));
    EXPECT_FALSE(table.contains(65538));
    EXPECT_EQ(table.counter(), 1);

    // Releasing a key that is not pending changes no counter.
    EXPECT_FALSE(table.unlock(65538));
    EXPECT_EQ(table.counter(), 1);
    EXPECT_EQ(table.count(), 1);

    // Re-registering a pending key keeps one entry; one release ends it.
    table.lock(3);
    EXPECT_EQ(table.count(), 1);
    EXPECT_TRUE(table.unlock(3));
    EXPECT_EQ(table.count(), 0);
}

TEST(GraphEventTable, WaiterWakesSoonAfterTheLastRelease)
{
    GraphEventTable table;
    EXPECT_TRUE(table.waitEmpty(3000, 0)); // empty: returns at once

    table.lock(65538);
    table.lock(3);
    std::atomic<bool> done{false};
    std::atomic<qint64> wokeAt{0};
    QElapsedTimer clock;
    clock.start();
    std::thread waiter([&] {
        table.waitEmpty();
        wokeAt = clock.elapsed();
        done = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    table.unlock(65538);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(done.load());
    const qint64 releasedAt = clock.elapsed();
    table.unlock(3);
    waiter.join();
    // Woken by the release, not by the 3 s re-check.
    EXPECT_LT(wokeAt.load() - releasedAt, 2000);
}

TEST(GraphEventTable, BoundedWaitGivesUpAndClearWakesWaiters)
{
    GraphEventTable table;
    table.lock(-1);
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(table.waitEmpty(3000, 300));
    EXPECT_GE(clock.elapsed(), 250);
    EXPECT_LT(clock.elapsed(), 2900);

    std::thread waiter([&] { table.waitEmpty(); });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    table.clear();
    waiter.join();
    EXPECT_EQ(table.counter(), 0);
}

// A report handled before its registration (the id came back from the engine call after the
// report was already on its way) uses the registration up instead of leaving it pending for
// ever; a report that waits for no registration is not kept once the table is cleared, and
// only the newest reports are kept.
TEST(GraphEventTable, ReportBeforeRegistrationIsKeptForIt)
{
    GraphEventTable table;
    EXPECT_FALSE(table.unlockOrRemember(65535)); // sink 0 reported, not yet registered
    EXPECT_FALSE(table.lockUnlessReported(65535));
    EXPECT_EQ(table.count(), 0);
    EXPECT_TRUE(table.waitEmpty(3000, 0));

    // Used once: the next registration of the same key stays pending until its own report.
    EXPECT_TRUE(table.lockUnlessReported(65535));
    EXPECT_EQ(table.count(), 1);
    EXPECT_TRUE(table.unlockOrRemember(65535));
    EXPECT_EQ(table.count(), 0);
    EXPECT_EQ(table.counter(), 0);

    // Another key's report does not answer this one.
    table.unlockOrRemember(65536);
    EXPECT_TRUE(table.lockUnlessReported(65537));
    EXPECT_TRUE(table.unlock(65537));

    table.unlockOrRemember(65540);
    table.clear();
    EXPECT_TRUE(table.lockUnlessReported(65540));
    table.clear();

    for (int key = 0; key < GraphEventTable::kRememberedReports + 1; ++key) {
        table.unlockOrRemember(key);
    }
    EXPECT_TRUE(table.lockUnlessReported(0)); // the oldest was let go
    EXPECT_FALSE(table.lockUnlessReported(GraphEventTable::kRememberedReports));
    EXPECT_EQ(table.count(), 1);
}
