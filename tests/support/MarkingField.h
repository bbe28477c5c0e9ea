#pragma once
// A session-like field whose SetData marks it modified, as the 3270 and 5250 fields do, for
// tests that need to see which fields were written. Header-only.
#include <string_view>

#include "engine/fields/OrvField.h"

namespace orv::test {

class MarkingField final : public TOrvField {
public:
    using TOrvField::TOrvField;
    void SetData(std::string_view text) override {
        SetModified(true);
        TOrvField::SetData(text);
    }
};

}  // namespace orv::test
