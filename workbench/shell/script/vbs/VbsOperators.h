#pragma once
// The language's operators on plain values (no objects: the evaluator reads an object's default
// member first): conversions, Null propagation, Integer and Long results widening on overflow.
#include <cstdint>

#include "platform/com/Variant.h"
#include "workbench/shell/script/vbs/VbsSyntax.h"

namespace orv::script::vbs {

// An operator's failure, an error number of err:: the evaluator places.
struct OperatorError {
    std::int32_t number;
    const char* text = nullptr;  // instead of the number's own text
};

// Throws OperatorError.
com::Variant Unary(Op op, const com::VARIANT& value);
com::Variant Binary(Op op, const com::VARIANT& left, const com::VARIANT& right);
// A condition's truth: Null is False; text must read as a Boolean or a number.
bool Truth(const com::VARIANT& value);
// A number as a Double (For bounds); Type mismatch for text that is no number.
double ToDouble(const com::VARIANT& value);
// The value as the language shows it in text ("True", "1.5", "" for Empty).
std::string ToText(const com::VARIANT& value);
// text & piece, in place: text holds a String, which keeps room for more behind it, so that
// appending many pieces copies the text O(log n) times. Throws OperatorError.
void AppendText(com::VARIANT& text, const com::VARIANT& piece);

}  // namespace orv::script::vbs
