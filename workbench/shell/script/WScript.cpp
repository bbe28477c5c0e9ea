#include "workbench/shell/script/WScript.h"

#include <filesystem>
#include <span>

#include "workbench/shell/script/runtime/RuntimeObject.h"

namespace orv::script {

namespace {

using runtime::BadCall;
using runtime::Call;
using runtime::MemberName;
using runtime::Raise;
namespace rterr = runtime::rterr;

// The members here are written by no one; a put answers as for a member the object lacks.
void RefusePut(const Call& call) {
    if (call.IsPut()) throw BadCall{DISP_E_MEMBERNOTFOUND};
}

// The base of WScript's objects: TypeName shows "Object", and an argument left out at the end
// still counts, as their members have always seen it.
class WScriptPart : public runtime::RuntimeObject {
protected:
    std::string_view ClassName() const override { return {}; }
    bool KeepsLeftOutTail() const override { return true; }
};

std::string TextOf(const com::Variant& value) {
    if (value.Type() == com::VT_NULL) return "null";
    if (value.Type() & com::VT_ARRAY) Raise(rterr::kTypeMismatch);
    com::Variant text = value;
    if (value.Type() == com::VT_DISPATCH || value.Type() == com::VT_UNKNOWN) {
        const auto object = value.Type() == com::VT_DISPATCH ? value.Dispatch() : value.Unknown().As<com::IDispatch>();
        com::DISPPARAMS none{nullptr, nullptr, 0, 0};
        text = com::Variant();
        if (!object || Failed(object->Invoke(com::DISPID_VALUE, com::IID_NULL, com::LOCALE_USER_DEFAULT,
                                             com::DISPATCH_PROPERTYGET, &none, text.Out(), nullptr, nullptr))) {
            Raise(rterr::kTypeMismatch);
        }
        if (text.Type() == com::VT_DISPATCH || text.Type() == com::VT_UNKNOWN) Raise(rterr::kTypeMismatch);
        return TextOf(text);
    }
    if (Failed(text.ChangeType(com::VT_BSTR))) Raise(rterr::kTypeMismatch);
    return OutputText(text.Ansi());
}

std::int32_t NumberOf(const com::Variant& value) {
    com::Variant number = value;
    if (Failed(number.ChangeType(com::VT_I4))) Raise(rterr::kTypeMismatch);
    return number.I4();
}

class TextWriter final : public WScriptPart {
public:
    TextWriter(WScriptSite& site, ScriptStream stream) : m_site(site), m_stream(stream) {}

protected:
    std::span<const MemberName> Members() const override { return kMembers; }
    com::Variant Run(Call& call) override {
        RefusePut(call);
        if (call.id == kWrite) {
            if (call.args.size() != 1) throw BadCall{DISP_E_BADPARAMCOUNT};
            m_site.Write(m_stream, TextOf(call.args[0]));
            return {};
        }
        if (call.id != kWriteLine) throw BadCall{DISP_E_MEMBERNOTFOUND};
        if (call.args.size() > 1) throw BadCall{DISP_E_BADPARAMCOUNT};
        m_site.Write(m_stream, (call.args.empty() ? std::string() : TextOf(call.args[0])) + "\n");
        return {};
    }

private:
    enum : com::DISPID { kWrite = 1, kWriteLine = 2 };
    static constexpr MemberName kMembers[] = {{"WRITE", kWrite, true}, {"WRITELINE", kWriteLine, true}};

    WScriptSite& m_site;
    ScriptStream m_stream;
};

class Arguments final : public WScriptPart {
public:
    explicit Arguments(std::vector<std::string> words) : m_words(std::move(words)) {}

protected:
    std::span<const MemberName> Members() const override { return kMembers; }
    com::Variant Run(Call& call) override {
        RefusePut(call);
        switch (call.id) {
        case com::DISPID_VALUE: {
            if (call.args.size() != 1) throw BadCall{DISP_E_BADPARAMCOUNT};
            const std::int32_t index = NumberOf(call.args[0]);
            if (index < 0 || static_cast<std::size_t>(index) >= m_words.size()) Raise(rterr::kSubscript);
            return com::Variant(std::string_view(m_words[static_cast<std::size_t>(index)]));
        }
        case kCount:
            if (!call.args.empty()) throw BadCall{DISP_E_BADPARAMCOUNT};
            return com::Variant(static_cast<std::int32_t>(m_words.size()));
        case com::DISPID_NEWENUM: {
            std::vector<com::Variant> items;
            for (const std::string& word : m_words) items.emplace_back(std::string_view(word));
            return runtime::EnumeratorOver(std::move(items));
        }
        default: throw BadCall{DISP_E_MEMBERNOTFOUND};
        }
    }

private:
    enum : com::DISPID { kCount = 1 };
    static constexpr MemberName kMembers[] = {{"ITEM", com::DISPID_VALUE, true}, {"COUNT", kCount, true}};

