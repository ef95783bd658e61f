/*
 * Loads a 3D model through Assimp, uploads its meshes and textures to GL and computes the bone
 * matrices that pose it on a face. loadModel drops the previous model, then initFromScene lays out
 * the meshes, gathers bone weights, uploads the vertices and makes the textures. For a pose,
 * boneTransform walks the node tree and moves the nodes either by the bone linker, from face
 * landmarks, or by key frames. bind selects a mesh and draw draws it. Models hold GL objects, so
 * they are loaded, used and destroyed with the GL context current. GstVexaObjModelQueue owns
 * loaded models by path.
 */
#include "gstvexaobjmodel.h"

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <json-glib/json-glib.h>
#include <stb/stb_image.h>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/time.h>

namespace glowfilter {

namespace {

// Pi / 180: angles are kept in degrees here, while glm::rotate takes radians.
constexpr float kDegrees = 0.017453292f;

glm::mat4 toGlm(const aiMatrix4x4& m)
{
    glm::mat4 r(1.f);
    for (int row = 0; row < 4; ++row) {
        for (int col = 0; col < 4; ++col) {
            // Assimp indexes by row first and glm by column first, so the indices swap. The
            // translation in m[0][3] lands in r[3][0]; without the swap each transform would be
            // transposed.
            r[col][row] = m[row][col];
        }
    }
    return r;
}

// Milliseconds since the epoch. The model only uses the difference between two readings, as the
// age of its animation.
int64_t nowMs()
{
    struct timeval tv;
    gettimeofday(&tv, nullptr);
    return int64_t(tv.tv_sec) * 1000 + tv.tv_usec / 1000;
}

// Flips rows of packed pixels so that the first row in memory is the bottom of the picture.
void flipRows(unsigned char* pixels, int width, int height, int channels)
{
    const size_t row = size_t(width) * channels;
    std::vector<unsigned char> scratch(row);
    // Rows are swapped in pairs from the outside in, through one spare row. With a height of 5,
    // rows 0 and 4 and rows 1 and 3 change places, and row 2 stays.
    for (int y = 0; y < height / 2; ++y) {
        unsigned char* a = pixels + size_t(y) * row;
        unsigned char* b = pixels + size_t(height - 1 - y) * row;
        std::memcpy(scratch.data(), a, row);
        std::memcpy(a, b, row);
        std::memcpy(b, scratch.data(), row);
    }
}

// A texture path from a model file stays inside the model's folder.
bool insideFolder(const std::string& path)
{
    // Absolute paths are refused, and so is an empty one. A backslash counts as a separator here
    // and below, whatever the platform.
    if (path.empty() || path[0] == '/' || path[0] == '\\') {
        return false;
    }
    size_t start = 0;
    // Compares whole path segments, so "a/../b.png" is refused while "a..b/c.png" passes. For the
    // last segment end is the path's size, and start then moves beyond it, which ends the loop.
    while (start <= path.size()) {
        size_t end = path.find_first_of("/\\", start);
        if (end == std::string::npos) {
            end = path.size();
        }
        if (path.compare(start, end - start, "..") == 0) {
            return false;
        }
        start = end + 1;
    }
    return true;
}

} // namespace

// ---- vertices, meshes, textures -----------------------------------------------------------

void VertexBoneData::addBoneData(unsigned boneId, float weight)
{
    if (boneId >= kMaxBones) {
        std::fprintf(stderr, "This model contains too many bones. We can't full support it.\n");
        return; // the shader has no matrix for it: the influence is left out
    }
    for (int i = 0; i < 4; ++i) {
        // A weight of 0 marks a free slot, so the slots fill in the order in which the influences
        // arrive.
        if (weights[i] == 0.0f) {
            // Ids are kept as single bytes, which linkAttribute declares as GL_UNSIGNED_BYTE.
            ids[i] = uint8_t(boneId);
            weights[i] = weight;
            return;
        }
    }
    // A fifth influence has no slot. Its weight goes to the first bone, so the sum is kept: 0.4,
    // 0.3, 0.1, 0.1 and a further 0.1 become 0.5, 0.3, 0.1, 0.1.
    weights[0] += weight;
}

// Uploads one mesh into its own buffers. numVertices and numIndices must already hold the sizes of
// the two lists; a mismatch is refused before any GL object is made.
bool Mesh::transfer(const GstGLFuncs* funcs, const std::vector<Vertex>& vertices, const std::vector<uint32_t>& indices)
{
    if (vertices.size() != numVertices || indices.size() != numIndices) {
        std::fprintf(stderr, "Please parse mesh offset/size first.\n");
        return false;
    }
    // Set only once the sizes agree. The destructor deletes through this pointer, so it has to
    // outlive the mesh.
    gl = funcs;
    // Vertex arrays are optional: the entry is null where the context does not offer them. The
    // array is bound before the buffers so that it records the element buffer binding.
    if (gl->GenVertexArrays) {
        gl->GenVertexArrays(1, &vao);
        gl->BindVertexArray(vao);
    }
    gl->GenBuffers(1, &vbo);
    gl->BindBuffer(GL_ARRAY_BUFFER, vbo);
    gl->BufferData(GL_ARRAY_BUFFER, GLsizeiptr(size_t(numVertices) * sizeof(Vertex)), vertices.data(), GL_STATIC_DRAW);
    gl->GenBuffers(1, &ebo);
    gl->BindBuffer(GL_ELEMENT_ARRAY_BUFFER, ebo);
    // Four bytes an index, matching uint32_t here and GL_UNSIGNED_INT in draw.
    gl->BufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(size_t(numIndices) * 4), indices.data(), GL_STATIC_DRAW);
    return true;
}

Mesh::~Mesh()
{
    // No function table means transfer never got as far as making GL objects.
    if (!gl) {
        return;
    }
    // ~0u stands for a name that was not generated, so only the objects that exist are deleted.
    if (vbo != ~0u) {
        gl->DeleteBuffers(1, &vbo);
    }
    if (ebo != ~0u) {
        gl->DeleteBuffers(1, &ebo);
    }
    if (vao != ~0u && gl->DeleteVertexArrays) {
        gl->DeleteVertexArrays(1, &vao);
    }
}

Texture::Texture(const GstGLFuncs* gl) : gl_(gl) {}

Texture::~Texture()
{
    // Deleting a GL texture needs the context current, so textures must go before the context
    // does.
    if (gl_ && textureId_) {
        gl_->DeleteTextures(1, &textureId_);
    }
}

bool Texture::isReady()
{
    if (!gl_) {
        std::fprintf(stderr, "Please initialize Texture before using.\n");
        return false;
    }
    return true;
}

