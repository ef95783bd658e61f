// 3D face-effect models of the glowfilter element: a model file read by assimp into GL vertex
// and index buffers with one texture per material (stb_image for image files), its skeleton
// (bones, per-vertex weights), the normalisation that centres and scales it, the bone linker
// that poses head, eye and mouth bones from the face, and the key-frame animation of the file.
// Everything runs on the element's GL thread through the context's GL function table; failures
// give false or null and one line on standard error.
#pragma once

#include <gst/gl/gl.h>
#include <gst/gl/gstglfuncs.h>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "gstvexaeffect.h"

struct aiScene;
struct aiNode;
struct aiNodeAnim;
struct aiAnimation;
struct aiMaterial;
struct aiMesh;
namespace Assimp {
class Importer;
}

namespace glowfilter {

// The shader's bone-matrix array holds this many bones: higher ids are not bound.
constexpr unsigned kMaxBones = 253;

#pragma pack(push, 1)
struct Vertex {
    glm::vec3 position{0.f};
    glm::vec2 uv{0.f};
    glm::vec3 normal{0.f};
    uint8_t boneIds[4] = {0, 0, 0, 0};
    float boneWeights[4] = {0.f, 0.f, 0.f, 0.f};
};
#pragma pack(pop)
static_assert(sizeof(Vertex) == 52, "vertex layout of the GL buffer");

struct VertexBoneData {
    uint8_t ids[4] = {0, 0, 0, 0};
    float weights[4] = {0.f, 0.f, 0.f, 0.f};
    // Takes the first free slot; a fifth influence adds its weight to slot 0. Bone ids the
    // shader cannot hold are reported and left out.
    void addBoneData(unsigned boneId, float weight);
};

struct Mesh {
    GLuint vao = ~0u, vbo = ~0u, ebo = ~0u;
    unsigned baseVertex = 0, numVertices = 0, baseIndex = 0, numIndices = 0;
    unsigned materialIndex = ~0u;
    const GstGLFuncs* gl = nullptr;
    bool transfer(const GstGLFuncs* funcs, const std::vector<Vertex>& vertices, const std::vector<uint32_t>& indices);
    Mesh() = default;
    Mesh(const Mesh&) = delete;
    Mesh& operator=(const Mesh&) = delete;
    ~Mesh();
};

struct BoneMatrices {
    glm::mat4 offsetMatrix{0.f};
    glm::mat4 finalTransform{0.f};
};

class Texture {
public:
    explicit Texture(const GstGLFuncs* gl);
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;
    ~Texture(); // deletes its GL texture (GL thread)
    void setGLFuncs(const GstGLFuncs* gl) { gl_ = gl; }
    bool loadFromFile(unsigned target, const std::string& path);
    bool loadFromData(unsigned target, int width, int height, const unsigned char* pixels, unsigned format);
    void bind(unsigned unit);
    bool isReady();
    // Decodes an image file to RGB rows, bottom row first; the pixels are the caller's (free()).
    static bool readImage(const std::string& path, int* width, int* height, unsigned char** pixels);
    // An uncompressed 24-bit BMP as stored; the pixels are the caller's (free()).
    static bool readBMP(const std::string& path, int* width, int* height, unsigned char** pixels);
    unsigned id() const { return textureId_; }

private:
    const GstGLFuncs* gl_ = nullptr;
    std::string fileName_;
    unsigned textureTarget_ = 0;
    unsigned textureId_ = 0;
};

struct LinkedBone {
    std::string name;
    double openLocation[3] = {0, 0, 0}, openRotation[3] = {0, 0, 0}, openScale[3] = {1, 1, 1};
    double closeLocation[3] = {0, 0, 0}, closeRotation[3] = {0, 0, 0}, closeScale[3] = {1, 1, 1};
};

class BoneLinker {
public:
    void clear();
    bool isEmpty() const;
    // Reads a bone-linker JSON text, appending; false when it does not parse as an object.
    bool read(const char* json);
    const std::vector<std::string>& headTargets() const { return head_; }
    const std::vector<LinkedBone>& eyeL() const { return eyeL_; }
    const std::vector<LinkedBone>& eyeR() const { return eyeR_; }
    const std::vector<LinkedBone>& mouth() const { return mouth_; }

private:
    std::vector<std::string> head_;
    std::vector<LinkedBone> eyeL_, eyeR_, mouth_;
};

// Integer square root of a squared distance (whole pixels).
int faceDistance(const FACE_POINT& a, const FACE_POINT& b);
// How far open a feature is, 0 (closed) to 1, from the face points: "mouth", "eye_l", "eye_r".
float featureOpenness(const char* feature, const FACE_POINT* points);

// Key lookups and interpolation of an animation channel, clamped to its first and last keys.
unsigned findPosition(float time, const aiNodeAnim* channel);
unsigned findRotation(float time, const aiNodeAnim* channel);
unsigned findScaling(float time, const aiNodeAnim* channel);
glm::vec3 calcInterpolatedPosition(float time, const aiNodeAnim* channel);
glm::vec3 calcInterpolatedScaling(float time, const aiNodeAnim* channel);
glm::quat calcInterpolatedRotation(float time, const aiNodeAnim* channel);
// Time in ticks of an animation elapsedMs after loading: it loops over the last position key
// of its first channel at its tick rate (25 when the file gives none).
float animationTicks(const aiAnimation* animation, int64_t elapsedMs);

class GstVexaObjModel {
public:
    explicit GstVexaObjModel(const GstGLFuncs* gl);
    GstVexaObjModel(const GstVexaObjModel&) = delete;
    GstVexaObjModel& operator=(const GstVexaObjModel&) = delete;
    ~GstVexaObjModel();

