/*
 * Turns a sticker configuration file into GstStructures by trying it as plain JSON first and
 * deciphering it only when no filled "effect3d" array is found. Both public queries follow that
 * path: getParsedType stops at the kind, while getParsedGstStructure goes on to build one
 * structure per usable entry. An entry that lacks required keys or names a file outside the
 * configuration's folder is skipped, and the rest are still built. The structures gather in
 * m_structures, which the parser owns and empties at the start of the next getParsedGstStructure
 * call. The cipher context made in the constructor serves every decryption until destruction.
 */
#include "StickerEffectCfgParser.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <algorithm>
#include <initializer_list>
#include <limits>
#include <cmath>

#include "VexaGstLog.h"
#include "vexacrypto.h"

namespace {
const char* kParserTag = "StickerEffectCfgParser";
const char* kParamTag = "StickerEffectParam";

// This and the next two readers turn a missing or wrongly typed value into an empty or false one,
// so callers can chain lookups without checking each step.
QJsonObject objectOf(const QJsonValue& value)
{
    return value.isObject() ? value.toObject() : QJsonObject();
}

QString textOf(const QJsonValue& value)
{
    return value.isString() ? value.toString() : QString();
}

bool boolOf(const QJsonValue& value)
{
    // Only a JSON true counts; the text "true" or the number 1 reads false.
    return value.isBool() && value.toBool();
}

// A whole number within the 32-bit range; anything else reads 0.
int wholeOf(const QJsonValue& value)
{
    if (!value.isDouble()) {
        return 0;
    }
    // The range is tested before the cast because converting an out-of-range double to int is
    // undefined. So 3.0 gives 3, while 3.5 and 3000000000 both give 0.
    const double number = value.toDouble();
    if (std::floor(number) != number || number < std::numeric_limits<int>::min()
        || number > std::numeric_limits<int>::max()) {
        return 0;
    }
    return static_cast<int>(number);
}

double numberOf(const QJsonValue& value, double absent, bool present)
{
    // The default is for a missing key only. A key that is there with a non-number reads 0.0, so
    // "scale-width": "2" gives 0.0 and not the default 1.0.
    if (!present) {
        return absent;
    }
    return value.isDouble() ? value.toDouble() : 0.0;
}

void setString(GstStructure* s, const char* field, const QString& text)
{
    // The structure stores its own copy of the string, so the temporary UTF-8 bytes need to last
    // only for this call.
    gst_structure_set(s, field, G_TYPE_STRING, text.toUtf8().constData(), nullptr);
}

// A variant of type "ay" built as a byte string (NUL-terminated), inside a value of the
// variant type.
void setVariant(GstStructure* s, const char* field, const QByteArray& bytes)
{
    GValue value = G_VALUE_INIT;
    g_value_init(&value, G_TYPE_VARIANT);
    // The new variant is floating and the value takes it over; the structure then copies the
    // value, and the unset drops this one's reference. The byte string ends at the first NUL, so
    // the bytes must not contain one.
    g_value_set_variant(&value, g_variant_new_bytestring(bytes.constData()));
    gst_structure_set_value(s, field, &value);
    g_value_unset(&value);
}

// Whether the object has every one of the keys.
bool hasKeys(const QJsonObject& object, std::initializer_list<const char*> keys)
{
    // Tests presence only: a key holding null or the wrong type passes here and reads as empty,
    // false or 0 later.
    return std::all_of(keys.begin(), keys.end(), [&object](const char* key) { return object.contains(QLatin1String(key)); });
}

// Copies those of the keys the object has, as whole numbers, into the fields "<prefix><key>";
// true when any was there.
bool copyWholes(GstStructure* s, const QJsonObject& object, const char* prefix, std::initializer_list<const char*> keys)
{
    bool copied = false;
    for (const char* key : keys) {
        if (object.contains(QLatin1String(key))) {
            // The prefix keeps nested JSON apart in a flat structure: "position/" and "left"
            // become the field "position/left".
            const QByteArray field = QByteArray(prefix) + key;
            gst_structure_set(s, field.constData(), G_TYPE_INT, wholeOf(object.value(QLatin1String(key))), nullptr);
            copied = true;
        }
    }
    return copied;
}

// The top-level array of a JSON text, empty when the text is no JSON object or has none.
QJsonArray arrayOf(const QByteArray& json, const char* name)
{
    // Enciphered bytes normally fail to parse as JSON and so give an empty array, which is what
    // lets callers try a file as plain text first.
    const QJsonDocument document = QJsonDocument::fromJson(json);
    if (!document.isObject()) {
        return {};
    }
    const QJsonValue value = document.object().value(QLatin1String(name));
    return value.isArray() ? value.toArray() : QJsonArray();
}
// A new "effect" structure holding the entry's type; null, with the ERROR line, when none can
// be made.
GstStructure* newEffectStructure(const QJsonObject& entry)
{
    // The caller owns the result until it is appended to m_structures.
    GstStructure* s = gst_structure_new_empty("effect");
    if (!s) {
        VEXA_LOG(kParserTag, LOG_LEVEL_ERROR, "cannot create structure");
        return nullptr;
    }
    setString(s, "type", textOf(entry.value(QLatin1String("type"))));
    return s;
}
} // namespace