// Decodes a picture into packed RGB with the bottom row first, as GL expects texture rows. On
// success the caller owns the pixels and must free them; on failure *pixels is not written.
bool Texture::readImage(const std::string& path, int* width, int* height, unsigned char** pixels)
{
    int channels = 0;
    // The last argument asks for three channels whatever the file holds, so a grey picture is
    // widened and an alpha channel dropped. Later code counts on 3 bytes a pixel.
    unsigned char* data = stbi_load(path.c_str(), width, height, &channels, 3);
    if (!data) {
        return false;
    }
    flipRows(data, *width, *height, 3);
    *pixels = data; // stb frees with free()
    return true;
}

// Reads the pixel bytes that follow a 54-byte header. On success the caller owns them and releases
// them with free().
bool Texture::readBMP(const std::string& path, int* width, int* height, unsigned char** pixels)
{
    std::fprintf(stderr, "Reading image %s\n", path.c_str());
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        std::fprintf(stderr, "%s could not be opened.\n", path.c_str());
        return false;
    }
    unsigned char header[54];
    // Puts a little-endian number together byte by byte, independent of the machine's own order:
    // 0x10 0x27 0x00 0x00 gives 0x2710, or 10000.
    auto le32 = [&](int at) {
        return uint32_t(header[at]) | (uint32_t(header[at + 1]) << 8) | (uint32_t(header[at + 2]) << 16)
               | (uint32_t(header[at + 3]) << 24);
    };
    // Accepts only files that start with "BM", are not compressed (offset 30) and have 24 bits a
    // pixel (offset 28).
    if (std::fread(header, 1, 54, file) != 54 || header[0] != 'B' || header[1] != 'M' || le32(30) != 0
        || (header[28] | (header[29] << 8)) != 24) {
        std::fprintf(stderr, "Not a correct BMP file\n");
        std::fclose(file);
        return false;
    }
    *width = int(le32(18));
    *height = int(le32(22));
    uint64_t size = le32(34);
    // An uncompressed BMP may leave its image size at 0, so it is computed: 100 by 50 pixels give
    // 15000 bytes. The factors are widened to 64 bits first.
    if (size == 0) {
        size = uint64_t(uint32_t(*width)) * uint32_t(*height) * 3;
    }
    // The size comes from the file, so it is limited to 256 MiB before it reaches malloc.
    if (size > (256ull << 20)) {
        std::fclose(file);
        return false;
    }
    auto* data = static_cast<unsigned char*>(std::malloc(size_t(size)));
    const bool ok = data && std::fread(data, 1, size_t(size), file) == size;
    std::fclose(file);
    // Reached by a failed allocation as well as by a short file; free() accepts null, so both
    // share this path.
    if (!ok) {
        std::free(data);
        return false;
    }
    *pixels = data;
    return true;
}

bool Texture::loadFromFile(unsigned target, const std::string& path)
{
    if (!isReady()) {
        return false;
    }
    int width = 0, height = 0;
    unsigned char* pixels = nullptr;
    // The picture is decoded before the old texture is touched, so a file that cannot be read
    // leaves the previous texture in place.
    if (!readImage(path, &width, &height, &pixels)) {
        return false;
    }
    if (textureId_) {
        gl_->DeleteTextures(1, &textureId_);
    }
    gl_->GenTextures(1, &textureId_);
    gl_->BindTexture(target, textureId_);
    // Rows of three bytes are not 4-byte aligned.
    gl_->PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl_->TexImage2D(target, 0, GL_RGB, width, height, 0, GL_RGB, GL_UNSIGNED_BYTE, pixels);
    gl_->TexParameterf(target, GL_TEXTURE_MIN_FILTER, 9729.0f);
    gl_->TexParameterf(target, GL_TEXTURE_MAG_FILTER, 9729.0f);
    // 4 is GL's default alignment. It is put back because the setting belongs to the context and
    // would affect later uploads.
    gl_->PixelStorei(GL_UNPACK_ALIGNMENT, 4);
    std::free(pixels);
    textureTarget_ = target;
    fileName_ = path;
    return true;
}

// Makes the texture from pixels in memory. format describes the bytes passed in, while the texture
// itself is stored as RGB, so the alpha of GL_BGRA input is lost. The pixels remain the caller's,
// and rows are taken in the order given.
bool Texture::loadFromData(unsigned target, int width, int height, const unsigned char* pixels, unsigned format)
{
    if (!isReady()) {
        return false;
    }
    if (textureId_) {
        gl_->DeleteTextures(1, &textureId_);
    }
    gl_->GenTextures(1, &textureId_);
    gl_->PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl_->BindTexture(target, textureId_);
    gl_->TexImage2D(target, 0, GL_RGB, width, height, 0, format, GL_UNSIGNED_BYTE, pixels);
    gl_->TexParameterf(target, GL_TEXTURE_MIN_FILTER, 9729.0f);
    gl_->TexParameterf(target, GL_TEXTURE_MAG_FILTER, 9729.0f);
    gl_->PixelStorei(GL_UNPACK_ALIGNMENT, 4);
    textureTarget_ = target;
    return true;
}

void Texture::bind(unsigned unit)
{
    if (!isReady()) {
        return;
    }
    // unit is the GL constant, such as GL_TEXTURE0, not a plain index. The target is the one
    // remembered by the last load.
    gl_->ActiveTexture(unit);
    gl_->BindTexture(textureTarget_, textureId_);
}

// ---- the bone linker ----------------------------------------------------------------------

void BoneLinker::clear()
{
    head_.clear();
    eyeL_.clear();
    eyeR_.clear();
    mouth_.clear();
}

// readNodeHeirarchy asks this to choose between linker and key frames. One entry in one list is
// enough to make the linker drive the nodes, provided hasSkeleton() holds.
bool BoneLinker::isEmpty() const
{
    return head_.empty() && eyeL_.empty() && eyeR_.empty() && mouth_.empty();
}

