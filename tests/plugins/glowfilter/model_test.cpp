// 3D face-effect models without a GL context: model files written by the test (OBJ with a
// material, glTF with a skeleton and an animation) loaded by assimp into a recording GL
// function table; bounds and normalisation, textures, the model cache, bone data, the bone
// linker and the key-frame animation.
#include <gtest/gtest.h>

#include <assimp/anim.h>
#include <glib.h>

#include <cmath>
#include <fstream>
#include <random>
#include <set>

#include "GlowTestSupport.h"
#include "gstvexaobjmodel.h"

using namespace glowfilter;

namespace {

// A GL function table that hands out names and records what the models do with them.
struct RecordingGl {
    // Function pointers in the GL table can't carry state, so the capture-free lambdas reach their
    // object through this pointer. It holds one recorder at a time: a second one would take over
    // the calls of the first, and the destructor resets it to null.
    static RecordingGl* current;
    GstGLFuncs funcs{};
    // Starts at 1 because GL reserves 0 for "no object". The counter is shared by textures,
    // buffers and vertex arrays, so a name deleted as the wrong kind isn't found in that kind's
    // set and the test fails.
    GLuint next = 1;
    std::set<GLuint> liveTextures, liveBuffers, liveArrays;
    std::vector<std::vector<unsigned char>> uploads; // pixels of every TexImage2D (RGB, 1x1 only)
    int draws = 0;

