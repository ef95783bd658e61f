// Sticker effect files: a table of fixture files read into the face effect element's
// structures (three-dimensional defaults, deciphered two-dimensional fields, skipped entries,
// paths outside the file's folder refused, damaged and wrongly enciphered files), and the
// camera source's bookkeeping of sticker and avatar entries without a branch.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <cmath>

#include "EngineTestSupport.h"
#include "StickerEffectCfgParser.h"
#include "StickerFixtures.h"
#include "VexaGstPipGraph.h"
#include "VideoCaptureSource.h"

namespace {

using lumi::test::encipher;
using lumi::test::writeFile;

// Runs the sticker file parser, the camera source and a stopped graph against small files written
// into a temporary folder. Each test writes its fixture, passes the path on and checks what comes
// back. The field helpers read one field of a parsed structure and return a value that no fixture
// uses when the field is missing or of another type, so a lost field fails its check. The key and
// the engine are set up once for the suite, the folder anew for each test.
class StickerFiles : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The key goes into the environment before the engine starts, so engine code that reads it
        // from then on finds it.
        qputenv("LUMISCOPE_STICKER_KEY", lumi::test::stickerTestKey());
        lumi::test::ensureEngine();
    }
    // A fatal failure here makes GoogleTest skip the test body, so no test runs without a folder.
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    QString path(const QString& name) const { return m_dir.path() + QLatin1Char('/') + name; }
    // EXPECT rather than ASSERT, because ASSERT needs a function returning void. The path comes
    // back even if the write failed.
    QString write(const QString& name, const QByteArray& bytes)
    {
        EXPECT_TRUE(writeFile(path(name), bytes));
        return path(name);
    }

    // Deletes the folder and its content when the fixture goes. GoogleTest builds a fixture per
    // test, so two tests can both write effect3d.json.
    QTemporaryDir m_dir;
};

QString stringField(const GstStructure* s, const char* field)
{
    const gchar* text = gst_structure_get_string(s, field);
    return text ? QString::fromUtf8(text) : QStringLiteral("<none>");
}

int intField(const GstStructure* s, const char* field)
{
    // The getter leaves the value alone when the field is missing or not an int. Reading 0
    // therefore proves an int field that holds 0.
    int value = -12345;
    gst_structure_get_int(s, field, &value);
    return value;
}

double doubleField(const GstStructure* s, const char* field)
{
    double value = -12345.0;
    // No conversion takes place: an int field leaves the -12345.0 standing, so these checks also
    // prove the field's type.
    gst_structure_get_double(s, field, &value);
    return value;
}

QByteArray keyField(const GstStructure* s)
{
    const GValue* value = gst_structure_get_value(s, "decrypt-key");
    if (!value || !G_VALUE_HOLDS_VARIANT(value)) {
        return {};
    }
    GVariant* variant = g_value_get_variant(value);
    // The copy stops at the first zero byte, so the size of the result counts the key bytes before
    // it. The type check comes first because the getter accepts byte strings only.
    return g_variant_is_of_type(variant, G_VARIANT_TYPE_BYTESTRING) ? QByteArray(g_variant_get_bytestring(variant))
                                                                     : QByteArray();
}

// The field names of a structure, in order.
QStringList fieldNames(const GstStructure* s)
{
    QStringList names;
    for (int i = 0; i < gst_structure_n_fields(s); ++i) {
        names << QString::fromUtf8(gst_structure_nth_field_name(s, i));
    }
    return names;
}

// Only the first entry is complete. It leaves out most position numbers and gives one as text, to
// bring out the defaults. The file also has an "effect" list, which must not turn it into a
// two-dimensional one.
const QByteArray k3dFile = R"({"effect3d": [
  {"type": "hat", "model": "hat/model.obj", "uvmap": "hat/uv.png", "decrypt-key": "abc",
   "position": {"anchor": "forehead", "left": 12.5, "scale-height": "big"},
   "animation": {"spin": 1}},
  {"type": "no position", "model": "m.obj", "uvmap": "u.png", "decrypt-key": "k"},
  {"type": "escape", "model": "../../etc/passwd", "uvmap": "u.png", "decrypt-key": "k",
   "position": {"anchor": "nose"}}
], "effect": [{"type": "ignored"}]})";

