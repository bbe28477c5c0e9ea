#pragma once
// The text a host's run fails with, "no failure" for a run that does not.
#include <string>

#include "workbench/shell/script/ActiveScript.h"

namespace orv::script::test {

inline std::string RunFailure(TActiveScript& host, const std::string& text) {
    try {
        host.Execute(text);
    } catch (const EScriptError& error) {
        return error.what();
    }
    return "no failure";
}

}  // namespace orv::script::test
