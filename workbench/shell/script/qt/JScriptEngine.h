#pragma once
// JScript: the host's engine of that class identifier, on QJSEngine. Each named item is a
// Proxy whose traps call the item's IDispatch with the name upper-cased, so names match in
// any case; a member that is a method reads as a function, as JavaScript has it.
//
// QJSEngine reports no column: errors carry their line and position 0. Items whose members
// are global are refused (E_NOTIMPL).
//
// Threads: an engine is used on the thread that made it (a Qt application must exist).
namespace orv::script {

// Registers the factory under kJScriptClsid; idempotent.
void RegisterJScriptEngine();

}  // namespace orv::script