// The first two entries are usable. The third has no key and the fourth names an absolute path, so
// both must be dropped.
const QByteArray k2dPlain = R"({"effect": [
  {"type": "glasses", "repeat": true, "file": "glasses/frame.png", "decrypt-key": "key1", "time": 40,
   "position": {"origin": "eyes", "left": 12.5, "top": -3, "width": 200, "height": 80, "left-range": 5},
   "animation": {"origin": "nose", "left": 4}},
  {"type": "no animation origin", "repeat": false, "file": "b.png", "decrypt-key": "key2",
   "position": {"origin": "eyes", "left": 1, "top": 2, "width": 3, "height": 4},
   "animation": {"left": 1, "top": 2}},
  {"type": "no key", "repeat": false, "file": "c.png",
   "position": {"origin": "eyes", "left": 1, "top": 2, "width": 3, "height": 4}},
  {"type": "absolute", "repeat": false, "file": "/etc/passwd", "decrypt-key": "k",
   "position": {"origin": "eyes", "left": 1, "top": 2, "width": 3, "height": 4}}
]})";

TEST_F(StickerFiles, ThreeDimensionalFileGivesDefaultsAndSkipsIncompleteAndEscapingEntries)
{
    const QString file = write(QStringLiteral("effect3d.json"), k3dFile);
    StickerEffectCfgParser parser;
    EXPECT_EQ(parser.getParsedType(file), StickerEffectParam::EFFECT_TYPE_3D);
    const QList<GstStructure*>& list = parser.getParsedGstStructure(7, file);
    ASSERT_EQ(list.size(), 1); // the entry without position and the one leaving the folder are skipped
    const GstStructure* s = list.first();
    EXPECT_STREQ(gst_structure_get_name(s), "effect");
    // The position object is flattened into "position/..." fields, and all of them appear although
    // the file gives only three. The parentheses around the list keep the macro from splitting it
    // at its commas.
    EXPECT_EQ(fieldNames(s), (QStringList{"type", "model", "uvmap", "position/anchor", "position/left", "position/top",
                                           "position/scale-width", "position/scale-height", "position/rotate-x",
                                           "position/rotate-y", "position/rotate-z", "decrypt-key", "animation", "id"}));
    const QString folder = QFileInfo(file).absolutePath();
    EXPECT_EQ(stringField(s, "type"), QStringLiteral("hat"));
    EXPECT_EQ(stringField(s, "model"), folder + QStringLiteral("/hat/model.obj"));
    EXPECT_EQ(stringField(s, "uvmap"), folder + QStringLiteral("/hat/uv.png"));
    EXPECT_EQ(stringField(s, "position/anchor"), QStringLiteral("forehead"));
    EXPECT_DOUBLE_EQ(doubleField(s, "position/left"), 12.5);
    EXPECT_DOUBLE_EQ(doubleField(s, "position/top"), 0.0);
    // A missing scale defaults to 1, while a missing offset or rotation defaults to 0. The default
    // is for absence only: the scale-height given as "big" becomes 0, not 1.
    EXPECT_DOUBLE_EQ(doubleField(s, "position/scale-width"), 1.0);
    EXPECT_DOUBLE_EQ(doubleField(s, "position/scale-height"), 0.0); // present but not a number
    EXPECT_DOUBLE_EQ(doubleField(s, "position/rotate-z"), 0.0);
    // The animation object is written out again as compact JSON, so the space after the colon in
    // the file is gone.
    EXPECT_EQ(stringField(s, "animation"), QStringLiteral("{\"spin\":1}"));
    EXPECT_EQ(intField(s, "id"), 7);
    EXPECT_EQ(keyField(s).size(), 3); // one key byte per text byte
    EXPECT_NE(keyField(s), QByteArray("abc"));
}

