#pragma once
// Where printers come from: the process-wide printer object that every TOrvPrinter without a
// printer of its own shares, and private ones. Which back end builds them is chosen by the
// program (the Qt module installs its own); without one there is no printer installed.
//
// Threads: any thread. Replacing the factory affects devices made afterwards; printers keep
// the device they hold.
#include <functional>
#include <memory>

#include "printing/PrintDevice.h"

namespace orv {

using PrintDeviceFactory = std::function<std::shared_ptr<PrintDevice>()>;

// Also drops the process-wide object, so the next shared printer gets one from the new
// factory. An empty factory restores the default (no printer installed).
void SetPrintDeviceFactory(PrintDeviceFactory factory);
// Whether a program installed a back end.
bool PrintDeviceFactoryInstalled();
std::shared_ptr<PrintDevice> NewPrintDevice();
std::shared_ptr<PrintDevice> SharedPrintDevice();

}  // namespace orv
