// Sticker side of the glowfilter element without GL: the APNG reader against apngasm and
// apngdis, hostile and fuzzed files, enciphered stickers, and the arithmetic of placing,
// timing and moving a sticker.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "GlowTestSupport.h"
#include "apngreader.h"
#include "gstvexaeffect.h"

using namespace glowfilter;
using namespace glowtest;

namespace {

// A temporary directory that lives as long as the object; the destructor removes it with
// everything a test has put in it. Pass it by reference, as makeApng takes it: a copy would delete
// the directory at the end of its own scope while the first object still uses it.
class Folder {
public:
    Folder()
    {
        // mkdtemp writes the chosen name over the six X's, so the pattern has to be a writable
        // array, not a pointer to a literal.
        char pattern[] = "/tmp/glowstickerXXXXXX";
        path = mkdtemp(pattern);
    }
    ~Folder() { run("rm -rf '" + path + "'"); }
    std::string file(const std::string& name) const { return path + "/" + name; }
    std::string path;
};

// Three 12x8 frames that apngasm stores with sub-regions and transparency: an opaque left
// half, a changing square, a half-transparent corner.
std::vector<Picture> threeFrames()
{
    std::vector<Picture> frames;
    Picture base = Picture::filled(12, 8, {0, 0, 0, 0});
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 6; ++x) {
            // Red depends on x (0 to 100) and green on y (0 to 210), so no two pixels of this half
            // are equal and a region placed one pixel off shows up in the comparison.
            base.set(x, y, {uint8_t(20 * x), uint8_t(30 * y), 200, 255});
        }
    }
    frames.push_back(base);
    // Starting from a copy keeps the change between the first two frames to the 3x3 square at x 7
    // to 9, y 2 to 4.
    Picture second = base;
    for (int y = 2; y < 5; ++y) {
        for (int x = 7; x < 10; ++x) {
            second.set(x, y, {250, 10, 10, 255});
        }
    }
    frames.push_back(second);
    Picture third = second;
    for (int y = 5; y < 8; ++y) {
        for (int x = 8; x < 12; ++x) {
            third.set(x, y, {10, 240, 10, 128});
        }
    }
    // Together with the corner that ends at (11, 7), this single pixel stretches the area changed
    // by the third frame over the whole canvas.
    third.set(0, 0, {1, 2, 3, 255});
    frames.push_back(third);
    return frames;
}

// Writes the frames as PNG files, has them assembled with a delay of num/den seconds and returns
// the bytes of the result. anim.png stays in the folder, where two tests open it by name. ASSERT_
// macros need a function returning void, so a failure here is only recorded and the caller goes on
// with what readFile returns.
std::vector<uint8_t> makeApng(const Folder& folder, const std::vector<Picture>& frames, int num = 1, int den = 10)
{
    std::vector<std::string> names;
    for (size_t i = 0; i < frames.size(); ++i) {
        names.push_back(folder.file("frame" + std::to_string(i) + ".png"));
        EXPECT_TRUE(writePng(names.back(), frames[i]));
    }
    const std::string out = folder.file("anim.png");
    EXPECT_TRUE(assembleApng(out, names, num, den));
    return readFile(out);
}

TEST(ApngReader, FramesMatchWhatApngdisExtracts)
{
    Folder folder;
    const std::vector<Picture> frames = threeFrames();
    const std::vector<uint8_t> apng = makeApng(folder, frames, 3, 20);
    ASSERT_FALSE(apng.empty());
    // Runs inside the folder so that the extracted files land where the loop below looks for them.
    // They are numbered from 1 and the reader's frames from 0, hence the i + 1.
    ASSERT_EQ(run("cd '" + folder.path + "' && apngdis anim.png out"), 0);

    ApngImage image;
    std::string error;
    ASSERT_TRUE(readApng(apng.data(), apng.size(), image, &error)) << error;
    EXPECT_EQ(image.width, 12u);
    EXPECT_EQ(image.height, 8u);
    EXPECT_TRUE(image.animated);
    ASSERT_EQ(image.frames.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        Picture expected;
        ASSERT_TRUE(readPng(folder.file("out" + std::to_string(i + 1) + ".png"), expected));
        EXPECT_EQ(image.frames[i].rgba, expected.rgba) << "frame " << i;
        // And apngdis agrees with what was put in.
        EXPECT_EQ(expected.rgba, frames[i].rgba) << "frame " << i;
        // makeApng was given 3/20 of a second.
        EXPECT_DOUBLE_EQ(image.frames[i].delay, 0.15);
    }
}

