// Hot loops are compiled twice, for x86-64-v3 (AVX2 and FMA) and for the baseline; the
// processor's kind picks one when the library is loaded.
#pragma once

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_ADDRESS__)
#define LUMISEG_CLONES __attribute__((target_clones("arch=x86-64-v3", "default")))
#else
#define LUMISEG_CLONES
#endif