TEST_F(StickerFiles, EncipheredTwoDimensionalFileGivesItsFieldsInOrder)
{
    const QString file = write(QStringLiteral("sticker.cfg"), encipher(k2dPlain));
    StickerEffectCfgParser parser;
    EXPECT_EQ(parser.getParsedType(file), StickerEffectParam::EFFECT_TYPE_2D);
    const QList<GstStructure*>& list = parser.getParsedGstStructure(3, file);
    // Fatal, since at(0) and at(1) below need both entries.
    ASSERT_EQ(list.size(), 2);
    const QString folder = QFileInfo(file).absolutePath();
    const GstStructure* first = list.at(0);
    // The order is the parser's, not the file's: "file" precedes "position" in the text but
    // follows the position fields here.
    EXPECT_EQ(fieldNames(first),
              (QStringList{"type", "repeat", "position/origin", "position/left", "position/top", "position/width",
                           "position/height", "file", "time", "position/left-range", "animation/left",
                           "animation/origin", "decrypt-key", "id"}));
    // Starts as FALSE so that a missing field cannot pass for the expected TRUE.
    gboolean repeat = FALSE;
    gst_structure_get_boolean(first, "repeat", &repeat);
    EXPECT_TRUE(repeat);
    // The three-dimensional test gets its 12.5 back as a double. Here the field is an int and the
    // fraction is neither cut to 12 nor rounded to 13.
    EXPECT_EQ(intField(first, "position/left"), 0); // 12.5 is no whole number
    EXPECT_EQ(intField(first, "position/top"), -3);
    EXPECT_EQ(intField(first, "position/width"), 200);
    EXPECT_EQ(intField(first, "time"), 40);
    EXPECT_EQ(intField(first, "position/left-range"), 5);
    EXPECT_EQ(intField(first, "animation/left"), 4);
    EXPECT_EQ(stringField(first, "animation/origin"), QStringLiteral("nose"));
    EXPECT_EQ(stringField(first, "file"), folder + QStringLiteral("/glasses/frame.png"));
    EXPECT_EQ(intField(first, "id"), 3);
    // Animation without "origin" adds nothing; every entry of a file shares the id.
    const GstStructure* second = list.at(1);
    EXPECT_FALSE(gst_structure_has_field(second, "animation/left"));
    EXPECT_FALSE(gst_structure_has_field(second, "animation/origin"));
    EXPECT_EQ(intField(second, "id"), 3);
    // Each entry's key is worked out from its own text, so "key1" and "key2" must end up as
    // different bytes.
    EXPECT_EQ(keyField(first), StickerEffectCfgParser::getRealKey(QStringLiteral("key1")));
    EXPECT_NE(keyField(first), keyField(second));
}

TEST_F(StickerFiles, UnusableFilesGiveNoKindAndNoStructures)
{
    const QByteArray enciphered = encipher(k2dPlain);
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"plain 2d", k2dPlain},                                   // a plain file must hold effect3d
        {"wrong key", encipher(k2dPlain, "AnotherKey123456")},    // padding does not check out
        {"truncated", enciphered.left(enciphered.size() - 5)},    // no whole number of blocks
        {"one byte flipped", [&] {
             // Works on a copy, so the shared enciphered bytes stay intact for the other cases.
             // XOR with a nonzero value is certain to change the byte.
             QByteArray bytes = enciphered;
             bytes[bytes.size() - 1] = static_cast<char>(bytes.at(bytes.size() - 1) ^ 0x55);
             return bytes;
         }()},
        {"enciphered 3d", encipher(R"({"effect3d": [{"type": "hat"}]})")}, // deciphers, holds no "effect"
        {"empty", QByteArray()},
        {"not json", encipher("just words")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = write(QString::fromLatin1(c.name), c.bytes);
        // A new parser per case, so nothing left from one file can influence the next.
        StickerEffectCfgParser parser;
        EXPECT_EQ(parser.getParsedType(file), StickerEffectParam::EFFECT_TYPE_NONE);
        EXPECT_TRUE(parser.getParsedGstStructure(1, file).isEmpty());
        // The parameter object finds the kind from the path itself and has to agree with the
        // parser.
        EXPECT_EQ(StickerEffectParam(4, file).getType(), StickerEffectParam::EFFECT_TYPE_NONE);
    }
    // A second call with a missing file frees what the first one built.
    StickerEffectCfgParser parser;
    // The size check matters for the next line: only a parser that held a structure can show that
    // the list is emptied.
    ASSERT_EQ(parser.getParsedGstStructure(1, write(QStringLiteral("good.json"), k3dFile)).size(), 1);
    EXPECT_TRUE(parser.getParsedGstStructure(1, path(QStringLiteral("missing.json"))).isEmpty());
}

