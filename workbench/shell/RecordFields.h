#pragma once
// The field list of a screen or input record of the trace, for the views that show it.
#include <cstdint>
#include <vector>

namespace orv {

class THostFields;

// Empties fields and reads the record's field stream into it (field class THostBasicField);
// a list cut short keeps the fields read before the fault.
void LoadRecordFields(THostFields& fields, const std::vector<std::uint8_t>& data);

}  // namespace orv
