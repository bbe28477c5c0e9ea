#pragma once
// What a macro needs of the emulator that shows its session: the screen's text as the user
// sees it, a field's new data shown, the cursor, and typing. The emulator implements it, so
// that the macro itself stays free of any toolkit.
//
// Threads: called on the thread that owns the emulator (the main thread): the macro records
// in the send-AID notification of the user's key and plays on the main thread.
#include <string>

namespace orv {

class Component;
class TOrvComApi;
class TOrvField;

class IMacroEmulator {
public:
    virtual ~IMacroEmulator() = default;
    // The emulator as a component, so that the macro's link clears when it goes.
    virtual Component& MacroComponent() = 0;
    // The session the emulator shows; null when none is bound.
    virtual TOrvComApi* MacroSession() const = 0;
    // count cells from the 1-based row and column and the one after them; with showHidden
    // the text of non-display fields too.
    virtual std::string GetTextAt(int row, int col, int count, bool showHidden) const = 0;
    // Shows the field's data on the screen after the macro set it.
    virtual void PutFieldText(const TOrvField& field) = 0;
    // The 0-based cursor offset.
    virtual int GetCursorPos() const = 0;
    // Types text at the cursor as the characters it holds: no key names, no mnemonics.
    virtual void TypeText(const std::string& text) = 0;
};

}  // namespace orv
