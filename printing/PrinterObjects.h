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
// Qt print devices for a program that links no Qt (liborvcore.so alone): the first device
// loads the library's Qt half (platform/QtHalf.h), which makes the process's QGuiApplication
// when it has none, so the first printer is made on the main thread. A device that could not
// be loaded fails each job with the reason.
void InstallQtPrintDevicesOnDemand();
// The Qt half's entry behind it: a new Qt print device, or null when there is no GUI.
inline constexpr const char* kQtPrintDeviceEntry = "OrvQtNewPrintDevice";
using QtPrintDeviceEntry = PrintDevice* (*)();
std::shared_ptr<PrintDevice> NewPrintDevice();
std::shared_ptr<PrintDevice> SharedPrintDevice();

}  // namespace orv
