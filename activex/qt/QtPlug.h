#pragma once
// What the library plugs at its first object in a program with a QApplication, piece by
// piece, each only when the program has not plugged it itself (PlugQtOnce, activex/QtPresence.h).
// The plug is a child of the application: when the application goes (first of all, among its
// post routines), each piece it plugged is taken out again, in reverse order, and the parking
// widget of visible controls goes too, so nothing it made outlives the application. The stores
// the pieces go into are never destroyed (platform/NeverDestroyed.h), so an application made
// on demand may go at exit, after every other static.
//
// Threads: the QApplication's thread.
#include <functional>
#include <span>
#include <vector>

class QWidget;

namespace orv::activex {

// Takes one plugged piece out again.
using Unplug = std::function<void()>;
// Plugs one piece unless the program did, and answers how to take it out; empty when it
// plugged nothing.
using PieceInstaller = Unplug (*)();

// The pieces, in the order they are plugged.
std::span<const PieceInstaller> QtPlugPieces();

// What a program with windows of its own installs at its start (hostterm, kilnex): the
// dispatcher's waker, the Qt prompter, the font catalog, the about box, the connection,
// keyboard, XML virtual host, transfer and hotspot forms, the printer session kinds and the
// screen printer, each unless already there. They go again, in reverse order, with the
// object: make it after the QApplication and let it go before.
class QtProgramPieces final {
public:
    QtProgramPieces();
    ~QtProgramPieces();
    QtProgramPieces(const QtProgramPieces&) = delete;
    QtProgramPieces& operator=(const QtProgramPieces&) = delete;

private:
    std::vector<Unplug> m_unplugs;
};

// The hidden widget visible controls' widgets are made under (plugging first), or null
// without a QApplication on this thread.
QWidget* ParkingWidget();

}  // namespace orv::activex