    RecordingGl()
    {
        current = this;
        funcs.GenTextures = [](GLsizei n, GLuint* out) { current->gen(n, out, current->liveTextures); };
        funcs.DeleteTextures = [](GLsizei n, const GLuint* in) { current->del(n, in, current->liveTextures); };
        funcs.GenBuffers = [](GLsizei n, GLuint* out) { current->gen(n, out, current->liveBuffers); };
        funcs.DeleteBuffers = [](GLsizei n, const GLuint* in) { current->del(n, in, current->liveBuffers); };
        funcs.GenVertexArrays = [](GLsizei n, GLuint* out) { current->gen(n, out, current->liveArrays); };
        funcs.DeleteVertexArrays = [](GLsizei n, GLuint* in) { current->del(n, in, current->liveArrays); };
        funcs.BindVertexArray = [](GLuint) {};
        funcs.BindBuffer = [](GLenum, GLuint) {};
        funcs.BufferData = [](GLenum, GLsizeiptr, const void*, GLenum) {};
        funcs.BindTexture = [](GLenum, GLuint) {};
        funcs.ActiveTexture = [](GLenum) {};
        funcs.PixelStorei = [](GLenum, GLint) {};
        funcs.TexParameterf = [](GLenum, GLenum, GLfloat) {};
        // Copies three bytes of a 1x1 image and none of any other size, so a larger image still
        // adds an entry, but an empty one. Real image contents are never read here.
        funcs.TexImage2D = [](GLenum, GLint, GLint, GLsizei w, GLsizei h, GLint, GLenum, GLenum, const void* p) {
            const auto* bytes = static_cast<const unsigned char*>(p);
            current->uploads.emplace_back(bytes, bytes + (w == 1 && h == 1 ? 3 : 0));
        };
        funcs.EnableVertexAttribArray = [](GLuint) {};
        funcs.VertexAttribPointer = [](GLuint, GLint, GLenum, GLboolean, GLsizei, const void*) {};
        funcs.DrawElements = [](GLenum, GLsizei, GLenum, const void*) { ++current->draws; };
    }
    ~RecordingGl() { current = nullptr; }
    void gen(GLsizei n, GLuint* out, std::set<GLuint>& live)
    {
        for (GLsizei i = 0; i < n; ++i) {
            out[i] = next++;
            live.insert(out[i]);
        }
    }
    // Stricter than real GL, which silently ignores 0 and unknown names: here a double delete, or
    // deleting a name that was never generated, fails the running test.
    void del(GLsizei n, const GLuint* in, std::set<GLuint>& live)
    {
        for (GLsizei i = 0; i < n; ++i) {
            EXPECT_EQ(live.erase(in[i]), 1u) << "deleting a name that is not live: " << in[i];
        }
    }
};
RecordingGl* RecordingGl::current = nullptr;

// Temporary directory that lives as long as the object, so the model files a test writes vanish
// with it even when an assertion ends the test early.
class Folder {
public:
    Folder()
    {
        // mkdtemp replaces the six X characters in place, so the pattern has to be a writable
        // array and not a string literal.
        char pattern[] = "/tmp/glowmodelXXXXXX";
        path = mkdtemp(pattern);
    }
    ~Folder() { glowtest::run("rm -rf '" + path + "'"); }
    std::string write(const std::string& name, const std::string& text) const
    {
        // The stream is a temporary that is destroyed at the end of this statement. That flushes
        // and closes the file before the caller hands the returned path to the model loader.
        std::ofstream(path + "/" + name) << text;
        return path + "/" + name;
    }
    std::string path;
};

// A triangle spanning x -2..2 and y 0..3 with a plain orange material.
std::string triangleObj(const Folder& f, const std::string& name = "tri.obj")
{
    // The OBJ text names its material file without a directory, so both go into the same folder.
    // Calls with different OBJ names rewrite this file with identical text, which lets several
    // models share it.
    f.write("tri.mtl", "newmtl orange\nKd 1.0 0.5 0.0\n");
    return f.write(name, "mtllib tri.mtl\no tri\nv -2 0 0\nv 2 0 0\nv 2 3 0\nusemtl orange\nf 1 2 3\n");
}

TEST(ObjModel, BoundsNormalisationAndColourTexture)
{
    RecordingGl gl;
    Folder folder;
    const std::string path = triangleObj(folder);
    GstVexaObjModel model(&gl.funcs);
    // The colour of the generated texture is reported on stderr. gtest allows one capture at a
    // time, so each start needs its matching GetCapturedStderr before the next.
    testing::internal::CaptureStderr();
    ASSERT_TRUE(model.loadModel(path.c_str()));
    const std::string log = testing::internal::GetCapturedStderr();
    // The green part 0.5 becomes 127.5 on a 0 to 255 scale and is cut, not rounded: 7f, or 127, as
    // in the uploaded pixel below.
    EXPECT_NE(log.find("Loading texture R:ff G:7f B:00"), std::string::npos) << log;
    EXPECT_FLOAT_EQ(model.modelWidth(), 4.f);
    EXPECT_FLOAT_EQ(model.modelHeight(), 3.f);
    EXPECT_EQ(model.centre(), glm::vec3(0.f, 1.5f, 0.f));
    // Worked through: the corner (2, 3, 0) less the centre (0, 1.5, 0) is (2, 1.5, 0). A factor of
    // 2 / width 4 = 0.5 gives (1, 0.75, 0), and y changes sign, hence -0.75. Width alone sets the
    // scale, so the proportions stay.
    const glm::vec4 corner = model.getNormalizationMatrix() * glm::vec4(2.f, 3.f, 0.f, 1.f);
    EXPECT_NEAR(corner.x, 1.f, 1e-5);
    EXPECT_NEAR(corner.y, -0.75f, 1e-5);
    EXPECT_NEAR(corner.z, 0.f, 1e-5);
    // The one-pixel texture of the material's colour.
    ASSERT_FALSE(gl.uploads.empty());
    EXPECT_EQ(gl.uploads.back(), (std::vector<unsigned char>{255, 127, 0}));
    EXPECT_EQ(model.getMeshesSize(), 1);
    EXPECT_FALSE(model.hasSkeleton());
    model.bind(0, 0, 1, 2, 3, 4);
    model.draw();
    EXPECT_EQ(gl.draws, 1);

    // A model whose vertices share one x: no scaling at all.
    const std::string flat = folder.write("flat.obj", "v 1 0 0\nv 1 1 0\nv 1 2 1\nf 1 2 3\n");
    // Loads into the same object, so the second file has to replace the first one's bounds. With a
    // width of 0 a scale derived from it would be infinite; the exact comparison holds because the
    // identity is expected untouched.
    ASSERT_TRUE(model.loadModel(flat.c_str()));
    EXPECT_EQ(model.getNormalizationMatrix(), glm::mat4(1.f));
}

TEST(ObjModel, BadFilesFailAndLeaveNoGlObjectsBehind)
{
    RecordingGl gl;
    Folder folder;
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"empty.obj", ""},
        {"nomesh.obj", "# only a comment\no nothing\n"},
        {"garbage.gltf", "{\"asset\": {\"version\": \"2.0\"}, \"meshes\": [{\"primitives\": 7}]"},
    };
    for (const auto& c : cases) {
        const std::string path = folder.write(c.name, c.text);
        // Declared inside the loop so that each model is destroyed before the live sets are
        // checked at the end of the test.
        GstVexaObjModel model(&gl.funcs);
        testing::internal::CaptureStderr();
        EXPECT_FALSE(model.loadModel(path.c_str())) << c.name;
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(model.getMeshesSize(), 0) << c.name;
        model.draw(); // nothing loaded: draws nothing
    }
    EXPECT_EQ(gl.draws, 0);
    GstVexaObjModel noGl(nullptr);
    testing::internal::CaptureStderr();
    // The file itself is valid, so the refusal can only come from the null function table, as the
    // message confirms.
    EXPECT_FALSE(noGl.loadModel(triangleObj(folder).c_str()));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Please set GLFuncs first."), std::string::npos);
    EXPECT_TRUE(gl.liveTextures.empty());
    EXPECT_TRUE(gl.liveBuffers.empty());
    EXPECT_TRUE(gl.liveArrays.empty());
}

