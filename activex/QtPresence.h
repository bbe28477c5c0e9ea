#pragma once
// The library's Qt side as its Qt-free classes see it (defined in activex/qt/). A container
// with a QApplication gets what a Qt program plugs itself: the dispatcher's waker, the Qt
// prompter, the font catalog, the widget resolver, the Qt print devices and the engine's forms.
//
// Threads: any; only a call on the QApplication's thread plugs anything.
namespace orv::activex {

// Plugs, once per QApplication, each piece the program has not plugged itself; what it
// plugs goes with that application. Does nothing without a QApplication or off its thread,
// so headless programs and invisible controls never need Qt.
void PlugQtOnce();

}  // namespace orv::activex
