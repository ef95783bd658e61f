// Medora::QuadPointsDetector: document corners found on synthetic photos, in corner order.
#include <gtest/gtest.h>

#include <QFile>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <array>
#include <cstring>
#include <random>
#include <vector>

#include "EngineTestSupport.h"
#include "QuadPointsDetector.h"
#include "SyntheticSheet.h"
#include "VexaGstLog.h"

namespace {

using Medora::QuadPointsDetector;
using Medora::VexaGstQuad;

double distance(const QPoint& a, const cv::Point2d& b)
{
    return std::hypot(a.x() - b.x, a.y() - b.y);
}

bool sameQuad(const VexaGstQuad& a, const VexaGstQuad& b)
{
    return a.topLeft == b.topLeft && a.topRight == b.topRight && a.bottomLeft == b.bottomLeft &&
           a.bottomRight == b.bottomRight;
}

// The corner rule as written for the keystone detector: sort by x, split into a left and a
// right pair, the upper of each pair first.
VexaGstQuad orderByX(std::array<QPoint, 4> p)
{
    std::stable_sort(p.begin(), p.end(), [](const QPoint& a, const QPoint& b) { return a.x() < b.x(); });
    if (p[0].y() > p[1].y())
        std::swap(p[0], p[1]);
    if (p[2].y() > p[3].y())
        std::swap(p[2], p[3]);
    VexaGstQuad q;
    q.topLeft = p[0];
    q.bottomLeft = p[1];
    q.topRight = p[2];
    q.bottomRight = p[3];
    return q;
}

// Top-left, top-right, bottom-right, bottom-left turn clockwise (on screen) at every corner.
bool clockwiseConvex(const VexaGstQuad& q)
{
    const QPoint ring[4] = {q.topLeft, q.topRight, q.bottomRight, q.bottomLeft};
    for (int i = 0; i < 4; ++i) {
        const QPoint a = ring[(i + 1) % 4] - ring[i];
        const QPoint b = ring[(i + 2) % 4] - ring[(i + 1) % 4];
        if (static_cast<qint64>(a.x()) * b.y() - static_cast<qint64>(a.y()) * b.x() <= 0)
            return false;
    }
    return true;
}

VexaGstQuad order(const std::array<QPoint, 4>& p)
{
    const QPoint points[4] = {p[0], p[1], p[2], p[3]};
    return QuadPointsDetector::orderCorners(points);
}

// The detector logs, and the engine log needs the engine. It is shut down at the end so that
// its log thread is gone before the process tears down the log's queue.
class EngineEnvironment : public ::testing::Environment {
public:
    void SetUp() override { lumi::test::ensureEngine(); }
    void TearDown() override { VexaGstStreamCore::uninit(); }
};
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new EngineEnvironment);

using QuadPointsDetectorTest = ::testing::Test;

TEST_F(QuadPointsDetectorTest, OrdersCornersByTheirPosition)
{
    const struct
    {
        std::array<QPoint, 4> found;
        VexaGstQuad expected;
    } cases[] = {
        // Library order in, corner order out.
        {{QPoint(100, 50), QPoint(20, 40), QPoint(30, 300), QPoint(110, 310)},
         {QPoint(20, 40), QPoint(100, 50), QPoint(30, 300), QPoint(110, 310)}},
        // The two left corners at one height: no swap, the sort's order stays.
        {{QPoint(120, 20), QPoint(30, 100), QPoint(10, 100), QPoint(100, 0)},
         {QPoint(10, 100), QPoint(100, 0), QPoint(30, 100), QPoint(120, 20)}},
        // A long card turned by about 40 degrees and seen at an angle: by x alone the
        // top-right and bottom-right corners would cross the outline; they go clockwise from
        // the same top-left corner instead.
        {{QPoint(210, 146), QPoint(463, 200), QPoint(976, 739), QPoint(767, 842)},
         {QPoint(210, 146), QPoint(463, 200), QPoint(767, 842), QPoint(976, 739)}},
    };
    for (const auto& c : cases) {
        const VexaGstQuad q = order(c.found);
        EXPECT_EQ(q.topLeft, c.expected.topLeft);
        EXPECT_EQ(q.topRight, c.expected.topRight);
        EXPECT_EQ(q.bottomLeft, c.expected.bottomLeft);
        EXPECT_EQ(q.bottomRight, c.expected.bottomRight);
        EXPECT_TRUE(clockwiseConvex(q));
    }

    // A diamond whose top and bottom share one x: the left side takes the leftmost corner
    // and either middle one, and both outcomes walk around the outline.
    const VexaGstQuad diamond = order({QPoint(50, 0), QPoint(100, 50), QPoint(50, 100), QPoint(0, 50)});
    EXPECT_TRUE(diamond.topLeft == QPoint(0, 50) || diamond.bottomLeft == QPoint(0, 50));
    EXPECT_TRUE(diamond.bottomRight == QPoint(100, 50) || diamond.topRight == QPoint(100, 50));
    EXPECT_TRUE(clockwiseConvex(diamond));
}