// --- StickerEffectParam ---------------------------------------------------------------------

StickerEffectParam::StickerEffectParam(int id, const QString& file) : m_id(id), m_file(file)
{
    VEXA_TRACE(kParamTag, LOG_LEVEL_DEBUG2);
    // A parser just for this one query; the effect starts disabled, and an unreadable or
    // unrecognised file leaves the type at EFFECT_TYPE_NONE.
    StickerEffectCfgParser parser;
    m_type = parser.getParsedType(file);
}

QString StickerEffectParam::toString() const
{
    return QStringLiteral("id: %1, enanle %2, index file: %3, type: %4")
        .arg(m_id)
        .arg(m_enabled ? 1 : 0)
        .arg(m_file)
        .arg(static_cast<int>(m_type));
}

// --- StickerEffectCfgParser -----------------------------------------------------------------

QByteArray StickerEffectCfgParser::cipherKey()
{
    const QByteArray fromEnvironment = qgetenv("LUMISCOPE_STICKER_KEY");
    // A value of any other length is ignored without a log line and the built-in key is used,
    // because the constructor passes a fixed length of 16.
    if (fromEnvironment.size() == 16) {
        return fromEnvironment;
    }
    return QByteArray(LUMI_STICKER_KEY);
}

StickerEffectCfgParser::StickerEffectCfgParser()
{
    const QByteArray key = cipherKey();
    initVexaAesCrypto(&m_crypto, reinterpret_cast<const unsigned char*>(key.constData()), 16);
}

StickerEffectCfgParser::~StickerEffectCfgParser()
{
    // Releases the context that the constructor obtained from initVexaAesCrypto.
    unInitVexaAesCrypto(m_crypto);
    freeParsedGstStructure();
}

void StickerEffectCfgParser::freeParsedGstStructure()
{
    // Iterating over a const view keeps the list from detaching. Clearing it afterwards matters
    // because the destructor calls this again and would otherwise free the same structures twice.
    for (GstStructure* structure : qAsConst(m_structures)) {
        gst_structure_free(structure);
    }
    m_structures.clear();
}

QByteArray StickerEffectCfgParser::readData(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        // The path is cut rather than let grow the line without bound.
        VEXA_LOG(kParserTag, LOG_LEVEL_ERROR, "failed to open file \"%s\"", path.left(1024).toUtf8().constData());
        return {};
    }
    // Checked before readAll, so an oversized file never reaches memory; a file of exactly
    // 16777216 bytes still passes.
    if (file.size() > kMaxFileSize) {
        VEXA_LOG(kParserTag, LOG_LEVEL_ERROR, "file \"%s\" is too large (%lld bytes)",
                 path.left(1024).toUtf8().constData(), static_cast<long long>(file.size()));
        return {};
    }
    // An empty file gives the same empty result as a failed open, and callers treat both as a read
    // failure.
    return file.readAll();
}

QByteArray StickerEffectCfgParser::decrypt(const QByteArray& data)
{
    unsigned char* plain = nullptr;
    int length = 0;
    // Zero means success; any other result becomes an empty array, which callers take as failure.
    if (decryptVexaAes(m_crypto, reinterpret_cast<const unsigned char*>(data.constData()), data.size(), &plain,
                       &length)
        != 0) {
        VEXA_LOG(kParserTag, LOG_LEVEL_ERROR, "failed to decrypt");
        return QByteArray();
    }
    // Copies the plain text, so the library's buffer can go back through its own free function
    // right away.
    QByteArray result(reinterpret_cast<const char*>(plain), length);
    freeVexaCrypto(plain);
    return result;
}

StickerEffectParam::EFFECT_TYPE StickerEffectCfgParser::getParsedType(const QString& path)
{
    const QByteArray data = readData(path);
    if (data.isEmpty()) {
        VEXA_LOG(kParserTag, LOG_LEVEL_ERROR, "failed to read data");
        return StickerEffectParam::EFFECT_TYPE_NONE;
    }
    // The plain check comes first because a three-dimensional file is not enciphered; decrypting
    // it would yield nothing useful.
    if (!arrayOf(data, "effect3d").isEmpty()) {
        return StickerEffectParam::EFFECT_TYPE_3D;
    }
    const QByteArray plain = decrypt(data);
    if (plain.isEmpty()) {
        VEXA_LOG(kParserTag, LOG_LEVEL_ERROR, "failed to decrypt");
        return StickerEffectParam::EFFECT_TYPE_NONE;
    }
    // Text that deciphers without an error but holds no filled "effect" array is still reported as
    // no effect.
    return arrayOf(plain, "effect").isEmpty() ? StickerEffectParam::EFFECT_TYPE_NONE
                                              : StickerEffectParam::EFFECT_TYPE_2D;
}