TEST(ObjModel, CacheEvictsTheSmallestPathAndDeletesItsGlObjects)
{
    RecordingGl gl;
    Folder folder;
    const std::string a = triangleObj(folder, "a.obj"), b = triangleObj(folder, "b.obj"),
                      c = triangleObj(folder, "c.obj"), d = triangleObj(folder, "0.obj");
    testing::internal::CaptureStderr();
    {
        // The inner scope ends the queue's life before the live sets are examined, while the
        // recorder that its models call to delete their objects still exists.
        GstVexaObjModelQueue queue;
        // c goes in first so that the oldest entry and the smallest path differ; otherwise the
        // eviction below couldn't tell the two rules apart.
        ASSERT_NE(queue.addModel(&gl.funcs, c.c_str(), "uv.png", nullptr), nullptr);
        ASSERT_NE(queue.addModel(&gl.funcs, a.c_str(), "uv.png", nullptr), nullptr);
        // The same path again while there is room: refused, the stored one stays.
        GstVexaObjModel* stored = queue.findModel(a);
        EXPECT_EQ(queue.addModel(&gl.funcs, a.c_str(), "uv.png", nullptr), nullptr);
        EXPECT_EQ(queue.findModel(a), stored);
        ASSERT_NE(queue.addModel(&gl.funcs, b.c_str(), "uv.png", nullptr), nullptr);
        // The models are built from the same geometry and material, so they should hold equally
        // many textures. One evicted and one added must then leave the count unchanged; a higher
        // number would mean the evicted model leaked.
        const size_t texturesOfThree = gl.liveTextures.size();
        // A fourth pushes out the path first in byte order (a), not the oldest (c).
        ASSERT_NE(queue.addModel(&gl.funcs, d.c_str(), "uv.png", nullptr), nullptr);
        // The new path ends in 0.obj, which sorts before a.obj, yet it stays. The victim is
        // therefore picked among the entries already held, not including the newcomer.
        EXPECT_EQ(queue.size(), 3u);
        EXPECT_EQ(queue.findModel(a), nullptr);
        EXPECT_NE(queue.findModel(c), nullptr);
        EXPECT_EQ(gl.liveTextures.size(), texturesOfThree);
        EXPECT_EQ(queue.addModel(nullptr, b.c_str(), "uv.png", nullptr), nullptr);
        EXPECT_EQ(queue.addModel(&gl.funcs, b.c_str(), nullptr, nullptr), nullptr);
    }
    testing::internal::GetCapturedStderr();
    // The queue went with every model: nothing is left in the context.
    EXPECT_TRUE(gl.liveTextures.empty());
    EXPECT_TRUE(gl.liveBuffers.empty());
    EXPECT_TRUE(gl.liveArrays.empty());
}