TEST(ApngReader, PlainPngIsOneFrameOfATenthOfASecond)
{
    Folder folder;
    Picture picture = Picture::filled(5, 3, {9, 8, 7, 255});
    // A low alpha in the very last pixel: a reader that multiplied colour by alpha would return
    // about 8, 4, 2 here instead of 200, 100, 50.
    picture.set(4, 2, {200, 100, 50, 10});
    ASSERT_TRUE(writePng(folder.file("still.png"), picture));
    const std::vector<uint8_t> bytes = readFile(folder.file("still.png"));
    ApngImage image;
    ASSERT_TRUE(readApng(bytes.data(), bytes.size(), image));
    EXPECT_FALSE(image.animated);
    ASSERT_EQ(image.frames.size(), 1u);
    EXPECT_EQ(image.frames[0].rgba, picture.rgba);
    EXPECT_DOUBLE_EQ(image.frames[0].delay, 0.1);
}

// Hostile changes to a valid animation, each with a correct CRC so that only the checks of the
// reader stand between the file and the decoder.
TEST(ApngReader, HostileFilesAreRefused)
{
    Folder folder;
    const std::vector<uint8_t> good = makeApng(folder, threeFrames());
    ApngImage image;
    // The unchanged file has to be accepted first, otherwise the refusals below would prove
    // nothing about the changes. It also leaves three frames in image, so the first refused case
    // shows that a failed read clears what an earlier one stored.
    ASSERT_TRUE(readApng(good.data(), good.size(), image));

    struct Case {
        const char* name;
        void (*mutate)(std::vector<uint8_t>&);
    };
    // The first seven cases renew the CRC after their change. "damaged CRC" leaves it stale on
    // purpose, so that the flipped data bit meets the checksum test, and the last two break the
    // file as a whole.
    const Case cases[] = {
        {"frame wider than the canvas",
         [](std::vector<uint8_t>& f) {
             const size_t c = findChunk(f, "fcTL", 1);
             // findChunk gives the offset of a chunk's length field; 4 bytes of length and 4 of
             // type come before the data, so the data starts at c + 8. In fcTL the width follows a
             // 4-byte sequence number. 13 is one more than the canvas width of 12, the smallest
             // value that must be refused.
             putBe32(f, c + 8 + 4, 13);
             fixCrc(f, c);
         }},
        {"frame offset past the canvas",
         [](std::vector<uint8_t>& f) {
             const size_t c = findChunk(f, "fcTL", 1);
             // Taken as a signed 32-bit number this x offset is -16, and -16 plus a width of at
             // most 12 would pass a signed comparison with the canvas width. The check has to hold
             // for the unsigned value.
             putBe32(f, c + 8 + 12, 0xfffffff0u);
             fixCrc(f, c);
         }},
        {"100000 frames",
         [](std::vector<uint8_t>& f) {
             const size_t c = findChunk(f, "acTL");
             putBe32(f, c + 8, 100000);
             fixCrc(f, c);
         }},
        {"zero-sized frame",
         [](std::vector<uint8_t>& f) {
             const size_t c = findChunk(f, "fcTL", 2);
             putBe32(f, c + 8 + 8, 0);
             fixCrc(f, c);
         }},
        {"zero-width canvas",
         [](std::vector<uint8_t>& f) {
             const size_t c = findChunk(f, "IHDR");
             putBe32(f, c + 8, 0);
             fixCrc(f, c);
         }},
        {"huge canvas",
         [](std::vector<uint8_t>& f) {
             const size_t c = findChunk(f, "IHDR");
             // Each side alone fits in 16 bits, but 60000 x 60000 pixels of 4 bytes are
             // 14,400,000,000 bytes, more than a 32-bit size can express.
             putBe32(f, c + 8, 60000);
             putBe32(f, c + 12, 60000);
             fixCrc(f, c);
         }},
        {"more frames declared than present",
         [](std::vector<uint8_t>& f) {
             const size_t c = findChunk(f, "acTL");
             // One more than the three frames in the file, so the shortage only appears at the end
             // of the data, after three good frames have been read.
             putBe32(f, c + 8, 4);
             fixCrc(f, c);
         }},
        {"damaged CRC", [](std::vector<uint8_t>& f) { f[findChunk(f, "IDAT") + 9] ^= 0x40; }},
        {"cut short", [](std::vector<uint8_t>& f) { f.resize(f.size() / 2); }},
        {"no signature", [](std::vector<uint8_t>& f) { f[1] = 'X'; }},
    };
    for (const Case& c : cases) {
        // A fresh copy for each case, so that the changes do not add up.
        std::vector<uint8_t> bad = good;
        c.mutate(bad);
        std::string error;
        EXPECT_FALSE(readApng(bad.data(), bad.size(), image, &error)) << c.name;
        EXPECT_FALSE(error.empty()) << c.name;
        // A refusal must not leave frames decoded before the fault was met.
        EXPECT_TRUE(image.frames.empty()) << c.name;
    }
}

