// libFuzzer target: the parser of elementary-stream kind 1.
#include "fuzz_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::RunParser(1, data, size);
    return 0;
}
