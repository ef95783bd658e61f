/*
 * Turns a PNG or animated PNG in memory into a list of full-canvas RGBA pictures. The reader first
 * checks and indexes the chunks, then sorts them into header chunks shared by all frames and the
 * compressed pieces of each frame. Each frame is then rebuilt as a single-image PNG in memory,
 * decoded by libpng and composed onto one running canvas, which is copied out per frame. Until
 * that rebuilding, the chunk records just point into the caller's data, which must stay valid
 * during the call.
 */
#include "apngreader.h"

#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <cstring>

namespace glowfilter {
namespace {

const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

uint32_t be32(const uint8_t* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}
uint16_t be16(const uint8_t* p)
{
    return uint16_t((p[0] << 8) | p[1]);
}
void putBe32(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(uint8_t(v >> 24));
    out.push_back(uint8_t(v >> 16));
    out.push_back(uint8_t(v >> 8));
    out.push_back(uint8_t(v));
}

// The type has a fifth byte that stays 0, so it can be compared as a C string. The data is not
// owned.
struct Chunk {
    char type[5] = {};
    const uint8_t* data = nullptr;
    uint32_t length = 0;
};

// The defaults serve a PNG without animation, which becomes one frame at 0,0 with a delay of 1/10
// s, no disposal and no blending.
struct FrameControl {
    uint32_t width = 0, height = 0, x = 0, y = 0;
    uint16_t delayNum = 1, delayDen = 10;
    uint8_t dispose = 0, blend = 0;
};

struct PendingFrame {
    FrameControl control;
    std::vector<std::pair<const uint8_t*, uint32_t>> data; // compressed pieces, in order
};

bool fail(std::string* error, const char* text)
{
    if (error) {
        *error = text;
    }
    return false;
}

// The length field counts the data alone, while the CRC covers type and data, hence length + 4
// from start. IEND comes with a null pointer and length 0, so the insert is skipped.
void appendChunk(std::vector<uint8_t>& out, const char* type, const uint8_t* data, uint32_t length)
{
    putBe32(out, length);
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    if (length) {
        out.insert(out.end(), data, data + length);
    }
    const uLong crc = crc32(0L, out.data() + start, uInt(length + 4));
    putBe32(out, uint32_t(crc));
}

struct MemoryReader {
    const std::vector<uint8_t>* bytes;
    size_t offset;
};

void readFromMemory(png_structp png, png_bytep out, png_size_t count)
{
    auto* reader = static_cast<MemoryReader*>(png_get_io_ptr(png));
    // png_error does not return, as errorExit jumps back to decodeFrame, so the copy below runs
    // only when enough bytes are left.
    if (reader->offset + count > reader->bytes->size()) {
        png_error(png, "read past the end");
    }
    std::memcpy(out, reader->bytes->data() + reader->offset, count);
    reader->offset += count;
}

void silentWarning(png_structp, png_const_charp) {}
void errorExit(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

// Decodes one single-image PNG stream to 8-bit RGBA of exactly width x height.
bool decodeFrame(const std::vector<uint8_t>& stream, uint32_t width, uint32_t height, std::vector<uint8_t>& rgba)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, errorExit, silentWarning);
    if (!png) {
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    // Both objects are declared before setjmp, so a jump out of libpng does not skip a destructor
    // and the error path releases them normally.
    std::vector<png_bytep> rows;
    MemoryReader reader{&stream, 0};
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, &reader, readFromMemory);
    png_read_info(png, info);
    // These steps bring every PNG colour type to four 8-bit channels: palette, low-depth grey and
    // transparency chunks are expanded, 16-bit samples cut to 8, grey widened to RGB, and an
    // opaque alpha added where there is none.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_filler(png, 0xff, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    // The buffer below is sized as width * 4 bytes per row, so any other row size has to be
    // rejected before libpng writes into it.
    if (png_get_image_width(png, info) != width || png_get_image_height(png, info) != height
        || png_get_rowbytes(png, info) != size_t(width) * 4) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    rgba.assign(size_t(width) * height * 4, 0);
    rows.resize(height);
    for (uint32_t r = 0; r < height; ++r) {
        rows[r] = rgba.data() + size_t(r) * width * 4;
    }
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

// Lays a decoded frame onto the canvas at its offset.
void blendOnto(std::vector<uint8_t>& canvas, uint32_t canvasWidth, const std::vector<uint8_t>& frame,
               const FrameControl& fc)
{
    // The region must lie inside the canvas, which readApng has checked. On a canvas 10 pixels
    // wide, a frame at x 2, y 1 starts at byte (1 * 10 + 2) * 4 = 48.
    for (uint32_t row = 0; row < fc.height; ++row) {
        uint8_t* dst = canvas.data() + (size_t(fc.y + row) * canvasWidth + fc.x) * 4;
        const uint8_t* src = frame.data() + size_t(row) * fc.width * 4;
        if (fc.blend == 0) {
            std::memcpy(dst, src, size_t(fc.width) * 4);
            continue;
        }
        for (uint32_t col = 0; col < fc.width; ++col, dst += 4, src += 4) {
            const unsigned a = src[3];
            if (a == 255) {
                std::memcpy(dst, src, 4);
            } else if (a != 0) {
                // Porter-Duff "over" on straight alpha, as the APNG rules ask.
                const unsigned da = dst[3];
                // With a colour of 200 at alpha 128 over 100 at alpha 255, outA is 32640 + 32385 =
                // 65025, the colour becomes 9799012 / 65025 = 150 and the alpha 255. As a is at
                // least 1 here, outA is at least 255 and the division is defined.
                const unsigned outA = a * 255 + da * (255 - a); // scaled by 255
                for (int c = 0; c < 3; ++c) {
                    dst[c] = uint8_t((src[c] * a * 255 + dst[c] * da * (255 - a) + outA / 2) / outA);
                }
                dst[3] = uint8_t((outA + 127) / 255);
            }
        }
    }
}

void clearRegion(std::vector<uint8_t>& canvas, uint32_t canvasWidth, const FrameControl& fc)
{
    for (uint32_t row = 0; row < fc.height; ++row) {
        std::memset(canvas.data() + (size_t(fc.y + row) * canvasWidth + fc.x) * 4, 0, size_t(fc.width) * 4);
    }
}

} // namespace

// The result is emptied first and filled only at the very end, so a failed call leaves an empty
// image. The error text is optional.
bool readApng(const uint8_t* data, size_t size, ApngImage& out, std::string* error, const ApngLimits& limits)
{
    out = ApngImage();
    if (!data || size < 8 || std::memcmp(data, kSignature, 8) != 0) {
        return fail(error, "not a PNG file");
    }
    // Pass 1: walk the chunks, check each one's length and CRC.
    std::vector<Chunk> chunks;
    size_t offset = 8;
    bool ended = false;
    while (offset < size && !ended) {
        if (size - offset < 12) {
            return fail(error, "truncated chunk");
        }
        Chunk chunk;
        chunk.length = be32(data + offset);
        std::memcpy(chunk.type, data + offset + 4, 4);
        // At least 12 bytes remain here, for length, type and CRC, so the subtraction cannot wrap,
        // whereas adding to the length might. A 13-byte IHDR at offset 8 has its data at 16 and
        // its CRC at 29, and the next chunk starts at 33.
        if (chunk.length > 0x7fffffffu || chunk.length > size - offset - 12) {
            return fail(error, "chunk runs past the end of the file");
        }
        chunk.data = data + offset + 8;
        const uint32_t crc = be32(data + offset + 8 + chunk.length);
        if (uint32_t(crc32(0L, data + offset + 4, uInt(chunk.length + 4))) != crc) {
            return fail(error, "chunk CRC mismatch");
        }
        ended = std::strcmp(chunk.type, "IEND") == 0;
        chunks.push_back(chunk);
        offset += size_t(chunk.length) + 12;
    }
    if (chunks.empty() || std::strcmp(chunks.front().type, "IHDR") != 0 || chunks.front().length != 13) {
        return fail(error, "no image header");
    }
    const uint8_t* ihdr = chunks.front().data;
    const uint32_t width = be32(ihdr);
    const uint32_t height = be32(ihdr + 4);
    if (width == 0 || height == 0 || width > limits.maxSide || height > limits.maxSide) {
        return fail(error, "canvas size out of range");
    }

    // Pass 2: sort the chunks into the shared header part and the frames.
    std::vector<const Chunk*> shared; // chunks before the first image data other than IHDR/acTL/fcTL
    std::vector<PendingFrame> frames;
    bool animated = false;
    uint32_t declaredFrames = 0;
    uint32_t plays = 0;
    bool seenImageData = false;
    bool pendingControl = false;
    bool defaultIsFrame = false;
    std::vector<std::pair<const uint8_t*, uint32_t>> defaultImage;
    for (size_t i = 1; i < chunks.size(); ++i) {
        const Chunk& c = chunks[i];
        const std::string type(c.type);
        if (type == "acTL") {
            if (c.length != 8 || seenImageData || animated) {
                return fail(error, "bad animation control");
            }
            animated = true;
            declaredFrames = be32(c.data);
            plays = be32(c.data + 4);
            if (declaredFrames == 0 || declaredFrames > limits.maxFrames) {
                return fail(error, "frame count out of range");
            }
        } else if (type == "fcTL") {
            if (!animated || c.length != 26) {
                return fail(error, "bad frame control");
            }
            if (frames.size() >= declaredFrames) {
                return fail(error, "more frames than declared");
            }
            PendingFrame frame;
            FrameControl& fc = frame.control;
            fc.width = be32(c.data + 4);
            fc.height = be32(c.data + 8);
            fc.x = be32(c.data + 12);
            fc.y = be32(c.data + 16);
            fc.delayNum = be16(c.data + 20);
            fc.delayDen = be16(c.data + 22);
            fc.dispose = c.data[24];
            fc.blend = c.data[25];
            // The offset is tested before it is subtracted, so width - x cannot wrap. On a canvas
            // 100 wide, x 60 with a width of 50 fails because 50 > 40.
            if (fc.width == 0 || fc.height == 0 || fc.x > width || fc.y > height || fc.width > width - fc.x
                || fc.height > height - fc.y || fc.dispose > 2 || fc.blend > 1) {
                return fail(error, "frame region outside the canvas");
            }
            if (!seenImageData) {
                // The default image is the first frame: it must cover the canvas.
                if (fc.x != 0 || fc.y != 0 || fc.width != width || fc.height != height) {
                    return fail(error, "first frame does not cover the canvas");
                }
                defaultIsFrame = true;
            }
            frames.push_back(std::move(frame));
            pendingControl = true;
        } else if (type == "IDAT") {
            seenImageData = true;
            defaultImage.emplace_back(c.data, c.length);
            // Without a frame control before it, the default image of an animated file is not part
            // of the animation, and its data goes unused.
            if (defaultIsFrame) {
                frames.back().data.emplace_back(c.data, c.length);
            }
            pendingControl = false;
        } else if (type == "fdAT") {
            if (!animated || frames.empty() || c.length < 4 || !seenImageData) {
                return fail(error, "frame data without frame control");
            }
            // The first frame takes its data from IDAT here, so fdAT can belong only to a frame
            // control that comes later.
            if (defaultIsFrame && frames.size() == 1) {
                return fail(error, "frame data for the default image");
            }
            frames.back().data.emplace_back(c.data + 4, c.length - 4);
            pendingControl = false;
        } else if (type == "IEND") {
            break;
        } else if (!seenImageData && type != "IHDR") {
            // Chunks such as the palette and its transparency come before the image data and are
            // needed to decode each frame, so they are repeated in each rebuilt stream.
            shared.push_back(&c);
        }
    }
    (void)pendingControl;
    if (!seenImageData) {
        return fail(error, "no image data");
    }
    if (!animated) {
        PendingFrame frame;
        frame.control.width = width;
        frame.control.height = height;
        frame.data = defaultImage;
        frames.push_back(std::move(frame));
    } else if (frames.size() != declaredFrames) {
        return fail(error, "frame count differs from the animation control");
    }
    const uint64_t canvasBytes = uint64_t(width) * height * 4;
    // Each output frame holds a whole canvas, whatever its region: 50 frames of 1000 x 1000 need
    // 200000000 bytes.
    if (canvasBytes * frames.size() > limits.maxBytes) {
        return fail(error, "animation too large");
    }
    for (const PendingFrame& frame : frames) {
        // This also catches two frame controls in a row, where the data goes to the second and the
        // first stays empty.
        if (frame.data.empty()) {
            return fail(error, "frame without data");
        }
    }

    // Pass 3: decode each frame as a PNG of its own and compose it.
    ApngImage image;
    image.width = width;
    image.height = height;
    image.animated = animated;
    image.plays = plays;
    std::vector<uint8_t> canvas(canvasBytes, 0);
    std::vector<uint8_t> stream;
    std::vector<uint8_t> pixels;
    for (size_t i = 0; i < frames.size(); ++i) {
        const PendingFrame& frame = frames[i];
        FrameControl fc = frame.control;
        if (i == 0 && fc.dispose == 2) {
            fc.dispose = 1; // nothing before the first frame to go back to
        }
        stream.clear();
        stream.insert(stream.end(), kSignature, kSignature + 8);
        uint8_t header[13];
        // Bit depth, colour type and interlacing are kept from the file; only the size is replaced
        // by the frame's own, and appendChunk computes the new CRC.
        std::memcpy(header, ihdr, 13);
        header[0] = uint8_t(fc.width >> 24);
        header[1] = uint8_t(fc.width >> 16);
        header[2] = uint8_t(fc.width >> 8);
        header[3] = uint8_t(fc.width);
        header[4] = uint8_t(fc.height >> 24);
        header[5] = uint8_t(fc.height >> 16);
        header[6] = uint8_t(fc.height >> 8);
        header[7] = uint8_t(fc.height);
        appendChunk(stream, "IHDR", header, 13);
        for (const Chunk* c : shared) {
            appendChunk(stream, c->type, c->data, c->length);
        }
        for (const auto& piece : frame.data) {
            appendChunk(stream, "IDAT", piece.first, piece.second);
        }
        appendChunk(stream, "IEND", nullptr, 0);
        if (!decodeFrame(stream, fc.width, fc.height, pixels)) {
            return fail(error, "frame does not decode");
        }
        std::vector<uint8_t> before;
        // The canvas has to be saved before blending, as disposal 2 brings back what was there
        // before this frame.
        if (fc.dispose == 2) {
            before = canvas;
        }
        blendOnto(canvas, width, pixels, fc);
        // This local hides the parameter of the same name, which is not written until the loop is
        // done.
        ApngFrame out;
        out.x = fc.x;
        out.y = fc.y;
        out.width = fc.width;
        out.height = fc.height;
        // The delay is in seconds, and a denominator of 0 counts as 100: 3/0 gives 0.03.
        out.delay = double(fc.delayNum) / double(fc.delayDen == 0 ? 100 : fc.delayDen);
        out.dispose = fc.dispose;
        out.blend = fc.blend;
        // Copied after blending and before disposal, since disposal changes only what the next
        // frame is drawn on.
        out.rgba = canvas;
        image.frames.push_back(std::move(out));
        if (fc.dispose == 1) {
            clearRegion(canvas, width, fc);
        } else if (fc.dispose == 2) {
            canvas.swap(before);
        }
    }
    out = std::move(image);
    return true;
}

} // namespace glowfilter