// Random damage (bit flips, cut ends, overwritten fields with fresh CRCs): the reader either
// refuses or gives frames of exactly the canvas size.
TEST(ApngReader, FuzzedFilesNeverBreakTheReader)
{
    Folder folder;
    const std::vector<uint8_t> good = makeApng(folder, threeFrames());
    // The seed is fixed so that a failing round can be repeated with the same damage.
    std::mt19937 random(20261215);
    int accepted = 0;
    for (int round = 0; round < 3000; ++round) {
        std::vector<uint8_t> bad = good;
        const int kind = int(random() % 3);
        if (kind == 0) {
            for (int flips = 1 + int(random() % 4); flips > 0; --flips) {
                // The first 8 bytes are the PNG signature. They are spared because a flip there
                // would end the read before a single chunk is looked at.
                bad[8 + random() % (bad.size() - 8)] ^= uint8_t(1u << (random() % 8));
            }
        } else if (kind == 1) {
            // The new length runs from 0 to one byte less than the whole, so the file is really
            // cut every time.
            bad.resize(random() % bad.size());
        } else {
            static const char* types[] = {"IHDR", "acTL", "fcTL", "fdAT"};
            const size_t c = findChunk(bad, types[random() % 4], int(random() % 2));
            // A second IHDR or acTL is asked for at times and does not exist; such rounds are
            // skipped, so fewer than 3000 files reach the reader.
            if (c == std::string::npos) {
                continue;
            }
            const uint32_t length = (uint32_t(bad[c]) << 24) | (uint32_t(bad[c + 1]) << 16)
                                    | (uint32_t(bad[c + 2]) << 8) | bad[c + 3];
            // Keeps length / 4 below from being 0, which would be a division by zero in the
            // remainder.
            if (length < 4) {
                continue;
            }
            // Overwrites one aligned 4-byte field that lies wholly inside the data. IHDR has 13
            // bytes, 13 / 4 = 3, so the field starts at 0, 4 or 8: the width, the height, or the
            // four bytes from the bit depth on.
            putBe32(bad, c + 8 + 4 * (random() % (length / 4)), uint32_t(random()));
            fixCrc(bad, c);
        }
        ApngImage image;
        if (readApng(bad.data(), bad.size(), image)) {
            ++accepted;
            ASSERT_GT(image.frames.size(), 0u);
            for (const ApngFrame& frame : image.frames) {
                // The cast comes first so that the product is computed as size_t and not in the
                // narrower type of width and height.
                ASSERT_EQ(frame.rgba.size(), size_t(image.width) * image.height * 4);
            }
        }
    }
    // Goes into the test report and tells how many damaged files got as far as the size check.
    RecordProperty("accepted", accepted);
}

