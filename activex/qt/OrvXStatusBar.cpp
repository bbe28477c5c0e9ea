#include "activex/qt/OrvXStatusBar.h"

#include <QFont>
#include <QPointer>

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "activex/VisibleFactories.h"
#include "activex/qt/EngineFrame.h"
#include "activex/qt/QtPlug.h"
#include "emulator/qt/OrvEmulator.h"
#include "engine/base/TextCase.h"
#include "engine/session/OrvComApi.h"
#include "platform/com/OleFont.h"

namespace orv::activex {
namespace bar_font {

com::FontAttributes AttributesOf(const QFont& font) {
    com::FontAttributes read;
    read.name = font.family().toStdString();
    read.size = font.pointSizeF() > 0 ? font.pointSizeF() : font.pixelSize() * 0.75;
    // Qt weights run 100..900 like the system's.
    read.weight = static_cast<std::int16_t>(font.weight());
    read.italic = font.italic();
    read.underline = font.underline();
    read.strikethrough = font.strikeOut();
    return read;
}

void Apply(QWidget& bar, const com::FontAttributes& attributes) {
    QFont font = bar.font();
    font.setFamily(QString::fromStdString(attributes.name));
    font.setPointSizeF(attributes.size);
    font.setWeight(static_cast<QFont::Weight>(std::clamp<int>(attributes.weight, 1, 1000)));
    font.setItalic(attributes.italic);
    font.setUnderline(attributes.underline);
    font.setStrikeOut(attributes.strikethrough);
    bar.setFont(font);
}

}  // namespace bar_font

std::unique_ptr<TOrvStatusBar> TOrvXStatusBar::MakeComponent() { return MakeWidgetComponent<TOrvStatusBar>(); }

void* TOrvXStatusBar::MakeWidget(void* parking) { return EngineFrame::Make(parking); }

void TOrvXStatusBar::BindEvents() {
    // A bar is one line high, however tall its container.
    Own().setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    if (EngineFrame* frame = EngineFrame::Of(Widget())) frame->Hold(Own());
}

TOrvXStatusBar::~TOrvXStatusBar() {
    if (EngineFrame* frame = EngineFrame::Of(Widget())) frame->Release();
}

bool TOrvXStatusBar::GetVisible() {
    Current();
    return Widget()->Visible();
}

void TOrvXStatusBar::SetVisible(bool value) {
    Current();
    Widget()->SetVisible(value);
}

com::ComPtr<com::IDispatch> TOrvXStatusBar::GetFont() {
    QPointer<QWidget> bar(&Current());
    com::FontOwner owner;
    owner.read = [bar](com::FontAttributes& font) {
        if (!bar) return false;
        font = bar_font::AttributesOf(bar->font());
        return true;
    };
    owner.write = [bar](const com::FontAttributes& font) {
        if (bar) bar_font::Apply(*bar, font);
    };
    return com::ComPtr<com::IDispatch>(com::MakeOleFont(std::move(owner)));
}

void TOrvXStatusBar::SetFont(const com::ComPtr<com::IDispatch>& value) {
    TOrvStatusBar& bar = Current();
    bar_font::Apply(bar, com::ReadOleFont(value.Get()));
}

bool TOrvXStatusBar::ClassNameIs(const std::string& name) {
    Current();
    return SameText("TOrvStatusBar", name);
}

void TOrvXStatusBar::SetTelnetControl(const com::Variant& value) { Current().SetOrvCom(LinkedComponent<TOrvComApi>(value)); }

void TOrvXStatusBar::SetEmulatorControl(const com::Variant& value) {
    Current().SetOrvEmulator(LinkedComponent<TOrvEmulator>(value));
}

com::ComPtr<com::IUnknown> CreateStatusBar(com::IUnknown* outer) { return TOrvXStatusBar::Create(outer); }

bool StatusBarImplements(const com::IID& iid) { return TOrvXStatusBar::ImplementsInterface(iid); }

}  // namespace orv::activex
