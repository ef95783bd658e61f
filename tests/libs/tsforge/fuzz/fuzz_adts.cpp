// libFuzzer target: the parser of elementary-stream kind 2.
#include "fuzz_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::RunParser(2, data, size);
    return 0;
}
