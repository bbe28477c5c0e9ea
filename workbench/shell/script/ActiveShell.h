#pragma once
// TActiveShell: a call-by-name object (IDispatch) over one object of the program, so that
// scripts reach objects that are no runtime objects. Which names the object answers to is an
// ordered list of type informations: the standard levels its class ancestry picks (owned
// components, published properties, the members every object has) and at most one custom
// level registered for its class (TActiveShellTypeInfo), which implements members by hand.
//
// Ids run consecutively over the list; a name belongs to the first level that knows it, names
// compared after upper-casing. Arguments reach the levels in source order (the first script
// argument at index 0); a custom level gets them reversed. A failure inside a member becomes
// DISP_E_EXCEPTION with its message as the description.
//
// Threads: each shell serialises its GetIDsOfNames and Invoke with its own recursive lock; the
// objects themselves are used on the caller's thread. The registries are filled at start-up.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/Dispatch.h"
#include "workbench/shell/script/ScriptClass.h"

namespace orv::script {

enum class InvokeKind { Get = 0, Put = 1, Call = 2 };

// What a script engine asks of our shells beyond IDispatch: whether a member is a method, so
// that reading it without a call gives a function rather than calling it.
class IScriptMembers : public com::IUnknown {
public:
    static constexpr com::IID kIid =
        com::MakeGuid(0x6D1C0F52, 0x3B7A, 0x4E21, 0x9A, 0x4C, 0x51, 0x7E, 0x2D, 0x90, 0x1B, 0x33);
    using Base = com::IUnknown;
    virtual HRESULT IsMethod(com::DISPID id, bool* method) = 0;

protected:
    ~IScriptMembers() = default;
};

// One level of members over one object; ids run 1..GetCount(). The base level answers for
// its own properties (__ActiveScriptInternalGetObject, ClassName), then the accessors its
// published methods form (a method "GET_X" reads and "SET_X" writes the accessor X), then its
// published methods (ClassNameIs); a descendant adds methods through PublishedMethods and
// CallPublished.
class TASTypeInfo {
public:
    explicit TASTypeInfo(ScriptRef object) : m_object(std::move(object)) {}
    virtual ~TASTypeInfo() = default;
    TASTypeInfo(const TASTypeInfo&) = delete;
    TASTypeInfo& operator=(const TASTypeInfo&) = delete;

    virtual int GetCount() const;
    // The local id of an upper-cased name, -1 when unknown.
    virtual com::DISPID GetIDOfName(std::string_view upperName) const;
    // Raises for a failure inside the member; answers DISP_E_MEMBERNOTFOUND for a member that
    // does not take this kind of call.
    virtual HRESULT Invoke(com::DISPID id, InvokeKind kind, com::Variant& result, std::vector<com::Variant>& args);
    virtual std::string GetDefaultName() const { return {}; }
    virtual bool IsMethod(com::DISPID id) const;

protected:
    const ScriptRef& Object() const { return m_object; }
    // The published methods' names, in order.
    virtual std::vector<std::string> PublishedMethods() const { return {"ClassNameIs"}; }
    // Runs the published method of that upper-cased name with the arguments (source order);
    // false when there is none.
    virtual bool CallPublished(const std::string& upperName, com::Variant& result, std::vector<com::Variant>& args);

private:
    // The upper-cased names of the base members: properties, accessors, methods.
    struct BaseNames {
        std::vector<std::string> names;
        int properties = 0;
        int accessors = 0;
    };
    const BaseNames& Names() const;

