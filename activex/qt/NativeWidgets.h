#pragma once
// Native window ids as widgets of this process: what a container's HandleParent or a page's
// parent names. A number is only ever looked up, never read as an address.
#include <QWidget>

#include "platform/com/OleControl.h"

namespace orv::activex {

// Installs the runtime's resolver (QWidget::find); once per process is enough.
void InstallWidgetResolver();
QWidget* WidgetOf(com::NativeWindow id);
com::NativeWindow WindowOf(QWidget* widget);

}  // namespace orv::activex