const QList<GstStructure*>& StickerEffectCfgParser::getParsedGstStructure(const int& id, const QString& path)
{
    // Done before anything can fail, so a failed call returns an empty list rather than the
    // previous file's structures. The returned reference is to the member itself, so pointers
    // taken from an earlier result dangle from here on.
    freeParsedGstStructure();
    const QByteArray data = readData(path);
    if (data.isEmpty()) {
        VEXA_LOG(kParserTag, LOG_LEVEL_ERROR, "failed to read data");
        return m_structures;
    }
    // Files named by the entries are resolved against the configuration file's own folder, made
    // absolute as joinInside needs it.
    const QString folder = QFileInfo(path).absolutePath();
    if (!arrayOf(data, "effect3d").isEmpty()) {
        createStructure3D(data, id, folder);
        return m_structures;
    }
    const QByteArray plain = decrypt(data);
    if (plain.isEmpty()) {
        VEXA_LOG(kParserTag, LOG_LEVEL_ERROR, "failed to decrypt");
        return m_structures;
    }
    if (!arrayOf(plain, "effect").isEmpty()) {
        createStructure2D(plain, id, folder);
    }
    return m_structures;
}

bool StickerEffectCfgParser::keyExist(const QJsonObject& object, const QString& key)
{
    return object.contains(key);
}

QString StickerEffectCfgParser::joinInside(const QString& folder, const QString& text)
{
    // Effect packs come from downloads: a path that climbs out of its folder or names an
    // absolute place is not followed.
    const QString joined = QStringLiteral("%1/%2").arg(folder, text);
    // Both paths are cleaned before comparison. With folder /packs/a, the text "../b/x.png"
    // becomes /packs/b/x.png, which does not begin with /packs/a/ and is refused. The added slash
    // matters too: without it, /packs/ab/x.png would pass as a match.
    const QString root = QDir::cleanPath(QDir(folder).absolutePath());
    const QString clean = QDir::cleanPath(QDir(folder).absoluteFilePath(joined));
    if (text.isEmpty() || QDir::isAbsolutePath(text) || !clean.startsWith(root + QLatin1Char('/'))) {
        return QString();
    }
    // A link inside the folder that points out of it is refused too (when it exists).
    const QFileInfo info(clean);
    // Cleaning works on the text alone and cannot see links, so an existing target is compared
    // again by its resolved path. The root is resolved as well, because the folder itself may be
    // reached through a link. A target that does not exist passes and is left for whoever opens
    // it.
    if (info.exists()) {
        const QString real = info.canonicalFilePath();
        const QString realRoot = QFileInfo(root).canonicalFilePath();
        if (real.isEmpty() || !real.startsWith(realRoot + QLatin1Char('/'))) {
            return QString();
        }
    }
    return joined;
}

// The same text always gives the same key. For "AB", the first byte is 0x41 ^ 0x5c = 0x1d, roll
// becomes 0x65, and the second is (0x42 ^ 0x65) + 7 = 0x2e.
QByteArray StickerEffectCfgParser::getRealKey(const QString& text)
{
    // One byte out for each byte in: each byte is mixed with its position and a rolling value.
    const QByteArray in = text.toUtf8();
    QByteArray out(in.size(), '\0');
    unsigned char roll = 0x5c;
    for (int i = 0; i < in.size(); ++i) {
        const auto byte = static_cast<unsigned char>(in.at(i));
        const auto mixed = static_cast<unsigned char>((byte ^ roll) + static_cast<unsigned char>(i * 7));
        // A zero would end the byte string early in setVariant; a leading backslash (0x5c), for
        // example, mixes to 0 and is stored as 0xa5.
        out[i] = static_cast<char>(mixed == 0 ? 0xa5 : mixed); // the key travels as a byte string
        // The rolling value is fed from the input byte, not the mixed one, so each output depends
        // on all the input before it.
        roll = static_cast<unsigned char>((roll * 31u + byte) & 0xffu);
    }
    return out;
}