TEST(ObjModel, BoneInfluences)
{
    VertexBoneData data;
    // Five influences for four slots, with weights 0.1 to 0.5. The fifth finds no free slot: its
    // id 5 is dropped, but its weight goes to slot 0, which keeps id 1 and ends at 0.1 + 0.5 =
    // 0.6.
    for (unsigned id = 1; id <= 5; ++id) {
        data.addBoneData(id, 0.1f * float(id));
    }
    EXPECT_EQ(std::vector<int>(data.ids, data.ids + 4), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_FLOAT_EQ(data.weights[0], 0.1f + 0.5f); // the fifth is added to the first slot
    EXPECT_FLOAT_EQ(data.weights[3], 0.4f);

    // An id beyond the shader's matrices is reported and left out.
    VertexBoneData high;
    testing::internal::CaptureStderr();
    // 253 is the first id refused and 252 is still accepted. Refused ids take up no slot, so 252
    // lands in slot 0 although it comes third.
    high.addBoneData(253, 0.7f);
    high.addBoneData(300, 0.2f);
    high.addBoneData(252, 0.3f);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(high.ids[0], 252);
    EXPECT_FLOAT_EQ(high.weights[0], 0.3f);
    EXPECT_FLOAT_EQ(high.weights[1], 0.f);
    size_t count = 0;
    // Steps on by one character after each hit to count the occurrences: one report is expected
    // for each of the two refused ids.
    for (size_t at = log.find("too many bones"); at != std::string::npos; at = log.find("too many bones", at + 1)) {
        ++count;
    }
    EXPECT_EQ(count, 2u);
}

TEST(BoneLinker, Openness)
{
    FACE_POINT p[68] = {};
    // Mouth openness is height over width: points 51 and 57 are 20 apart, 48 and 54 are 40 apart,
    // so 20 / 40 = 0.5.
    p[48] = {100, 200};
    p[54] = {140, 200};
    p[51] = {120, 190};
    p[57] = {120, 210};
    EXPECT_FLOAT_EQ(featureOpenness("mouth", p), 0.5f);
    p[36] = {10, 10};
    p[39] = {40, 10};
    p[37] = {20, 6};
    p[41] = {20, 14};
    EXPECT_FLOAT_EQ(featureOpenness("eye_r", p), 1.f); // 4 x 8 / 30 clamped
    // The left eye's points are still all zero from the initialiser. The result has to be 0 and
    // not the outcome of a division by zero.
    EXPECT_FLOAT_EQ(featureOpenness("eye_l", p), 0.f); // width 0
    // Distances are cut to whole numbers: (2, 2) is 2.83 and gives 2, (7, 7) is 9.90 and gives 9.
    // 46340 is the largest value whose square, 2147395600, still fits a signed 32-bit int.
    const struct {
        int dx, dy, d;
    } roots[] = {{0, 0, 0}, {1, 0, 1}, {1, 1, 1}, {2, 2, 2}, {3, 0, 3}, {30, 40, 50}, {46340, 0, 46340}, {7, 7, 9}};
    for (const auto& r : roots) {
        EXPECT_EQ(faceDistance({0, 0}, {r.dx, r.dy}), r.d) << r.dx << "," << r.dy;
    }
}

TEST(BoneLinker, TextIsReadByMemberPrefixAndReplacedNotGrown)
{
    BoneLinker linker;
    // Covers several rules at once: "mouth_upper" and "eye_left" match by prefix, "Mouth" doesn't
    // because case counts, an entry without a bone-name is dropped, the head's target is a plain
    // string, and an unrelated member of another type does no harm.
    EXPECT_TRUE(linker.read(R"({"head": {"target": "neck"}, "mouth_upper": {"target": [{"bone-name": "jaw",
        "open-rotate-x": 30}, {"open-rotate-x": 1}]}, "Mouth": {"target": [{"bone-name": "ignored"}]},
        "eye_left": {"target": [{"bone-name": "lid", "close-scale-y": 0.5}]}, "eye_r": {"target": []},
        "other": 5})"));
    EXPECT_EQ(linker.headTargets(), std::vector<std::string>{"neck"});
    ASSERT_EQ(linker.mouth().size(), 1u);
    EXPECT_EQ(linker.mouth()[0].name, "jaw");
    EXPECT_EQ(linker.mouth()[0].openRotation[0], 30.0);
    // The text gives no scale for this bone, so the default of 1 applies, which leaves its size
    // alone.
    EXPECT_EQ(linker.mouth()[0].openScale[1], 1.0);
    ASSERT_EQ(linker.eyeL().size(), 1u);
    EXPECT_EQ(linker.eyeL()[0].closeScale[1], 0.5);
    EXPECT_TRUE(linker.eyeR().empty());
    // The last text is valid JSON with a target of the wrong type; the others are empty, cut
    // short, not JSON, or have an array at the top. Only the emptiness of the linker is checked,
    // not the return value.
    for (const char* bad : {"", "[1, 2]", "{\"head\": ", "not json", "{\"mouth\": {\"target\": 5}}"}) {
        BoneLinker other;
        other.read(bad);
        EXPECT_TRUE(other.isEmpty()) << bad;
    }
}

