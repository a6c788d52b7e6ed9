#include "legalmarkupfuzz.h"

// The entry point libFuzzer calls (scripts/fuzz builds it with clang's -fsanitize=fuzzer).
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzzLegalMarkup(data, size);
    return 0;
}