namespace {

// Leaves *out alone when the member is missing or is no number, so the caller's default survives.
// Whole numbers are accepted too: 2 is read as 2.0.
bool numberMember(JsonObject* object, const char* key, double* out)
{
    JsonNode* node = json_object_get_member(object, key);
    if (!node || !JSON_NODE_HOLDS_VALUE(node)) {
        return false;
    }
    const GType type = json_node_get_value_type(node);
    if (type != G_TYPE_DOUBLE && type != G_TYPE_INT64) {
        return false;
    }
    *out = json_node_get_double(node);
    return true;
}

// Appends one LinkedBone for each usable entry and skips the others. Member names are put together
// from pose, property and axis, such as "open-rotate-y"; an axis that is not given keeps the
// LinkedBone default.
void readTargets(JsonArray* array, std::vector<LinkedBone>& into)
{
    static const char* axes[3] = {"x", "y", "z"};
    const guint n = json_array_get_length(array);
    for (guint i = 0; i < n; ++i) {
        JsonNode* element = json_array_get_element(array, i);
        if (!JSON_NODE_HOLDS_OBJECT(element)) {
            continue;
        }
        JsonObject* entry = json_node_get_object(element);
        JsonNode* name = json_object_get_member(entry, "bone-name");
        if (!name || !JSON_NODE_HOLDS_VALUE(name) || json_node_get_value_type(name) != G_TYPE_STRING) {
            continue; // an entry without a bone name links nothing
        }
        LinkedBone bone;
        bone.name = json_node_get_string(name);
        for (int a = 0; a < 3; ++a) {
            const std::string axis = axes[a];
            numberMember(entry, ("open-location-" + axis).c_str(), &bone.openLocation[a]);
            numberMember(entry, ("open-rotate-" + axis).c_str(), &bone.openRotation[a]);
            numberMember(entry, ("open-scale-" + axis).c_str(), &bone.openScale[a]);
            numberMember(entry, ("close-location-" + axis).c_str(), &bone.closeLocation[a]);
            numberMember(entry, ("close-rotate-" + axis).c_str(), &bone.closeRotation[a]);
            numberMember(entry, ("close-scale-" + axis).c_str(), &bone.closeScale[a]);
        }
        into.push_back(std::move(bone));
    }
}

} // namespace

// Adds the targets of a JSON text to the lists without clearing them, so the caller clears first
// when it means to replace. True says that the root is an object, even if it names no bone; a text
// that does not parse adds nothing.
bool BoneLinker::read(const char* json)
{
    if (!json) {
        return false;
    }
    JsonParser* parser = json_parser_new();
    bool ok = false;
    if (json_parser_load_from_data(parser, json, -1, nullptr)) {
        JsonNode* root = json_parser_get_root(parser);
        if (root && JSON_NODE_HOLDS_OBJECT(root)) {
            ok = true;
            JsonObject* object = json_node_get_object(root);
            // The list itself is ours and is freed below, but the names in it belong to the JSON
            // object.
            GList* members = json_object_get_members(object);
            for (GList* m = members; m; m = m->next) {
                const char* name = static_cast<const char*>(m->data);
                JsonNode* value = json_object_get_member(object, name);
                if (!value || !JSON_NODE_HOLDS_OBJECT(value)) {
                    continue;
                }
                JsonNode* target = json_object_get_member(json_node_get_object(value), "target");
                if (!target) {
                    continue;
                }
                // Names are matched by prefix, so several members, such as "mouth" and "mouth_2",
                // may feed the same list. A head target is one bone name, whereas the other
                // features take an array of entries with poses.
                if (g_str_has_prefix(name, "head")) {
                    if (JSON_NODE_HOLDS_VALUE(target) && json_node_get_value_type(target) == G_TYPE_STRING) {
                        head_.push_back(json_node_get_string(target));
                    }
                    continue;
                }
                std::vector<LinkedBone>* list = nullptr;
                if (g_str_has_prefix(name, "mouth")) {
                    list = &mouth_;
                } else if (g_str_has_prefix(name, "eye_l")) {
                    list = &eyeL_;
                } else if (g_str_has_prefix(name, "eye_r")) {
                    list = &eyeR_;
                }
                if (list && JSON_NODE_HOLDS_ARRAY(target)) {
                    readTargets(json_node_get_array(target), *list);
                }
            }
            g_list_free(members);
        }
    }
    // The nodes belong to the parser, so none of them may be used after this.
    g_object_unref(parser);
    return ok;
}

// Distance between two points, rounded down to whole pixels. It is an integer square root by
// Newton's method, with the squares taken in 64 bits.
int faceDistance(const FACE_POINT& a, const FACE_POINT& b)
{
    const int64_t dx = int64_t(a.x) - b.x;
    const int64_t dy = int64_t(a.y) - b.y;
    const int64_t n = dx * dx + dy * dy;
    // 0 and 1 are their own roots; for them the first guess n / 2 would be 0 and the loop would
    // divide by it.
    if (n < 2) {
        return int(n);
    }
    int64_t g = n / 2;
    // The guess falls until it stops getting smaller. For n = 25 it goes 12, 7, 5, and the next
    // value, 5 again, ends the loop.
    for (;;) {
        const int64_t next = (n / g + g) / 2;
        if (next >= g) {
            break;
        }
        g = next;
    }
    return int(g);
}

// How far a feature is open, from 0 to 1: its height over its width. A mouth 60 wide and 30 high
// gives 0.5. An eye's ratio is multiplied by 4, so 30 wide and 6 high gives 0.8. Any name but
// "mouth" and "eye_l" is measured at the "eye_r" points. p must hold the full set of landmarks.
float featureOpenness(const char* feature, const FACE_POINT* p)
{
    float width = 0.f, height = 0.f, factor = 1.f;
    if (std::strcmp(feature, "mouth") == 0) {
        width = float(faceDistance(p[48], p[54]));
        height = float(faceDistance(p[51], p[57]));
    } else if (std::strcmp(feature, "eye_l") == 0) {
        width = float(faceDistance(p[42], p[45]));
        height = float(faceDistance(p[44], p[46]));
        factor = 4.f;
    } else {
        width = float(faceDistance(p[36], p[39]));
        height = float(faceDistance(p[37], p[41]));
        factor = 4.f;
    }
    // Both end points coincide: the feature counts as closed rather than dividing by zero.
    if (width == 0.f) {
        return 0.f;
    }
    return std::min(1.f, std::max(0.f, factor * height / width));
}

// ---- key-frame animation ------------------------------------------------------------------

