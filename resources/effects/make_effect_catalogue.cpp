// make_effect_catalogue: writes the face-effect catalogue that ships in the bundle, laid out
// as a download server serves it, so that the face effect panel's download reads it through a
// file: address:
//
//   <out>/interaction/face/facelist.json    the catalogue (package addresses relative to it)
//   <out>/interaction/face/packs/<name>.zip one package each: index.json, icon.png and
//                                           - for a sticker, the sticker file (enciphered with
//                                             the build's sticker key) and its animated PNG
//                                             (enciphered with the entry's own key);
//                                           - for the 3D effect, its plain effect file, the
//                                             model (Wavefront OBJ with its material) and its
//                                             texture.
//
// Every picture is drawn here with QPainter and the model is computed here; the animated PNGs
// are assembled from Qt's PNG output (acTL, fcTL, fdAT chunks). Nothing is read from outside:
// the output depends only on this file and the key.
//
//   make_effect_catalogue <out folder> <16-character sticker key>
#include <QBuffer>
#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QString>
#include <QVector>
#include <QtEndian>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>
#include <zlib.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>

#include "StickerEffectCfgParser.h"
#include "vexacrypto.h"

namespace {

// One sticker: the package it becomes, how it sits on the face and how its frames are drawn.
struct Sticker {
    const char* package;    // archive and folder name
    const char* name;       // caption when the name term has no translation
    const char* nameTerm;   // translation id of the caption
    const char* category;
    const char* categoryTerm;
    const char* decryptKey; // 16 characters: the image's key is derived from it
    const char* origin;     // landmark the sticker hangs on ("flm<index>")
    int left, top, width, height; // relative to the landmark, for a face 200 pixels wide
    int frames;
    int delayMs;
    std::function<void(QPainter&, const QSizeF&, int frame)> draw;
};

constexpr int kReferenceFaceWidth = 200; // distance of landmarks 0 and 16 the positions are for
constexpr int kCanvasScale = 2;          // frames are drawn at twice the size they are shown at

// The masquerade mask over the eyes, in one purple (160, 32, 240) with two eye holes; a white
// glint runs along its upper edge.
void drawMask(QPainter& p, const QSizeF& s, int frame)
{
    const double w = s.width(), h = s.height();
    QPainterPath mask;
    mask.moveTo(0.02 * w, 0.30 * h);
    mask.cubicTo(0.20 * w, 0.02 * h, 0.40 * w, 0.10 * h, 0.50 * w, 0.22 * h);
    mask.cubicTo(0.60 * w, 0.10 * h, 0.80 * w, 0.02 * h, 0.98 * w, 0.30 * h);
    mask.cubicTo(0.96 * w, 0.75 * h, 0.78 * w, 0.98 * h, 0.62 * w, 0.86 * h);
    mask.cubicTo(0.56 * w, 0.70 * h, 0.44 * w, 0.70 * h, 0.38 * w, 0.86 * h);
    mask.cubicTo(0.22 * w, 0.98 * h, 0.04 * w, 0.75 * h, 0.02 * w, 0.30 * h);
    mask.closeSubpath();
    QPainterPath holes;
    holes.addEllipse(QPointF(0.28 * w, 0.48 * h), 0.11 * w, 0.17 * h);
    holes.addEllipse(QPointF(0.72 * w, 0.48 * h), 0.11 * w, 0.17 * h);
    p.fillPath(mask.subtracted(holes), QColor(160, 32, 240));
    const double x = (0.15 + 0.7 * frame / 3.0) * w;
    p.setBrush(QColor(255, 255, 255));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(x, 0.24 * h + 0.1 * h * std::fabs(x / w - 0.5)), 0.025 * w, 0.06 * h);
}

// Two orange cat ears with pink insides that twitch in turn.
void drawCatEars(QPainter& p, const QSizeF& s, int frame)
{
    const double w = s.width(), h = s.height();
    auto ear = [&](double baseX, double tip, double tilt) {
        p.save();
        p.translate(baseX, h);
        p.rotate(tilt);
        QPainterPath outer;
        outer.moveTo(-0.17 * w, 0);
        outer.lineTo(tip * w, -0.95 * h);
        outer.lineTo(0.17 * w, 0);
        outer.closeSubpath();
        p.fillPath(outer, QColor(240, 140, 40));
        QPainterPath inner;
        inner.moveTo(-0.09 * w, -0.05 * h);
        inner.lineTo(tip * w * 0.8, -0.70 * h);
        inner.lineTo(0.09 * w, -0.05 * h);
        inner.closeSubpath();
        p.fillPath(inner, QColor(247, 161, 196));
        p.restore();
    };
    const double twitch[4] = {0, -8, 0, 8};
    ear(0.22 * w, -0.03, frame % 2 == 1 ? twitch[frame] : 0);
    ear(0.78 * w, 0.03, frame % 2 == 1 ? -twitch[frame] : 0);
}

