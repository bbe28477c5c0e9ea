#include "workbench/shell/RecordFields.h"

#include <sstream>
#include <string>

#include "engine/fields/HostBasicField.h"
#include "engine/fields/HostFields.h"

namespace orv {

void LoadRecordFields(THostFields& fields, const std::vector<std::uint8_t>& data) {
    fields.Clear();
    std::istringstream in(std::string(data.begin(), data.end()));
    try {
        fields.LoadFromStream(in, FieldClassOf<THostBasicField>);
    } catch (const EReadError&) {
        // A list cut short shows the fields read before the fault.
    }
}

}  // namespace orv
