#pragma once
// The printer sessions the connection dialog edits: a program with that dialog calls this once,
// so the dialog can make a scratch session of the 3287 or 3812 kind.
//
// Threads: the main thread.
namespace orv {

void InstallPrinterSessionKinds();

}  // namespace orv