    void setGLFuncs(const GstGLFuncs* gl) { gl_ = gl; }
    void setDefaultUvmap(const std::string& path) { defaultUvmap_ = path; }
    void setRotationCorrection(float x, float y, float z) { rotationCorrection_ = glm::vec3(x, y, z); }
    bool loadModel(const char* path);
    void clear();
    int getMeshesSize() const { return int(meshes_.size()); }
    bool hasSkeleton() const { return !bones_.empty(); }
    glm::mat4 getNormalizationMatrix() const;
    void bind(int mesh, int position, int uv, int normal, int boneIds, int boneWeights);
    void linkAttribute(Mesh* mesh, int position, int uv, int normal, int boneIds, int boneWeights);
    void draw();
    void print() const;

    // Skeleton.
    void setBoneLinker(const char* json);
    bool skeletonLinked() const { return !boneLinker_.isEmpty() && hasSkeleton(); }
    void boneTransform(std::vector<glm::mat4>& matrices, const FACE_POINT* points, const GstVexaFaceInfo& info);
    // The same at a given time after loading.
    void boneTransformAt(std::vector<glm::mat4>& matrices, const FACE_POINT* points, const GstVexaFaceInfo& info,
                         int64_t elapsedMs);

    // Read access for the render pass and the tests.
    glm::vec3 boundsMin() const { return boundsMin_; }
    glm::vec3 boundsMax() const { return boundsMax_; }
    glm::vec3 centre() const { return centre_; }
    float modelWidth() const { return modelWidth_; }
    float modelHeight() const { return modelHeight_; }
    const std::vector<std::unique_ptr<Mesh>>& meshes() const { return meshes_; }
    const std::vector<std::unique_ptr<Texture>>& textures() const { return textures_; }
    const std::map<std::string, unsigned>& boneMapping() const { return boneMapping_; }
    const BoneLinker& boneLinker() const { return boneLinker_; }
    int currentMesh() const { return currentMesh_; }

private:
    bool initFromScene(const char* path);
    void loadBones(std::vector<VertexBoneData>& table);
    void initMesh(unsigned index, const aiMesh* mesh, const std::vector<VertexBoneData>& table);
    bool initMaterials(const std::string& path);
    bool setTextureByUvmap(const std::string& folder, const aiMaterial* material, Texture& texture);
    bool setTextureByColor(const aiMaterial* material, Texture& texture);
    void readNodeHeirarchy(const FACE_POINT* points, const GstVexaFaceInfo& info, float time, const aiNode* node,
                           const glm::mat4& parent);
    void moveBoneByLinker(const std::string& name, const FACE_POINT* points, const GstVexaFaceInfo& info,
                          glm::mat4& local) const;
    void moveBoneByAnimation(float time, const aiNodeAnim* channel, glm::mat4& local) const;

    const GstGLFuncs* gl_ = nullptr;
    std::unique_ptr<Assimp::Importer> importer_;
    const aiScene* scene_ = nullptr;
    std::string defaultUvmap_;
    std::vector<std::unique_ptr<Mesh>> meshes_;
    std::vector<std::unique_ptr<Texture>> textures_;
    std::map<std::string, unsigned> boneMapping_;
    std::vector<BoneMatrices> bones_;
    glm::mat4 globalInverseTransform_{1.f};
    int64_t startTime_ = 0;
    int currentMesh_ = -1;
    glm::vec3 boundsMin_{0.f}, boundsMax_{0.f}, centre_{0.f};
    float modelWidth_ = 0.f, modelHeight_ = 0.f;
    glm::vec3 rotationCorrection_{0.f};
    BoneLinker boneLinker_;
    std::string lastLinkerText_;
    bool hasLinkerText_ = false;
};

class GstVexaObjModelQueue {
public:
    GstVexaObjModelQueue() = default;
    GstVexaObjModel* findModel(const std::string& path);
    GstVexaObjModel* addModel(const GstGLFuncs* gl, const char* path, const char* uvmap, const char* boneLinkerJson);
    size_t size() const { return models_.size(); }

private:
    std::map<std::string, std::unique_ptr<GstVexaObjModel>> models_;
    int capacity_ = 3;
};

} // namespace glowfilter
