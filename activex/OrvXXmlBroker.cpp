/*
 * Checks and translates what a client puts on the broker control before handing it to the broker
 * component.
 */
#include "activex/OrvXXmlBroker.h"

#include "engine/session/OrvComApi.h"

namespace orv::activex {

orvlib::OrvFieldsType TORVXXmlBroker::GetFieldsType() {
    return static_cast<orvlib::OrvFieldsType>(Current().FieldsType());
}

void TORVXXmlBroker::SetFieldsType(orvlib::OrvFieldsType value) {
    // Anything but the two listed values throws here, so the conditional below can treat whatever
    // is not ftFields as ftHostFields.
    if (value != orvlib::ftHostFields && value != orvlib::ftFields) {
        throw com::OleError(E_INVALIDARG, "FieldsType is 0 (the screen's fields) or 1 (wrapped fields joined)");
    }
    Current().SetFieldsType(value == orvlib::ftFields ? ftFields : ftHostFields);
}

void TORVXXmlBroker::SetTelnetControl(const com::Variant& value) {
    Current().SetOrvCom(LinkedComponent<TOrvComApi>(value));
}

}  // namespace orv::activex
