#include "activex/qt/NativeWidgets.h"

namespace orv::activex {

void InstallWidgetResolver() {
    com::SetWidgetResolver([](com::NativeWindow id) -> void* { return QWidget::find(static_cast<WId>(id)); });
}

QWidget* WidgetOf(com::NativeWindow id) { return static_cast<QWidget*>(com::WidgetOfWindow(id)); }

com::NativeWindow WindowOf(QWidget* widget) { return widget ? static_cast<com::NativeWindow>(widget->winId()) : 0; }

}  // namespace orv::activex
