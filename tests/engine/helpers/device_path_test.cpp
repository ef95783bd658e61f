// Device paths: the fields of real paths, public-to-real lookups and the UVC source choice.
#include <gtest/gtest.h>

#include <QList>

#include "GraphHelper.h"
#include "VexaGstProductIds.h"

namespace {
// The numbers matter, not the names: a path whose first field is 7 has to come out as KT40 and one
// starting with 3 as KX81.
enum class TestProduct { None = 0, KX81 = 3, KT40 = 7 };
}

// One table drives five readers that disagree on how many fields they want. In these rows the
// video reader takes five fields and refuses six, the audio reader takes two, the info reader
// takes five or six, and the index reader is content with two or more.
TEST(DevicePaths, ReadingRealPaths)
{
    struct Row {
        const char* path;
        bool video, audio, info, index;
        int product, deviceIndex, vendor, productId;
        unsigned int location;
    };
    // A field that is not a number reads as 0 and does not spoil the path: "a&&2" gives product 0
    // and index 2. An empty field still holds its place, so "7&&&&1&&2&&3" counts as five fields
    // with index 0 and vendor 1. A single & does not separate anything. 4294967295 is the largest
    // 32-bit unsigned value, which is why location is unsigned.
    const Row rows[] = {
        {"1&&0&&1234&&5678&&9", true, false, true, true, 1, 0, 1234, 5678, 9},
        {"1&&0&&1234&&5678&&9&&7", false, false, true, true, 1, 0, 1234, 5678, 9},
        {"3&&1", false, true, false, true, 3, 1, 0, 0, 0},
        {"a&&2", false, true, false, true, 0, 2, 0, 0, 0},
        {"7&&x&&15729&&y&&4294967295", true, false, true, true, 7, 0, 15729, 0, 4294967295u},
        {"7&&&&1&&2&&3", true, false, true, true, 7, 0, 1, 2, 3},
        {"1&&0&&1234&&5678", false, false, false, true, 1, 0, 0, 0, 0},
        {"1&0&1234&5678&9", false, false, false, false, 0, 0, 0, 0, 0},
        {"", false, false, false, false, 0, 0, 0, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        const QString path = QString::fromLatin1(row.path);
        // No row expects -5 or 77, so finding them afterwards proves that the reader left its
        // output alone.
        int product = -5, index = -5, vendor = -5, productId = -5;
        unsigned int location = 77;
        EXPECT_EQ(GraphHelper::getVideoDevicePath(path, product, index, vendor, productId, location), row.video);
        if (row.video) {
            EXPECT_EQ(product, row.product);
            EXPECT_EQ(index, row.deviceIndex);
            EXPECT_EQ(vendor, row.vendor);
            EXPECT_EQ(productId, row.productId);
            EXPECT_EQ(location, row.location);
        } else {
            EXPECT_EQ(product, -5); // nothing written on refusal
            EXPECT_EQ(location, 77u);
        }

        product = index = -5;
        EXPECT_EQ(GraphHelper::getAudioDevicePath(path, product, index), row.audio);
        if (row.audio) {
            EXPECT_EQ(product, row.product);
            EXPECT_EQ(index, row.deviceIndex);
        } else {
            EXPECT_EQ(index, -5);
        }

        // The video reader filled these same variables. For the first row vendor would already be
        // 1234, and an info reader that wrote nothing would pass without this reset.
        product = vendor = productId = index = -5;
        location = 77;
        EXPECT_EQ(GraphHelper::getDeviceInfoFromDevicePath(path, product, vendor, productId, location), row.info);
        if (row.info) {
            EXPECT_EQ(product, row.product);
            EXPECT_EQ(vendor, row.vendor);
            EXPECT_EQ(productId, row.productId);
            EXPECT_EQ(location, row.location);
        } else {
            EXPECT_EQ(vendor, -5);
        }

        index = -5;
        EXPECT_EQ(GraphHelper::getAvfVideoSrcDeviceIndexFromDevicePath(path, index), row.index);
        // Checked on both outcomes: the four-field path is refused by the video reader but still
        // gives index 0 here, while a refused path must leave -5.
        EXPECT_EQ(index, row.index ? row.deviceIndex : -5);

        // There is no separate sign of failure: 0 comes back for an empty path as well as for a
        // first field that is not a number.
        EXPECT_EQ(GraphHelper::getProductFromDevicePath(path), row.product);
    }
}

TEST(DevicePaths, ProductEnumerationOut)
{
    // The readers also accept an enumeration as the product output. The variable is used twice, so
    // the audio call has to replace KT40 with KX81 and index 2 with 4.
    TestProduct product = TestProduct::None;
    int index = 0, vendor = 0, productId = 0;
    unsigned int location = 0;
    ASSERT_TRUE(GraphHelper::getVideoDevicePath(QStringLiteral("7&&2&&1&&2&&3"), product, index, vendor, productId, location));
    EXPECT_EQ(product, TestProduct::KT40);
    ASSERT_TRUE(GraphHelper::getAudioDevicePath(QStringLiteral("3&&4"), product, index));
    EXPECT_EQ(product, TestProduct::KX81);
    EXPECT_EQ(index, 4);
}

TEST(DevicePaths, PublicToRealPathLookup)
{
    const QList<GraphHelper::DeviceRecordView> devices = {
        {QStringLiteral("Q2FtZXJh"), QStringLiteral("7&&0&&1&&2&&3"), true},
        {QStringLiteral("U2Vjb25k"), QStringLiteral("0&&1&&4&&5&&6"), false},
        {QStringLiteral("U2Vjb25k"), QStringLiteral("0&&9&&9&&9&&9"), true}, // later duplicate never wins
    };
    // The lookups see the records only through a count and this accessor. It captures the list by
    // reference, so the list has to outlive it.
    const GraphHelper::DeviceRecordAt at = [&](int i) { return devices.at(i); };

    // The path is input and output at once: a match replaces it with the real path, a miss leaves
    // it as it was.
    QString path = QStringLiteral("U2Vjb25k");
    EXPECT_TRUE(GraphHelper::findRealDevicePath(devices.size(), at, path));
    EXPECT_EQ(path, QStringLiteral("0&&1&&4&&5&&6"));

    path = QStringLiteral("u2vjb25k"); // differs only in letter case
    EXPECT_FALSE(GraphHelper::findRealDevicePath(devices.size(), at, path));
    EXPECT_EQ(path, QStringLiteral("u2vjb25k"));
    // The count decides what is searched: with 0 nothing matches, although the accessor could
    // still deliver records.
    EXPECT_FALSE(GraphHelper::findRealDevicePath(0, at, path));

    EXPECT_TRUE(GraphHelper::findBuiltInDevice(devices.size(), at, QStringLiteral("Q2FtZXJh")));
    // The duplicate further down is flagged true, so a search that went on past the first match
    // would return true here.
    EXPECT_FALSE(GraphHelper::findBuiltInDevice(devices.size(), at, QStringLiteral("U2Vjb25k")));
    EXPECT_FALSE(GraphHelper::findBuiltInDevice(devices.size(), at, QStringLiteral("none")));
    EXPECT_FALSE(GraphHelper::findBuiltInDevice(0, at, QStringLiteral("Q2FtZXJh")));
}

TEST(DevicePaths, UvcSourceChoice)
{
    namespace ids = VexaGstProductIds;
    struct Row {
        int vendor, product;
        bool withP010, withNv12, twoArgument;
    };
    // Neither half of the id is enough: 0x1532 is accepted with 0x0E03 but not with 0x0E05, and
    // kKT40ProductId is refused under vendor 0x8086. Five products under kUsbVendorId are accepted
    // for P010 only, the other two for both formats.
    const Row rows[] = {
        {0x046D, 0x0825, true, true, true},
        {0x1532, 0x0E03, true, true, true},
        {0x1532, 0x0E05, false, false, false},
        {ids::kUsbVendorId, ids::kKT40ProductId, true, false, false},
        {ids::kUsbVendorId, ids::kKT41ProductId, true, false, false},
        {ids::kUsbVendorId, ids::kKX81ProductId, true, false, false},
        {ids::kUsbVendorId, ids::kKT42ProductId, true, false, false},
        {ids::kUsbVendorId, ids::kVirtualCameraProductId, true, false, false},
        {ids::kUsbVendorId, ids::kKX84ProductId, true, true, true},
        {ids::kUsbVendorId, ids::kProduct8ProductId, true, true, true},
        {0x8086, ids::kKT40ProductId, false, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << std::hex << row.vendor << ":" << row.product);
        const VIDEO_FORMAT p010 = VIDEO_FORMAT_P010_10LE;
        const VIDEO_FORMAT nv12 = VIDEO_FORMAT_NV12;
        EXPECT_EQ(GraphHelper::isVexaUvcSrcSource(row.vendor, row.product, p010), row.withP010);
        EXPECT_EQ(GraphHelper::isVexaUvcSrcSource(row.vendor, row.product, nv12), row.withNv12);
        // Without a format the answer equals the NV12 one in every row, so a caller who leaves it
        // out gets false for the products accepted with P010 only.
        EXPECT_EQ(GraphHelper::isVexaUvcSrcSource(row.vendor, row.product), row.twoArgument);
    }
}