namespace {

// Index of the key that starts the interval around time. With keys at 0, 10 and 20, time 12 gives
// 1. The keys must be in ascending order, because the first later key ends the search.
template <typename Key>
unsigned findKey(float time, const Key* keys, unsigned count)
{
    // With fewer than two keys there is no interval. Callers have to check the count before they
    // read key i + 1.
    if (count < 2) {
        return 0;
    }
    for (unsigned i = 0; i + 1 < count; ++i) {
        if (time < float(keys[i + 1].mTime)) {
            return i;
        }
    }
    return count - 2; // after the last key: the last interval (the factor is clamped)
}

// Share of the interval that has passed: keys at 10 and 20 and time 12 give 0.2. The result stays
// within 0 and 1.
template <typename Key>
float keyFactor(float time, const Key* keys, unsigned i)
{
    const float delta = float(keys[i + 1].mTime - keys[i].mTime);
    // Two keys at the same time would divide by zero; the earlier one is used.
    if (delta == 0.f) {
        return 0.f;
    }
    const float f = std::fabs((time - float(keys[i].mTime)) / delta);
    return std::isfinite(f) ? std::min(f, 1.f) : 0.f;
}

// Linear interpolation between the two keys around time. none is returned for a channel without
// keys, so each caller passes the value that changes nothing.
glm::vec3 interpolateVectors(float time, const aiVectorKey* keys, unsigned count, glm::vec3 none)
{
    if (count == 0) {
        return none;
    }
    if (count == 1) {
        return glm::vec3(keys[0].mValue.x, keys[0].mValue.y, keys[0].mValue.z);
    }
    // Before the first key or from the last one on: that key.
    if (time < float(keys[0].mTime)) {
        return glm::vec3(keys[0].mValue.x, keys[0].mValue.y, keys[0].mValue.z);
    }
    if (time >= float(keys[count - 1].mTime)) {
        const aiVector3D& v = keys[count - 1].mValue;
        return glm::vec3(v.x, v.y, v.z);
    }
    const unsigned i = findKey(time, keys, count);
    // i + 1 exists here: the cases of no key, one key and a time outside the keys have already
    // returned.
    const float f = keyFactor(time, keys, i);
    const aiVector3D a = keys[i].mValue, b = keys[i + 1].mValue;
    return glm::vec3(a.x + f * (b.x - a.x), a.y + f * (b.y - a.y), a.z + f * (b.z - a.z));
}

} // namespace

// This and the two functions below return the lower key of the interval, and 0 when the channel
// has fewer than two keys of that kind.
unsigned findPosition(float time, const aiNodeAnim* channel)
{
    return findKey(time, channel->mPositionKeys, channel->mNumPositionKeys);
}

unsigned findRotation(float time, const aiNodeAnim* channel)
{
    return findKey(time, channel->mRotationKeys, channel->mNumRotationKeys);
}

unsigned findScaling(float time, const aiNodeAnim* channel)
{
    return findKey(time, channel->mScalingKeys, channel->mNumScalingKeys);
}

glm::vec3 calcInterpolatedPosition(float time, const aiNodeAnim* channel)
{
    return interpolateVectors(time, channel->mPositionKeys, channel->mNumPositionKeys, glm::vec3(0.f));
}

// The fallback is 1, not 0, since a scale of 0 would collapse the node and its children.
glm::vec3 calcInterpolatedScaling(float time, const aiNodeAnim* channel)
{
    return interpolateVectors(time, channel->mScalingKeys, channel->mNumScalingKeys, glm::vec3(1.f));
}

// Spherical interpolation between the two rotation keys around time, with the first or last key
// held outside their range. glm::quat takes w first, so the component order matters wherever one
// is built.
glm::quat calcInterpolatedRotation(float time, const aiNodeAnim* channel)
{
    const unsigned count = channel->mNumRotationKeys;
    const aiQuatKey* keys = channel->mRotationKeys;
    if (count == 0) {
        // No keys: the identity rotation.
        return glm::quat(1.f, 0.f, 0.f, 0.f);
    }
    if (count == 1 || time < float(keys[0].mTime)) {
        return glm::quat(keys[0].mValue.w, keys[0].mValue.x, keys[0].mValue.y, keys[0].mValue.z);
    }
    if (time >= float(keys[count - 1].mTime)) {
        const aiQuaternion& q = keys[count - 1].mValue;
        return glm::quat(q.w, q.x, q.y, q.z);
    }
    const unsigned i = findKey(time, keys, count);
    const float f = keyFactor(time, keys, i);
    const aiQuaternion& p = keys[i].mValue;
    aiQuaternion q = keys[i + 1].mValue;
    float c = p.w * q.w + p.x * q.x + p.y * q.y + p.z * q.z;
    // A quaternion and its negative are the same rotation. Turning one round when the dot product
    // is negative makes the blend take the shorter way.
    if (c < 0.f) {
        c = -c;
        q = aiQuaternion(-q.w, -q.x, -q.y, -q.z);
    }
    float a = 1.f - f, b = f;
    // For nearly equal rotations sin(omega) approaches zero and the division would become
    // unstable, so the plain linear weights from above are kept.
    if (1.f - c > 0.0001f) {
        const float omega = std::acos(std::min(c, 1.f));
        a = std::sin((1.f - f) * omega) / std::sin(omega);
        b = std::sin(f * omega) / std::sin(omega);
    }
    glm::quat r(a * p.w + b * q.w, a * p.x + b * q.x, a * p.y + b * q.y, a * p.z + b * q.z);
    // Brings the result back to length 1, because the linear weights give a slightly shorter
    // quaternion and mat4_cast expects a unit one. A zero length is left alone to avoid the
    // division.
    const float length = std::sqrt(r.w * r.w + r.x * r.x + r.y * r.y + r.z * r.z);
    if (length != 0.f) {
        r = glm::quat(r.w / length, r.x / length, r.y / length, r.z / length);
    }
    return r;
}

// Turns elapsed time into a looping position in ticks. The loop is as long as the last position
// key of the first channel, not the animation's own duration field. At 25 ticks a second and a
// last key at 50, 3000 ms are 75 ticks, which wrap to 25.
float animationTicks(const aiAnimation* animation, int64_t elapsedMs)
{
    if (!animation || animation->mNumChannels == 0 || animation->mChannels[0]->mNumPositionKeys == 0) {
        return 0.f;
    }
    const aiNodeAnim* first = animation->mChannels[0];
    const float duration = float(first->mPositionKeys[first->mNumPositionKeys - 1].mTime);
    // Written as a negation so that a NaN duration is caught as well.
    if (!(duration > 0.f)) {
        return 0.f; // nothing to loop over
    }
    // A file may leave the rate at 0, meaning not given; 25 ticks a second are assumed then.
    const float rate = animation->mTicksPerSecond != 0.0 ? float(animation->mTicksPerSecond) : 25.f;
    return std::fmod(float(elapsedMs) / 1000.f * rate, duration);
}

// ---- the model ----------------------------------------------------------------------------

GstVexaObjModel::GstVexaObjModel(const GstGLFuncs* gl) : gl_(gl), importer_(std::make_unique<Assimp::Importer>()) {}

GstVexaObjModel::~GstVexaObjModel()
{
    // Releases GL objects, so the context must be current when a model is destroyed.
    clear();
}

// Returns the model to its empty state. The scene pointer and the path of the default picture are
// not touched: loadModel handles the first itself and still needs the second.
void GstVexaObjModel::clear()
{
    textures_.clear(); // each deletes its GL texture
    meshes_.clear();   // each deletes its buffers and vertex array
    boneMapping_.clear();
    bones_.clear();
    boneLinker_.clear();
    lastLinkerText_.clear();
    hasLinkerText_ = false;
    startTime_ = 0;
    currentMesh_ = -1;
    boundsMin_ = boundsMax_ = centre_ = glm::vec3(0.f);
    modelWidth_ = modelHeight_ = 0.f;
    rotationCorrection_ = glm::vec3(0.f);
}

