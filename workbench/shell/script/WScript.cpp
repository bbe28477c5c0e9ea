#include "workbench/shell/script/WScript.h"

#include <filesystem>
#include <memory>
#include <span>

#include "platform/com/EnumVariant.h"
#include "workbench/shell/script/ActiveShell.h"

namespace orv::script {

namespace {

// A member's failure with the language's number and text.
struct Failure {
    std::int32_t number;
    const char* text;
};
constexpr Failure kInvalidCall{5, "Invalid procedure call or argument"};
constexpr Failure kSubscript{9, "Subscript out of range"};
constexpr Failure kTypeMismatch{13, "Type mismatch"};

struct Member {
    const char* upperName;
    com::DISPID id;
    bool method;
};

// An object whose members come from a table; none can be written.
class TableObject : public com::Object<com::IDispatch, IScriptMembers> {
public:
    HRESULT GetTypeInfoCount(std::uint32_t* count) override {
        if (!count) return E_POINTER;
        *count = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(std::uint32_t, com::LCID, com::ITypeInfo**) override { return DISP_E_BADINDEX; }
    HRESULT GetIDsOfNames(const com::IID&, const com::OLECHAR* const* names, std::uint32_t count, com::LCID,
                          com::DISPID* ids) override {
        if (!names || !ids) return E_POINTER;
        HRESULT answer = S_OK;
        for (std::uint32_t i = 0; i < count; ++i) {
            const Member* member = i == 0 ? Find(UpperName(com::AnsiFromBstr(names[i]))) : nullptr;
            ids[i] = member ? member->id : com::DISPID_UNKNOWN;
            if (!member) answer = DISP_E_UNKNOWNNAME;
        }
        return answer;
    }
    HRESULT Invoke(com::DISPID id, const com::IID&, com::LCID, std::uint16_t flags, com::DISPPARAMS* params,
                   com::VARIANT* result, com::EXCEPINFO* exception, std::uint32_t*) override {
        if (flags & (com::DISPATCH_PROPERTYPUT | com::DISPATCH_PROPERTYPUTREF)) return DISP_E_MEMBERNOTFOUND;
        std::vector<com::Variant> args;  // in source order
        const std::uint32_t count = params ? params->cArgs : 0;
        for (std::uint32_t i = count; i > 0; --i) {
            com::Variant arg;
            if (Failed(com::VariantCopyInd(arg.Out(), &params->rgvarg[i - 1]))) return DISP_E_TYPEMISMATCH;
            args.push_back(std::move(arg));
        }
        try {
            com::Variant value;
            // A property given arguments hands them to the default member of its object, as
            // VBScript's WScript.Arguments(0) asks.
            const Member* member = FindId(id);
            if (member && !member->method && !args.empty()) {
                std::vector<com::Variant> none;
                const HRESULT got = Run(id, none, value);
                if (Failed(got)) return got;
                if (value.Type() != com::VT_DISPATCH || !value.Dispatch()) return DISP_E_BADPARAMCOUNT;
                return value.Dispatch()->Invoke(com::DISPID_VALUE, com::IID_NULL, com::LOCALE_USER_DEFAULT, flags, params,
                                                result, exception, nullptr);
            }
            const HRESULT answer = Run(id, args, value);
            if (Succeeded(answer) && result) *result = value.Detach();
            return answer;
        } catch (const Failure& failure) {
            if (exception) {
                *exception = {};
                exception->scode = failure.number;
                exception->bstrDescription = com::AllocBstrFromAnsi(failure.text);
            }
            return DISP_E_EXCEPTION;
        }
    }
    HRESULT IsMethod(com::DISPID id, bool* method) override {
        if (!method) return E_POINTER;
        const Member* member = FindId(id);
        *method = member && member->method;
        return S_OK;
    }

protected:
    virtual std::span<const Member> Members() const = 0;
    // DISP_E_MEMBERNOTFOUND for an id it lacks, DISP_E_BADPARAMCOUNT for a wrong count;
    // throws Failure.
    virtual HRESULT Run(com::DISPID id, std::vector<com::Variant>& args, com::Variant& result) = 0;

private:
    const Member* Find(const std::string& upperName) const {
        for (const Member& member : Members()) {
            if (upperName == member.upperName) return &member;
        }
        return nullptr;
    }
    const Member* FindId(com::DISPID id) const {
        for (const Member& member : Members()) {
            if (member.id == id) return &member;
        }
        return nullptr;
    }
};

std::string TextOf(const com::Variant& value) {
    if (value.Type() == com::VT_NULL) return "null";
    if (value.Type() & com::VT_ARRAY) throw kTypeMismatch;
    com::Variant text = value;
    if (value.Type() == com::VT_DISPATCH || value.Type() == com::VT_UNKNOWN) {
        const auto object = value.Type() == com::VT_DISPATCH ? value.Dispatch() : value.Unknown().As<com::IDispatch>();
        com::DISPPARAMS none{nullptr, nullptr, 0, 0};
        text = com::Variant();
        if (!object || Failed(object->Invoke(com::DISPID_VALUE, com::IID_NULL, com::LOCALE_USER_DEFAULT,
                                             com::DISPATCH_PROPERTYGET, &none, text.Out(), nullptr, nullptr))) {
            throw kTypeMismatch;
        }
        if (text.Type() == com::VT_DISPATCH || text.Type() == com::VT_UNKNOWN) throw kTypeMismatch;
        return TextOf(text);
    }
    if (Failed(text.ChangeType(com::VT_BSTR))) throw kTypeMismatch;
    return OutputText(text.Ansi());
}

std::int32_t NumberOf(const com::Variant& value) {
    com::Variant number = value;
    if (Failed(number.ChangeType(com::VT_I4))) throw kTypeMismatch;
    return number.I4();
}

class TextWriter final : public TableObject {
public:
    TextWriter(WScriptSite& site, ScriptStream stream) : m_site(site), m_stream(stream) {}

protected:
    std::span<const Member> Members() const override { return kMembers; }
    HRESULT Run(com::DISPID id, std::vector<com::Variant>& args, com::Variant&) override {
        if (id == kWrite) {
            if (args.size() != 1) return DISP_E_BADPARAMCOUNT;
            m_site.Write(m_stream, TextOf(args[0]));
            return S_OK;
        }
        if (id != kWriteLine) return DISP_E_MEMBERNOTFOUND;
        if (args.size() > 1) return DISP_E_BADPARAMCOUNT;
        m_site.Write(m_stream, (args.empty() ? std::string() : TextOf(args[0])) + "\n");
        return S_OK;
    }

private:
    enum : com::DISPID { kWrite = 1, kWriteLine = 2 };
    static constexpr Member kMembers[] = {{"WRITE", kWrite, true}, {"WRITELINE", kWriteLine, true}};