TEST_F(QuadPointsDetectorTest, EveryConvexQuadComesOutClockwiseKeepingTheXRuleWhereItHolds)
{
    // Rectangles of several shapes, turned and seen through random perspectives.
    std::mt19937 rng(2024);
    std::uniform_real_distribution<double> turn(-45.0, 45.0), skew(-0.8, 0.8);
    const double aspects[] = {297.0 / 210.0, 210.0 / 297.0, 1.0, 2.0, 0.5};
    int skewed = 0, kept = 0;
    for (int i = 0; i < 4000; ++i) {
        const double a = turn(rng) * CV_PI / 180.0, tx = skew(rng), ty = skew(rng);
        const double h = 400.0, w = aspects[i % 5] * h;
        const cv::Point2d local[4] = {{-w / 2, -h / 2}, {w / 2, -h / 2}, {w / 2, h / 2}, {-w / 2, h / 2}};
        std::array<QPoint, 4> ring;
        for (int k = 0; k < 4; ++k) {
            const double x = local[k].x * std::cos(a) - local[k].y * std::sin(a);
            const double y = local[k].x * std::sin(a) + local[k].y * std::cos(a);
            const double z = 1.0 + (tx * x + ty * y) / h;
            ring[static_cast<std::size_t>(k)] = QPoint(cvRound(960 + x / z), cvRound(540 + y / z));
        }
        VexaGstQuad asDrawn;
        asDrawn.topLeft = ring[0];
        asDrawn.topRight = ring[1];
        asDrawn.bottomRight = ring[2];
        asDrawn.bottomLeft = ring[3];
        if (!clockwiseConvex(asDrawn))
            continue; // perspective folded it, or rounding made three corners collinear
        std::array<QPoint, 4> shuffled = ring;
        std::shuffle(shuffled.begin(), shuffled.end(), rng);
        const VexaGstQuad q = order(shuffled);
        ASSERT_TRUE(clockwiseConvex(q)) << i;
        std::array<QPoint, 4> out = {q.topLeft, q.topRight, q.bottomLeft, q.bottomRight};
        std::array<QPoint, 4> in = ring;
        auto byXY = [](const QPoint& a, const QPoint& b) { return a.x() != b.x() ? a.x() < b.x() : a.y() < b.y(); };
        std::sort(out.begin(), out.end(), byXY);
        std::sort(in.begin(), in.end(), byXY);
        ASSERT_EQ(out, in) << i;
        // Corners sharing one x may come out of the sort either way round: compared as a set above.
        const bool xTie = in[0].x() == in[1].x() || in[1].x() == in[2].x() || in[2].x() == in[3].x();
        const VexaGstQuad byX = orderByX(shuffled);
        if (clockwiseConvex(byX)) {
            ++kept;
            if (!xTie) {
                EXPECT_TRUE(sameQuad(q, byX)) << i;
            }
        } else if (!xTie) {
            ++skewed;
            EXPECT_EQ(q.topLeft, byX.topLeft) << i;
        }
    }
    EXPECT_GT(skewed, 0); // the table does hold outlines that the x rule alone gets wrong
    EXPECT_GT(kept, 3000);
}

TEST_F(QuadPointsDetectorTest, FindsTheSheetCornersInOrderOnSyntheticPhotos)
{
    const cv::Size sizes[] = {{1920, 1080}, {640, 480}};
    uint32_t seed = 100;
    for (cv::Size size : sizes) {
        for (double turn = -40.0; turn <= 40.0; turn += 20.0) {
            for (double tilt : {0.0, 0.25}) {
                lumitest::SheetScene scene;
                scene.frame = size;
                scene.rotationDeg = turn;
                scene.tilt = tilt;
                scene.seed = seed++;
                const lumitest::SheetPhoto photo = lumitest::makeSheetPhoto(scene);
                SCOPED_TRACE(testing::Message() << size.width << "x" << size.height << " turned " << turn
                                                << " tilt " << tilt);
                VexaGstQuad quad;
                ASSERT_TRUE(QuadPointsDetector::detect(photo.bgr.data, photo.bgr.cols, photo.bgr.rows, quad));
                // A landscape sheet turned by at most 40 degrees: its own corners are the
                // positional ones.
                EXPECT_LE(distance(quad.topLeft, photo.corners[0]), 3.0);
                EXPECT_LE(distance(quad.topRight, photo.corners[1]), 3.0);
                EXPECT_LE(distance(quad.bottomLeft, photo.corners[2]), 3.0);
                EXPECT_LE(distance(quad.bottomRight, photo.corners[3]), 3.0);
            }
        }
    }
}