// Replaces the current model with the one at path. The default picture must be set before this
// call, because materials may fall back on it. The bone linker must be set after it, because
// clear() drops the linker too.
bool GstVexaObjModel::loadModel(const char* path)
{
    if (!gl_) {
        std::fprintf(stderr, "Please set GLFuncs first.\n");
        return false;
    }
    if (!path) {
        std::fprintf(stderr, "Please set file path first.\n");
        return false;
    }
    clear();
    std::fprintf(stderr, "Loading OBJ file %s...", path);
    // Triangulation splits polygons into triangles, and normals are computed where the file has
    // none. The importer owns the returned scene, so scene_ is never deleted here.
    scene_ = importer_->ReadFile(path, aiProcess_Triangulate | aiProcess_GenSmoothNormals);
    // Assimp can return a scene that it marks as incomplete; that counts as a failure like no
    // scene at all.
    if (!scene_ || (scene_->mFlags & AI_SCENE_FLAGS_INCOMPLETE) || !scene_->mRootNode) {
        std::fprintf(stderr, "Error parsing '%s': '%s'\n", path, importer_->GetErrorString());
        clear();
        scene_ = nullptr;
        return false;
    }
    // The bounds start from the first vertex: a scene without one is no model.
    if (scene_->mNumMeshes == 0 || !scene_->mMeshes[0] || scene_->mMeshes[0]->mNumVertices == 0) {
        std::fprintf(stderr, "Error parsing '%s': '%s'\n", path, "no mesh with vertices");
        clear();
        scene_ = nullptr;
        return false;
    }
    // Kept for readNodeHeirarchy, which uses it to take the root's own transform out of the final
    // bone matrices.
    globalInverseTransform_ = glm::inverse(toGlm(scene_->mRootNode->mTransformation));
    const aiVector3D& first = scene_->mMeshes[0]->mVertices[0];
    // Starting from a real vertex rather than 0 matters for a model away from the origin: x from 5
    // to 7 gives a width of 2, not 7. Depth is left at 0, as only x and y are measured.
    boundsMin_ = boundsMax_ = glm::vec3(first.x, first.y, 0.f);
    if (!initFromScene(path)) {
        clear();
        return false;
    }
    // Taken after the upload, so the time spent loading does not count as animation time.
    startTime_ = nowMs();
    return true;
}

// Builds everything from the parsed scene in a fixed order: mesh offsets, bone table, vertex
// upload, materials. Each step uses what the one before has filled in.
bool GstVexaObjModel::initFromScene(const char* path)
{
    meshes_.clear();
    for (unsigned i = 0; i < scene_->mNumMeshes; ++i) {
        meshes_.push_back(std::make_unique<Mesh>());
    }
    textures_.clear();
    // One slot for each material, null until initMaterials fills it. A mesh's material index is
    // used directly as the index here.
    textures_.resize(scene_->mNumMaterials);
    unsigned vertices = 0, indices = 0;
    for (unsigned i = 0; i < scene_->mNumMeshes; ++i) {
        const aiMesh* mesh = scene_->mMeshes[i];
        // Offsets run across the whole scene: meshes of 100 and 50 vertices start at 0 and 100 and
        // share a bone table of 150 entries. A null mesh counts as empty, which keeps the mesh
        // numbers in step with the scene.
        meshes_[i]->baseVertex = vertices;
        meshes_[i]->numVertices = mesh ? mesh->mNumVertices : 0;
        meshes_[i]->baseIndex = indices;
        // Provisional: initMesh lowers it when it leaves faces out.
        meshes_[i]->numIndices = mesh ? 3 * mesh->mNumFaces : 0;
        vertices += meshes_[i]->numVertices;
        indices += meshes_[i]->numIndices;
    }
    std::vector<VertexBoneData> table(vertices);
    // Must come before initMesh, which copies the finished weights into the vertices it uploads.
    loadBones(table);
    for (unsigned i = 0; i < scene_->mNumMeshes; ++i) {
        if (scene_->mMeshes[i]) {
            initMesh(i, scene_->mMeshes[i], table);
        }
    }
    // Valid only now that each mesh has widened the bounds.
    centre_ = (boundsMin_ + boundsMax_) / 2.f;
    modelWidth_ = boundsMax_.x - boundsMin_.x;
    modelHeight_ = boundsMax_.y - boundsMin_.y;
    return initMaterials(path);
}

// Numbers the bones and records for each vertex which bones move it. Bones are known by name, so
// one that appears in several meshes keeps a single number and the offset matrix of its first
// appearance.
void GstVexaObjModel::loadBones(std::vector<VertexBoneData>& table)
{
    for (unsigned m = 0; m < scene_->mNumMeshes; ++m) {
        const aiMesh* mesh = scene_->mMeshes[m];
        if (!mesh) {
            continue;
        }
        for (unsigned b = 0; b < mesh->mNumBones; ++b) {
            const aiBone* bone = mesh->mBones[b];
            const std::string name = bone->mName.C_Str();
            unsigned index = 0;
            auto found = boneMapping_.find(name);
            if (found != boneMapping_.end()) {
                index = found->second;
            } else {
                // The next free number. The map and bones_ grow together, so this is also the
                // position of the matrices pushed below.
                index = unsigned(boneMapping_.size());
                BoneMatrices matrices;
                matrices.offsetMatrix = toGlm(bone->mOffsetMatrix);
                bones_.push_back(matrices);
                boneMapping_[name] = index;
            }
            for (unsigned w = 0; w < bone->mNumWeights; ++w) {
                const aiVertexWeight& weight = bone->mWeights[w];
                if (weight.mVertexId >= mesh->mNumVertices) {
                    continue; // names no vertex of this mesh
                }
                // Weights count vertices within their own mesh; the base makes that a position in
                // the shared table. Vertex 3 of a mesh that starts at 100 is entry 103.
                table[meshes_[m]->baseVertex + weight.mVertexId].addBoneData(index, weight.mWeight);
            }
        }
    }
}

