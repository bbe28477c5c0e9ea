#pragma once
// Drives the modal property frame from inside its own loop: the script runs once the frame is
// shown, and a frame the script leaves open is cancelled after it, so no test can hang.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTimer>

#include <functional>
#include <vector>

#include "activex/qt/PropertyFrame.h"
#include "platform/com/Dispatch.h"
#include "platform/com/PropertyPages.h"

namespace orv::activex {

inline PropertyFrame* OpenFrame() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* frame = dynamic_cast<PropertyFrame*>(widget);
        if (frame && frame->isVisible()) return frame;
    }
    return nullptr;
}

inline QPushButton* Button(QWidget& frame, const char* name) {
    auto* button = frame.findChild<QPushButton*>(QString::fromLatin1(name));
    EXPECT_NE(button, nullptr) << name;
    return button;
}

// Calls `open` (which runs the frame modally) with `script` run on the open frame.
template <class Open>
auto WithFrame(Open&& open, const std::function<void(PropertyFrame&)>& script) {
    bool ran = false;
    QObject timerOwner;  // a frame that never opens leaves no timer behind
    QTimer::singleShot(0, &timerOwner, [&] {
        PropertyFrame* frame = OpenFrame();
        EXPECT_NE(frame, nullptr) << "no frame is open";
        if (!frame) return;
        ran = true;
        script(*frame);
        if (frame->isVisible()) frame->reject();
    });
    auto result = open();
    EXPECT_TRUE(ran) << "the frame never opened";
    return result;
}

// The pages the control names, in the installed frame under `caption`, the script run on it.
inline com::HRESULT OpenControlPages(const com::ComPtr<com::IDispatch>& control, const char* caption,
                                     const std::function<void(PropertyFrame&)>& script) {
    com::CAUUID named{};
    EXPECT_EQ(control.As<com::ISpecifyPropertyPages>()->GetPages(&named), S_OK);
    const std::vector<com::CLSID> pages(named.pElems, named.pElems + named.cElems);
    com::CoTaskMemFree(named.pElems);
    com::IUnknown* objects[] = {control.Get()};
    return WithFrame([&] { return com::OleCreatePropertyFrame({0, caption, objects, pages}); }, script);
}

}  // namespace orv::activex
