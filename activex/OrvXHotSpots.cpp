/*
 * Puts an engine hotspot set and its single hotspots before COM clients. Members of the set object
 * work on the set that Current() returns, while a hotspot object goes through Hotspot(), which
 * first checks that its hotspot still exists. A press in the engine travels the other way: the
 * handler installed by BindEvents fires the event through a relay and carries the client's answer
 * back. The whole set can also be written out and read back as hexadecimal text.
 */
#include "activex/OrvXHotSpots.h"

#include <array>
#include <stdexcept>

#include "automation/hotspots/HotspotsEditor.h"
#include "engine/fields/OrvHotSpotField.h"
#include "engine/profiles/OrvProfiles.h"
#include "platform/Filer.h"
#include "platform/HexText.h"

namespace orv::activex {
namespace {


// The engine keeps a style as a byte, as the stream form does.
TOrvHotspotViewAs ViewAsOf(orvlib::TxOrvHotSpotViewAs value) {
    // Only the low byte survives: 260 (0x104) becomes 4, and -1 becomes 255.
    return static_cast<TOrvHotspotViewAs>(static_cast<std::uint32_t>(value) & 0xFF);
}

}  // namespace

// Works on pairs of digits, high one first: "4A" gives 4 << 4 | 10 = 74. Empty text gives no bytes
// and no error.
std::vector<std::uint8_t> BytesOfHex(std::string_view text) {
    if (text.size() % 2 != 0) {
        throw com::OleError(E_INVALIDARG, "The set's hexadecimal text has an odd number of digits (" +
                                              std::to_string(text.size()) + ")");
    }
    std::vector<std::uint8_t> bytes;
    bytes.reserve(text.size() / 2);
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const int high = HexDigitValue(text[i]);
        const int low = HexDigitValue(text[i + 1]);
        if (high < 0 || low < 0) {
            throw com::OleError(E_INVALIDARG, "The set's hexadecimal text has a character that is no hexadecimal digit at " +
                                                  std::to_string(high < 0 ? i + 1 : i + 2));
        }
        bytes.push_back(static_cast<std::uint8_t>(high << 4 | low));
    }
    return bytes;
}

// ---- TOrvXHotSpot ----

com::ComPtr<com::IUnknown> TOrvXHotSpot::CreateDetached(com::IUnknown* outer) {
    if (outer) throw com::OleError(CLASS_E_NOAGGREGATION, "Internal objects are not aggregated");
    // With a null hotspot the lifetime starts out expired, so members that go through Hotspot()
    // fail with the "no longer exists" error instead of using the null pointer.
    const com::ComPtr<TOrvXHotSpot> made = com::New<TOrvXHotSpot>(nullptr);
    return com::ComPtr<com::IUnknown>(static_cast<com::IUnknown*>(static_cast<com::IDispatch*>(made.Get())));
}

// Every access to the raw pointer has to pass through here, because m_hotspot is not cleared when
// the hotspot goes; only m_lifetime tells.
TOrvHotspot& TOrvXHotSpot::Hotspot() const {
    if (m_lifetime.expired()) throw com::OleError(E_UNEXPECTED, kHotSpotGoneText);
    return *m_hotspot;
}

orvlib::TxOrvHotSpotViewAs TOrvXHotSpot::GetViewAs() {
    return static_cast<orvlib::TxOrvHotSpotViewAs>(static_cast<std::int32_t>(Hotspot().ViewAs()));
}

void TOrvXHotSpot::SetViewAs(orvlib::TxOrvHotSpotViewAs value) { Hotspot().SetViewAs(ViewAsOf(value)); }

// ---- TOrvXHotSpots ----