void StickerEffectCfgParser::createStructure2D(const QByteArray& json, const int& id, const QString& folder)
{
    const QJsonArray entries = arrayOf(json, "effect");
    for (const QJsonValue& value : entries) {
        const QJsonObject entry = objectOf(value);
        const QJsonObject position = objectOf(entry.value(QLatin1String("position")));
        const QJsonObject animation = objectOf(entry.value(QLatin1String("animation")));
        const bool complete = hasKeys(entry, {"decrypt-key", "type", "file", "repeat"})
                              && hasKeys(position, {"origin", "left", "top", "width", "height"});
        // The path is resolved only for complete entries; an empty result, whether from a missing
        // key or a refused path, skips this entry alone.
        const QString file = complete ? joinInside(folder, textOf(entry.value(QLatin1String("file")))) : QString();
        if (!complete || file.isEmpty()) {
            VEXA_LOG(kParserTag, LOG_LEVEL_WARNING, "cannot get keys, skip the effect");
            continue;
        }
        GstStructure* s = newEffectStructure(entry);
        if (!s) {
            continue;
        }
        gst_structure_set(s, "repeat", G_TYPE_BOOLEAN, boolOf(entry.value(QLatin1String("repeat"))) ? TRUE : FALSE,
                          nullptr);
        setString(s, "position/origin", textOf(position.value(QLatin1String("origin"))));
        // The result is not needed, as hasKeys has already required all four; the optional keys
        // below are copied only where present.
        copyWholes(s, position, "position/", {"left", "top", "width", "height"});
        setString(s, "file", file);
        copyWholes(s, entry, "", {"flm0-16", "time", "ref-width", "ref-height"});
        copyWholes(s, position, "position/", {"left-range", "top-range"});
        // The order of the conditions makes the animation all or nothing: without "origin" no
        // offset is copied, and without "left" or "top" the origin is not set.
        if (!animation.isEmpty() && keyExist(animation, QStringLiteral("origin"))
            && copyWholes(s, animation, "animation/", {"left", "top"})) {
            setString(s, "animation/origin", textOf(animation.value(QLatin1String("origin"))));
        }
        setVariant(s, "decrypt-key", getRealKey(textOf(entry.value(QLatin1String("decrypt-key")))));
        gst_structure_set(s, "id", G_TYPE_INT, id, nullptr);
        // Ownership passes to the list, and freeParsedGstStructure frees the structure later.
        m_structures.append(s);
    }
}

void StickerEffectCfgParser::createStructure3D(const QByteArray& json, const int& id, const QString& folder)
{
    const QJsonArray entries = arrayOf(json, "effect3d");
    for (const QJsonValue& value : entries) {
        const QJsonObject entry = objectOf(value);
        const QJsonObject position = objectOf(entry.value(QLatin1String("position")));
        const QJsonObject animation = objectOf(entry.value(QLatin1String("animation")));
        // Only the anchor is required of the position; the numbers have defaults in the table
        // below.
        const bool complete = hasKeys(entry, {"decrypt-key", "type", "model", "uvmap"}) && hasKeys(position, {"anchor"});
        const QString model = complete ? joinInside(folder, textOf(entry.value(QLatin1String("model")))) : QString();
        const QString uvmap = complete ? joinInside(folder, textOf(entry.value(QLatin1String("uvmap")))) : QString();
        if (!complete || model.isEmpty() || uvmap.isEmpty()) {
            VEXA_LOG(kParserTag, LOG_LEVEL_WARNING, "cannot get keys, skip the effect");
            continue;
        }
        GstStructure* s = newEffectStructure(entry);
        if (!s) {
            continue;
        }
        setString(s, "model", model);
        setString(s, "uvmap", uvmap);
        setString(s, "position/anchor", textOf(position.value(QLatin1String("anchor"))));
        // Values for keys the entry leaves out: offsets and rotations of 0 and scales of 1 leave
        // the model unchanged. All seven fields are therefore set on every structure, unlike the
        // optional fields of the two-dimensional kind.
        const struct {
            const char* key;
            double absent;
        } numbers[] = {{"left", 0.0},       {"top", 0.0},      {"scale-width", 1.0}, {"scale-height", 1.0},
                       {"rotate-x", 0.0},   {"rotate-y", 0.0}, {"rotate-z", 0.0}};
        for (const auto& number : numbers) {
            const QString key = QLatin1String(number.key);
            const QByteArray field = QByteArray("position/") + number.key;
            gst_structure_set(s, field.constData(), G_TYPE_DOUBLE,
                              numberOf(position.value(key), number.absent, keyExist(position, key)), nullptr);
        }
        setVariant(s, "decrypt-key", getRealKey(textOf(entry.value(QLatin1String("decrypt-key")))));
        // The animation is passed on whole as compact JSON text in a single field, where
        // createStructure2D splits it into separate fields; an absent or empty object sets no
        // field.
        if (!animation.isEmpty()) {
            setString(s, "animation",
                      QString::fromUtf8(QJsonDocument(animation).toJson(QJsonDocument::Compact)));
        }
        gst_structure_set(s, "id", G_TYPE_INT, id, nullptr);
        m_structures.append(s);
    }
}
