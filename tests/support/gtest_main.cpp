// Shared main of the test programs: death tests fork a fresh process that re-runs the
// program up to the test ("threadsafe"), because GStreamer and Qt start threads.
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    return RUN_ALL_TESTS();
}
