#include "activex/qt/OrvXEmulator.h"

#include <stdexcept>
#include <vector>

#include "activex/SessionControlRules.h"
#include "activex/VisibleFactories.h"
#include "activex/qt/EngineFrame.h"
#include "activex/qt/QtPlug.h"
#include "automation/hotspots/OrvHotspots.h"
#include "emulator/qt/OrvAidHook.h"
#include "engine/base/TextCase.h"
#include "engine/profiles/OrvProfiles.h"
#include "engine/session/OrvComApi.h"
#include "engine/session/ScreenText.h"
#include "platform/MemoryStream.h"

namespace orv::activex {

std::unique_ptr<TOrvEmulator> TOrvXEmulator::MakeComponent() { return MakeWidgetComponent<TOrvEmulator>(); }

void* TOrvXEmulator::MakeWidget(void* parking) { return EngineFrame::Make(parking); }

void TOrvXEmulator::BindEvents() {
    // 80 by 24 cells of a readable size, until the container gives it another.
    Own().setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    if (EngineFrame* frame = EngineFrame::Of(Widget())) frame->Hold(Own(), QSize(800, 480));
    m_relay = std::make_shared<EventRelay>(EventPoint());
    TOrvEmulator& emulator = Own();
    emulator.SetOnClick([relay = m_relay](TOrvScreen&) { relay->Fire(kOnClick); });
    emulator.SetOnDblClick([relay = m_relay](TOrvScreen&) { relay->Fire(kOnDblClick); });
    emulator.OnInputInhibitChange = FireOf<TOrvCustomEmulator>(m_relay, kOnInputInhibitChange);
    emulator.OnInsertModeChange = FireOf<TOrvCustomEmulator>(m_relay, kOnInsertModeChange);
    emulator.OnCursorPos = FireOf<TOrvCustomEmulator>(m_relay, kOnCursorPos);
}

TOrvXEmulator::~TOrvXEmulator() {
    if (m_relay) m_relay->Detach();
    // The emulator is the control's own and goes after the frame.
    if (EngineFrame* frame = EngineFrame::Of(Widget())) frame->Release();
}

void TOrvXEmulator::ShowEditor() {
    TOrvEmulator& emulator = Current();
    if (!ParkingWidget()) throw com::OleError(E_FAIL, com::kNeedsDisplayText);
    emulator.ShowEditor();
}

void TOrvXEmulator::SetFontAutoSize(bool value) {
    TOrvEmulator& emulator = Current();
    emulator.ScreenProps().SetFontAutoSize(value);
    emulator.ApplyFont();
}

bool TOrvXEmulator::ClassNameIs(const std::string& name) {
    Current();  // a control whose emulator went fails as every member does
    return SameText("TOrvEmulator", name);
}

com::Variant TOrvXEmulator::GetScreenProps() {
    MemoryStream stream;
    Current().ScreenProps().SaveToStream(stream);
    return com::Variant(stream.Bytes(), 1);
}

void TOrvXEmulator::SetScreenProps(const com::Variant& value) {
    TOrvEmulator& emulator = Current();
    std::vector<std::uint8_t> bytes = ByteArrayOf(value);
    // The reader keeps what it read before a fault: a scratch read first keeps the screen whole.
    try {
        TScreenProps scratch;
        MemoryStream trial(bytes);
        scratch.LoadFromStream(trial);
    } catch (const std::exception& error) {
        throw com::OleError(E_UNEXPECTED, error.what());
    }
    MemoryStream stream(std::move(bytes));
    emulator.ScreenProps().LoadFromStream(stream);
    emulator.SaveStyleSnapshot();
    emulator.ApplyFont();
}

void TOrvXEmulator::SetProfilesControl(const com::Variant& value) {
    Current().SetOrvProfiles(LinkedComponent<TOrvProfiles>(value));
}

void TOrvXEmulator::SetTelnetControl(const com::Variant& value) { Current().SetOrvCom(LinkedComponent<TOrvComApi>(value)); }

void TOrvXEmulator::SetAidHookControl(const com::Variant& value) {
    Current().SetOrvAidHook(LinkedComponent<TOrvAidHook>(value));
}

void TOrvXEmulator::SetHotSpotsControl(const com::Variant& value) {
    Current().SetOrvHotSpots(LinkedComponent<TOrvHotspots>(value));
}

bool TOrvXEmulator::GetVisible() {
    Current();
    return Widget()->Visible();
}

void TOrvXEmulator::SetVisible(bool value) {
    Current();
    Widget()->SetVisible(value);
}

bool TOrvXEmulator::GetEnabled() {
    Current();
    return Widget()->Enabled();
}

void TOrvXEmulator::SetEnabled(bool value) {
    Current();
    Widget()->SetEnabled(value);
}

orvlib::TxRulerType TOrvXEmulator::GetRulerType() {
    return static_cast<orvlib::TxRulerType>(static_cast<std::int32_t>(Current().RulerType()));
}

void TOrvXEmulator::SetRulerType(orvlib::TxRulerType value) {
    TOrvEmulator& emulator = Current();
    CheckEnumValue(value, orvlib::ruNone, orvlib::ruHorizontal);
    emulator.SetRulerType(static_cast<TOrvRulerType>(value));
}

std::string TOrvXEmulator::GetText(std::int32_t from, std::int32_t to, bool attr, bool eab, bool showHidden) {
    return Current().Grid().GetText(from, to, showHidden, eab, attr);
}

void TOrvXEmulator::SetText(std::int32_t pos, const std::string& text) { Current().Grid().SetTextAtPos(pos, text); }

namespace screen_pixels {

QRect CellOf(TOrvEmulator& emulator, std::int32_t pos) {
    int col = 0;
    int row = 0;
    PosToRowCol(pos, emulator.Grid().GetCols(), col, row);
    return emulator.CellRect(col - 1, row - 1);
}

}  // namespace screen_pixels

std::int32_t TOrvXEmulator::PosToPixelY(std::int32_t pos) { return screen_pixels::CellOf(Current(), pos).top(); }
std::int32_t TOrvXEmulator::PosToPixelX(std::int32_t pos) { return screen_pixels::CellOf(Current(), pos).left(); }

std::int32_t TOrvXEmulator::RowColToPos(std::int32_t row, std::int32_t col) {
    return orv::RowColToPos(row, col, Current().Grid().GetCols());
}

void TOrvXEmulator::SetFontName(const std::string& value) {
    TOrvEmulator& emulator = Current();
    emulator.ScreenProps().Font().Name = value;
    emulator.ApplyFont();
}

orvlib::TxDblClkAction TOrvXEmulator::GetDblClkAction() {
    return static_cast<orvlib::TxDblClkAction>(static_cast<std::int32_t>(Current().DblClkAction()));
}

void TOrvXEmulator::SetDblClkAction(orvlib::TxDblClkAction value) {
    TOrvEmulator& emulator = Current();
    CheckEnumValue(value, orvlib::caNone, orvlib::caSelectField);
    emulator.SetDblClkAction(static_cast<orv::TxDblClkAction>(value));
}

com::ComPtr<com::IUnknown> CreateEmulator(com::IUnknown* outer) { return TOrvXEmulator::Create(outer); }

bool EmulatorImplements(const com::IID& iid) { return TOrvXEmulator::ImplementsInterface(iid); }

}  // namespace orv::activex