// Random bytes and damaged linker texts: the reader refuses or reads, never more.
TEST(BoneLinker, FuzzedTextsAreHandled)
{
    const std::string good = R"({"head":{"target":"h"},"mouth":{"target":[{"bone-name":"m","open-location-x":1.5}]},)"
                             R"("eye_l":{"target":[{"bone-name":"l"}]},"eye_r":{"target":[{"bone-name":"r"}]}})";
    // The fixed seed makes a failing round repeatable: the standard defines this generator's
    // sequence, and the plain remainders below avoid library-specific distributions.
    std::mt19937 random(37);
    for (int round = 0; round < 2000; ++round) {
        std::string text = good;
        // One to six edits, each overwriting a byte, erasing up to four, or inserting a JSON
        // punctuation mark or a 0. An overwritten byte may be zero, in which case the reader sees
        // the text end there.
        for (int k = 1 + int(random() % 6); k > 0; --k) {
            const size_t at = random() % text.size();
            switch (random() % 3) {
            case 0: text[at] = char(random() % 256); break;
            case 1: text.erase(at, 1 + random() % 4); break;
            default: text.insert(at, 1, "{}[]\",:0"[random() % 8]); break;
            }
            // The next edit takes a remainder by the text's size, which must not be 0.
            if (text.empty()) {
                text = "{";
            }
        }
        BoneLinker linker;
        linker.read(text.c_str());
        // The undamaged text yields one entry in each of the four lists, so damage may lose
        // entries but must not add to that total.
        EXPECT_LE(linker.mouth().size() + linker.eyeL().size() + linker.eyeR().size() + linker.headTargets().size(),
                  4u);
    }
}

class SkinnedModel : public ::testing::Test {
protected:
    // Keeps the load result and the log instead of asserting here, so each test can assert on it
    // and print the log when loading failed.
    void SetUp() override
    {
        path = folder.write("skinned.gltf", glowtest::skinnedGltf());
        testing::internal::CaptureStderr();
        loaded = model.loadModel(path.c_str());
        log = testing::internal::GetCapturedStderr();
    }
    // Applies the single bone's matrix to the origin, which yields its translation. When no matrix
    // came back, the result is NaN, so the callers' near comparisons fail instead of reading an
    // empty vector.
    glm::vec3 boneOffsetAt(int64_t ms, const FACE_POINT* points = nullptr, const GstVexaFaceInfo& info = {})
    {
        std::vector<glm::mat4> matrices;
        model.boneTransformAt(matrices, points, info, ms);
        EXPECT_EQ(matrices.size(), 1u);
        return matrices.empty() ? glm::vec3(NAN) : glm::vec3(matrices[0] * glm::vec4(0, 0, 0, 1));
    }
    // Must stay declared before the model: members are destroyed in reverse order, and the model
    // still needs the function table and its recorder to delete its GL objects.
    RecordingGl gl;
    Folder folder;
    std::string path, log;
    GstVexaObjModel model{&gl.funcs};
    bool loaded = false;
};

