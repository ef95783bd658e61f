// Fixtures for the glowfilter tests: PNG files written and read with libpng, animated PNGs
// assembled by apngasm, enciphered copies made with the openssl tool, face records as the
// engine hands them in, and chunk surgery for hostile files.
#pragma once

#include <glib.h>
#include <png.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace glowtest {

struct Rgba {
    uint8_t r, g, b, a;
};

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;
    Rgba at(int x, int y) const
    {
        const uint8_t* p = &rgba[(size_t(y) * width + x) * 4];
        return {p[0], p[1], p[2], p[3]};
    }
    void set(int x, int y, Rgba c)
    {
        uint8_t* p = &rgba[(size_t(y) * width + x) * 4];
        p[0] = c.r;
        p[1] = c.g;
        p[2] = c.b;
        p[3] = c.a;
    }
    static Picture filled(int w, int h, Rgba c)
    {
        Picture p;
        p.width = w;
        p.height = h;
        p.rgba.resize(size_t(w) * h * 4);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                p.set(x, y, c);
            }
        }
        return p;
    }
};

inline bool writePng(const std::string& path, const Picture& picture)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, picture.width, picture.height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < picture.height; ++y) {
        png_write_row(png, const_cast<png_bytep>(&picture.rgba[size_t(y) * picture.width * 4]));
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    return true;
}

// Any PNG file as 8-bit RGBA.
inline bool readPng(const std::string& path, Picture& out)
{
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        return false;
    }
    image.format = PNG_FORMAT_RGBA;
    out.width = int(image.width);
    out.height = int(image.height);
    out.rgba.resize(PNG_IMAGE_SIZE(image));
    const bool ok = png_image_finish_read(&image, nullptr, out.rgba.data(), 0, nullptr) != 0;
    png_image_free(&image);
    return ok;
}

inline std::vector<uint8_t> readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline bool writeFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(out);
}

inline int run(const std::string& command)
{
    return std::system((command + " >/dev/null 2>&1").c_str());
}

// apngasm output.png name0.png with a delay of num/den for every frame: apngasm reads the
// numbered sequence that starts at the first name (name0.png, name1.png, ...), so frames must
// be named that way.
inline bool assembleApng(const std::string& output, const std::vector<std::string>& frames, int num = 1, int den = 10)
{
    if (frames.empty()) {
        return false;
    }
    std::string command = "apngasm '" + output + "' '" + frames.front() + "'";
    command += " " + std::to_string(num) + " " + std::to_string(den) + " -z0";
    return run(command) == 0;
}

// Enciphers a file in the cipher library's format: the 16-byte vector, then AES-128-CBC with
// PKCS#7 padding, made by the openssl tool.
inline bool encipherFile(const std::string& in, const std::string& out, const std::string& keyHex,
                         const std::string& ivHex)
{
    const std::string body = out + ".body";
    if (run("openssl enc -aes-128-cbc -K " + keyHex + " -iv " + ivHex + " -in '" + in + "' -out '" + body + "'") != 0) {
        return false;
    }
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i + 1 < ivHex.size(); i += 2) {
        bytes.push_back(uint8_t(std::stoul(ivHex.substr(i, 2), nullptr, 16)));
    }
    const std::vector<uint8_t> cipher = readFile(body);
    bytes.insert(bytes.end(), cipher.begin(), cipher.end());
    std::remove(body.c_str());
    return writeFile(out, bytes);
}

inline std::vector<uint8_t> keyBytes(const std::string& hex)
{
    std::vector<uint8_t> out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) {
        out.push_back(uint8_t(std::stoul(hex.substr(i, 2), nullptr, 16)));
    }
    return out;
}

// PNG chunk surgery: the offset of the n-th chunk of a type (its length field), or npos.
inline size_t findChunk(const std::vector<uint8_t>& png, const char* type, int nth = 0)
{
    size_t offset = 8;
    while (offset + 12 <= png.size()) {
        const uint32_t length = (uint32_t(png[offset]) << 24) | (uint32_t(png[offset + 1]) << 16)
                                | (uint32_t(png[offset + 2]) << 8) | png[offset + 3];
        if (std::memcmp(&png[offset + 4], type, 4) == 0 && nth-- == 0) {
            return offset;
        }
        offset += size_t(length) + 12;
    }
    return std::string::npos;
}

inline void putBe32(std::vector<uint8_t>& png, size_t at, uint32_t v)
{
    png[at] = uint8_t(v >> 24);
    png[at + 1] = uint8_t(v >> 16);
    png[at + 2] = uint8_t(v >> 8);
    png[at + 3] = uint8_t(v);
}

