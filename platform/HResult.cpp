#include "platform/HResult.h"

#include <array>
#include <utility>

namespace orv {
namespace {

constexpr std::array<std::pair<HRESULT, const char*>, 33> kTexts = {{
    {S_OK, "The operation completed successfully"},
    {S_FALSE, "Incorrect function"},
    {E_NOTIMPL, "Not implemented"},
    {E_FAIL, "Unspecified error"},
    {E_OUTOFMEMORY, "Not enough memory resources are available to complete this operation"},
    {E_INVALIDARG, "The parameter is incorrect"},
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
