// The handle record: a new handle has no active engine; it owns its interface objects and
// deletes them in position order.
#include <gtest/gtest.h>

#include <vector>

#include "AudioDeviceSdk.h"

using voxbridge::AudioDeviceSdk;

namespace {

std::vector<int> destroyed;

struct ProbeInterface {
    virtual ~ProbeInterface() = default;
};
struct ProbeFacade : ProbeInterface {
    explicit ProbeFacade(int position) : position(position) {}
    ~ProbeFacade() override { destroyed.push_back(position); }
    int position;
};

} // namespace

TEST(AudioDeviceSdk, OwnsItsInterfacesAndDeletesThemInPositionOrder)
{
    destroyed.clear();
    {
        ProbeFacade extra(99); // stays the caller's: goes after the handle's own
        AudioDeviceSdk handle;
        EXPECT_EQ(handle.activeEngine, nullptr);
        // Adopted out of order: deletion still runs 0 to 13.
        for (int position : {13, 0, 5, 1, 2, 3, 4, 6, 7, 8, 9, 10, 11, 12}) {
            ASSERT_TRUE(handle.adoptInterface<ProbeInterface>(position, new ProbeFacade(position)));
        }
        EXPECT_FALSE(handle.adoptInterface<ProbeInterface>(3, &extra));   // taken
        EXPECT_FALSE(handle.adoptInterface<ProbeInterface>(14, &extra));  // outside the table
        EXPECT_EQ(static_cast<ProbeFacade*>(static_cast<ProbeInterface*>(handle.interfaceAt(5)))->position, 5);
        EXPECT_EQ(handle.interfaceAt(14), nullptr);
        // The mutex is an ordinary non-recursive one, free when nothing runs.
        EXPECT_TRUE(handle.handleMutex.try_lock());
        handle.handleMutex.unlock();
        destroyed.clear();
    }
    const std::vector<int> expected = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 99};
    EXPECT_EQ(destroyed, expected);
}