TEST(StickerFile, EncipheredStickerReadsLikeThePlainOneAndAWrongKeyIsRefused)
{
    Folder folder;
    // The returned bytes are not needed; loadStickerImage reads from disk, and this call leaves
    // anim.png there.
    makeApng(folder, threeFrames());
    const std::string key = "3f1e2d4c5b6a79880716253443526170";
    ASSERT_TRUE(encipherFile(folder.file("anim.png"), folder.file("anim.enc"), key, "00112233445566778899aabbccddeeff"));

    GstVexaEffect plain;
    plain.file = folder.file("anim.png");
    ApngImage plainImage;
    ASSERT_TRUE(loadStickerImage(plain, plainImage));

    GstVexaEffect enciphered;
    enciphered.file = folder.file("anim.enc");
    enciphered.hasKey = true;
    enciphered.key = keyBytes(key);
    ApngImage image;
    std::string error;
    ASSERT_TRUE(loadStickerImage(enciphered, image, &error)) << error;
    // Fatal, because the loop indexes both frame lists with the same i.
    ASSERT_EQ(image.frames.size(), plainImage.frames.size());
    for (size_t i = 0; i < image.frames.size(); ++i) {
        EXPECT_EQ(image.frames[i].rgba, plainImage.frames[i].rgba);
    }

    // The wrong key has the same 16 bytes of length as the right one, so a length check cannot be
    // what refuses it; the short key has 3. The two middle cases pair the files with the opposite
    // setting of hasKey.
    const struct {
        const char* name;
        std::vector<uint8_t> key;
        bool hasKey;
        const char* file;
    } refused[] = {
        {"wrong key", keyBytes("00000000000000000000000000000001"), true, "anim.enc"},
        {"short key", keyBytes("3f1e2d"), true, "anim.enc"},
        {"enciphered file read as plain", {}, false, "anim.enc"},
        {"plain file deciphered", keyBytes(key), true, "anim.png"},
        {"missing file", {}, false, "nothing.png"},
    };
    for (const auto& c : refused) {
        GstVexaEffect e;
        e.file = folder.file(c.file);
        e.key = c.key;
        e.hasKey = c.hasKey;
        ApngImage out;
        EXPECT_FALSE(loadStickerImage(e, out)) << c.name;
    }
}

TEST(StickerPlacement, OriginTexts)
{
    // A null text means top-left, while an unknown word means bottom-right. Landmarks run from 0
    // to 67, and 68 stands for a number outside that range, be it too high, negative or too large
    // for an int; "flm" without a number is landmark 0.
    const struct {
        const char* text;
        EffectOrigin origin;
        int landmark;
    } cases[] = {
        {nullptr, ORIGIN_TOP_LEFT, 0},
        {"top-left", ORIGIN_TOP_LEFT, 0},
        {"top-right", ORIGIN_TOP_RIGHT, 0},
        {"bottom-left", ORIGIN_BOTTOM_LEFT, 0},
        {"bottom-right", ORIGIN_BOTTOM_RIGHT, 0},
        {"bottom-center", ORIGIN_BOTTOM_CENTER, 0},
        {"top-center", ORIGIN_TOP_CENTER, 0},
        {"center-center", ORIGIN_CENTER_CENTER, 0},
        {"somewhere", ORIGIN_BOTTOM_RIGHT, 0},
        {"flm30", ORIGIN_LANDMARK, 30},
        {"flm", ORIGIN_LANDMARK, 0},
        {"flm67", ORIGIN_LANDMARK, 67},
        {"flm70", ORIGIN_LANDMARK, 68},
        {"flm-3", ORIGIN_LANDMARK, 68},
        {"flm99999999999999", ORIGIN_LANDMARK, 68},
    };
    for (const auto& c : cases) {
        // Starts at a value no case expects, so the check also shows that parseOrigin writes 0 for
        // the origins that have no landmark.
        int landmark = -1;
        EXPECT_EQ(parseOrigin(c.text, &landmark), c.origin) << (c.text ? c.text : "(null)");
        EXPECT_EQ(landmark, c.landmark) << (c.text ? c.text : "(null)");
    }
    // Outside the face's 68 points the landmark anchors fall back to the top-left corner.
    FACE_POINT points[68] = {};
    // In a 640x480 picture this is 2 * 320 / 640 - 1 = 0 across and 2 * 120 / 480 - 1 = -0.5 down:
    // the range is -1 to 1 with -1 at the top.
    points[30] = {320, 120};
    float x = 0, y = 0;
    anchorNormalised(ORIGIN_LANDMARK, 30, 640, 480, points, &x, &y);
    EXPECT_FLOAT_EQ(x, 0.f);
    EXPECT_FLOAT_EQ(y, -0.5f);
    // 68 is what parseOrigin hands over for a bad number; used as an index it would read past the
    // array.
    anchorNormalised(ORIGIN_LANDMARK, 68, 640, 480, points, &x, &y);
    EXPECT_FLOAT_EQ(x, -1.f);
    EXPECT_FLOAT_EQ(y, -1.f);
    int px = 0, py = 0;
    // The odd size shows the rounding: 641 / 2 gives 320, while the bottom edge is the full height
    // of 481, not the last row.
    anchorPixels(ORIGIN_BOTTOM_CENTER, 0, 641, 481, points, &px, &py);
    EXPECT_EQ(px, 320);
    EXPECT_EQ(py, 481);
}

