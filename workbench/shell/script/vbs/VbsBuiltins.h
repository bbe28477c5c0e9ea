#pragma once
// The language's built-in functions and constants, over the runtime's values: text and number
// functions, conversions, dates (VbsDates.h), number formats (VbsFormats.h), the random
// numbers, arrays as SAFEARRAYs of VARIANTs, the clock, message and input boxes
// (platform/Prompter) and objects made by ProgID (the runtime's activation, where the script
// runtime's classes are registered).
//
// Threads: the boxes and CreateObject run on the caller's thread, which must be the main one.
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/com/Variant.h"

namespace orv::script::vbs {

struct BuiltinInfo {
    const char* name;
    std::uint8_t id;
    std::uint8_t minArgs;
    std::uint8_t maxArgs;
    bool takesObjects;  // arguments as they are; else objects are read through their default member
};

// What the built-in functions keep between calls of one engine: the seed of Rnd's sequence,
// 24 bits, which is also Rnd's last number times 2^24.
struct BuiltinState {
    std::uint32_t seed = 0x50000;
};

// Every built-in function's name, and every constant's with its value.
void ForEachBuiltin(const std::function<void(const BuiltinInfo&)>& each);
void ForEachConstant(const std::function<void(const char*, com::Variant)>& each);

// Runs one; the count of arguments is already checked. Throws OperatorError.
com::Variant CallBuiltin(const BuiltinInfo& builtin, std::vector<com::Variant>& args, BuiltinState& state);

// Arrays of VARIANTs: a new one of these upper bounds (lower bounds 0), Out of memory past
// kMaxArrayElements; the element at these indices (Subscript out of range outside).
inline constexpr std::uint64_t kMaxArrayElements = std::uint64_t{1} << 22;
com::Variant NewArray(const std::vector<std::int32_t>& upperBounds);
com::VARIANT& ElementAt(com::SAFEARRAY* array, const std::vector<std::int32_t>& indices);
bool IsArray(const com::VARIANT& value);
// Arrays hold arrays this deep at the most: copying and freeing them recurse once a level.
inline constexpr int kMaxArrayNesting = 64;
// Out of stack space (OperatorError) when an array holding `value` would be nested too deep.
void CheckNesting(const com::VARIANT& value);

}  // namespace orv::script::vbs
