// libFuzzer target: the parser of elementary-stream kind 4.
#include "fuzz_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::RunParser(4, data, size);
    return 0;
}
