#pragma once

#include <cstddef>

// HTML's named character references written with their ";", as the standard's table gives
// them, generated at build time (namedreferences.py): sorted by name, each one or two
// characters.
namespace NamedReferences {
struct Entry {
    const char *name; // without "&" and ";"
    const char16_t *text;
};
extern const Entry kTable[];
extern const std::size_t kTableSize;
// The legacy names, which a text may write without ";", sorted (each in kTable too).
extern const char *const kLegacy[];
extern const std::size_t kLegacySize;
} // namespace NamedReferences
