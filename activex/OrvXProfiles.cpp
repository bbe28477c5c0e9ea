/*
 * Presents the profile store to clients, and the names of one section as a string collection.
 * GetItems copies the names into m_items, which the adapter reads and edits through a raw pointer;
 * its edits change that list, and nothing here writes them to the store. Enumerators hold the
 * adapter, but the adapter does not own the list, so the control's destructor has to detach it.
 */
#include "activex/OrvXProfiles.h"

#include <stdexcept>

#include "platform/com/Activation.h"

namespace orv::activex {

// Callers test m_list first, since it is dereferenced here. With three strings, 0 to 2 pass, while
// -1 and 3 throw.
std::size_t TMyStringsAdapter::Checked(std::int32_t index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= m_list->size()) {
        throw std::out_of_range("List index out of bounds (" + std::to_string(index) + ")");
    }
    return static_cast<std::size_t>(index);
}

std::int32_t TMyStringsAdapter::Count() { return m_list ? static_cast<std::int32_t>(m_list->size()) : 0; }

com::Variant TMyStringsAdapter::GetItem(std::int32_t index) {
    if (!m_list) return com::Variant::Null();
    return com::Variant((*m_list)[Checked(index)]);
}

void TMyStringsAdapter::SetItem(std::int32_t index, const com::Variant& value) {
    if (!m_list) return;
    (*m_list)[Checked(index)] = value.ToAnsi();
}

void TMyStringsAdapter::Remove(std::int32_t index) {
    if (!m_list) return;
    m_list->erase(m_list->begin() + static_cast<std::ptrdiff_t>(Checked(index)));
}

void TMyStringsAdapter::Clear() {
    if (m_list) m_list->clear();
}

std::int32_t TMyStringsAdapter::Add(const com::Variant& item) {
    if (!m_list) return -1;
    m_list->push_back(item.ToAnsi());
    // The size after the push less one: adding a third string gives 2.
    return static_cast<std::int32_t>(m_list->size() - 1);
}

com::ComPtr<com::IUnknown> TMyStringsAdapter::GetNewEnum() {
    return com::New<TMyStringsEnumerator>(com::ComPtr<TMyStringsAdapter>(this));
}

TOrvXProfiles::~TOrvXProfiles() {
    // A client may still hold the adapter, whose pointer into m_items would dangle once the
    // control is destroyed.
    if (m_adapter) m_adapter->Detach();
}

void TOrvXProfiles::Delete(const std::string& subKey, const std::string& profile) { Current().Delete(subKey, profile); }

void TOrvXProfiles::Rename(const std::string& subKey, const std::string& oldProfile, const std::string& newProfile) {
    Current().Rename(subKey, oldProfile, {}, {}, newProfile);
}

std::string TOrvXProfiles::GetFileName() { return Current().FileName(); }

void TOrvXProfiles::SetFileName(const std::string& value) { Current().SetFileName(value); }

std::string TOrvXProfiles::GetKey() { return Current().Key(); }

void TOrvXProfiles::SetKey(const std::string& value) {
    TOrvProfiles& store = Current();
    // One way only: setting kXmlKey does not switch the streaming type back here.
    if (value != TOrvProfiles::kXmlKey) store.SetStreamingType(TStreamingType::stOLEDOC);
    store.SetKey(value);
}

com::ComPtr<com::IDispatch> TOrvXProfiles::GetItems(const std::string& subKey) {
    TOrvProfiles& store = Current();
    // Refilled in place, so the adapter's pointer stays good; a collection handed out earlier for
    // another section now shows these names too.
    m_items = store.GetItems(subKey);
    if (!m_adapter) {
        // The collection's type information is the registered library's, as a client sees it.
        const com::TypeLibDesc& library = orvlib::OrvLibLibrary();
        com::ComPtr<com::ITypeLib> registered;
        // Only the result code matters: registered is not used again. A failure leaves m_adapter
        // null, so the next call checks anew.
        const com::HRESULT loaded = com::LoadRegTypeLib(library.libid, library.major, library.minor, registered.Out());
        if (Failed(loaded)) throw com::OleError(loaded);
        m_adapter = com::New<TMyStringsAdapter>(&m_items);
    }
    return m_adapter;
}

std::string TOrvXProfiles::GetCurrent(const std::string& subKey) { return Current().GetCurrent(subKey); }

void TOrvXProfiles::SetCurrent(const std::string& subKey, const std::string& profile) {
    Current().SetCurrent(subKey, profile);
}

bool TOrvXProfiles::GetReadOnly() { return Current().GetReadOnly(); }

com::Variant TOrvXProfiles::AsVariant() { return com::Variant(static_cast<com::IDispatch*>(this)); }

orvlib::ORVSTREAMTYPE TOrvXProfiles::GetStreamingType() {
    return static_cast<orvlib::ORVSTREAMTYPE>(Current().StreamingType());
}

void TOrvXProfiles::SetStreamingType(orvlib::ORVSTREAMTYPE value) {
    if (value != orvlib::stXML && value != orvlib::stOLEDOC) throw std::invalid_argument("Invalid property value");
    Current().SetStreamingType(static_cast<TStreamingType>(value));
}

}  // namespace orv::activex