// A golden crown with three red stones that light up one after another.
void drawCrown(QPainter& p, const QSizeF& s, int frame)
{
    const double w = s.width(), h = s.height();
    QPainterPath crown;
    crown.moveTo(0.05 * w, 0.95 * h);
    crown.lineTo(0.05 * w, 0.25 * h);
    crown.lineTo(0.28 * w, 0.55 * h);
    crown.lineTo(0.50 * w, 0.05 * h);
    crown.lineTo(0.72 * w, 0.55 * h);
    crown.lineTo(0.95 * w, 0.25 * h);
    crown.lineTo(0.95 * w, 0.95 * h);
    crown.closeSubpath();
    p.fillPath(crown, QColor(255, 200, 30));
    p.setPen(Qt::NoPen);
    const double stones[3] = {0.25, 0.50, 0.75};
    for (int i = 0; i < 3; ++i) {
        p.setBrush(i == frame % 3 ? QColor(255, 90, 90) : QColor(200, 20, 40));
        p.drawEllipse(QPointF(stones[i] * w, 0.78 * h), 0.06 * w, 0.1 * h);
    }
}

QVector<Sticker> stickers()
{
    return {
        {"mask", "Mask", "LAB_EFFECT_MODEL_MASK01", "Cute", "LAB_EFFECT_MODEL_CLASS_CUTE", "LumiscopeMask#01",
         "flm27", -105, -40, 210, 80, 4, 150, drawMask},
        {"cat", "Cat", "LAB_EFFECT_MODEL_CAT01", "Animal", "LAB_EFFECT_MODEL_CLASS_ANIMAL", "LumiscopeCat#002",
         "flm27", -130, -235, 260, 140, 4, 200, drawCatEars},
        {"crown", "Crown", "LAB_EFFECT_MODEL_CROWN", "Other", "LAB_EFFECT_MODEL_CLASS_ZZZOTHER", "LumiscopeCrown03",
         "flm27", -90, -250, 180, 110, 3, 250, drawCrown},
    };
}

// ---- the 3D pig's snout ----------------------------------------------------------------

// A short cylinder along the view axis, 32 sides, its two caps the snout's face with the
// nostrils (texture coordinates mapped flat across the cap), its side the plain pink of the
// texture's corner. Every triangle is written in both windings, so neither culling nor the
// model's facing hides it.
QByteArray snoutModel()
{
    constexpr int kSides = 32;
    constexpr double kHalfDepth = 0.3;
    // The material names the texture: without one, the reader's default grey would win.
    QByteArray obj("# pig's snout\nmtllib snout.mtl\nusemtl snout\n");
    for (double z : {kHalfDepth, -kHalfDepth}) {
        obj += QByteArray("v 0 0 ") + QByteArray::number(z) + '\n';
        for (int i = 0; i < kSides; ++i) {
            const double a = 2.0 * M_PI * i / kSides;
            obj += "v " + QByteArray::number(std::cos(a), 'f', 5) + ' ' + QByteArray::number(std::sin(a), 'f', 5) + ' ' +
                   QByteArray::number(z) + '\n';
        }
    }
    obj += "vt 0.5 0.5\n";
    for (int i = 0; i < kSides; ++i) {
        const double a = 2.0 * M_PI * i / kSides;
        obj += "vt " + QByteArray::number(0.5 + 0.5 * std::cos(a), 'f', 5) + ' ' +
               QByteArray::number(0.5 + 0.5 * std::sin(a), 'f', 5) + '\n';
    }
    obj += "vt 0.5 0.02\n"; // the side's pink
    const int side = kSides + 2;
    auto both = [&obj](int a, int ta, int b, int tb, int c, int tc) {
        auto corner = [](int v, int t) { return QByteArray::number(v) + '/' + QByteArray::number(t); };
        obj += "f " + corner(a, ta) + ' ' + corner(b, tb) + ' ' + corner(c, tc) + '\n';
        obj += "f " + corner(c, tc) + ' ' + corner(b, tb) + ' ' + corner(a, ta) + '\n';
    };
    for (int cap = 0; cap < 2; ++cap) {
        const int centre = 1 + cap * (kSides + 1);
        for (int i = 0; i < kSides; ++i) {
            const int j = (i + 1) % kSides;
            both(centre, 1, centre + 1 + i, 2 + i, centre + 1 + j, 2 + j);
        }
    }
    for (int i = 0; i < kSides; ++i) {
        const int j = (i + 1) % kSides;
        const int a = 2 + i, b = 2 + j, c = kSides + 3 + j, d = kSides + 3 + i;
        both(a, side, b, side, c, side);
        both(a, side, c, side, d, side);
    }
    return obj;
}

