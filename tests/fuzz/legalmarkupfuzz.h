#pragma once

#include <cstddef>
#include <cstdint>

// One input of the legal markup fuzz target: the bytes as a document from the backend, through
// the sanitiser and the rewrite for the renderer. Aborts when the output breaks a promise:
// an element or attribute outside the safe subset, markup that is not well nested, or
// nesting beyond the limits.
void fuzzLegalMarkup(const uint8_t *data, size_t size);
