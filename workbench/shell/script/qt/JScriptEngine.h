#pragma once
// JScript: the host's engine of that class identifier, on QJSEngine. Each named item is a
// function (its default member) whose members are found by name in any case, with the id of
// each kept on the object once found; a member that is a method (or a property that takes
// arguments) reads as a function, as JavaScript has it. Host calls take up to 8 arguments.
//
// The language's own objects of the platform are there: ActiveXObject (the object runtime's
// activation by ProgID), GetObject (always "Automation server can't create object"),
// Enumerator, VBArray (over the SAFEARRAYs host members answer) and ScriptEngine with its
// versions. A failed host call throws an Error with number (the HRESULT, signed),
// description and message.
//
// Errors carry their line; the position is the engine's column for a syntax error and unknown
// (-1) otherwise. A run that takes more than kJScriptMemoryLimit (JScriptRuntime.h) of memory
// is stopped with "Out of memory". Items whose members are global are refused (E_NOTIMPL).
//
// Threads: an engine is used on the thread that made it (a Qt application must exist).
namespace orv::script {

struct JScriptVersion {
    int major;
    int minor;
    int build;
};
// What ScriptEngineMajorVersion, ScriptEngineMinorVersion and ScriptEngineBuildVersion answer.
inline constexpr JScriptVersion kJScriptVersion{5, 8, 16384};

// Registers the factory under kJScriptClsid; idempotent.
void RegisterJScriptEngine();

}  // namespace orv::script
