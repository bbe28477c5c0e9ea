#pragma once
// The host screens the benchmarks feed: forms of labelled input fields, as an application
// screen looks, built once per benchmark.
#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "engine/tn3270/Orv3270Stream.h"
#include "engine/tn5250/Orv5250Codes.h"
#include "tests/support/StreamSetup.h"

namespace orv::bench {

// An erase/write of a form: on each of `formRows` rows a protected label and an unprotected
// input field with some text, then the cursor in the first input field. `mark` shifts the
// label letters, so that two marks give two screens of the same layout.
inline std::vector<std::uint8_t> FormScreen3270(std::uint8_t command, int cols, int formRows, int labelLen,
                                                int inputLen, int mark = 0) {
    std::vector<std::uint8_t> record = {command, 0xC3};
    for (int row = 0; row < formRows; ++row) {
        record.push_back(0x11);  // SBA
        TOrv3270stream::AppendAddress(record, row * cols);
        record.insert(record.end(), {0x1D, 0x60});  // protected label
        for (int i = 0; i < labelLen; ++i) record.push_back(static_cast<std::uint8_t>(0xC1 + (row + i + mark) % 9));
        record.insert(record.end(), {0x1D, 0x40});  // input field
        for (int i = 0; i < inputLen; ++i) record.push_back(static_cast<std::uint8_t>(0xF0 + i % 10));
    }
    record.push_back(0x11);
    TOrv3270stream::AppendAddress(record, labelLen + 2);
    record.push_back(0x13);  // IC
    return record;
}

// The 24 × 80 form with 40 fields.
inline std::vector<std::uint8_t> Form3270_24x80(int mark = 0) { return FormScreen3270(0xF5, 80, 20, 20, 12, mark); }

// A 5250 form of 20 rows, each with a caption, a 20-cell input field and a 10-cell output
// field holding text; the keyboard unlocks at the first input field. `mark` shifts the
// input text.
inline std::vector<std::uint8_t> FormRecord5250(int mark = 0) {
    std::vector<std::uint8_t> data;
    const auto put = [&](std::initializer_list<int> bytes) {
        for (const int b : bytes) data.push_back(static_cast<std::uint8_t>(b));
    };
    put({0x04, 0x11, 0x20, 0x08, 0x01, 0x03, 0x00, 0x00, 0x00});
    for (int row = 2; row <= 21; ++row) {
        put({0x11, row, 2, 0x22});
        for (const char c : std::string_view("Customer field . . :")) data.push_back(static_cast<std::uint8_t>(c | 0x80));
        put({0x11, row, 26, 0x1D, 0x40, 0x00, 0x24, 0x00, 20});
        for (int i = 0; i < 12; ++i) data.push_back(0xC1 + static_cast<std::uint8_t>((i + mark) % 9));
        put({0x11, row, 50, 0x1D, 0x60, 0x00, 0x20, 0x00, 10});
        for (int i = 0; i < 10; ++i) data.push_back(0xF0 + static_cast<std::uint8_t>(i));
    }
    return test::Host5250Record(tn5250::kOpPutGet, data);
}

}  // namespace orv::bench