// Builds the configuration from text; the (int) prefixes give the fields their type. The caller
// owns the structure and frees it with gst_structure_free.
GstStructure* stickerConfig(const char* extra)
{
    const std::string text = std::string("effect, id=(int)7, ") + extra;
    return gst_structure_from_string(text.c_str(), nullptr);
}

// fixedRandom takes no argument, so a test sets here what it will return before it calls
// placeSticker.
unsigned g_random = 0;
unsigned fixedRandom()
{
    return g_random;
}

TEST(StickerPlacement, ScalingRandomStartAndFrameLimit)
{
    gst_init(nullptr, nullptr);
    {
        // Positions for a 1280-wide frame on a 640-wide output.
        GstStructure* s = stickerConfig("ref-width=(int)1280, ref-height=(int)720, position/left=(int)200, "
                                        "position/width=(int)100, position/top=(int)72, position/height=(int)36");
        GstVexaEffect e;
        readEffectConfig(s, e);
        // The output is half the reference size in both directions, 640 / 1280 and 360 / 720, so
        // every position and size is halved.
        placeSticker(e, 640, 360, 30, 1, nullptr, fixedRandom);
        EXPECT_EQ(e.left, 100);
        EXPECT_EQ(e.width, 50);
        EXPECT_EQ(e.top, 36);
        EXPECT_EQ(e.height, 18);
        gst_structure_free(s);
    }
    // left-range is the other end of the range, not its length, and that end is left out. From 100
    // to 200 the span is 100: random 99 gives 199 and 100 wraps to 100. With an end of 50 it
    // counts downwards, 100 - 49 = 51. Equal ends give a span of 0, which must not be used as a
    // divisor.
    const struct {
        const char* config;
        unsigned random;
        int left;
    } ranges[] = {
        {"position/left=(int)100, position/left-range=(int)200", 0, 100},
        {"position/left=(int)100, position/left-range=(int)200", 99, 199},
        {"position/left=(int)100, position/left-range=(int)200", 100, 100},
        {"position/left=(int)100, position/left-range=(int)50", 0, 100},
        {"position/left=(int)100, position/left-range=(int)50", 49, 51},
        {"position/left=(int)100, position/left-range=(int)100", 12345, 100}, // empty range
    };
    for (const auto& c : ranges) {
        GstStructure* s = stickerConfig(c.config);
        GstVexaEffect e;
        readEffectConfig(s, e);
        g_random = c.random;
        placeSticker(e, 640, 360, 30, 1, nullptr, fixedRandom);
        EXPECT_EQ(e.left, c.left) << c.config << " random " << c.random;
        gst_structure_free(s);
    }
    {
        // 3000 ms at 30 frames per second: 90 frames; the 91st drawn frame ends it.
        GstStructure* s = stickerConfig("time=(int)3000");
        GstVexaEffect e;
        readEffectConfig(s, e);
        placeSticker(e, 640, 360, 30, 1, nullptr, fixedRandom);
        EXPECT_EQ(e.frameLimit, 90);
        int completions = 0;
        for (int frame = 1; frame <= 90; ++frame) {
            completions += stickerEndFrame(e);
        }
        EXPECT_EQ(completions, 0);
        EXPECT_FALSE(e.finished);
        EXPECT_EQ(stickerEndFrame(e), 1);
        EXPECT_TRUE(e.finished);
        gst_structure_free(s);
    }
}

