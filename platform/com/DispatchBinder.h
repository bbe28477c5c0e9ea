#pragma once
// Calls by name driven by a generated description: name lookup ignoring case, member choice
// by DISPID and invoke kind, argument checks and conversions, defaults, by-reference
// write-back, and the error mapping (an exception becomes DISP_E_EXCEPTION with EXCEPINFO
// and the thread's error information). Every count, tag and pointer of the caller's
// DISPPARAMS is checked before it is used.
#include <cstdint>

#include "platform/com/Dispatch.h"
#include "platform/com/ErrorInfo.h"

namespace orv::com {

// The member of `type` (or of its bases) with this DISPID and kind; null when none.
const MemberDesc* FindMember(const InterfaceDesc& type, DISPID id, InvokeKind kind);

// Names in any letter case: the first names a member, the others its parameters (their
// positions). DISP_E_UNKNOWNNAME when one does not resolve; its id is then DISPID_UNKNOWN.
HRESULT LookUpNames(const InterfaceDesc& type, const OLECHAR* const* names, std::uint32_t count, DISPID* ids);

struct InvokeRequest {
    DISPID member;
    std::uint16_t flags;
    DISPPARAMS* params;
    VARIANT* result;
    EXCEPINFO* exception;
    std::uint32_t* argumentError;
};

HRESULT InvokeMember(const InterfaceDesc& type, const ErrorSource& source, IDispatch* self,
                     const InvokeRequest& request);

}  // namespace orv::com