TEST_F(SkinnedModel, AnimationLoopsAtTheFilesTickRate)
{
    ASSERT_TRUE(loaded) << log;
    ASSERT_TRUE(model.hasSkeleton());
    EXPECT_FALSE(model.skeletonLinked());
    // glTF times are seconds; the loop is the last key (2 s) at 1000 ticks per second.
    const struct {
        int64_t ms;
        float x;
    } times[] = {{0, 0.f}, {250, 0.25f}, {500, 0.5f}, {1000, 1.f}, {1500, 0.5f}, {2500, 0.5f}, {4250, 0.25f}, {61000, 1.f}};
    // The bone moves from 0 to 1 in the first second and back in the next. Later times wrap at
    // 2000 ms: 2500 becomes 500 and gives 0.5, 4250 becomes 250 and gives 0.25, 61000 becomes 1000
    // and gives 1.
    for (const auto& t : times) {
        const glm::vec3 offset = boneOffsetAt(t.ms);
        EXPECT_NEAR(offset.x, t.x, 1e-3) << t.ms;
        EXPECT_NEAR(offset.y, 0.f, 1e-5) << t.ms;
    }
}

TEST_F(SkinnedModel, ALinkedSkeletonFollowsTheFaceAndNotTheAnimation)
{
    ASSERT_TRUE(loaded) << log;
    // The mouth halfway open puts the bone halfway between its poses; the animation is off.
    model.setBoneLinker(R"({"mouth": {"target": [{"bone-name": "bone", "open-location-x": 2, "close-location-x": 0}]}})");
    EXPECT_TRUE(model.skeletonLinked());
    FACE_POINT p[68] = {};
    p[48] = {100, 200};
    p[54] = {140, 200};
    p[51] = {120, 190};
    p[57] = {120, 210};
    // These points give an openness of 20 / 40 = 0.5, and halfway between closed 0 and open 2 is
    // 1. The animation alone would give 0 and 0.5 at the first two times, so a constant 1 shows
    // that it has no part.
    for (int64_t ms : {0, 500, 1000}) {
        EXPECT_NEAR(boneOffsetAt(ms, p).x, 1.f, 1e-5) << ms;
    }
    // The same text every frame changes nothing; another text replaces the entries.
    for (int i = 0; i < 100; ++i) {
        model.setBoneLinker(R"({"mouth": {"target": [{"bone-name": "bone", "open-location-x": 2, "close-location-x": 0}]}})");
    }
    // Appending instead of replacing would have left 101 entries here.
    EXPECT_EQ(model.boneLinker().mouth().size(), 1u);
    model.setBoneLinker(R"({"head": {"target": "bone"}})");
    EXPECT_TRUE(model.boneLinker().mouth().empty());
    GstVexaFaceInfo info;
    info.angle_z = 90.f;
    std::vector<glm::mat4> matrices;
    model.boneTransformAt(matrices, p, info, 0);
    ASSERT_EQ(matrices.size(), 1u);
    // Uses a point off the axis, since a turn leaves the origin where it is. A quarter turn about
    // z takes (1, 0, 0) to (0, 1, 0). The face points still show an open mouth, so a leftover
    // mouth entry would shift x as well.
    const glm::vec4 turned = matrices[0] * glm::vec4(1, 0, 0, 1);
    EXPECT_NEAR(turned.x, 0.f, 1e-5);
    EXPECT_NEAR(turned.y, 1.f, 1e-5);
}