TEST(StickerPlacement, MovementToTheEndPoint)
{
    gst_init(nullptr, nullptr);
    // From the top-left corner to 100 pixels right of it in one second at 10 frames per second.
    GstStructure* s = stickerConfig("time=(int)1000, position/origin=top-left, position/left=(int)0, "
                                    "animation/origin=top-left, animation/left=(int)100");
    GstVexaEffect e;
    readEffectConfig(s, e);
    placeSticker(e, 640, 360, 10, 1, nullptr, fixedRandom);
    // One second at 10 frames per second is 10 frames, and 100 pixels over 10 frames are 10 per
    // frame.
    EXPECT_EQ(e.speedX, 10);
    EXPECT_EQ(e.speedY, 0);
    EXPECT_EQ(e.endX, 100);
    int completions = 0;
    int frames = 0;
    // The bound of 100 turns a sticker that never finishes into a failed test instead of an
    // endless loop.
    while (!e.finished && frames < 100) {
        completions += stickerEndFrame(e);
        ++frames;
    }
    // Past 100 strictly at 110 (frame 11); the frame limit of 10 frames ends it on the 11th too.
    EXPECT_EQ(frames, 11);
    // The end of the movement and the frame limit fall in the same call, and each counts as a
    // completion.
    EXPECT_EQ(completions, 2);
    gst_structure_free(s);

    // Without a duration (and with an unknown output rate) there is no way to spread: it stays.
    const char* still[] = {"position/left=(int)5, animation/origin=top-right, animation/left=(int)-50",
                           "time=(int)1000, position/left=(int)5, animation/origin=top-right, animation/top=(int)9"};
    for (const char* config : still) {
        GstStructure* t = stickerConfig(config);
        GstVexaEffect m;
        readEffectConfig(t, m);
        // A rate of 0/1 gives no number of frames to divide the distance by, even for the second
        // configuration, which does have a time.
        placeSticker(m, 640, 360, 0, 1, nullptr, fixedRandom);
        EXPECT_FALSE(m.movement) << config;
        EXPECT_EQ(stickerEndFrame(m), 0) << config;
        EXPECT_EQ(m.left, 5) << config;
        gst_structure_free(t);
    }
}

// A sticker with three frames of 0.1 s, without repeat, drawn at 0.035 s steps.
TEST(StickerTiming, FramesAdvanceAndTheEndIsReportedOnce)
{
    GstVexaEffect e;
    e.kind = EFFECT_FRAME;
    // Default frames are enough, since only their delay of 0.1 s matters here.
    e.frames.resize(3);
    // The switches are due 0.1, 0.2 and 0.3 s after the start. Steps 3, 6 and 9 come at 0.105,
    // 0.21 and 0.315 s, the first past each of them, and the third one ends the sticker. No step
    // falls exactly on a switch, so rounding cannot change the result.
    const int expected[] = {0, 0, 0, 1, 1, 1, 2, 2, 2, -1, -1};
    int completions = 0;
    for (int k = 0; k < 11; ++k) {
        // A new step draws nothing and reports no completion; the last round relies on this,
        // because a finished sticker is not advanced any more.
        StickerStep step;
        if (!e.finished) {
            step = stickerBeginFrame(e, 5.0 + 0.035 * k, 1);
        }
        completions += step.completions;
        if (expected[k] < 0) {
            EXPECT_FALSE(step.draw) << k;
        } else {
            EXPECT_TRUE(step.draw) << k;
            EXPECT_EQ(int(e.currentFrame), expected[k]) << k;
        }
    }
    EXPECT_EQ(completions, 1);

    // With repeat it loops; a face sticker without faces waits and restarts its timer.
    GstVexaEffect loop;
    loop.kind = EFFECT_FACE;
    loop.repeat = true;
    loop.frames.resize(2);
    EXPECT_TRUE(stickerBeginFrame(loop, 1.0, 1).draw);  // switch at 1.1
    EXPECT_TRUE(stickerBeginFrame(loop, 1.15, 1).draw); // frame 1, switch at 1.2
    EXPECT_EQ(loop.currentFrame, 1u);
    EXPECT_FALSE(stickerBeginFrame(loop, 1.25, 0).draw); // no face
    EXPECT_TRUE(stickerBeginFrame(loop, 9.0, 1).draw);   // timer restarted: switch at 9.1
    EXPECT_EQ(loop.currentFrame, 1u);
    // 9.15 is past the switch at 9.1, so the last frame gives way to frame 0. Because of repeat
    // this is not reported as a completion.
    StickerStep wrap = stickerBeginFrame(loop, 9.15, 1);
    EXPECT_TRUE(wrap.draw);
    EXPECT_EQ(wrap.completions, 0);
    EXPECT_EQ(loop.currentFrame, 0u);
}

