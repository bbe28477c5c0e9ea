#pragma once
// The keyboard hook control: an invisible control over the engine's TOrvAidHook, which takes
// the keys typed into one widget of this program before the widget does. A container hears
// each key's character (OnKeyPressed) and each AID key (OnAidKey) and may cancel either;
// linked to an emulator, the hook feeds it. The keyboard maps cross as the binary map form.
//
// One sink at a time: a second advise is refused while one is connected. A relay answers the
// engine "go on" unless the sink set Cancel, also when no sink is connected. OnLocalKey and
// OnProcessChar stay as the engine has them.
//
// HWND is a native window id of this program: only its own widgets can be watched. Put keeps
// the number as given and watches the widget it names, none when it names none (another
// process's window, or no QApplication); get answers that number, else the id of the
// engine's Control, else 0.
//
// Threads: members and relays on the GUI thread, which is the apartment's. A sink that
// blocks, blocks the keyboard.
#include <cstdint>
#include <memory>
#include <string>

#include "OrvLib.h"
#include "activex/EventRelay.h"
#include "activex/OrvXControl.h"
#include "activex/PageIds.h"
#include "emulator/qt/OrvAidHook.h"

namespace orv::activex {

// DISPIDs of the hook's events (IOrvXAidHookEvents).
enum AidHookEventId : com::DISPID {
    kOnAidKey = 14,
    kOnKeyPressed = 201,
};

class TOrvXAidHook final : public OrvXControl<TOrvXAidHook, orvlib::IOrvXAidHook, TOrvAidHook> {
public:
    static constexpr const char* kAboutLine = "Orvane Keyboard Hook";
    static constexpr com::CLSID kPages[] = {kAidHookPage};
    static const com::CoclassDesc& Coclass() { return orvlib::OrvXAidHookCoclass(); }

    void BindEvents();
    ~TOrvXAidHook() override;

    bool ClassNameIs(const std::string& name) override;
    bool GetActive() override { return Current().Active(); }
    void SetActive(bool value) override { Current().SetActive(value); }
    std::string GetKbdFile() override { return Current().KeyboardFile(); }
    // A file that cannot be read fails with the engine's text and keeps the keyboard.
    void SetKbdFile(const std::string& value) override;
    orvlib::ORVKbdKind GetKbdKind() override {
        return static_cast<orvlib::ORVKbdKind>(static_cast<std::int32_t>(Current().KbdKind()));
    }
    // Only k5250 and k3270; anything else fails with E_INVALIDARG and changes nothing.
    void SetKbdKind(orvlib::ORVKbdKind value) override;
    // Fails with the "needs a display" text where there is no editor to show.
    void ShowEditor() override;
    // The binary map form, lower bound 1.
    com::Variant GetMapping5250() override;
    com::Variant GetMapping3270() override;
    // Any bounds. All or nothing: bytes that do not form a map fail with the reader's text and
    // leave the map as it was.
    void SetMapping5250(const com::Variant& value) override;
    void SetMapping3270(const com::Variant& value) override;
    void SetProfilesControl(const com::Variant& value) override;
    std::string GetProfile() override { return Current().GetProfile(); }
    void SetProfile(const std::string& value) override { Current().SetProfile(value); }
    std::int32_t GetHWND() override;
    void SetHWND(std::int32_t value) override;
    std::string GetSubKey() override { return Current().SubKey(); }
    void SetSubKey(const std::string& value) override { Current().SetSubKey(value); }
    com::Variant AsVariant() override { return com::Variant(static_cast<com::IDispatch*>(this)); }

private:
    std::shared_ptr<EventRelay> m_relay;
    std::int32_t m_windowHandle = 0;  // as the client put it; 0: none
};

}  // namespace orv::activex
