// Sticker effect files for the tests: plain three-dimensional files and enciphered
// two-dimensional ones, written with OpenSSL directly (AES-128-CBC, PKCS#7, a random 16-byte
// vector in front), under the key the tests give the engine through LUMISCOPE_STICKER_KEY.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <openssl/evp.h>
#include <openssl/rand.h>

namespace lumi::test {

inline const char* stickerTestKey()
{
    return "TestStickerKey16";
}

inline QByteArray encipher(const QByteArray& plain, const QByteArray& key = QByteArray(stickerTestKey()))
{
    QByteArray out(16 + plain.size() + 16, '\0');
    auto* bytes = reinterpret_cast<unsigned char*>(out.data());
    RAND_bytes(bytes, 16);
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    int n1 = 0;
    int n2 = 0;
    EVP_EncryptInit_ex(ctx, EVP_aes_128_cbc(), nullptr, reinterpret_cast<const unsigned char*>(key.constData()), bytes);
    EVP_EncryptUpdate(ctx, bytes + 16, &n1, reinterpret_cast<const unsigned char*>(plain.constData()), plain.size());
    EVP_EncryptFinal_ex(ctx, bytes + 16 + n1, &n2);
    EVP_CIPHER_CTX_free(ctx);
    out.resize(16 + n1 + n2);
    return out;
}

inline bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace lumi::test