    std::vector<std::string> m_words;
};

class WScriptObject final : public WScriptPart {
public:
    WScriptObject(WScriptSite& site, WScriptInfo info)
        : m_site(site),
          m_fullName(std::move(info.scriptFullName)),
          m_out(com::New<TextWriter>(site, ScriptStream::Out)),
          m_err(com::New<TextWriter>(site, ScriptStream::Err)),
          m_arguments(com::New<Arguments>(std::move(info.arguments))) {}

    // A property given arguments hands them to the default member of its object, as
    // VBScript's WScript.Arguments(0) asks.
    HRESULT Invoke(com::DISPID id, const com::IID& iid, com::LCID locale, std::uint16_t flags,
                   com::DISPPARAMS* params, com::VARIANT* result, com::EXCEPINFO* exception,
                   std::uint32_t* argumentError) override {
        const bool put = flags & (com::DISPATCH_PROPERTYPUT | com::DISPATCH_PROPERTYPUTREF);
        if (put || !params || params->cArgs == 0 || !IsProperty(id)) {
            return RuntimeObject::Invoke(id, iid, locale, flags, params, result, exception, argumentError);
        }
        com::DISPPARAMS none{nullptr, nullptr, 0, 0};
        com::Variant value;
        const HRESULT got = RuntimeObject::Invoke(id, iid, locale, com::DISPATCH_PROPERTYGET, &none, value.Out(),
                                                  exception, argumentError);
        if (Failed(got)) return got;
        if (value.Type() != com::VT_DISPATCH || !value.Dispatch()) return DISP_E_BADPARAMCOUNT;
        return value.Dispatch()->Invoke(com::DISPID_VALUE, com::IID_NULL, com::LOCALE_USER_DEFAULT, flags, params,
                                        result, exception, nullptr);
    }

protected:
    std::span<const MemberName> Members() const override { return kMembers; }
    com::Variant Run(Call& call) override {
        RefusePut(call);
        const auto& args = call.args;
        switch (call.id) {
        case kEcho: {
            std::string line;
            for (std::size_t i = 0; i < args.size(); ++i) line += (i ? " " : "") + TextOf(args[i]);
            m_site.Write(ScriptStream::Out, line + "\n");
            return {};
        }
        case kStdOut: return com::Variant(static_cast<com::IDispatch*>(m_out.Get()));
        case kStdErr: return com::Variant(static_cast<com::IDispatch*>(m_err.Get()));
        case kArguments: return com::Variant(static_cast<com::IDispatch*>(m_arguments.Get()));
        case kScriptName: return com::Variant(std::string_view(std::filesystem::path(m_fullName).filename().string()));
        case kScriptFullName: return com::Variant(std::string_view(m_fullName));
        case kSleep: {
            if (args.size() != 1) throw BadCall{DISP_E_BADPARAMCOUNT};
            const std::int32_t ms = NumberOf(args[0]);
            if (ms < 0) Raise(rterr::kInvalidCall);
            m_site.Sleep(ms);
            return {};
        }
        case kQuit:
            if (args.size() > 1) throw BadCall{DISP_E_BADPARAMCOUNT};
            m_site.Quit(args.empty() || args[0].IsMissing() ? 0 : NumberOf(args[0]));
            return {};
        default: throw BadCall{DISP_E_MEMBERNOTFOUND};
        }
    }

private:
    enum : com::DISPID { kEcho = 1, kStdOut, kStdErr, kArguments, kScriptName, kScriptFullName, kSleep, kQuit };
    static constexpr MemberName kMembers[] = {
        {"ECHO", kEcho, true},
        {"STDOUT", kStdOut, false},
        {"STDERR", kStdErr, false},
        {"ARGUMENTS", kArguments, false},
        {"SCRIPTNAME", kScriptName, false},
        {"SCRIPTFULLNAME", kScriptFullName, false},
        {"SLEEP", kSleep, true},
        {"QUIT", kQuit, true},
    };

    bool IsProperty(com::DISPID id) const {
        for (const MemberName& member : kMembers) {
            if (member.id == id) return !member.called;
        }
        return false;
    }

    WScriptSite& m_site;
    std::string m_fullName;
    com::ComPtr<TextWriter> m_out;
    com::ComPtr<TextWriter> m_err;
    com::ComPtr<Arguments> m_arguments;
};

}  // namespace

com::ComPtr<com::IDispatch> MakeWScript(WScriptSite& site, WScriptInfo info) {
    return com::ComPtr<com::IDispatch>(com::New<WScriptObject>(site, std::move(info)).Get());
}

std::string OutputText(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c == '\0') c = ' ';
    }
    return out;
}

}  // namespace orv::script
