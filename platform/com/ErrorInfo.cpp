#include "platform/com/ErrorInfo.h"

#include <cstdio>

#include <exception>
#include <new>

#include "platform/com/OleError.h"

namespace orv::com {
namespace {

class ErrorObject final : public Object<IErrorInfo> {
public:
    explicit ErrorObject(ErrorParts parts) : m_parts(std::move(parts)) {}

    HRESULT GetGUID(Guid* guid) override {
        if (!guid) return E_POINTER;
        *guid = m_parts.iid;
        return S_OK;
    }
    HRESULT GetSource(BSTR* source) override { return Give(m_parts.source, source); }
    HRESULT GetDescription(BSTR* description) override { return Give(m_parts.description, description); }
    HRESULT GetHelpFile(BSTR* helpFile) override { return Give({}, helpFile); }
    HRESULT GetHelpContext(std::uint32_t* helpContext) override {
        if (!helpContext) return E_POINTER;
        *helpContext = m_parts.helpContext;
        return S_OK;
    }

private:
    static HRESULT Give(std::string_view text, BSTR* out) {
        if (!out) return E_POINTER;
        try {
            *out = AllocBstrFromAnsi(text);
            return S_OK;
        } catch (const std::bad_alloc&) {
            *out = nullptr;
            return E_OUTOFMEMORY;
        }
    }

    ErrorParts m_parts;
};

// Holds the thread's reference; released when the thread ends.
thread_local ComPtr<IErrorInfo> threadError;

}  // namespace

OleError::OleError(HRESULT code) : OleError(code, HResultText(code)) {}

extern "C" HRESULT SetErrorInfo(std::uint32_t, IErrorInfo* info) {
    threadError = ComPtr<IErrorInfo>(info);
    return S_OK;
}

extern "C" HRESULT GetErrorInfo(std::uint32_t, IErrorInfo** info) {
    if (!info) return E_POINTER;
    *info = threadError.Detach();
    return *info ? S_OK : S_FALSE;
}

ComPtr<IErrorInfo> MakeErrorInfo(const ErrorParts& parts) { return ComPtr<IErrorInfo>(new ErrorObject(parts)); }

ErrorParts CurrentExceptionToError(const ErrorSource& source) noexcept {
    ErrorParts parts;
    parts.code = E_UNEXPECTED;
    parts.iid = source.iid;
    try {
        parts.source = source.progId ? source.progId : "";
        try {
            throw;
        } catch (const OleError& error) {
            if (Failed(error.Code())) parts.code = error.Code();
            parts.description = error.what();
            parts.helpContext = error.HelpContext();
        } catch (const std::exception& error) {
            parts.description = error.what();
        } catch (...) {
            parts.description = HResultText(E_UNEXPECTED);
        }
    } catch (...) {
        // Out of memory while copying the texts: the code alone still tells the failure.
    }
    return parts;
}

HRESULT ReportError(const ErrorParts& parts) noexcept {
    try {
        SetErrorInfo(0, MakeErrorInfo(parts).Get());
    } catch (...) {
        SetErrorInfo(0, nullptr);
    }
    return parts.code;
}

void FillExcepInfo(const ErrorParts& parts, EXCEPINFO& info) noexcept {
    info = EXCEPINFO{};
    try {
        info.bstrSource = AllocBstrFromAnsi(parts.source);
        info.bstrDescription = AllocBstrFromAnsi(parts.description);
    } catch (...) {
        // The code below still reaches the caller without the texts.
    }
    info.dwHelpContext = parts.helpContext;
    info.scode = parts.code;
}

void ClearExcepInfo(EXCEPINFO& info) {
    SysFreeString(info.bstrSource);
    SysFreeString(info.bstrDescription);
    SysFreeString(info.bstrHelpFile);
    info = EXCEPINFO{};
}

ErrorParts ErrorOfFailedCall(HRESULT code) {
    ErrorParts parts;
    parts.code = code;
    ComPtr<IErrorInfo> info;
    if (GetErrorInfo(0, info.Out()) == S_OK && info) {
        BSTR text = nullptr;
        if (info->GetSource(&text) == S_OK) parts.source = Bstr::Adopt(text).ToAnsi();
        text = nullptr;
        if (info->GetDescription(&text) == S_OK) parts.description = Bstr::Adopt(text).ToAnsi();
    }
    if (parts.description.empty()) parts.description = HResultText(code);
    if (parts.description.empty()) {
        char hex[32];
        std::snprintf(hex, sizeof hex, "Error 0x%08X", static_cast<unsigned>(code));
        parts.description = hex;
    }
    return parts;
}

}  // namespace orv::com