// The snout's texture: pink, a darker rim and the two nostrils.
QImage snoutTexture()
{
    QImage image(256, 256, QImage::Format_ARGB32);
    image.fill(QColor(250, 150, 180));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(225, 115, 150), 14));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(128, 128), 120, 120);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(150, 50, 80));
    p.drawEllipse(QPointF(84, 128), 22, 40);
    p.drawEllipse(QPointF(172, 128), 22, 40);
    p.end();
    return image;
}

QImage drawFrame(const Sticker& sticker, int frame, const QSize& size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    sticker.draw(painter, QSizeF(size), frame);
    painter.end();
    return image.convertToFormat(QImage::Format_ARGB32);
}

// ---- animated PNG ----------------------------------------------------------------------

struct PngParts {
    QByteArray header; // IHDR data
    QByteArray data;   // IDAT data, concatenated
};

bool splitPng(const QImage& image, PngParts* parts)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) {
        return false;
    }
    int at = 8;
    while (at + 12 <= png.size()) {
        const quint32 length = qFromBigEndian<quint32>(reinterpret_cast<const uchar*>(png.constData() + at));
        const QByteArray type = png.mid(at + 4, 4);
        const QByteArray data = png.mid(at + 8, int(length));
        if (type == "IHDR") {
            parts->header = data;
        } else if (type == "IDAT") {
            parts->data += data;
        }
        at += 12 + int(length);
    }
    return parts->header.size() == 13 && !parts->data.isEmpty();
}

void appendChunk(QByteArray& out, const char* type, const QByteArray& data)
{
    uchar length[4];
    qToBigEndian<quint32>(quint32(data.size()), length);
    out.append(reinterpret_cast<const char*>(length), 4);
    QByteArray body(type, 4);
    body += data;
    out += body;
    uchar crc[4];
    qToBigEndian<quint32>(quint32(crc32(0, reinterpret_cast<const Bytef*>(body.constData()), uInt(body.size()))), crc);
    out.append(reinterpret_cast<const char*>(crc), 4);
}

QByteArray be32(quint32 value)
{
    uchar bytes[4];
    qToBigEndian<quint32>(value, bytes);
    return QByteArray(reinterpret_cast<const char*>(bytes), 4);
}

QByteArray be16(quint16 value)
{
    uchar bytes[2];
    qToBigEndian<quint16>(value, bytes);
    return QByteArray(reinterpret_cast<const char*>(bytes), 2);
}

// Frames of one size, each shown for delayMs, looping for ever.
QByteArray animatedPng(const QVector<QImage>& frames, int delayMs)
{
    QByteArray out("\x89PNG\r\n\x1a\n", 8);
    quint32 sequence = 0;
    for (int i = 0; i < frames.size(); ++i) {
        PngParts parts;
        if (!splitPng(frames.at(i), &parts)) {
            return QByteArray();
        }
        if (i == 0) {
            appendChunk(out, "IHDR", parts.header);
            appendChunk(out, "acTL", be32(quint32(frames.size())) + be32(0));
        }
        QByteArray control = be32(sequence++) + be32(quint32(frames.at(i).width())) +
                             be32(quint32(frames.at(i).height())) + be32(0) + be32(0) + be16(quint16(delayMs)) +
                             be16(1000);
        control.append('\0'); // dispose: none
        control.append('\0'); // blend: source
        appendChunk(out, "fcTL", control);
        if (i == 0) {
            appendChunk(out, "IDAT", parts.data);
        } else {
            appendChunk(out, "fdAT", be32(sequence++) + parts.data);
        }
    }
    appendChunk(out, "IEND", QByteArray());
    return out;
}

