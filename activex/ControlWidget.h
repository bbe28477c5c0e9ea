#pragma once
// The widget of a visible control (MiscStatus OLEMISC_ALIGNABLE), as the Qt-free control sees
// it: made under the library's hidden parking widget, handed to a container by its native
// window id (IWidgetControl), which reparents it. Defined in activex/qt/.
//
// Threads: the QApplication's thread.
#include <cstddef>
#include <memory>

#include "platform/com/OleControl.h"

namespace orv::activex {

inline constexpr const char* kNeedsApplicationText =
    "A visible control needs a display: the program has no QApplication on this thread";

// Owned by its control; destroying it destroys the widget wherever the container put it. A
// widget that went with its application leaves a husk: no window, hidden and disabled.
class ControlWidget {
public:
    virtual ~ControlWidget() = default;
    virtual com::NativeWindow Window() const = 0;
    // Not hidden by the control; a widget shows once its container shows.
    virtual bool Visible() const = 0;
    virtual void SetVisible(bool value) = 0;
    virtual bool Enabled() const = 0;
    virtual void SetEnabled(bool value) = 0;
    // The QWidget* to the Qt side; null once the widget went.
    virtual void* QtWidget() const = 0;
};

// Makes a control's widget: parking is the parking QWidget*, the answer a new QWidget* under it.
using WidgetMaker = void* (*)(void* parking);

// Throws std::runtime_error kNeedsApplicationText without a QApplication on this thread.
std::unique_ptr<ControlWidget> MakeControlWidget(WidgetMaker maker);
// Widgets made so far in the process, for tests that check invisible controls make none.
std::size_t MadeControlWidgets();

}  // namespace orv::activex
