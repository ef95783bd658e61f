/*
 * Enciphers and deciphers byte buffers with OpenSSL's EVP interface behind C functions.
 * initVexaAesCrypto() copies the key into a heap context; the cipher calls get it back through the
 * opaque handle and only read it, until unInitVexaAesCrypto() deletes it. Output buffers come from
 * malloc(), so they must go back through freeVexaCrypto().
 */
#include "vexacrypto.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {
constexpr int kKeyLength = 16;
constexpr int kBlock = 16;

struct Context {
    unsigned char key[kKeyLength];
};

// Frees the OpenSSL context on each return path; a null ctx is accepted by the free call.
struct CipherContext {
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    ~CipherContext() { EVP_CIPHER_CTX_free(ctx); }
};
} // namespace

extern "C" {

int initVexaAesCrypto(void** handle, const unsigned char* key, int keyLength)
{
    if (!handle || !key || keyLength != kKeyLength) {
        return -1;
    }
    auto* context = new Context;
    std::memcpy(context->key, key, kKeyLength);
    *handle = context;
    return 0;
}

int decryptVexaAes(void* handle, const unsigned char* input, int inputLength, unsigned char** output,
                   int* outputLength)
{
    if (!output || !outputLength) {
        return -1;
    }
    *output = nullptr;
    *outputLength = 0;
    auto* context = static_cast<Context*>(handle);
    // The shortest ciphertext is 32 bytes, the vector and one block, because padding adds a block
    // even to empty data.
    if (!context || !input || inputLength < 2 * kBlock || inputLength % kBlock != 0) {
        return -1;
    }
    CipherContext c;
    const int bodyLength = inputLength - kBlock;
    auto* plain = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(bodyLength) + kBlock));
    if (!c.ctx || !plain) {
        std::free(plain);
        return -1;
    }
    int n1 = 0;
    int n2 = 0;
    // The first 16 input bytes serve as the vector. Of 48 bytes, 32 are deciphered, and n1 + n2
    // comes to 16 to 31 once the padding is gone.
    const bool ok = EVP_DecryptInit_ex(c.ctx, EVP_aes_128_cbc(), nullptr, context->key, input) == 1
                    && EVP_DecryptUpdate(c.ctx, plain, &n1, input + kBlock, bodyLength) == 1
                    && EVP_DecryptFinal_ex(c.ctx, plain + n1, &n2) == 1;
    if (!ok) {
        std::free(plain);
        return -1;
    }
    *output = plain;
    *outputLength = n1 + n2;
    return 0;
}

int encryptVexaAes(void* handle, const unsigned char* input, int inputLength, unsigned char** output,
                   int* outputLength)
{
    if (!output || !outputLength) {
        return -1;
    }
    *output = nullptr;
    *outputLength = 0;
    auto* context = static_cast<Context*>(handle);
    if (!context || (!input && inputLength > 0) || inputLength < 0) {
        return -1;
    }
    CipherContext c;
    // Room for the vector and up to one block of padding: 16 bytes of input give 16 + 32 = 48,
    // exactly 16 + 2 * 16.
    auto* cipher = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(inputLength) + 2 * kBlock));
    if (!c.ctx || !cipher || RAND_bytes(cipher, kBlock) != 1) {
        std::free(cipher);
        return -1;
    }
    int n1 = 0;
    int n2 = 0;
    // Reads the vector from the start of cipher, so RAND_bytes() must have filled it before.
    const bool ok = EVP_EncryptInit_ex(c.ctx, EVP_aes_128_cbc(), nullptr, context->key, cipher) == 1
                    && EVP_EncryptUpdate(c.ctx, cipher + kBlock, &n1, input, inputLength) == 1
                    && EVP_EncryptFinal_ex(c.ctx, cipher + kBlock + n1, &n2) == 1;
    if (!ok) {
        std::free(cipher);
        return -1;
    }
    *output = cipher;
    *outputLength = kBlock + n1 + n2;
    return 0;
}

void freeVexaCrypto(unsigned char* output)
{
    std::free(output);
}

// The handle must not be used again afterwards; null is accepted.
void unInitVexaAesCrypto(void* handle)
{
    auto* context = static_cast<Context*>(handle);
    if (context) {
        std::memset(context->key, 0, kKeyLength);
    }
    delete context;
}

} // extern "C"
