// Sticker effect configuration files: a three-dimensional file is plain JSON with an
// "effect3d" array, a two-dimensional file is enciphered as a whole and holds an "effect"
// array. StickerEffectCfgParser turns every entry of a file into one GstStructure named
// "effect" for the face effect element; StickerEffectParam is the record a camera source (or
// the graph's animation list) keeps per sticker effect.
#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <gst/gst.h>

#include "mediaforge_export.h"

class MEDIAFORGE_EXPORT StickerEffectParam {
public:
    enum EFFECT_TYPE : int { EFFECT_TYPE_NONE = 0, EFFECT_TYPE_2D = 1, EFFECT_TYPE_3D = 2 };

    // Reads (and for a two-dimensional file deciphers) the file once to learn its kind.
    StickerEffectParam(int id, const QString& file);
    StickerEffectParam(const StickerEffectParam& other) = default;
    StickerEffectParam& operator=(const StickerEffectParam& other) = default;

    int getId() const { return m_id; }
    QString getFile() const { return m_file; }
    EFFECT_TYPE getType() const { return m_type; }
    bool isEnabled() const { return m_enabled; }
    void enableEffect(bool enable) { m_enabled = enable; }
    QString toString() const;

private:
    int m_id;
    bool m_enabled = false;
    QString m_file;
    EFFECT_TYPE m_type = EFFECT_TYPE_NONE;
};

class MEDIAFORGE_EXPORT StickerEffectCfgParser {
public:
    // Files above this size are refused before they are read.
    static constexpr qint64 kMaxFileSize = 16 * 1024 * 1024;

    StickerEffectCfgParser();
    ~StickerEffectCfgParser();
    StickerEffectCfgParser(const StickerEffectCfgParser&) = delete;
    StickerEffectCfgParser& operator=(const StickerEffectCfgParser&) = delete;

    StickerEffectParam::EFFECT_TYPE getParsedType(const QString& path);
    // The structures of the file, each with "id" = id; owned by the parser until its next call
    // or its destruction (setting one on an element copies it).
    const QList<GstStructure*>& getParsedGstStructure(const int& id, const QString& path);

    QByteArray readData(const QString& path);
    QByteArray decrypt(const QByteArray& data);
    void createStructure2D(const QByteArray& json, const int& id, const QString& folder);
    void createStructure3D(const QByteArray& json, const int& id, const QString& folder);
    void freeParsedGstStructure();
    // The per-entry key the face effect element deciphers that entry's own files with.
    static QByteArray getRealKey(const QString& text);
    static bool keyExist(const QJsonObject& object, const QString& key);

    // The 16-byte key the enciphered files are read with: LUMISCOPE_STICKER_KEY when set (16
    // characters), else the build's setting.
    static QByteArray cipherKey();

private:
    // folder + "/" + text, or an empty text when the result leaves the folder.
    static QString joinInside(const QString& folder, const QString& text);

    void* m_crypto = nullptr;
    QList<GstStructure*> m_structures;
};