    ScriptRef m_object;
    mutable std::unique_ptr<BaseNames> m_names;  // made on first use, when the overrides answer
};

// The object's published properties, in the order of its class's reflection.
class TPersistentASTypeInfo : public TASTypeInfo {
public:
    using TASTypeInfo::TASTypeInfo;
    int GetCount() const override;
    com::DISPID GetIDOfName(std::string_view upperName) const override;
    HRESULT Invoke(com::DISPID id, InvokeKind kind, com::Variant& result, std::vector<com::Variant>& args) override;
    bool IsMethod(com::DISPID) const override { return false; }
};

// The component's owned components, by name.
class TComponentASTypeInfo2 : public TASTypeInfo {
public:
    using TASTypeInfo::TASTypeInfo;
    int GetCount() const override;
    com::DISPID GetIDOfName(std::string_view upperName) const override;
    HRESULT Invoke(com::DISPID id, InvokeKind kind, com::Variant& result, std::vector<com::Variant>& args) override;
    bool IsMethod(com::DISPID) const override { return false; }
};

// Custom members of a class, implemented by hand. Name lists are comma-separated; a
// descendant appends "," and its own names to its base's list (leading commas ignored).
class TActiveShellTypeInfo {
public:
    virtual ~TActiveShellTypeInfo() = default;
    virtual std::string PropertyNames() const { return {}; }
    virtual std::string MethodNames() const { return {}; }
    virtual void GetProperty(const ScriptRef& object, const std::string& name, com::Variant& result) const = 0;
    // The base raises "Unknown property " + name.
    virtual void SetProperty(const ScriptRef& object, const std::string& name, const com::Variant& value) const;
    // args: the last script argument first. The base raises "Unknown method " + name.
    virtual void CallMethod(const ScriptRef& object, const std::string& name, com::Variant& result,
                            std::vector<com::Variant>& args) const;
    virtual std::string DefaultName() const { return {}; }
};

class TASTypeInfoWrapper : public TASTypeInfo {
public:
    TASTypeInfoWrapper(ScriptRef object, const TActiveShellTypeInfo& custom);
    int GetCount() const override { return static_cast<int>(m_names.size()); }
    com::DISPID GetIDOfName(std::string_view upperName) const override;
    HRESULT Invoke(com::DISPID id, InvokeKind kind, com::Variant& result, std::vector<com::Variant>& args) override;
    std::string GetDefaultName() const override { return m_custom.DefaultName(); }
    bool IsMethod(com::DISPID id) const override { return id > m_propertyCount; }

private:
    const TActiveShellTypeInfo& m_custom;
    std::vector<std::string> m_names;  // properties, then methods, as listed
    std::vector<std::string> m_upper;
    int m_propertyCount = 0;
};

class TASTypeInfoList : public TASTypeInfo {
public:
    using TASTypeInfo::TASTypeInfo;
    void Add(std::unique_ptr<TASTypeInfo> level) { m_levels.push_back(std::move(level)); }
    int GetCount() const override;
    com::DISPID GetIDOfName(std::string_view upperName) const override;
    HRESULT Invoke(com::DISPID id, InvokeKind kind, com::Variant& result, std::vector<com::Variant>& args) override;
    std::string GetDefaultName() const override;
    bool IsMethod(com::DISPID id) const override;

private:
    // The level that holds id, with the id made local; null when none does.
    TASTypeInfo* Locate(com::DISPID& id) const;

    std::vector<std::unique_ptr<TASTypeInfo>> m_levels;
};

class TActiveShell final : public com::Object<com::IDispatch, IScriptMembers> {
public:
    // object must not be null (kNilObject). With owns, a component the shell wraps is freed
    // with the shell.
    TActiveShell(ScriptRef object, bool owns);
    ~TActiveShell() override;

    HRESULT GetTypeInfoCount(std::uint32_t* count) override;
    HRESULT GetTypeInfo(std::uint32_t index, com::LCID locale, com::ITypeInfo** info) override;
    HRESULT GetIDsOfNames(const com::IID& iid, const com::OLECHAR* const* names, std::uint32_t count,
                          com::LCID locale, com::DISPID* ids) override;
    HRESULT Invoke(com::DISPID member, const com::IID& iid, com::LCID locale, std::uint16_t flags,
                   com::DISPPARAMS* params, com::VARIANT* result, com::EXCEPINFO* exception,
                   std::uint32_t* argumentError) override;
    HRESULT IsMethod(com::DISPID id, bool* method) override;

private:
    void BuildTypeInfo();

    std::recursive_mutex m_lock;
    bool m_owns;
    ScriptRef m_object;
    std::unique_ptr<TASTypeInfoList> m_typeInfo;
};

// The standard levels by class name ("TObject", "TPersistent", "TComponent") and the three
// base classes of the reflection; idempotent.
void RegisterStandardTypeInfo();
// Custom members for exactly this class; std::logic_error "TypeInfo for class X is already
// registered" for a second registration.
void RegisterActiveShellTypeInfo(const ScriptClass& cls, std::shared_ptr<const TActiveShellTypeInfo> info);
// For tests.
void UnregisterActiveShellTypeInfo(const ScriptClass& cls);
// The custom members of the class or its nearest ancestor below the root; null when none.
const TActiveShellTypeInfo* FindActiveShellTypeInfo(const ScriptClass* cls);

// A new non-owning shell over object, stored in value as an object; kNilObject for none.
void CreateScriptObject(const ScriptRef& object, com::Variant& value);

// An upper-cased copy (ASCII and the Latin-1 letters of the 8-bit text).
std::string UpperName(std::string_view name);

}  // namespace orv::script
