#include "platform/com/OleFont.h"

#include <array>
#include <cctype>
#include <string_view>

#include "platform/com/Bstr.h"
#include "platform/com/DispatchClient.h"
#include "platform/com/OleError.h"
#include "platform/com/Unknown.h"

namespace orv::com {
namespace ole_font {

enum FontMember : DISPID { kName = 0, kSize = 2, kBold = 3, kItalic = 4, kUnderline = 5, kStrike = 6, kWeight = 7, kCharset = 8 };

struct Named {
    std::u16string_view name;
    DISPID id;
};
constexpr std::array<Named, 8> kMembers{{{u"Name", kName},
                                         {u"Size", kSize},
                                         {u"Bold", kBold},
                                         {u"Italic", kItalic},
                                         {u"Underline", kUnderline},
                                         {u"Strikethrough", kStrike},
                                         {u"Weight", kWeight},
                                         {u"Charset", kCharset}}};

bool SameName(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto fold = [](char16_t c) { return c < 128 ? static_cast<char16_t>(std::toupper(c)) : c; };
        if (fold(a[i]) != fold(b[i])) return false;
    }
    return true;
}

Variant Value(const FontAttributes& font, DISPID id) {
    switch (id) {
    case kName: return Variant(font.name);
    case kSize: return Variant(font.size);
    case kBold: return Variant(font.Bold());
    case kItalic: return Variant(font.italic);
    case kUnderline: return Variant(font.underline);
    case kStrike: return Variant(font.strikethrough);
    case kWeight: return Variant(font.weight);
    default: return Variant(font.charset);
    }
}

// Throws OleError with the conversion's code for a value of the wrong kind.
void Assign(FontAttributes& font, DISPID id, const Variant& value) {
    switch (id) {
    case kName: font.name = value.ToAnsi(); break;
    case kSize: {
        const double size = value.ToR8();
        if (size <= 0) throw OleError(E_INVALIDARG, "A font size is above 0");
        font.size = size;
        break;
    }
    case kBold: font.weight = value.ToBool() ? 700 : 400; break;
    case kItalic: font.italic = value.ToBool(); break;
    case kUnderline: font.underline = value.ToBool(); break;
    case kStrike: font.strikethrough = value.ToBool(); break;
    case kWeight: {
        const std::int32_t weight = value.ToI4();
        if (weight < 0 || weight > 1000) throw OleError(E_INVALIDARG, "A font weight lies between 0 and 1000");
        font.weight = static_cast<std::int16_t>(weight);
        break;
    }
    default: font.charset = static_cast<std::int16_t>(value.ToI4() & 0xFF); break;
    }
}

bool Known(DISPID id) {
    for (const Named& member : kMembers) {
        if (member.id == id) return true;
    }
    return false;
}

class OleFont final : public Object<IFontDisp> {
public:
    explicit OleFont(FontOwner owner) : m_owner(std::move(owner)) {}

    HRESULT GetTypeInfoCount(std::uint32_t* count) override {
        if (!count) return E_POINTER;
        *count = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(std::uint32_t, LCID, ITypeInfo** info) override {
        if (info) *info = nullptr;
        return E_NOTIMPL;
    }
    HRESULT GetIDsOfNames(const IID&, const OLECHAR* const* names, std::uint32_t count, LCID, DISPID* ids) override {
        if (!names || !ids || count == 0) return E_INVALIDARG;
        HRESULT result = S_OK;
        for (std::uint32_t i = 0; i < count; ++i) {
            ids[i] = DISPID_UNKNOWN;
            if (i == 0) {
                for (const Named& member : kMembers) {
                    if (SameName(BstrView(names[0]), member.name)) ids[0] = member.id;
                }
            }
            if (ids[i] == DISPID_UNKNOWN) result = DISP_E_UNKNOWNNAME;
        }
        return result;
    }
    HRESULT Invoke(DISPID id, const IID&, LCID, std::uint16_t flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                   std::uint32_t* argumentError) override {
        if (!Known(id)) return DISP_E_MEMBERNOTFOUND;
        if (!params) return E_INVALIDARG;
        try {
            FontAttributes font = Current();
            if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
                if (params->cArgs != 1) return DISP_E_BADPARAMCOUNT;
                Assign(font, id, Variant::CopyOf(params->rgvarg[0]));
                m_last = font;
                if (m_owner.write) m_owner.write(font);
                return S_OK;
            }
            if (!(flags & DISPATCH_PROPERTYGET)) return DISP_E_MEMBERNOTFOUND;
            if (params->cArgs != 0) return DISP_E_BADPARAMCOUNT;
            if (result) *result = Value(font, id).Detach();
            return S_OK;
        } catch (const OleError& error) {
            if (argumentError) *argumentError = 0;
            return error.Code();
        } catch (...) {
            return E_UNEXPECTED;
        }
    }

private:
    FontAttributes Current() {
        FontAttributes now;
        if (m_owner.read && m_owner.read(now)) m_last = now;
        return m_last;
    }

    FontOwner m_owner;
    FontAttributes m_last;
};

}  // namespace ole_font

ComPtr<IFontDisp> MakeOleFont(FontOwner owner) { return ComPtr<IFontDisp>(new ole_font::OleFont(std::move(owner))); }

FontAttributes ReadOleFont(IDispatch* font) {
    ComPtr<IFontDisp> asFont;
    if (!font || Failed(font->QueryInterface(IID_IFontDisp, reinterpret_cast<void**>(asFont.Out())))) {
        throw OleError(DISP_E_TYPEMISMATCH, "The object is no font");
    }
    DispatchClient client(ComPtr<IDispatch>(static_cast<IDispatch*>(asFont.Get())));
    FontAttributes read;
    read.name = client.Get("Name").ToAnsi();
    read.size = client.Get("Size").ToR8();
    read.weight = static_cast<std::int16_t>(client.Get("Weight").ToI4());
    read.italic = client.Get("Italic").ToBool();
    read.underline = client.Get("Underline").ToBool();
    read.strikethrough = client.Get("Strikethrough").ToBool();
    read.charset = static_cast<std::int16_t>(client.Get("Charset").ToI4());
    return read;
}

}  // namespace orv::com