// Builds the interleaved vertices and the index list of one mesh, widens the model's bounds and
// uploads both lists. Only first-set texture coordinates are used.
void GstVexaObjModel::initMesh(unsigned index, const aiMesh* mesh, const std::vector<VertexBoneData>& table)
{
    Mesh& target = *meshes_[index];
    target.materialIndex = mesh->mMaterialIndex;
    std::vector<Vertex> vertices(mesh->mNumVertices);
    for (unsigned v = 0; v < mesh->mNumVertices; ++v) {
        Vertex& out = vertices[v];
        const aiVector3D& p = mesh->mVertices[v];
        out.position = glm::vec3(p.x, p.y, p.z);
        // Texture coordinates and normals are optional in Assimp; without them the Vertex defaults
        // stay.
        if (mesh->mTextureCoords[0]) {
            out.uv = glm::vec2(mesh->mTextureCoords[0][v].x, mesh->mTextureCoords[0][v].y);
        }
        if (mesh->mNormals) {
            out.normal = glm::vec3(mesh->mNormals[v].x, mesh->mNormals[v].y, mesh->mNormals[v].z);
        }
        const VertexBoneData& bones = table[target.baseVertex + v];
        std::memcpy(out.boneIds, bones.ids, sizeof out.boneIds);
        std::memcpy(out.boneWeights, bones.weights, sizeof out.boneWeights);
        // Bounds are taken from the vertices as stored, before any bone or node transform.
        boundsMin_.x = std::min(boundsMin_.x, p.x);
        boundsMin_.y = std::min(boundsMin_.y, p.y);
        boundsMax_.x = std::max(boundsMax_.x, p.x);
        boundsMax_.y = std::max(boundsMax_.y, p.y);
    }
    std::vector<uint32_t> indices;
    indices.reserve(size_t(mesh->mNumFaces) * 3);
    for (unsigned f = 0; f < mesh->mNumFaces; ++f) {
        const aiFace& face = mesh->mFaces[f];
        // Points and lines are not drawn; indices outside the mesh are not used.
        if (face.mNumIndices < 3 || face.mIndices[0] >= mesh->mNumVertices || face.mIndices[1] >= mesh->mNumVertices
            || face.mIndices[2] >= mesh->mNumVertices) {
            continue;
        }
        indices.insert(indices.end(), face.mIndices, face.mIndices + 3);
    }
    // Set to what was really kept, as transfer compares the count and draw uses it. Of 10 faces
    // with 2 left out, 24 indices remain.
    target.numIndices = unsigned(indices.size());
    target.transfer(gl_, vertices, indices);
    // Leaves the last mesh loaded as current until bind chooses another.
    currentMesh_ = int(index);
}

// Gives each material a texture from the first source that works: its diffuse picture, its diffuse
// colour, then the default picture. If even the last fails, the result is false and loadModel
// gives up the whole model.
bool GstVexaObjModel::initMaterials(const std::string& path)
{
    const size_t slash = path.rfind('/');
    // Keeps the slash, so a texture name can be appended directly: "models/cat/cat.obj" gives
    // "models/cat/". A bare file name means the current folder.
    const std::string folder = slash == std::string::npos ? "./" : path.substr(0, slash + 1);
    for (unsigned i = 0; i < scene_->mNumMaterials; ++i) {
        const aiMaterial* material = scene_->mMaterials[i];
        textures_[i] = std::make_unique<Texture>(gl_);
        Texture& texture = *textures_[i];
        if (setTextureByUvmap(folder, material, texture) || setTextureByColor(material, texture)) {
            continue;
        }
        std::fprintf(stderr, "Error loading texture from material\n");
        if (!texture.loadFromFile(GL_TEXTURE_2D, defaultUvmap_)) {
            std::fprintf(stderr, "Error loading 'default_uvmap'\n");
            textures_[i].reset();
            return false;
        }
    }
    return true;
}

// Uses the material's first diffuse picture, either embedded in the model file or beside it. False
// means that the caller should try the next source.
bool GstVexaObjModel::setTextureByUvmap(const std::string& folder, const aiMaterial* material, Texture& texture)
{
    if (material->GetTextureCount(aiTextureType_DIFFUSE) == 0) {
        return false;
    }
    aiString name;
    const aiReturn result = material->GetTexture(aiTextureType_DIFFUSE, 0, &name);
    if (result != AI_SUCCESS) {
        std::fprintf(stderr, "get_diffuse failed(error code: %d)\n", int(result));
        return false;
    }
    const std::string texturePath = name.C_Str();
    const std::string full = folder + texturePath;
    std::fprintf(stderr, "Loading texture '%s'\n", full.c_str());
    // Embedded pictures are looked up first, since their names need not be file paths.
    const aiTexture* embedded = scene_->GetEmbeddedTexture(name.C_Str());
    if (embedded) {
        // In Assimp a height of 0 means that the data is a compressed picture file and the width
        // is its size in bytes. Otherwise the data is plain texels stored as B, G, R, A.
        if (embedded->mHeight == 0) {
            int width = 0, height = 0, channels = 0;
            unsigned char* pixels = stbi_load_from_memory(reinterpret_cast<const unsigned char*>(embedded->pcData),
                                                          int(embedded->mWidth), &width, &height, &channels, 3);
            if (!pixels) {
                return false;
            }
            // Same row order as readImage gives for files, so both kinds fit the same texture
            // coordinates.
            flipRows(pixels, width, height, 3);
            const bool ok = texture.loadFromData(GL_TEXTURE_2D, width, height, pixels, GL_RGB);
            stbi_image_free(pixels);
            return ok;
        }
        return texture.loadFromData(GL_TEXTURE_2D, int(embedded->mWidth), int(embedded->mHeight),
                                    reinterpret_cast<const unsigned char*>(embedded->pcData), GL_BGRA);
    }
    // Texture files come from downloaded effect packs: only inside the model's folder.
    if (!insideFolder(texturePath)) {
        std::fprintf(stderr, "Texture path leaves the model folder: '%s'\n", texturePath.c_str());
        return false;
    }
    return texture.loadFromFile(GL_TEXTURE_2D, full);
}

// Makes a texture of a single pixel from the diffuse colour, so a plain coloured material is drawn
// by the same path as one with a picture.
bool GstVexaObjModel::setTextureByColor(const aiMaterial* material, Texture& texture)
{
    aiColor3D colour;
    const aiReturn result = material->Get(AI_MATKEY_COLOR_DIFFUSE, colour);
    if (result != AI_SUCCESS) {
        std::fprintf(stderr, "get_color failed(error code: %d)\n", int(result));
        return false;
    }
    // Maps 0..1 to 0..255, cut down and limited at both ends: 0.5 gives 127, and 1.2 gives 255
    // instead of wrapping round.
    auto byte = [](float v) {
        const float scaled = v * 255.f;
        return uint8_t(scaled <= 0.f ? 0 : scaled >= 255.f ? 255 : int(scaled));
    };
    const unsigned char pixel[3] = {byte(colour.r), byte(colour.g), byte(colour.b)};
    std::fprintf(stderr, "Loading texture R:%02hx G:%02hx B:%02hx\n", (unsigned short)pixel[0],
                 (unsigned short)pixel[1], (unsigned short)pixel[2]);
    return texture.loadFromData(GL_TEXTURE_2D, 1, 1, pixel, GL_RGB);
}