TEST(StickerPlacement, FaceQuadScalesWithTheFaceAndTurnsWithIt)
{
    GstVexaEffect e;
    e.kind = EFFECT_FACE;
    e.origin = ORIGIN_LANDMARK;
    e.landmark = 30;
    e.refFaceWidth = 100;
    // Offsets from the landmark: the box runs from -10 to 10 and from -20 to 20, so the landmark
    // is its centre.
    e.left = -10;
    e.top = -20;
    e.width = 20;
    e.height = 40;
    FACE_POINT points[68] = {};
    points[30] = {320, 240};
    GstVexaFaceInfo info;
    info.width = 200; // twice the reference: everything doubles
    StickerQuad q = stickerQuad(e, 640, 480, points, &info, true);
    // Four corners of five numbers, x, y, z and the texture's u, v, clockwise from the top left.
    // Doubled, the box reaches 20 pixels sideways and 40 up and down: 2 * 20 / 640 = 0.0625 and 2
    // * 40 / 480 = 1/6.
    const float expected[20] = {-0.0625f, -1.f / 6, 0, 0, 0, 0.0625f, -1.f / 6, 0, 1, 0,
                                0.0625f,  1.f / 6,  0, 1, 1, -0.0625f, 1.f / 6, 0, 0, 1};
    for (int i = 0; i < 20; ++i) {
        EXPECT_NEAR(q.v[i], expected[i], 1e-5) << i;
    }
    // A quarter turn about the landmark: (x, y) -> (-y, x) around the pivot (0, 0).
    info.sin_angle = 1.f;
    info.cos_angle = 0.f;
    q = stickerQuad(e, 640, 480, points, &info, true);
    // The first corner (-0.0625, -1/6) becomes (1/6, -0.0625). The turn is applied to the
    // normalised values, not to pixels, so the numbers swap without a correction for the 4:3
    // picture.
    EXPECT_NEAR(q.v[0], 1.f / 6, 1e-5);
    EXPECT_NEAR(q.v[1], -0.0625f, 1e-5);
    // Without a reference face width the sizes stay as given.
    e.refFaceWidth = 0;
    info.sin_angle = 0.f;
    info.cos_angle = 1.f;
    q = stickerQuad(e, 640, 480, points, &info, true);
    // Index 5 is the x of the second corner, so this is the width of the quad. The turn had to be
    // undone first, or the top edge would stand upright and the difference would be 0.
    EXPECT_NEAR(q.v[5] - q.v[0], 2.f * 20 / 640, 1e-5);
}

TEST(FaceRecords, PointsWidthAndAngle)
{
    FaceRecord record = faceAt(100, 50);
    // Points 0 and 16 give the face width. They are 30 and 40 pixels apart along the axes, so the
    // distance is exactly 50.
    record.points[0][0] = 10;
    record.points[0][1] = 10;
    record.points[16][0] = 40;
    record.points[16][1] = 50;
    record.angle = 30.f;
    record.rotations[0] = 1.5f;
    record.rotations[2] = -7.f;
    FACE_POINT points[68];
    GstVexaFaceInfo info;
    readFaceRecord(reinterpret_cast<const uint8_t*>(&record), points, &info);
    EXPECT_EQ(points[30].x, 100);
    EXPECT_EQ(points[30].y, 50);
    EXPECT_EQ(info.width, 50);
    // The record's angle is in degrees and its sign is reversed on the way: 30 gives a sine of
    // -0.5, while the cosine is unaffected.
    EXPECT_NEAR(info.sin_angle, -0.5f, 1e-6);
    EXPECT_NEAR(info.cos_angle, std::sqrt(3.f) / 2, 1e-6);
    EXPECT_EQ(info.angle_x, 1.5f);
    EXPECT_EQ(info.angle_z, -7.f);
}

} // namespace
