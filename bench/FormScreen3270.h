#pragma once
// A 3270 form screen as the benchmarks receive it.
#include <cstdint>
#include <vector>

#include "engine/tn3270/Orv3270Stream.h"

namespace orv::bench {

// An erase/write of a form: on each of `formRows` rows a protected label and an unprotected
// input field with some text, then the cursor in the first input field.
inline std::vector<std::uint8_t> FormScreen(std::uint8_t command, int cols, int formRows, int labelLen, int inputLen) {
    std::vector<std::uint8_t> record = {command, 0xC3};
    for (int row = 0; row < formRows; ++row) {
        record.push_back(0x11);  // SBA
        TOrv3270stream::AppendAddress(record, row * cols);
        record.insert(record.end(), {0x1D, 0x60});  // protected label
        for (int i = 0; i < labelLen; ++i) record.push_back(static_cast<std::uint8_t>(0xC1 + (row + i) % 9));
        record.insert(record.end(), {0x1D, 0x40});  // input field
        for (int i = 0; i < inputLen; ++i) record.push_back(static_cast<std::uint8_t>(0xF0 + i % 10));
    }
    record.push_back(0x11);
    TOrv3270stream::AppendAddress(record, labelLen + 2);
    record.push_back(0x13);  // IC
    return record;
}

// The 24x80 form of 40 fields the session benchmarks use.
inline std::vector<std::uint8_t> FormScreen24x80() { return FormScreen(0xF5, 80, 20, 20, 12); }

}  // namespace orv::bench
