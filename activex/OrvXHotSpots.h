#pragma once
// The hotspot controls: TOrvXHotSpots puts a hotspot set (TOrvHotspots) before COM clients,
// TOrvXHotSpot one hotspot of it. The control loads and edits named sets, hands its hotspots
// out as objects, moves a whole set as hexadecimal text (BinData), and asks its one sink, when
// a linked emulator's hotspot is pressed, whether the action goes to the host.
//
// A hotspot object neither owns its hotspot nor keeps the set alive: once the hotspot goes
// (Delete, a reload through HotSpotName, BinData or the editor, the control's end) every
// member fails with an error that says so.
//
// BinData put is all or nothing: text that is not an even number of hexadecimal digits is
// refused (E_INVALIDARG) before anything is read, and bytes that do not form a set fail with
// the reader's text; either way the set stays as it was.
//
// Threads: members on the apartment thread; OnHotSpotPressed arrives on it too.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "OrvLib.h"
#include "activex/EventRelay.h"
#include "activex/OrvLibModule.h"
#include "activex/OrvXControl.h"
#include "activex/PageIds.h"
#include "automation/hotspots/OrvHotspot.h"
#include "automation/hotspots/OrvHotspots.h"
#include "platform/com/DispatchObject.h"

namespace orv::activex {

// DISPID of the control's event (IOrvXHotSpotsEvents).
inline constexpr com::DISPID kOnHotSpotPressed = 201;

inline constexpr const char* kHotSpotGoneText = "The hot spot of this object no longer exists";

// The set's bytes from HexOfBytes's text; E_INVALIDARG for an odd length or a character that is no hexadecimal digit.
std::vector<std::uint8_t> BytesOfHex(std::string_view text);

class TOrvXHotSpot final : public com::DispatchObject<TOrvXHotSpot, orvlib::IOrvXHotSpot> {
public:
    static const com::CoclassDesc& Coclass() { return orvlib::OrvXHotSpotCoclass(); }
    // A client that reaches the class's factory gets an object over no hotspot.
    static com::ComPtr<com::IUnknown> CreateDetached(com::IUnknown* outer);

    explicit TOrvXHotSpot(TOrvHotspot* hotspot)
        : m_hotspot(hotspot), m_lifetime(hotspot ? hotspot->Lifetime() : std::weak_ptr<const void>{}) {}

    std::int32_t GetStartRow() override { return Hotspot().StartRow(); }
    void SetStartRow(std::int32_t value) override { Hotspot().SetStartRow(value); }
    std::int32_t GetStartCol() override { return Hotspot().StartCol(); }
    void SetStartCol(std::int32_t value) override { Hotspot().SetStartCol(value); }
    std::int32_t GetEndRow() override { return Hotspot().EndRow(); }
    void SetEndRow(std::int32_t value) override { Hotspot().SetEndRow(value); }
    std::int32_t GetEndCol() override { return Hotspot().EndCol(); }
    void SetEndCol(std::int32_t value) override { Hotspot().SetEndCol(value); }
    // A hover hotspot reads 4, beyond the type library's values.
    orvlib::TxOrvHotSpotViewAs GetViewAs() override;
    // Also resets both colours to the set's defaults for that style.
    void SetViewAs(orvlib::TxOrvHotSpotViewAs value) override;
    std::int32_t GetTextColor() override { return static_cast<std::int32_t>(Hotspot().Color()); }
    void SetTextColor(std::int32_t value) override { Hotspot().SetColor(static_cast<ColorValue>(value)); }
    std::int32_t GetBackground() override { return static_cast<std::int32_t>(Hotspot().Background()); }
    void SetBackground(std::int32_t value) override { Hotspot().SetBackground(static_cast<ColorValue>(value)); }
    std::string GetDescription() override { return Hotspot().Description(); }
    void SetDescription(const std::string& value) override { Hotspot().SetDescription(value); }
    bool GetActive() override { return Hotspot().Active(); }
    void SetActive(bool value) override { Hotspot().SetActive(value); }
    // "{8-4-4-4-12}"; a put with other text fails with the conversion's text, the Id kept.
    std::string GetId() override { return Hotspot().IdText(); }
    void SetId(const std::string& value) override { Hotspot().SetId(value); }
    std::string GetPattern() override { return Hotspot().Pattern(); }
    void SetPattern(const std::string& value) override { Hotspot().SetPattern(value); }
    std::string GetActionFieldData() override { return Hotspot().ActionFieldData(); }
    void SetActionFieldData(const std::string& value) override { Hotspot().SetActionFieldData(value); }

private:
    TOrvHotspot& Hotspot() const;

    TOrvHotspot* m_hotspot;                // used only while m_lifetime has not expired
    std::weak_ptr<const void> m_lifetime;  // the hotspot's
    com::ModuleReference m_hold{OrvLibModule()};
};

class TOrvXHotSpots final : public OrvXControl<TOrvXHotSpots, orvlib::IOrvXHotSpots, TOrvHotspots> {
public:
    static constexpr const char* kAboutLine = "Orvane Hot Spots";
    static constexpr com::CLSID kPages[] = {kHotSpotsPage};
    static const com::CoclassDesc& Coclass() { return orvlib::OrvXHotSpotsCoclass(); }

    void BindEvents();
    ~TOrvXHotSpots() override;

    com::Variant AsVariant() override { return com::Variant(static_cast<com::IDispatch*>(this)); }
    // A handle that names a widget of this process gets the editor embedded in it; 0, or any
    // other number, opens it as a dialog. Without a display it fails before anything opens.
    void ShowEditor(std::int32_t handleParent) override;
    void SetProfilesControl(const com::Variant& value) override;
    std::string GetSubKey() override { return Current().GetProfileSection(); }
    void SetSubKey(const std::string& value) override { Current().SetSubKey(value); }
    std::string GetHotSpotName() override { return Current().HotspotName(); }
    void SetHotSpotName(const std::string& value) override { Current().SetHotspotName(value); }
    std::int32_t GetStartRow() override { return Current().StartRow(); }
    void SetStartRow(std::int32_t value) override { Current().SetStartRow(value); }
    std::int32_t GetStartCol() override { return Current().StartCol(); }
    void SetStartCol(std::int32_t value) override { Current().SetStartCol(value); }
    std::int32_t GetEndRow() override { return Current().EndRow(); }
    void SetEndRow(std::int32_t value) override { Current().SetEndRow(value); }
    std::int32_t GetEndCol() override { return Current().EndCol(); }
    void SetEndCol(std::int32_t value) override { Current().SetEndCol(value); }
    orvlib::TxOrvHotSpotViewAs GetViewAs() override;
    void SetViewAs(orvlib::TxOrvHotSpotViewAs value) override;
    std::int32_t GetCount() override { return static_cast<std::int32_t>(Current().Items().Count()); }
    // A new object over the hotspot at the 0-based index: "List index out of bounds (%d)"
    // outside the set.
    com::ComPtr<com::IDispatch> GetItems(std::int32_t index) override;
    // Accepted and ignored: hotspots join a set through Add.
    void SetItems(std::int32_t, const com::ComPtr<com::IDispatch>&) override {}
    std::string GetBinData() override;
    void SetBinData(const std::string& value) override;
    com::ComPtr<com::IDispatch> Add() override;
    void Delete(std::int32_t index) override;

private:
    std::size_t CheckedIndex(std::int32_t index) const;

    std::shared_ptr<EventRelay> m_relay;
};

}  // namespace orv::activex