// Rewrites the CRC of the chunk at offset after its data was changed.
inline void fixCrc(std::vector<uint8_t>& png, size_t chunk)
{
    const uint32_t length = (uint32_t(png[chunk]) << 24) | (uint32_t(png[chunk + 1]) << 16)
                            | (uint32_t(png[chunk + 2]) << 8) | png[chunk + 3];
    const uint32_t crc = uint32_t(crc32(0L, &png[chunk + 4], uInt(length + 4)));
    putBe32(png, chunk + 8 + length, crc);
}

// One 576-byte face record as the engine hands it in.
struct FaceRecord {
    int32_t points[68][2] = {};
    float angle = 0.f;
    float rotations[3] = {};
    int32_t box[4] = {};
};
static_assert(sizeof(FaceRecord) == 576, "face record layout");

// A face whose 68 points all sit at (x, y), jaw points 0 and 16 spread to the given width.
inline FaceRecord faceAt(int x, int y, int width = 100, float angle = 0.f)
{
    FaceRecord r;
    for (auto& p : r.points) {
        p[0] = x;
        p[1] = y;
    }
    r.points[0][0] = x - width / 2;
    r.points[16][0] = x + width / 2 + width % 2;
    r.angle = angle;
    return r;
}

inline std::string base64(const std::vector<uint8_t>& bytes)
{
    gchar* text = g_base64_encode(bytes.data(), bytes.size());
    std::string out = text;
    g_free(text);
    return out;
}

template <typename T>
inline void append(std::vector<uint8_t>& buffer, const std::vector<T>& values)
{
    const auto* p = reinterpret_cast<const uint8_t*>(values.data());
    buffer.insert(buffer.end(), p, p + values.size() * sizeof(T));
    while (buffer.size() % 4) {
        buffer.push_back(0);
    }
}

// glTF text (buffer inside) of a square skinned to one bone "bone" (identity bind pose, green
// material) whose translation is animated: x 0 at 0 s, 1 at 1 s, 0 at 2 s.
inline std::string skinnedGltf()
{
    std::vector<uint8_t> buffer;
    std::vector<size_t> offsets, lengths;
    auto view = [&](auto values) {
        offsets.push_back(buffer.size());
        append(buffer, values);
        lengths.push_back(buffer.size() - offsets.back());
    };
    view(std::vector<float>{-1, -1, 0, 1, -1, 0, 1, 1, 0, -1, 1, 0});
    view(std::vector<uint8_t>(16, 0));
    view(std::vector<float>{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0});
    view(std::vector<uint16_t>{0, 1, 2, 0, 2, 3});
    view(std::vector<float>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    view(std::vector<float>{0, 1, 2});
    view(std::vector<float>{0, 0, 0, 1, 0, 0, 0, 0, 0});
    std::string views;
    for (size_t i = 0; i < offsets.size(); ++i) {
        views += std::string(i ? "," : "") + "{\"buffer\":0,\"byteOffset\":" + std::to_string(offsets[i])
                 + ",\"byteLength\":" + std::to_string(lengths[i]) + "}";
    }
    const std::string json = R"({"asset":{"version":"2.0"},"scene":0,"scenes":[{"nodes":[0,1]}],
"nodes":[{"name":"body","mesh":0,"skin":0},{"name":"bone"}],
"skins":[{"joints":[1],"inverseBindMatrices":4}],
"meshes":[{"primitives":[{"attributes":{"POSITION":0,"JOINTS_0":1,"WEIGHTS_0":2},"indices":3,"material":0}]}],
"materials":[{"pbrMetallicRoughness":{"baseColorFactor":[0,1,0,1]}}],
"animations":[{"channels":[{"sampler":0,"target":{"node":1,"path":"translation"}}],
"samplers":[{"input":5,"output":6,"interpolation":"LINEAR"}]}],
"buffers":[{"byteLength":)" + std::to_string(buffer.size())
                             + R"(,"uri":"data:application/octet-stream;base64,)" + base64(buffer) + R"("}],
"bufferViews":[)" + views + R"(],
"accessors":[
{"bufferView":0,"componentType":5126,"count":4,"type":"VEC3","min":[-1,-1,0],"max":[1,1,0]},
{"bufferView":1,"componentType":5121,"count":4,"type":"VEC4"},
{"bufferView":2,"componentType":5126,"count":4,"type":"VEC4"},
{"bufferView":3,"componentType":5123,"count":6,"type":"SCALAR"},
{"bufferView":4,"componentType":5126,"count":1,"type":"MAT4"},
{"bufferView":5,"componentType":5126,"count":3,"type":"SCALAR","min":[0],"max":[2]},
{"bufferView":6,"componentType":5126,"count":3,"type":"VEC3"}]})";
    return json;
}

} // namespace glowtest
