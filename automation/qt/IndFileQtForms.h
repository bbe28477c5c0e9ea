#pragma once
// Installs the Qt forms of the file transfer behind TOrvIndFile::Run: the settings dialog
// TOrvIndFileSettings (ShowEditor) and the progress box TfrmRun (ShowDialog). Without a
// QApplication both act as off, so a program that has none still transfers. The progress box
// hears the transfer's events through the dispatcher, so the program plugs the Qt loop into
// it first (platform/qt/DispatcherWaker.h).
//
// Threads: the GUI thread, before the first Run.
namespace orv {

void InstallIndFileForms();
// Tests: removes them again.
void RemoveIndFileForms();

}  // namespace orv
