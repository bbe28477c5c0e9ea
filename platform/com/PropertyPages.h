#pragma once
// What a container asks of a control for its property pages, and the task memory the answer
// travels in: the container frees the list with CoTaskMemFree, whichever module filled it.
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/com/OleControl.h"
#include "platform/com/Unknown.h"

namespace orv::com {

inline constexpr IID IID_ISpecifyPropertyPages =
    MakeGuid(0xB196B28B, 0xBAB4, 0x101A, 0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07);
inline constexpr IID IID_IPropertyPageSite =
    MakeGuid(0xB196B28C, 0xBAB4, 0x101A, 0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07);
inline constexpr IID IID_IPropertyPage =
    MakeGuid(0xB196B28D, 0xBAB4, 0x101A, 0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07);

// OnStatusChange flags of a page.
inline constexpr std::uint32_t PROPPAGESTATUS_DIRTY = 0x1;
inline constexpr std::uint32_t PROPPAGESTATUS_VALIDATE = 0x2;
inline constexpr std::uint32_t PROPPAGESTATUS_CLEAN = 0x4;

// Memory one module hands to another (one heap for the whole process).
void* CoTaskMemAlloc(std::size_t size);
void CoTaskMemFree(void* block);

struct CAUUID {
    std::uint32_t cElems;
    Guid* pElems;  // task memory, null when there are none
};

class ISpecifyPropertyPages : public IUnknown {
public:
    static constexpr const IID& kIid = IID_ISpecifyPropertyPages;
    using Base = IUnknown;
    virtual HRESULT GetPages(CAUUID* pages) = 0;

protected:
    ~ISpecifyPropertyPages() = default;
};

struct SIZE {
    std::int32_t cx;
    std::int32_t cy;
};

struct RECT {
    std::int32_t left;
    std::int32_t top;
    std::int32_t right;
    std::int32_t bottom;
};

struct PROPPAGEINFO {
    OLECHAR* pszTitle;  // task memory, the caller frees it
    SIZE size;          // pixels the page wants
};

// The frame's side of one page.
class IPropertyPageSite : public IUnknown {
public:
    static constexpr const IID& kIid = IID_IPropertyPageSite;
    using Base = IUnknown;
    // PROPPAGESTATUS_DIRTY when the page has changes to apply, _CLEAN when it has none.
    virtual HRESULT OnStatusChange(std::uint32_t flags) = 0;
    virtual HRESULT GetLocaleID(LCID* locale) = 0;

protected:
    ~IPropertyPageSite() = default;
};

// One page of a property frame. The frame calls SetPageSite, SetObjects, GetPageInfo,
// Activate, then Apply as often as the user asks, Deactivate, SetObjects(0, null) and
// SetPageSite(null) before its last release.
class IPropertyPage : public IUnknown {
public:
    static constexpr const IID& kIid = IID_IPropertyPage;
    using Base = IUnknown;
    virtual HRESULT SetPageSite(IPropertyPageSite* site) = 0;
    // parent: the native window the page fills, at `rect`.
    virtual HRESULT Activate(NativeWindow parent, const RECT* rect, bool modal) = 0;
    virtual HRESULT Deactivate() = 0;
    virtual HRESULT GetPageInfo(PROPPAGEINFO* info) = 0;
    // The objects the page edits; (0, null) lets them go.
    virtual HRESULT SetObjects(std::uint32_t count, IUnknown** objects) = 0;
    virtual HRESULT Show(bool visible) = 0;
    virtual HRESULT Move(const RECT* rect) = 0;
    // S_OK when dirty, S_FALSE when not.
    virtual HRESULT IsPageDirty() = 0;
    virtual HRESULT Apply() = 0;

protected:
    ~IPropertyPage() = default;
};

// The list as GetPages answers it: E_POINTER for a null `out`, E_OUTOFMEMORY (with `out`
// empty) when the copy cannot be made.
HRESULT FillPages(std::span<const CLSID> pages, CAUUID* out);

}  // namespace orv::com
