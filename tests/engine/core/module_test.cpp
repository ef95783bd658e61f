#include <gtest/gtest.h>

#include <thread>

#include <QElapsedTimer>
#include <QSemaphore>
#include <QThread>

#include "EngineTestSupport.h"
#include "VexaGstModule.h"
#include "VexaThread.h"

TEST(Module, OpenGlOfferedVulkanNot)
{
    lumi::test::ensureEngine();
    VexaGstModule module;
    const auto outputs = module.getVideoOutputModules();
    EXPECT_TRUE(outputs.contains(VIDEO_OUTPUT_OPENGL));
    EXPECT_FALSE(outputs.contains(VIDEO_OUTPUT_VULKAN));
    ASSERT_FALSE(module.getVideoDecoderModules().isEmpty());
    EXPECT_EQ(module.getVideoDecoderModules().first(), VIDEO_DECODER_SOFTWARE);
}

TEST(Module, ErrorCodeTexts)
{
    const struct { unsigned int code; const char* text; } cases[] = {
        {0xC0000001u, "Error"},
        {0xC0000002u, "Unknown error"},
        {0u, "Unknown error"},
        {0xC0000011u, "The source type of the input ID is not supported by the API"},
        {0xC0020001u, "Unknown error occurs"},
        {0xC0050002u, "Failed to query UVC extension data"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(VexaGstErrorCode::getMessage(static_cast<int>(c.code)).toStdString(), c.text);
    }
}

TEST(Module, VexaThreadWaitsThenCallsOnceAndDeleteJoins)
{
    lumi::test::ensureEngine();
    struct Data { QElapsedTimer timer; qint64 elapsed = -1; int calls = 0; } data;
    data.timer.start();
    auto* thread = new VexaThread();
    thread->startThread(100, [](void* p) -> int {
        auto* d = static_cast<Data*>(p);
        d->elapsed = d->timer.elapsed();
        ++d->calls;
        return 0;
    }, &data);
    delete thread; // joins: the callback has run when delete returns
    EXPECT_EQ(data.calls, 1);
    EXPECT_GE(data.elapsed, 100);
}

// A worker started from one thread whose callback tells another thread to delete it at once (a
// parse result reported to a caller that drops the failed source): the delete must wait for the
// start to return instead of freeing the worker under it.
TEST(Module, VexaThreadDeletedFromItsReportWhileItsStartReturns)
{
    lumi::test::ensureEngine();
    for (int round = 0; round < 200; ++round) {
        struct Data { QSemaphore reported; } data;
        auto* worker = new VexaThread();
        std::thread starter([&] {
            worker->startThread(0, [](void* p) -> int {
                static_cast<Data*>(p)->reported.release();
                return 0;
            }, &data);
        });
        ASSERT_TRUE(data.reported.tryAcquire(1, 30000)) << "round " << round;
        delete worker;
        starter.join();
    }
}
