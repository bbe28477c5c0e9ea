#pragma once
// The custom script members of the sync object, of every telnet session and of the IND$FILE
// transfer, registered through the bridge (ActiveShell.h).
//
// Sync members read their arguments last first; the time-out of Connect, Disconnect, Wait and
// WaitForUnlock is their argument, of WaitFor its second: an argument that does not convert,
// or none, stands for the sync object's WaitTimeout (-1). TelnetControl binds the sync object
// to the session whose handle the assigned object's GetControlHandle gives; a handle of no
// live session is refused.
//
// HostFields and EditFields fail with kNilObject for a name or index no field has; with
// SetNamedFieldErrors on, the text goes on with what was asked:
//   Can not create ActiveShell for nil (HostFields("R99C99"): no such field)
// SendAid and a write of AidKey refuse a number the session's attention-key table lacks
// (0 sends nothing and is taken), instead of sending nothing:
//   Invalid aid key 99 (a 3270 session takes 0-32, 40)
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

// Off by default, for the workbench's scripts, which may compare the bare text; a program
// that shows the text to a person (runscript) turns it on. Any thread.
void SetNamedFieldErrors(bool on);

// Whether SendAid and AidKey take the number on a 3270 or 5250 session, and all those numbers
// as ranges ("0-32, 40"): 0, which sends nothing, and those of the attention-key table the
// session has a key for.
bool SessionTakesAid(bool is5250, int number);
std::string AidNumbersTaken(bool is5250);

}  // namespace orv::script
