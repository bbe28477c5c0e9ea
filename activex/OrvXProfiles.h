#pragma once
// The profiles control: the profile store TOrvProfiles for clients of the library, with the
// profile names of a section as a collection of strings (IMyStrings).
//
// The control keeps one list of names, refilled by every Items call, and at most one adapter
// over it, made on the first call and handed out by every later one. When the control goes,
// the adapter serves no list: a collection a client kept reads as empty.
#include <cstdint>
#include <string>
#include <vector>

#include "OrvLib.h"
#include "activex/OrvXControl.h"
#include "engine/profiles/OrvProfiles.h"
#include "platform/com/EnumVariant.h"

namespace orv::activex {

class TMyStringsAdapter final : public com::DispatchObject<TMyStringsAdapter, orvlib::IMyStrings> {
public:
    // Serves `list`, which its owner keeps until it calls Detach.
    explicit TMyStringsAdapter(std::vector<std::string>* list) : m_list(list) {}
    // The list goes: from now on the adapter serves none.
    void Detach() { m_list = nullptr; }

    com::Variant GetControlDefault(std::int32_t index) override { return GetItem(index); }
    void SetControlDefault(std::int32_t index, const com::Variant& value) override { SetItem(index, value); }
    std::int32_t Count() override;
    // VT_NULL without a list.
    com::Variant GetItem(std::int32_t index) override;
    void SetItem(std::int32_t index, const com::Variant& value) override;
    void Remove(std::int32_t index) override;
    void Clear() override;
    // The new item's index; -1 without a list.
    std::int32_t Add(const com::Variant& item) override;
    com::ComPtr<com::IUnknown> GetNewEnum() override;

private:
    // The list's own error for an index outside it.
    std::size_t Checked(std::int32_t index) const;

    com::ModuleReference m_hold{OrvLibModule()};
    std::vector<std::string>* m_list;
};

// Walks an adapter's strings; at each step it reads the adapter afresh.
class TMyStringsEnumerator final : public com::VariantEnumerator {
public:
    explicit TMyStringsEnumerator(com::ComPtr<TMyStringsAdapter> adapter) : m_adapter(std::move(adapter)) {}

protected:
    std::uint32_t ItemCount() override { return static_cast<std::uint32_t>(m_adapter->Count()); }
    com::Variant ItemAt(std::uint32_t index) override { return m_adapter->GetItem(static_cast<std::int32_t>(index)); }
    com::ComPtr<com::IEnumVARIANT> MakeClone() override { return com::New<TMyStringsEnumerator>(m_adapter); }

private:
    com::ModuleReference m_hold{OrvLibModule()};
    com::ComPtr<TMyStringsAdapter> m_adapter;
};

class TOrvXProfiles final : public OrvXControl<TOrvXProfiles, orvlib::IOrvXProfiles, TOrvProfiles> {
public:
    static constexpr const char* kAboutLine = "Orvane Profiles";
    static const com::CoclassDesc& Coclass() { return orvlib::OrvXProfilesCoclass(); }

    ~TOrvXProfiles() override;

    void Delete(const std::string& subKey, const std::string& profile) override;
    void Rename(const std::string& subKey, const std::string& oldProfile, const std::string& newProfile) override;
    std::string GetFileName() override;
    void SetFileName(const std::string& value) override;
    std::string GetKey() override;
    // A key other than "ORVANE" switches the store to the compound-file form first.
    void SetKey(const std::string& value) override;
    // TYPE_E_LIBNOTREGISTERED unless the library's type library is registered.
    com::ComPtr<com::IDispatch> GetItems(const std::string& subKey) override;
    std::string GetCurrent(const std::string& subKey) override;
    void SetCurrent(const std::string& subKey, const std::string& profile) override;
    bool GetReadOnly() override;
    com::Variant AsVariant() override;
    orvlib::ORVSTREAMTYPE GetStreamingType() override;
    void SetStreamingType(orvlib::ORVSTREAMTYPE value) override;

private:
    std::vector<std::string> m_items;
    com::ComPtr<TMyStringsAdapter> m_adapter;
};

}  // namespace orv::activex
