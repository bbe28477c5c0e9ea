#pragma once
// Error information: what failed, where and why, beside the HRESULT. Each thread has one
// slot; a failing member fills it and a caller inside the module takes it (GetErrorInfo
// empties the slot). Objects say through ISupportErrorInfo which interfaces fill it.
#include <cstdint>
#include <string>

#include "platform/com/Bstr.h"
#include "platform/com/Dispatch.h"
#include "platform/com/Unknown.h"

namespace orv::com {

class IErrorInfo : public IUnknown {
public:
    static constexpr const IID& kIid = IID_IErrorInfo;
    using Base = IUnknown;
    virtual HRESULT GetGUID(Guid* guid) = 0;
    virtual HRESULT GetSource(BSTR* source) = 0;
    virtual HRESULT GetDescription(BSTR* description) = 0;
    virtual HRESULT GetHelpFile(BSTR* helpFile) = 0;
    virtual HRESULT GetHelpContext(std::uint32_t* helpContext) = 0;

protected:
    ~IErrorInfo() = default;
};

class ISupportErrorInfo : public IUnknown {
public:
    static constexpr const IID& kIid = IID_ISupportErrorInfo;
    using Base = IUnknown;
    // S_OK when members of `iid` fill the thread's error information, S_FALSE otherwise.
    virtual HRESULT InterfaceSupportsErrorInfo(const IID& iid) = 0;

protected:
    ~ISupportErrorInfo() = default;
};

extern "C" {
// Puts `info` (or nothing, for null) into the calling thread's slot.
HRESULT SetErrorInfo(std::uint32_t reserved, IErrorInfo* info);
// Takes the calling thread's error information out of its slot; S_FALSE when there is none.
HRESULT GetErrorInfo(std::uint32_t reserved, IErrorInfo** info);
}

// Who reports an error: the class's default interface and its ProgID.
struct ErrorSource {
    IID iid;
    const char* progId;
};

// The parts of an error as plain values.
struct ErrorParts {
    HRESULT code = S_OK;
    Guid iid;
    std::string source;
    std::string description;
    std::uint32_t helpContext = 0;
};

ComPtr<IErrorInfo> MakeErrorInfo(const ErrorParts& parts);

// Maps the exception being handled (call only inside a catch block): an OleError with a
// negative code keeps it, anything else is E_UNEXPECTED. The message and help context go to
// the thread's error information with the source's IID and ProgID.
ErrorParts CurrentExceptionToError(const ErrorSource& source) noexcept;
HRESULT ReportError(const ErrorParts& parts) noexcept;

// What a failed call left as the thread's error information: its source and description,
// the description falling back to the code's own text (never empty).
ErrorParts ErrorOfFailedCall(HRESULT code);

// Fills a caller's EXCEPINFO from the parts.
void FillExcepInfo(const ErrorParts& parts, EXCEPINFO& info) noexcept;

// Runs `body` guarded: an exception becomes the HRESULT and the thread's error information.
template <class Body>
HRESULT CallGuarded(const ErrorSource& source, Body&& body) noexcept {
    try {
        body();
        return S_OK;
    } catch (...) {
        return ReportError(CurrentExceptionToError(source));
    }
}

}  // namespace orv::com
