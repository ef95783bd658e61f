// Test fixture of the camera control library: fake system services installed for each
// test, the retry waits recorded instead of spent, and the log lines collected; and a polling
// wait.
#pragma once

#include "FakeSystemServices.h"
#include "LensctlCommon.h"
#include "MacLensctlOC.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QStringList>

#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace lensctl::testing {

constexpr uint32_t kMaker = kMakerVendorId;
constexpr uint32_t kQm65 = kTransferModeProductId;

class LensctlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!QCoreApplication::instance()) {
            static int argc = 1;
            static char name[] = "lensctl-test";
            static char* argv[] = {name, nullptr};
            static QCoreApplication app(argc, argv);
        }
        system = std::make_shared<fake::FakeSystemServices>();
        installServices(system);
        setSleepFunction([this](int ms) {
            std::lock_guard<std::mutex> lock(mutex);
            waits.push_back(ms);
        });
        setLogSink([this](const QString& line) {
            std::lock_guard<std::mutex> lock(mutex);
            log << line;
        });
    }

    void TearDown() override
    {
        installServices(nullptr);
        setSleepFunction(nullptr);
        setLogSink(nullptr);
    }

    // A maker camera with a HID interface at the same USB location.
    fake::FakeSystemServices::Camera makerCamera(const QString& name, uint32_t location, uint32_t product = kQm65)
    {
        fake::FakeSystemServices::Camera camera;
        camera.name = name;
        camera.locationId = location;
        camera.vendorId = kMaker;
        camera.productId = product;
        camera.serial = QStringLiteral("SN%1").arg(location, 0, 16);
        return camera;
    }

    std::vector<int> takeWaits()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return std::exchange(waits, {});
    }
    QStringList takeLog()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return std::exchange(log, {});
    }

    std::shared_ptr<fake::FakeSystemServices> system;
    std::mutex mutex;
    std::vector<int> waits;
    QStringList log;
};

// Polls until `pred` holds or `ms` passed: for what nothing notifies (a count of open
// descriptors, the recorder's own state); what a callback delivers is waited for with a
// lumi::test::Notifier the callback wakes.
template <class Pred>
bool waitFor(Pred pred, int ms)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!pred()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// Replies of the camera's HID command channel.
inline std::vector<uint8_t> hidReply(uint8_t id, uint8_t status, std::vector<uint8_t> tail = {})
{
    std::vector<uint8_t> reply(512, 0);
    reply[0] = id;
    reply[1] = status;
    std::copy(tail.begin(), tail.end(), reply.begin() + 2);
    return reply;
}

}  // namespace lensctl::testing