TEST(Animation, KeysAreClampedAndRotationsTakeTheShortArc)
{
    aiNodeAnim channel;
    aiVectorKey positions[3] = {aiVectorKey(10.0, aiVector3D(0, 0, 0)), aiVectorKey(20.0, aiVector3D(10, 0, 0)),
                                aiVectorKey(20.0, aiVector3D(99, 0, 0))};
    channel.mNumPositionKeys = 3;
    channel.mPositionKeys = positions;
    const struct {
        float time, x;
    } cases[] = {{0.f, 0.f}, {15.f, 5.f}, {19.f, 9.f}, {20.f, 99.f}, {500.f, 99.f}};
    // Before the first key its value holds, and after the last key the last one's. Two keys share
    // time 20: approaching it, the position heads for the first of them (19 gives 9), and from 20
    // on the second counts, a jump to 99.
    for (const auto& c : cases) {
        EXPECT_NEAR(calcInterpolatedPosition(c.time, &channel).x, c.x, 1e-4) << c.time;
    }
    // Two keys of the same rotation with opposite signs: no turn on the way.
    aiQuatKey rotations[2] = {aiQuatKey(0.0, aiQuaternion(1, 0, 0, 0)), aiQuatKey(10.0, aiQuaternion(-1, 0, 0, 0))};
    channel.mNumRotationKeys = 2;
    channel.mRotationKeys = rotations;
    const glm::quat half = calcInterpolatedRotation(5.f, &channel);
    // A quaternion and its negative are the same rotation, so the sign of w is ignored. Blending 1
    // and -1 without flipping one of them would pass through 0, which is no rotation at all.
    EXPECT_NEAR(std::fabs(half.w), 1.f, 1e-5);
    // A quarter turn about z, halfway: an eighth.
    rotations[1].mValue = aiQuaternion(std::cos(float(M_PI) / 4), 0, 0, std::sin(float(M_PI) / 4));
    const glm::quat eighth = calcInterpolatedRotation(5.f, &channel);
    // Quaternions hold half the angle: 90 degrees is stored as pi/4, so the 45 degrees reached
    // halfway is stored as pi/8.
    EXPECT_NEAR(eighth.w, std::cos(float(M_PI) / 8), 1e-5);
    EXPECT_NEAR(eighth.z, std::sin(float(M_PI) / 8), 1e-5);
    // assimp's channel destructor frees its key arrays with delete[], but these live on the stack,
    // so they have to be detached before the channel goes out of scope.
    channel.mPositionKeys = nullptr;
    channel.mRotationKeys = nullptr;
    channel.mNumPositionKeys = channel.mNumRotationKeys = 0;

    // Ticks: 0 per second means 25; the loop is the first channel's last position key.
    aiAnimation animation;
    // Allocated with new, unlike the channel above, because the animation's destructor deletes its
    // channels, and they in turn their keys.
    aiNodeAnim* first = new aiNodeAnim;
    first->mNumPositionKeys = 2;
    first->mPositionKeys = new aiVectorKey[2]{aiVectorKey(0.0, aiVector3D()), aiVectorKey(50.0, aiVector3D())};
    animation.mNumChannels = 1;
    animation.mChannels = new aiNodeAnim*[1]{first};
    animation.mTicksPerSecond = 0.0;
    EXPECT_NEAR(animationTicks(&animation, 1000), 25.f, 1e-4);
    EXPECT_NEAR(animationTicks(&animation, 2000), 0.f, 1e-4); // loops every 2 s
    // 2.4 s at 25 ticks per second is 60 ticks; less one loop of 50 leaves 10.
    EXPECT_NEAR(animationTicks(&animation, 2400), 10.f, 1e-3);
    // With the last key at 0 the loop has no length, and a remainder by it would be NaN, which
    // would fail the exact comparison with 0.
    first->mPositionKeys[1].mTime = 0.0;
    EXPECT_EQ(animationTicks(&animation, 1234), 0.f); // no length: no time
}

} // namespace