    WScriptSite& m_site;
    ScriptStream m_stream;
};

using Words = std::shared_ptr<const std::vector<std::string>>;

class WordEnumerator final : public com::VariantEnumerator {
public:
    explicit WordEnumerator(Words words) : m_words(std::move(words)) {}

protected:
    std::uint32_t ItemCount() override { return static_cast<std::uint32_t>(m_words->size()); }
    com::Variant ItemAt(std::uint32_t index) override { return com::Variant(std::string_view((*m_words)[index])); }
    com::ComPtr<com::IEnumVARIANT> MakeClone() override { return com::New<WordEnumerator>(m_words); }

private:
    Words m_words;
};

class Arguments final : public TableObject {
public:
    explicit Arguments(Words words) : m_words(std::move(words)) {}

protected:
    std::span<const Member> Members() const override { return kMembers; }
    HRESULT Run(com::DISPID id, std::vector<com::Variant>& args, com::Variant& result) override {
        switch (id) {
        case com::DISPID_VALUE: {
            if (args.size() != 1) return DISP_E_BADPARAMCOUNT;
            const std::int32_t index = NumberOf(args[0]);
            if (index < 0 || static_cast<std::size_t>(index) >= m_words->size()) throw kSubscript;
            result = com::Variant(std::string_view((*m_words)[static_cast<std::size_t>(index)]));
            return S_OK;
        }
        case kCount:
            if (!args.empty()) return DISP_E_BADPARAMCOUNT;
            result = com::Variant(static_cast<std::int32_t>(m_words->size()));
            return S_OK;
        case com::DISPID_NEWENUM:
            result = com::Variant(static_cast<com::IUnknown*>(com::New<WordEnumerator>(m_words).Get()));
            return S_OK;
        default: return DISP_E_MEMBERNOTFOUND;
        }
    }

private:
    enum : com::DISPID { kCount = 1 };
    static constexpr Member kMembers[] = {{"ITEM", com::DISPID_VALUE, true}, {"COUNT", kCount, true}};

    Words m_words;
};

class WScriptObject final : public TableObject {
public:
    WScriptObject(WScriptSite& site, WScriptInfo info)
        : m_site(site),
          m_fullName(std::move(info.scriptFullName)),
          m_out(com::New<TextWriter>(site, ScriptStream::Out)),
          m_err(com::New<TextWriter>(site, ScriptStream::Err)),
          m_arguments(com::New<Arguments>(std::make_shared<const std::vector<std::string>>(std::move(info.arguments)))) {}

protected:
    std::span<const Member> Members() const override { return kMembers; }
    HRESULT Run(com::DISPID id, std::vector<com::Variant>& args, com::Variant& result) override {
        switch (id) {
        case kEcho: {
            std::string line;
            for (std::size_t i = 0; i < args.size(); ++i) line += (i ? " " : "") + TextOf(args[i]);
            m_site.Write(ScriptStream::Out, line + "\n");
            return S_OK;
        }
        case kStdOut: result = com::Variant(static_cast<com::IDispatch*>(m_out.Get())); return S_OK;
        case kStdErr: result = com::Variant(static_cast<com::IDispatch*>(m_err.Get())); return S_OK;
        case kArguments: result = com::Variant(static_cast<com::IDispatch*>(m_arguments.Get())); return S_OK;
        case kScriptName:
            result = com::Variant(std::string_view(std::filesystem::path(m_fullName).filename().string()));
            return S_OK;
        case kScriptFullName: result = com::Variant(std::string_view(m_fullName)); return S_OK;
        case kSleep: {
            if (args.size() != 1) return DISP_E_BADPARAMCOUNT;
            const std::int32_t ms = NumberOf(args[0]);
            if (ms < 0) throw kInvalidCall;
            m_site.Sleep(ms);
            return S_OK;
        }
        case kQuit:
            if (args.size() > 1) return DISP_E_BADPARAMCOUNT;
            m_site.Quit(args.empty() || args[0].IsMissing() ? 0 : NumberOf(args[0]));
            return S_OK;
        default: return DISP_E_MEMBERNOTFOUND;
        }
    }

private:
    enum : com::DISPID { kEcho = 1, kStdOut, kStdErr, kArguments, kScriptName, kScriptFullName, kSleep, kQuit };
    static constexpr Member kMembers[] = {
        {"ECHO", kEcho, true},
        {"STDOUT", kStdOut, false},
        {"STDERR", kStdErr, false},
        {"ARGUMENTS", kArguments, false},
        {"SCRIPTNAME", kScriptName, false},
        {"SCRIPTFULLNAME", kScriptFullName, false},
        {"SLEEP", kSleep, true},
        {"QUIT", kQuit, true},
    };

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