// ---- files -----------------------------------------------------------------------------

QByteArray encipher(const QByteArray& plain, const QByteArray& key)
{
    void* handle = nullptr;
    if (key.size() != 16 ||
        initVexaAesCrypto(&handle, reinterpret_cast<const unsigned char*>(key.constData()), 16) != 0) {
        return QByteArray();
    }
    unsigned char* out = nullptr;
    int length = 0;
    QByteArray result;
    if (encryptVexaAes(handle, reinterpret_cast<const unsigned char*>(plain.constData()), plain.size(), &out,
                       &length) == 0 &&
        out) {
        result = QByteArray(reinterpret_cast<const char*>(out), length);
        freeVexaCrypto(out);
    }
    unInitVexaAesCrypto(handle);
    return result;
}

bool writeZip(const QString& path, const QVector<QPair<QString, QByteArray>>& entries)
{
    QFile::remove(path);
    QuaZip zip(path);
    if (!zip.open(QuaZip::mdCreate)) {
        return false;
    }
    // A fixed time: the archive does not change from one build to the next.
    const QDateTime stamp(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC);
    for (const auto& entry : entries) {
        QuaZipFile file(&zip);
        QuaZipNewInfo info(entry.first);
        info.dateTime = stamp;
        info.externalAttr = 0644u << 16;
        if (!file.open(QIODevice::WriteOnly, info) || file.write(entry.second) != entry.second.size()) {
            return false;
        }
        file.close();
        if (file.getZipError() != 0) {
            return false;
        }
    }
    zip.close();
    return zip.getZipError() == 0;
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3 || std::strlen(argv[2]) != 16) {
        std::fprintf(stderr, "usage: make_effect_catalogue <out folder> <16-character sticker key>\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    const QByteArray stickerKey(argv[2]);
    const QString face = out + QStringLiteral("/interaction/face");
    const QString packs = face + QStringLiteral("/packs");
    if (!QDir().mkpath(packs)) {
        std::fprintf(stderr, "make_effect_catalogue: cannot create %s\n", qPrintable(packs));
        return 1;
    }
    QJsonArray catalogue;
    for (const Sticker& sticker : stickers()) {
        const QSize canvas(sticker.width * kCanvasScale, sticker.height * kCanvasScale);
        QVector<QImage> frames;
        for (int i = 0; i < sticker.frames; ++i) {
            frames.append(drawFrame(sticker, i, canvas));
        }
        const QByteArray apng = animatedPng(frames, sticker.delayMs);
        const QString imageName = QStringLiteral("%1.png").arg(QLatin1String(sticker.package));
        const QByteArray image = encipher(apng, StickerEffectCfgParser::getRealKey(QLatin1String(sticker.decryptKey)));

        const QJsonObject position{{"origin", sticker.origin},
                                   {"left", sticker.left},
                                   {"top", sticker.top},
                                   {"width", sticker.width},
                                   {"height", sticker.height}};
        const QJsonObject entry{{"type", "face"},
                                {"repeat", true},
                                {"file", imageName},
                                {"decrypt-key", sticker.decryptKey},
                                {"flm0-16", kReferenceFaceWidth},
                                {"position", position}};
        const QByteArray config =
            encipher(QJsonDocument(QJsonObject{{"effect", QJsonArray{entry}}}).toJson(QJsonDocument::Compact), stickerKey);
        const QString configName = QStringLiteral("%1.cfg").arg(QLatin1String(sticker.package));

        // The tile's icon: the first frame on a 186 x 150 field (shown at 93 x 75).
        QImage icon(186, 150, QImage::Format_ARGB32);
        icon.fill(Qt::transparent);
        {
            QPainter painter(&icon);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            const QImage first = frames.first().scaled(170, 130, Qt::KeepAspectRatio, Qt::SmoothTransformation);
            painter.drawImage((icon.width() - first.width()) / 2, (icon.height() - first.height()) / 2, first);
        }
        QByteArray iconPng;
        {
            QBuffer buffer(&iconPng);
            buffer.open(QIODevice::WriteOnly);
            icon.save(&buffer, "PNG");
        }
        const QJsonObject index{{"effect",
                                 QJsonObject{{"category", sticker.category},
                                             {"category-term", sticker.categoryTerm},
                                             {"name", sticker.name},
                                             {"name-term", sticker.nameTerm},
                                             {"icon", "icon.png"},
                                             {"effect-file", configName},
                                             {"version", 1}}}};
        if (apng.isEmpty() || image.isEmpty() || config.isEmpty() || iconPng.isEmpty()) {
            std::fprintf(stderr, "make_effect_catalogue: cannot make the package %s\n", sticker.package);
            return 1;
        }
        const QString archive = packs + QStringLiteral("/%1.zip").arg(QLatin1String(sticker.package));
        if (!writeZip(archive, {{QStringLiteral("index.json"), QJsonDocument(index).toJson()},
                                {QStringLiteral("icon.png"), iconPng},
                                {configName, config},
                                {imageName, image}})) {
            std::fprintf(stderr, "make_effect_catalogue: cannot write %s\n", qPrintable(archive));
            return 1;
        }
        catalogue.append(QJsonObject{{"category", sticker.category},
                                     {"name", sticker.name},
                                     {"preview-url", ""},
                                     {"url", QStringLiteral("packs/%1.zip").arg(QLatin1String(sticker.package))},
                                     {"date", "2026-12-17"},
                                     {"size", int(QFileInfo(archive).size())}});
    }
    {
        // The 3D effect: a pig's snout on the nose tip, as wide as 0.4 of the face.
        const QJsonObject position{{"anchor", "flm30"}, {"left", 0}, {"top", 0}, {"scale-width", 0.4},
                                   {"scale-height", 0.3}};
        const QJsonObject entry{{"type", "face"},
                                {"model", "snout.obj"},
                                {"uvmap", "snout.png"},
                                {"decrypt-key", "LumiscopePiggy04"},
                                {"position", position}};
        const QByteArray config = QJsonDocument(QJsonObject{{"effect3d", QJsonArray{entry}}}).toJson();
        QByteArray texture;
        {
            QBuffer buffer(&texture);
            buffer.open(QIODevice::WriteOnly);
            snoutTexture().save(&buffer, "PNG");
        }
        QImage icon(186, 150, QImage::Format_ARGB32);
        icon.fill(Qt::transparent);
        {
            QPainter painter(&icon);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.setRenderHint(QPainter::Antialiasing);
            QPainterPath round;
            round.addEllipse(QPointF(93, 75), 60, 46);
            painter.setClipPath(round);
            painter.drawImage(QRectF(33, 29, 120, 92), snoutTexture());
        }
        QByteArray iconPng;
        {
            QBuffer buffer(&iconPng);
            buffer.open(QIODevice::WriteOnly);
            icon.save(&buffer, "PNG");
        }
        const QJsonObject index{{"effect", QJsonObject{{"category", "Animal"},
                                                      {"category-term", "LAB_EFFECT_MODEL_CLASS_ANIMAL"},
                                                      {"name", "Piggy"},
                                                      {"name-term", "LAB_EFFECT_MODEL_PIGGY"},
                                                      {"icon", "icon.png"},
                                                      {"effect-file", "piggy.cfg"},
                                                      {"version", 1}}}};
        const QString archive = packs + QStringLiteral("/piggy.zip");
        if (texture.isEmpty() || iconPng.isEmpty() ||
            !writeZip(archive, {{QStringLiteral("index.json"), QJsonDocument(index).toJson()},
                                {QStringLiteral("icon.png"), iconPng},
                                {QStringLiteral("piggy.cfg"), config},
                                {QStringLiteral("snout.obj"), snoutModel()},
                                {QStringLiteral("snout.mtl"), QByteArray("newmtl snout\nKd 1 1 1\nmap_Kd snout.png\n")},
                                {QStringLiteral("snout.png"), texture}})) {
            std::fprintf(stderr, "make_effect_catalogue: cannot write %s\n", qPrintable(archive));
            return 1;
        }
        catalogue.append(QJsonObject{{"category", "Animal"},
                                     {"name", "Piggy"},
                                     {"preview-url", ""},
                                     {"url", QStringLiteral("packs/piggy.zip")},
                                     {"date", "2026-12-17"},
                                     {"size", int(QFileInfo(archive).size())}});
    }
    if (!writeFile(face + QStringLiteral("/facelist.json"), QJsonDocument(QJsonObject{{"effect", catalogue}}).toJson())) {
        std::fprintf(stderr, "make_effect_catalogue: cannot write the catalogue\n");
        return 1;
    }
    return 0;
}
