#pragma once
// The OLE font object (IFontDisp), reached by name: Name 0, Size 2 (points, as a double),
// Bold 3, Italic 4, Underline 5, Strikethrough 6, Weight 7, Charset 8. It holds no font of its
// own: every get reads its owner's font and every put hands the changed font to the owner, so
// an object a control gives out follows the control's font live. An owner that went answers
// the font the object last saw and takes no changes.
//
// Bold and Weight are one setting: Bold sets the weight 700 or 400, a weight of 600 or more is
// bold.
//
// Threads: the apartment thread, like the owner.
#include <cstdint>
#include <functional>
#include <string>

#include "platform/com/Dispatch.h"

namespace orv::com {

inline constexpr IID IID_IFontDisp = MakeGuid(0xBEF6E003, 0xA874, 0x101A, 0x8B, 0xBA, 0x00, 0xAA, 0x00, 0x30, 0x0C, 0xAB);

class IFontDisp : public IDispatch {
public:
    static constexpr const IID& kIid = IID_IFontDisp;
    using Base = IDispatch;

protected:
    ~IFontDisp() = default;
};

struct FontAttributes {
    std::string name;
    double size = 8;
    bool italic = false;
    bool underline = false;
    bool strikethrough = false;
    std::int16_t weight = 400;
    std::int16_t charset = 1;  // DEFAULT_CHARSET

    bool Bold() const { return weight >= 600; }
    friend bool operator==(const FontAttributes&, const FontAttributes&) = default;
};

// The owner's side: read the font now, and take a changed one. An empty read means the owner
// went.
struct FontOwner {
    std::function<bool(FontAttributes&)> read;
    std::function<void(const FontAttributes&)> write;
};

ComPtr<IFontDisp> MakeOleFont(FontOwner owner);

// The attributes of any object that answers IFontDisp, read by name; DISP_E_TYPEMISMATCH
// (OleError) for an object that is no font.
FontAttributes ReadOleFont(IDispatch* font);

}  // namespace orv::com