void TOrvXHotSpots::BindEvents() {
    m_relay = std::make_shared<EventRelay>(EventPoint());
    // The handler holds a share of the relay rather than this control, so it never refers to a
    // control that has been destroyed.
    Own().OnHotspotPressed = [relay = m_relay](TOrvHotSpotField& field, bool& executeDefault) {
        com::VARIANT_BOOL execute = executeDefault ? com::VARIANT_TRUE : com::VARIANT_FALSE;
        com::Variant type(field.ActionType());
        com::Variant text(std::string_view(field.ActionText()));
        com::VARIANT byRef{};
        byRef.vt = com::VT_BOOL | com::VT_BYREF;
        // The client writes its answer straight into this local during Fire. If nobody writes,
        // executeDefault keeps the value it came with.
        byRef.pboolVal = &execute;
        // The last argument first.
        std::array<com::VARIANT, 3> args{byRef, text.Raw(), type.Raw()};
        relay->Fire(kOnHotSpotPressed, args);
        // VARIANT_TRUE is -1, but a client may store 1; comparing with VARIANT_FALSE accepts any
        // nonzero value as yes.
        executeDefault = execute != com::VARIANT_FALSE;
    };
}

TOrvXHotSpots::~TOrvXHotSpots() {
    // Dropping m_relay alone would not be enough, since the handler still has its share. It is
    // null when BindEvents never ran.
    if (m_relay) m_relay->Detach();
}

void TOrvXHotSpots::ShowEditor(std::int32_t handleParent) {
    TOrvHotspots& set = Current();
    if (!HotspotsEditorInstalled()) throw com::OleError(E_FAIL, com::kNeedsDisplayText);
    // Going through an unsigned 32-bit value keeps a handle with its top bit set from being
    // sign-extended when NativeWindow is wider.
    const auto id = static_cast<com::NativeWindow>(static_cast<std::uint32_t>(handleParent));
    ShowHotspotsEditor(set, com::WidgetOfWindow(id));
}

void TOrvXHotSpots::SetProfilesControl(const com::Variant& value) {
    Current().SetOrvProfiles(LinkedComponent<TOrvProfiles>(value));
}

orvlib::TxOrvHotSpotViewAs TOrvXHotSpots::GetViewAs() {
    return static_cast<orvlib::TxOrvHotSpotViewAs>(static_cast<std::int32_t>(Current().ViewAs()));
}

void TOrvXHotSpots::SetViewAs(orvlib::TxOrvHotSpotViewAs value) { Current().SetViewAs(ViewAsOf(value)); }

std::size_t TOrvXHotSpots::CheckedIndex(std::int32_t index) const {
    // The sign is tested before the cast to an unsigned type. With three hotspots 0 to 2 pass; an
    // empty set refuses every index.
    if (index < 0 || static_cast<std::size_t>(index) >= Current().Items().Count()) {
        throw std::out_of_range("List index out of bounds (" + std::to_string(index) + ")");
    }
    return static_cast<std::size_t>(index);
}

com::ComPtr<com::IDispatch> TOrvXHotSpots::GetItems(std::int32_t index) {
    TOrvHotspot& hotspot = Current().Items().GetItem(CheckedIndex(index));
    return com::New<TOrvXHotSpot>(&hotspot);
}

std::string TOrvXHotSpots::GetBinData() {
    FilerWriter writer;
    Current().SaveToStream(writer);
    return HexOfBytes(writer.Bytes());
}

void TOrvXHotSpots::SetBinData(const std::string& value) {
    TOrvHotspots& set = Current();
    const std::vector<std::uint8_t> bytes = BytesOfHex(value);
    // A scratch set reads the bytes first: a failing load would leave the set half replaced.
    {
        TOrvHotspots scratch;
        FilerReader trial(bytes);
        scratch.LoadFromStream(trial);
    }
    // A fresh reader is needed because the trial load has already read through the first one.
    FilerReader reader(bytes);
    set.LoadFromStream(reader);
}

com::ComPtr<com::IDispatch> TOrvXHotSpots::Add() { return com::New<TOrvXHotSpot>(&Current().Items().Add()); }

// The index is checked before the engine's Delete is called, so a bad one leaves the set
// unchanged.
void TOrvXHotSpots::Delete(std::int32_t index) { Current().Items().Delete(CheckedIndex(index)); }

}  // namespace orv::activex