// Brings the model to a common place and size. glm multiplies on the right, so a vertex meets
// these steps from the bottom up: it is centred, scaled, then turned about z, y and x. The scale
// makes the width 2, from -1 to 1: a width of 4 gives 0.5.
glm::mat4 GstVexaObjModel::getNormalizationMatrix() const
{
    glm::mat4 m(1.f);
    // A model without width cannot be scaled to 2; the identity avoids dividing by zero.
    if (modelWidth_ == 0.f) {
        return m;
    }
    const float s = 1.f / (modelWidth_ * 0.5f);
    // The extra half turn about x reverses y and z, which puts the model upright where y grows
    // downwards.
    m = glm::rotate(m, (rotationCorrection_.x + 180.f) * kDegrees, glm::vec3(1, 0, 0));
    m = glm::rotate(m, rotationCorrection_.y * kDegrees, glm::vec3(0, 1, 0));
    m = glm::rotate(m, rotationCorrection_.z * kDegrees, glm::vec3(0, 0, 1));
    m = glm::scale(m, glm::vec3(s));
    m = glm::translate(m, -centre_);
    return m;
}

// Describes the Vertex layout to the shader for the mesh's vertex buffer. A negative location
// means that the program does not have the attribute, and it is skipped.
void GstVexaObjModel::linkAttribute(Mesh* mesh, int position, int uv, int normal, int boneIds, int boneWeights)
{
    const int locations[5] = {position, uv, normal, boneIds, boneWeights};
    for (int location : locations) {
        if (location >= 0) {
            gl_->EnableVertexAttribArray(GLuint(location));
        }
    }
    // Must be bound before the pointers are set, because glVertexAttribPointer takes the buffer
    // bound at that moment.
    gl_->BindBuffer(GL_ARRAY_BUFFER, mesh->vbo);
    // Offsets follow the members of Vertex: 12 bytes of position, 8 of uv, 12 of normal, 4 of bone
    // ids, then the weights. A change to Vertex has to be repeated here.
    const struct {
        int location, size;
        GLenum type;
        size_t offset;
    } layout[5] = {{position, 3, GL_FLOAT, 0},
                   {uv, 2, GL_FLOAT, 12},
                   {normal, 3, GL_FLOAT, 20},
                   {boneIds, 4, GL_UNSIGNED_BYTE, 32},
                   {boneWeights, 4, GL_FLOAT, 36}};
    for (const auto& a : layout) {
        if (a.location >= 0) {
            // GL_FALSE hands the bone ids over as 0 to 255; normalising would squeeze them into 0
            // to 1 and spoil them as indices.
            gl_->VertexAttribPointer(GLuint(a.location), a.size, a.type, GL_FALSE, GLsizei(sizeof(Vertex)),
                                     reinterpret_cast<void*>(a.offset));
        }
    }
}

// Makes one mesh current for draw, with its attributes, indices and texture. A number out of range
// changes nothing, so the mesh bound before stays current.
void GstVexaObjModel::bind(int mesh, int position, int uv, int normal, int boneIds, int boneWeights)
{
    if (!gl_ || mesh < 0 || mesh >= int(meshes_.size())) {
        return;
    }
    Mesh& m = *meshes_[size_t(mesh)];
    // Bound first, so that the attribute and element buffer settings below are recorded in this
    // mesh's array and not in another one.
    if (m.vao != ~0u && gl_->BindVertexArray) {
        gl_->BindVertexArray(m.vao);
    }
    linkAttribute(&m, position, uv, normal, boneIds, boneWeights);
    gl_->BindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ebo);
    // A mesh without a usable material keeps whatever texture is bound at the time.
    if (m.materialIndex < textures_.size() && textures_[m.materialIndex]) {
        textures_[m.materialIndex]->bind(GL_TEXTURE0);
    }
    currentMesh_ = mesh;
}

void GstVexaObjModel::draw()
{
    if (currentMesh_ < 0 || currentMesh_ >= int(meshes_.size()) || !gl_) {
        return;
    }
    // The null pointer is an offset of 0 into the bound element buffer. Each mesh has its own
    // buffers, so its indices start there; bind must have run before.
    gl_->DrawElements(GL_TRIANGLES, GLsizei(meshes_[size_t(currentMesh_)]->numIndices), GL_UNSIGNED_INT, nullptr);
}

void GstVexaObjModel::print() const
{
    const std::string line(60, '=');
    std::fprintf(stderr, "%s\n", line.c_str());
    // The z values come out as 0, since loading measures only x and y.
    std::fprintf(stderr, "model vertex_LB: vec3(%f, %f, %f)\n", boundsMin_.x, boundsMin_.y, boundsMin_.z);
    std::fprintf(stderr, "model vertex_RT: vec3(%f, %f, %f)\n", boundsMax_.x, boundsMax_.y, boundsMax_.z);
    std::fprintf(stderr, "model vertex_center: vec3(%f, %f, %f)\n", centre_.x, centre_.y, centre_.z);
    std::fprintf(stderr, "model width: %f\n", modelWidth_);
    std::fprintf(stderr, "model height: %f\n", modelHeight_);
    std::fprintf(stderr, "model normalization scale: %f\n", modelWidth_ != 0.f ? 1.f / (modelWidth_ * 0.5f) : 0.f);
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stdout);
}

// ---- skeleton -----------------------------------------------------------------------------

void GstVexaObjModel::setBoneLinker(const char* json)
{
    // Null leaves the current linker as it is instead of removing it.
    if (!json) {
        return;
    }
    // Handed over again on every frame: the same text changes nothing, another one replaces.
    if (hasLinkerText_ && lastLinkerText_ == json) {
        return;
    }
    boneLinker_.clear();
    // The text is remembered below even when it cannot be parsed, so a bad one is tried once and
    // not on every frame.
    boneLinker_.read(json);
    lastLinkerText_ = json;
    hasLinkerText_ = true;
}

void GstVexaObjModel::boneTransform(std::vector<glm::mat4>& matrices, const FACE_POINT* points,
                                    const GstVexaFaceInfo& info)
{
    // Animation time counts from the end of loadModel.
    boneTransformAt(matrices, points, info, nowMs() - startTime_);
}

// Writes one matrix for each bone, in the order of the bone numbers stored in the vertices, so the
// list can be indexed by them. The time is passed in, which makes the pose depend only on the
// arguments and the model.
void GstVexaObjModel::boneTransformAt(std::vector<glm::mat4>& matrices, const FACE_POINT* points,
                                      const GstVexaFaceInfo& info, int64_t elapsedMs)
{
    if (scene_ && scene_->mRootNode && !meshes_.empty()) {
        // Only the first animation is played; without one the time is 0.
        const float time = scene_->mNumAnimations > 0 ? animationTicks(scene_->mAnimations[0], elapsedMs) : 0.f;
        readNodeHeirarchy(points, info, time, scene_->mRootNode, glm::mat4(1.f));
    }
    matrices.resize(bones_.size());
    for (size_t i = 0; i < bones_.size(); ++i) {
        matrices[i] = bones_[i].finalTransform;
    }
}