TEST_F(QuadPointsDetectorTest, SkewedCardComesOutAsAConvexQuad)
{
    // The card's outline is one the x rule alone would order across itself.
    lumitest::SheetScene scene;
    const std::array<cv::Point2d, 4> corners = {cv::Point2d(630, 238), cv::Point2d(883, 292),
                                                cv::Point2d(1187, 934), cv::Point2d(1396, 831)};
    const lumitest::SheetPhoto photo = lumitest::makeSheetPhoto(scene, corners);
    VexaGstQuad quad;
    ASSERT_TRUE(QuadPointsDetector::detect(photo.bgr.data, photo.bgr.cols, photo.bgr.rows, quad));
    EXPECT_TRUE(clockwiseConvex(quad));
    EXPECT_FALSE(clockwiseConvex(orderByX({quad.topLeft, quad.topRight, quad.bottomLeft, quad.bottomRight})));
    EXPECT_LE(distance(quad.topLeft, corners[0]), 3.0);
    EXPECT_LE(distance(quad.topRight, corners[1]), 3.0);
    EXPECT_LE(distance(quad.bottomLeft, corners[2]), 3.0);
    EXPECT_LE(distance(quad.bottomRight, corners[3]), 3.0);
}

QStringList logLines()
{
    VexaGstLog::flush();
    QFile file(lumi::test::engineLogPath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
}

TEST_F(QuadPointsDetectorTest, NothingFoundLeavesTheQuadAndSaysSo)
{
    const cv::Mat uniform = lumitest::makeUniformFrame(cv::Size(640, 480), cv::Scalar(128, 128, 128));
    VexaGstQuad quad;
    quad.topLeft = QPoint(1, 2);
    quad.topRight = QPoint(3, 4);
    quad.bottomLeft = QPoint(5, 6);
    quad.bottomRight = QPoint(7, 8);
    const VexaGstQuad before = quad;
    const int warningsBefore = static_cast<int>(logLines().filter(QStringLiteral("no quad detected")).size());
    EXPECT_FALSE(QuadPointsDetector::detect(uniform.data, uniform.cols, uniform.rows, quad));
    EXPECT_FALSE(QuadPointsDetector::detect(nullptr, 640, 480, quad));
    EXPECT_FALSE(QuadPointsDetector::detect(uniform.data, 0, 480, quad));
    EXPECT_TRUE(sameQuad(quad, before));
    const QStringList warnings = logLines().filter(QStringLiteral("no quad detected"));
    EXPECT_EQ(warnings.size(), warningsBefore + 3);
    for (const QString& line : warnings) {
        EXPECT_TRUE(line.contains(QStringLiteral("WARNING"))) << line.toStdString();
        EXPECT_TRUE(line.contains(QStringLiteral("QuadPointsDetector:detect:"))) << line.toStdString();
    }
}

TEST_F(QuadPointsDetectorTest, PaddedRowsGiveTheSameCorners)
{
    // A BGR frame from GStreamer: 641 pixels make 1923 bytes, padded to 1924 per row.
    lumitest::SheetScene scene;
    scene.frame = cv::Size(641, 481);
    scene.rotationDeg = -25.0;
    const lumitest::SheetPhoto photo = lumitest::makeSheetPhoto(scene);
    const int stride = 1924;
    std::vector<unsigned char> padded(static_cast<std::size_t>(stride) * 481, 0);
    for (int y = 0; y < 481; ++y)
        std::memcpy(padded.data() + static_cast<std::size_t>(y) * stride, photo.bgr.ptr(y), 641 * 3);
    VexaGstQuad packed, strided;
    ASSERT_TRUE(QuadPointsDetector::detect(photo.bgr.data, 641, 481, packed));
    ASSERT_TRUE(QuadPointsDetector::detect(padded.data(), 641, 481, stride, strided));
    EXPECT_TRUE(sameQuad(packed, strided));
    EXPECT_LE(distance(strided.topLeft, photo.corners[0]), 3.0);
    EXPECT_LE(distance(strided.bottomRight, photo.corners[3]), 3.0);
}

} // namespace
