#pragma once
// The library as a module of the object runtime: its class table checked against its type
// library when first used, and the counts its unload check reads. Every object the library
// hands out holds a ModuleReference on it.
#include <cstdint>
#include <string>

#include "platform/com/ComModule.h"

namespace orv::activex {

com::ComModule& OrvLibModule();
// The load check's failure text; empty when every switched-on class checked out.
const std::string& OrvLibLoadError();

}  // namespace orv::activex

// The library's own exports beside the runtime's (DllGetClassObject and the rest):
// how many times the unload check ran the socket layer's clean-up; at most once a process.
extern "C" std::int32_t OrvSocketCleanupCount();