// Poses one node, then its children with the result as their parent. points may be null, which
// leaves the linked mouth and eyes in their closed pose.
void GstVexaObjModel::readNodeHeirarchy(const FACE_POINT* points, const GstVexaFaceInfo& info, float time,
                                        const aiNode* node, const glm::mat4& parent)
{
    const std::string name = node->mName.C_Str();
    glm::mat4 local = toGlm(node->mTransformation);
    const aiNodeAnim* channel = nullptr;
    if (scene_->mNumAnimations > 0) {
        const aiAnimation* animation = scene_->mAnimations[0];
        // Channels are tied to nodes by name; the first match counts.
        for (unsigned i = 0; i < animation->mNumChannels; ++i) {
            if (name == animation->mChannels[i]->mNodeName.C_Str()) {
                channel = animation->mChannels[i];
                break;
            }
        }
    }
    // The linker takes precedence over key frames. A node that neither names keeps the transform
    // from the file.
    if (!boneLinker_.isEmpty() && hasSkeleton()) {
        moveBoneByLinker(name, points, info, local);
    } else if (channel) {
        moveBoneByAnimation(time, channel, local);
    }
    const glm::mat4 global = parent * local;
    auto bone = boneMapping_.find(name);
    if (bone != boneMapping_.end()) {
        // Read from the right: the offset takes a vertex from mesh to bone space, the global
        // transform puts it at the bone's new place, and the inverse removes the root's transform.
        bones_[bone->second].finalTransform = globalInverseTransform_ * global * bones_[bone->second].offsetMatrix;
    }
    // Nodes that are no bones are walked as well, because their transforms still carry the bones
    // below them.
    for (unsigned i = 0; i < node->mNumChildren; ++i) {
        readNodeHeirarchy(points, info, time, node->mChildren[i], global);
    }
}

// Adds the face's pose to a node's own transform. Head targets are looked at first, then mouth,
// left eye and right eye, and the first entry with the name ends the search, so a bone follows a
// single feature.
void GstVexaObjModel::moveBoneByLinker(const std::string& name, const FACE_POINT* points,
                                       const GstVexaFaceInfo& info, glm::mat4& local) const
{
    for (const std::string& head : boneLinker_.headTargets()) {
        if (head == name) {
            // The head follows the three rotations of the face record, given in degrees.
            // Multiplying on the right turns the bone about its own axes, in the order x, y, z.
            local = glm::rotate(local, info.angle_x * kDegrees, glm::vec3(1, 0, 0));
            local = glm::rotate(local, info.angle_y * kDegrees, glm::vec3(0, 1, 0));
            local = glm::rotate(local, info.angle_z * kDegrees, glm::vec3(0, 0, 1));
            return;
        }
    }
    const struct {
        const std::vector<LinkedBone>* list;
        const char* feature;
    } lists[3] = {{&boneLinker_.mouth(), "mouth"}, {&boneLinker_.eyeL(), "eye_l"}, {&boneLinker_.eyeR(), "eye_r"}};
    for (const auto& l : lists) {
        for (const LinkedBone& bone : *l.list) {
            if (bone.name != name) {
                continue;
            }
            // Without landmarks the openness is 0, the closed pose.
            const float r = points ? featureOpenness(l.feature, points) : 0.f;
            float v[9];
            const double* open[3] = {bone.openLocation, bone.openRotation, bone.openScale};
            const double* close[3] = {bone.closeLocation, bone.closeRotation, bone.closeScale};
            for (int k = 0; k < 3; ++k) {
                for (int a = 0; a < 3; ++a) {
                    // Fills location in v[0..2], rotation in v[3..5] and scale in v[6..8]. Each
                    // value lies between the closed and the open pose: closed 0, open 20 and
                    // openness 0.5 give 10.
                    v[k * 3 + a] = float(close[k][a]) + float(open[k][a] - close[k][a]) * r;
                }
            }
            local = glm::translate(local, glm::vec3(v[0], v[1], v[2]));
            local = glm::rotate(local, v[3] * kDegrees, glm::vec3(1, 0, 0));
            local = glm::rotate(local, v[4] * kDegrees, glm::vec3(0, 1, 0));
            local = glm::rotate(local, v[5] * kDegrees, glm::vec3(0, 0, 1));
            local = glm::scale(local, glm::vec3(v[6], v[7], v[8]));
            return;
        }
    }
}

void GstVexaObjModel::moveBoneByAnimation(float time, const aiNodeAnim* channel, glm::mat4& local) const
{
    const glm::vec3 scaling = calcInterpolatedScaling(time, channel);
    const glm::quat rotation = calcInterpolatedRotation(time, channel);
    const glm::vec3 position = calcInterpolatedPosition(time, channel);
    // Replaces the node's transform instead of adding to it, since key frames hold the complete
    // local pose. A vertex is scaled first, then turned, then moved.
    local = glm::translate(glm::mat4(1.f), position) * glm::mat4_cast(rotation) * glm::scale(glm::mat4(1.f), scaling);
}

// ---- the cache ----------------------------------------------------------------------------

GstVexaObjModel* GstVexaObjModelQueue::findModel(const std::string& path)
{
    // The returned pointer still belongs to the cache and lasts only until addModel drops that
    // entry.
    auto found = models_.find(path);
    return found == models_.end() ? nullptr : found->second.get();
}

// Loads a model and keeps it under its path. The cache owns it, and the caller gets a plain
// pointer. Null means a missing argument, a path already held or a failed load.
GstVexaObjModel* GstVexaObjModelQueue::addModel(const GstGLFuncs* gl, const char* path, const char* uvmap,
                                                const char* boneLinkerJson)
{
    if (!gl || !path || !uvmap) {
        return nullptr;
    }
    // The dropped model is destroyed at once with its GL objects, so this needs the GL context,
    // and earlier pointers to that model become invalid.
    if (int(models_.size()) >= capacity_) {
        models_.erase(models_.begin()); // the path first in byte order
    }
    // A path already in the cache is not loaded again; findModel returns that one.
    if (models_.count(path)) {
        return nullptr;
    }
    auto model = std::make_unique<GstVexaObjModel>(gl);
    // The order matters: loadModel may need the default picture, and it clears any bone linker set
    // before it.
    model->setDefaultUvmap(uvmap);
    if (!model->loadModel(path)) {
        return nullptr;
    }
    if (boneLinkerJson) {
        model->setBoneLinker(boneLinkerJson);
    }
    GstVexaObjModel* out = model.get();
    models_[path] = std::move(model);
    return out;
}

} // namespace glowfilter
