#include "platform/HResult.h"

#include <array>
#include <utility>

namespace orv {
namespace {

constexpr std::array<std::pair<HRESULT, const char*>, 70> kTexts = {{
    {S_OK, "The operation completed successfully"},
    {S_FALSE, "Incorrect function"},
    {E_NOTIMPL, "Not implemented"},
    {E_FAIL, "Unspecified error"},
    {E_OUTOFMEMORY, "Not enough memory resources are available to complete this operation"},
    {E_INVALIDARG, "The parameter is incorrect"},
    {E_NOINTERFACE, "No such interface supported"},
    {E_POINTER, "Invalid pointer"},
    {E_UNEXPECTED, "Catastrophic failure"},
    {CLASS_E_NOAGGREGATION, "Class does not support aggregation (or class object is remote)"},
    {CLASS_E_CLASSNOTAVAILABLE, "ClassFactory cannot supply requested class"},
    {CLASS_E_NOTLICENSED, "Class is not licensed for use"},
    {REGDB_E_CLASSNOTREG, "Class not registered"},
    {CO_E_NOTINITIALIZED, "CoInitialize has not been called"},
    {CO_E_CLASSSTRING, "Invalid class string"},
    {CO_E_DLLNOTFOUND, "DLL for class not found"},
    {CONNECT_E_NOCONNECTION, "There is no connection for this connection ID"},
    {CONNECT_E_ADVISELIMIT, "This implementation's limit for advisory connections has been reached"},
    {CONNECT_E_CANNOTCONNECT, "Connection attempt failed"},
    {CONNECT_E_OVERRIDDEN, "Must use a derived interface to connect"},
    {RPC_E_CHANGED_MODE, "Cannot change thread mode after it is set"},
    {RPC_E_WRONG_THREAD, "The application called an interface that was marshalled for a different thread"},
    {DISP_E_UNKNOWNINTERFACE, "Unknown interface"},
    {DISP_E_MEMBERNOTFOUND, "Member not found"},
    {DISP_E_PARAMNOTFOUND, "Parameter not found"},
    {DISP_E_TYPEMISMATCH, "Type mismatch"},
    {DISP_E_UNKNOWNNAME, "Unknown name"},
    {DISP_E_NONAMEDARGS, "No named arguments"},
    {DISP_E_BADVARTYPE, "Bad variable type"},
    {DISP_E_EXCEPTION, "Exception occurred"},
    {DISP_E_OVERFLOW, "Out of present range"},
    {DISP_E_BADINDEX, "Invalid index"},
    {DISP_E_UNKNOWNLCID, "Unknown language"},
    {DISP_E_ARRAYISLOCKED, "Memory is locked"},
    {DISP_E_BADPARAMCOUNT, "Invalid number of parameters"},
    {DISP_E_PARAMNOTOPTIONAL, "Parameter not optional"},
    {DISP_E_BADCALLEE, "Invalid callee"},
    {DISP_E_NOTACOLLECTION, "Does not support a collection"},
    {DISP_E_DIVBYZERO, "Division by zero"},
    {TYPE_E_ELEMENTNOTFOUND, "Element not found"},
    {TYPE_E_LIBNOTREGISTERED, "Library not registered"},
    {CTL_E_INVALIDPROPERTYARRAYINDEX, "Invalid property array index"},
    {CTL_E_SETNOTSUPPORTED, "Set not supported (read-only property)"},
    {STG_E_INVALIDFUNCTION, "Unable to perform requested operation"},
    {STG_E_FILENOTFOUND, "%1 could not be found"},
    {STG_E_PATHNOTFOUND, "The path %1 could not be found"},
    {STG_E_TOOMANYOPENFILES, "There are insufficient resources to open another file"},
    {STG_E_ACCESSDENIED, "Access Denied"},
    {STG_E_INVALIDHANDLE, "Attempted an operation on an invalid object"},
    {STG_E_INSUFFICIENTMEMORY, "There is insufficient memory available to complete operation"},
    {STG_E_INVALIDPOINTER, "Invalid pointer error"},
    {STG_E_NOMOREFILES, "There are no more entries to return"},
    {STG_E_DISKISWRITEPROTECTED, "Disk is write-protected"},
    {STG_E_SEEKERROR, "An error occurred during a seek operation"},
    {STG_E_WRITEFAULT, "A disk error occurred during a write operation"},
    {STG_E_READFAULT, "A disk error occurred during a read operation"},
    {STG_E_SHAREVIOLATION, "A share violation has occurred"},
    {STG_E_LOCKVIOLATION, "A lock violation has occurred"},
    {STG_E_FILEALREADYEXISTS, "%1 already exists"},
    {STG_E_INVALIDPARAMETER, "Invalid parameter error"},
    {STG_E_MEDIUMFULL, "There is insufficient disk space to complete operation"},
    {STG_E_INVALIDHEADER, "The file %1 is not a valid compound file"},
    {STG_E_INVALIDNAME, "The name %1 is not valid"},
    {STG_E_UNKNOWN, "An unexpected error occurred"},
    {STG_E_UNIMPLEMENTEDFUNCTION, "That function is not implemented"},
    {STG_E_INVALIDFLAG, "Invalid flag error"},
    {STG_E_INUSE, "Attempted to use an object that is busy"},
    {STG_E_REVERTED, "Attempted to use an object that has ceased to exist"},
    {STG_E_DOCFILECORRUPT, "The docfile has been corrupted"},
    {STG_E_DOCFILETOOLARGE, "The compound file is too large for the current implementation"},
}};

}  // namespace

std::string HResultText(HRESULT code) {
    for (const auto& [value, text] : kTexts) {
        if (value == code) return text;
    }
    return {};
}

}  // namespace orv