TEST_F(StickerFiles, CameraKeepsStickerAndAvatarEntriesWithoutABranch)
{
    const QString file = write(QStringLiteral("effect3d.json"), k3dFile);
    VideoCaptureSource camera(0, false, true, false);
    // Creating an entry only lists it. It is switched on by addFaceEffect and off by
    // removeFaceEffect, and deleteFaceEffect accepts it only while it is off.
    EXPECT_EQ(camera.createFaceEffect(file), 2);
    const int second = camera.createFaceEffect(file);
    EXPECT_EQ(second, 3);
    EXPECT_TRUE(camera.addFaceEffect(second));
    EXPECT_FALSE(camera.addFaceEffect(second));    // already on
    EXPECT_FALSE(camera.deleteFaceEffect(second)); // an enabled entry stays
    EXPECT_TRUE(camera.removeFaceEffect(second));
    EXPECT_TRUE(camera.deleteFaceEffect(second));
    EXPECT_FALSE(camera.removeFaceEffect(99));
    VexaGstAvatarParam avatar(file, QColor(10, 20, 30));
    avatar.useColor = true;
    const int avatarId = camera.createAvatarEffect(avatar);
    // Stickers and avatars share one range of ids, and a freed id comes back: sticker 3 was
    // deleted, 2 remains, so the avatar gets 3.
    EXPECT_EQ(avatarId, 3); // one more than the largest id in use (2)
    // The braces matter: with QString() in their place the line would declare a function.
    VexaGstAvatarParam read(QString{});
    ASSERT_TRUE(camera.getAvatarEffectParam(avatarId, read));
    EXPECT_EQ(read.path, file);
    EXPECT_EQ(read.color, QColor(10, 20, 30));
    EXPECT_TRUE(camera.setAvatarEffect(avatarId));
    bool enabled = true;
    // Starts at -1, so the check below fails if the call leaves it untouched.
    int active = -1;
    camera.getAvatarEffectStatus(enabled, active);
    EXPECT_EQ(active, avatarId);
    EXPECT_TRUE(camera.clearAvatarEffect());
    EXPECT_TRUE(camera.deleteAvatarEffect(avatarId)); // a deletion is reported as done
    EXPECT_FALSE(camera.getAvatarEffectParam(avatarId, read));
    // The face effect element is needed only when the graph allows it for this camera.
    camera.enableFaceDetetection(true);
    EXPECT_FALSE(camera.needBeautyface());
    // Detection is already on at this point, so this permission alone changes the answer.
    camera.enableBeautyFaceFeature(true);
    EXPECT_TRUE(camera.needBeautyface());
}

TEST_F(StickerFiles, AnimationEffectsOfAStoppedGraphAreListedWithIdsNeverReused)
{
    const QString file = write(QStringLiteral("animation.cfg"), encipher(k2dPlain));
    VexaGstPipGraph graph(QSize(640, 360), false);
    // A refused file uses up no id: the next successful call still gets 0.
    EXPECT_EQ(graph.addAnimationEffect(path(QStringLiteral("missing.cfg"))), -1);
    EXPECT_EQ(graph.addAnimationEffect(file), 0); // listed only: no element, animation off
    EXPECT_EQ(graph.addAnimationEffect(file), 1);
    EXPECT_TRUE(graph.removeAnimationEffect(0));
    EXPECT_FALSE(graph.removeAnimationEffect(0));
    // Id 0 is free again by now, yet the new entry gets 2.
    EXPECT_EQ(graph.addAnimationEffect(file), 2);
    int minimum = -1, maximum = -1, defaultValue = -1, step = -1;
    VexaGstBaseGraph::getFaceDetectionPerformanceSetting(minimum, maximum, defaultValue, step);
    EXPECT_EQ(QList<int>({minimum, maximum, defaultValue, step}), QList<int>({0, 100, 25, 1}));
    // Unknown cameras are refused.
    EXPECT_FALSE(graph.setFaceDetectionPerformance(3, 50));
    // The file is the one addAnimationEffect took above, which leaves the unknown camera number as
    // the reason for -1.
    EXPECT_EQ(graph.createFaceEffect(3, file), -1);
    Medora::VexaGstQuad quad;
    EXPECT_FALSE(graph.detectKeystoneCorrectionPoints(3, quad)); // the graph does not run
}

} // namespace
