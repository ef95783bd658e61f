// libvexacrypto stand-in: deciphers (and, for the tools that write effect files, enciphers)
// whole files under a 16-byte key. AES-128-CBC with PKCS#7 padding; a ciphertext is the
// 16-byte initialisation vector followed by the enciphered blocks.
#pragma once

#include "vexacrypto_export.h"

#ifdef __cplusplus
extern "C" {
#endif

// Fills *handle with a new context for the key; 0 on success, -1 for a null handle, a null key
// or a key length other than 16.
VEXACRYPTO_EXPORT int initVexaAesCrypto(void** handle, const unsigned char* key, int keyLength);
// Deciphers input; on success (0) *output holds *outputLength bytes, freed with freeVexaCrypto.
// Any other result (bad padding, a length that is no whole number of blocks, wrong key) leaves
// *output null.
VEXACRYPTO_EXPORT int decryptVexaAes(void* handle, const unsigned char* input, int inputLength,
                                     unsigned char** output, int* outputLength);
// Enciphers input with a fresh random vector, in the format decryptVexaAes reads.
VEXACRYPTO_EXPORT int encryptVexaAes(void* handle, const unsigned char* input, int inputLength,
                                     unsigned char** output, int* outputLength);
VEXACRYPTO_EXPORT void freeVexaCrypto(unsigned char* output);
VEXACRYPTO_EXPORT void unInitVexaAesCrypto(void* handle);

#ifdef __cplusplus
}
#endif
