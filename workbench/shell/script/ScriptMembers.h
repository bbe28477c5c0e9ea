#pragma once
// The custom script members of the sync object, of every telnet session and of the IND$FILE
// transfer, registered through the bridge (ActiveShell.h).
//
// Sync members read their arguments last first; the time-out of Connect, Disconnect, Wait and
// WaitForUnlock is their argument, of WaitFor its second: an argument that does not convert,
// or none, stands for the sync object's WaitTimeout (-1). TelnetControl binds the sync object
// to the session whose handle the assigned object's GetControlHandle gives; a handle of no
// live session is refused.
#include <string>
#include <vector>

#include "workbench/shell/script/ActiveShell.h"

namespace orv::script {

class TSyncASTypeInfo : public TActiveShellTypeInfo {
public:
    std::string PropertyNames() const override;
    std::string MethodNames() const override;
    void GetProperty(const ScriptRef& object, const std::string& name, com::Variant& result) const override;
    void SetProperty(const ScriptRef& object, const std::string& name, const com::Variant& value) const override;
    void CallMethod(const ScriptRef& object, const std::string& name, com::Variant& result,
                    std::vector<com::Variant>& args) const override;
};

class TTelnetASTypeInfo : public TActiveShellTypeInfo {
public:
    std::string PropertyNames() const override;
    std::string MethodNames() const override;
    void GetProperty(const ScriptRef& object, const std::string& name, com::Variant& result) const override;
    void SetProperty(const ScriptRef& object, const std::string& name, const com::Variant& value) const override;
    void CallMethod(const ScriptRef& object, const std::string& name, com::Variant& result,
                    std::vector<com::Variant>& args) const override;
};

class TIndFileASTypeInfo : public TActiveShellTypeInfo {
public:
    std::string MethodNames() const override;
    void GetProperty(const ScriptRef& object, const std::string& name, com::Variant& result) const override;
    void CallMethod(const ScriptRef& object, const std::string& name, com::Variant& result,
                    std::vector<com::Variant>& args) const override;
};

// The classes (RegisterScriptClasses) and the three custom member sets; idempotent.
void RegisterScriptMembers();

}  // namespace orv::script
