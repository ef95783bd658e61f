// The engine's whole life in one process: init, a stopped log thread, uninit, use afterwards.
#include <gtest/gtest.h>

#include <QFile>

#include "devices/DeviceManager.h"
#include "EngineTestSupport.h"
#include "GraphHelper.h"
#include "VexaGstLog.h"
#include "VexaGstModule.h"
#include "VexaGstStreamCore.h"

TEST(EngineLifecycle, InitFlushUninitAndRefusalAfterwards)
{
    EXPECT_EQ(VexaGstStreamCore::getVersion(), QStringLiteral("3.5.26.1")); // works before init
    lumi::test::ensureEngine();
    ASSERT_TRUE(VexaGstStreamCore::isUsable());
    ASSERT_NE(pDeviceManager, nullptr);
    EXPECT_EQ(Medora::Lumiscope::DeviceManager::getInstance(), pDeviceManager);

    // Rank changes of init.
    for (const char* name : {"vaapidecodebin", "srtserversrc"}) {
        GstPluginFeature* f = gst_registry_lookup_feature(gst_registry_get(), name);
        if (f) {
            EXPECT_EQ(gst_plugin_feature_get_rank(f), static_cast<guint>(GST_RANK_NONE)) << name;
            gst_object_unref(f);
        }
    }

    // With the log thread stopped, flush still returns and nothing queued is lost.
    pLogger->stop();
    pLogger->wait();
    for (int i = 0; i < 10; ++i) {
        VEXA_LOG("Test", LOG_LEVEL_INFO, "queued while stopped %d", i);
    }
    VexaGstLog::flush();
    {
        QFile f(lumi::test::engineLogPath());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray all = f.readAll();
        EXPECT_TRUE(all.contains("queued while stopped 0"));
        EXPECT_TRUE(all.contains("queued while stopped 9"));
    }

    VexaGstStreamCore::uninit();
    EXPECT_FALSE(VexaGstStreamCore::isUsable());
    EXPECT_EQ(pDeviceManager, nullptr);
    EXPECT_EQ(pLogger, nullptr);

    // The manager's accessor hands out a fresh, live object, never the destroyed one.
    Medora::Lumiscope::DeviceManager* fresh = Medora::Lumiscope::DeviceManager::getInstance();
    ASSERT_NE(fresh, nullptr);
    EXPECT_FALSE(fresh->isServiceRunning());
    Medora::Lumiscope::DeviceManager::destroyInstance();

    // init after uninit does nothing; the engine refuses work with a log line instead of
    // touching a deinitialised GStreamer.
    VexaGstStreamCore::init(LOG_LEVEL_DEBUG2, LOG_TYPE_IMMEDIATE);
    EXPECT_FALSE(VexaGstStreamCore::isUsable());
    ElementDescriptor d(QStringLiteral("fakesink"));
    GstElement* element = nullptr;
    EXPECT_FALSE(GraphHelper::createElement(&element, d));
    EXPECT_EQ(element, nullptr);
    VexaGstModule module;
    EXPECT_TRUE(module.getVideoOutputModules().isEmpty());
    EXPECT_EQ(module.getVideoDecoderModules(), QList<VIDEO_DECODER>{VIDEO_DECODER_SOFTWARE});
}
