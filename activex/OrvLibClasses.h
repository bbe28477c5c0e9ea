#pragma once
// The library's class table: every class the library will serve, in the order its factories
// are made, as data. A row is switched on when its class is built (it has `create`); the
// rows still off are neither served nor registered.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/com/ComModule.h"

namespace orv::activex {

struct LibraryClass {
    int number;                // the row's place, from 1
    com::ClassKind kind;
    const char* name;          // the coclass; a page's CLSID
    const char* clsid;         // in braces
    const char* comClass;      // the implementing class
    const char* engineClass;   // controls: the engine component they wrap
    int bitmap;                // controls: the toolbox bitmap's number
    std::uint32_t miscStatus;  // controls, before the factory flags
    com::Instancing instancing;
    com::ComPtr<com::IUnknown> (*create)(com::IUnknown* outer);  // null: not built yet
    bool (*implements)(const com::IID& iid);                     // controls and objects that are on
};

std::span<const LibraryClass> OrvLibClassTable();

// The MiscStatus registered for the content aspect of the table's control `clsid`; none for a
// class the table has no control row for.
std::optional<std::uint32_t> ControlMiscStatus(const com::CLSID& clsid);

// The rows switched on, as the module serves them, each checked against `library`: a coclass
// whose CLSID the library lacks fails with "Type information missing for class %s", one with
// no default dispatch interface with "Incorrect type information for class %s", one whose
// class does not implement that interface with "Dispatch interface missing from class %s"
// (std::runtime_error, the COM class's name for %s).
std::vector<com::ModuleClass> CheckedClasses(const com::TypeLibDesc& library, std::span<const LibraryClass> rows);

}  // namespace orv::activex
