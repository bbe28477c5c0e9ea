#pragma once
// The script runtime's classes, made by ProgID through the object runtime's activation, so
// that VBScript's CreateObject (and New RegExp) and JScript's ActiveXObject make the same
// objects: "VBScript.RegExp" (RegExp.h), "Scripting.Dictionary" (Dictionary.h) and
// "Scripting.FileSystemObject" (FileSystemObject.h). "WScript.Shell", which runs programs,
// is left out on purpose.
//
// Threads: registration is idempotent and may come from any thread; the objects are made and
// used on the apartment's thread.
#include "platform/com/ComTypes.h"

namespace orv::script::runtime {

inline constexpr com::CLSID kRegExpClsid =
    com::MakeGuid(0x31186167, 0xaa1f, 0x48ae, 0x9c, 0xe4, 0x1a, 0x76, 0x28, 0x8b, 0xdc, 0xe5);
inline constexpr com::CLSID kDictionaryClsid =
    com::MakeGuid(0xe56adeeb, 0xafb1, 0x4814, 0xa3, 0xe9, 0x2e, 0xc6, 0x3a, 0x6a, 0xe9, 0xd3);
inline constexpr com::CLSID kFileSystemObjectClsid =
    com::MakeGuid(0x0b59d9d9, 0xd181, 0x4ac7, 0x96, 0xf9, 0xb1, 0x7f, 0xaa, 0x8e, 0xf8, 0x89);

void RegisterScriptRuntime();

}  // namespace orv::script::runtime
