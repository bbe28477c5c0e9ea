#pragma once
// Shared by the macro tests: actions added by hand at the end of a macro, for the caller to
// adjust further, and a recorded field text without the blanks and nulls that pad it.
#include <string>
#include <utility>

#include "automation/macro/TTMMacro.h"

namespace orv::test {

inline TOrvPutFieldAction& AddPutField(TTMMacro& macro, int row, int col, std::string text) {
    auto& action = static_cast<TOrvPutFieldAction&>(*macro.AddAction(static_cast<int>(TMacroActionType::PutField)));
    action.Row = row;
    action.Col = col;
    action.Text = std::move(text);
    return action;
}

inline TSendAidAction& AddSendAid(TTMMacro& macro, int cursor, std::string aid) {
    auto& action = static_cast<TSendAidAction&>(*macro.AddAction(static_cast<int>(TMacroActionType::SendAid)));
    action.Cursor = cursor;
    action.AidKey = std::move(aid);
    return action;
}

inline std::string Trimmed(std::string text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.pop_back();
    return text;
}

}  // namespace orv::test
