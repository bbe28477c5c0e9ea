#pragma once
// A field of a screen template: a caption (Label), a value written as an element (Value) or
// a value written as bare text (Var), with properties the screen analysis sets. A Var may be
// tied to the Label that names it; a field that goes unties the fields tied to it.
#include <cstdint>
#include <memory>
#include <string>

#include "templates/OrvXmlArea.h"

namespace orv {

class THostFields;
class TOrvField;

// TOrvXmlField::Flags: exactly one kind (Label, Value, Var) and any properties.
namespace TemplateFlag {
inline constexpr std::uint32_t Label = 0x1;
inline constexpr std::uint32_t Title = 0x4;
inline constexpr std::uint32_t SubTitle = 0x8;
inline constexpr std::uint32_t Value = 0x40;
inline constexpr std::uint32_t Var = 0x80;
inline constexpr std::uint32_t Date = 0x200;
inline constexpr std::uint32_t Time = 0x400;
inline constexpr std::uint32_t EMail = 0x1000;
inline constexpr std::uint32_t Web = 0x2000;
inline constexpr std::uint32_t Number = 0x4000;
inline constexpr std::uint32_t Identification = 0x8000;
inline constexpr std::uint32_t YesNo = 0x10000;
inline constexpr std::uint32_t Help = 0x80000;
}  // namespace TemplateFlag

class TOrvXmlField final : public TOrvXmlArea {
public:
    // A new field in owner's area and field lists (flags 0), its edges placed in the order
    // right, left, bottom, top.
    static TOrvXmlField& Create(TOrvXmlTemplate& owner, int right, int bottom, int left, int top);
    // A new field on one row, as the screen analysis makes them.
    static TOrvXmlField& CreateAt(TOrvXmlTemplate& owner, TOrvXmlField* labelTie, int length, int column, int row);
    // A field of a file's "area" element; its label tie waits until ResolveLabelTies.
    static TOrvXmlField& CreateFromXml(TOrvXmlTemplate& owner, pugi::xml_node area, const std::string& file);
    ~TOrvXmlField() override;

    AreaKind Kind() const override { return AreaKind::Field; }
    std::string GetTagName() const override;
    void WriteXml(pugi::xml_node area) const override;

    std::uint32_t Flags() const { return m_flags; }
    void SetFlags(std::uint32_t flags);
    bool Has(std::uint32_t flag) const { return (m_flags & flag) != 0; }
    TOrvXmlField* LabelTie() const { return m_labelTie; }
    void SetLabelTie(TOrvXmlField* field);
    const std::string& PendingTie() const { return m_pendingTie; }
    void ClearPendingTie() { m_pendingTie.clear(); }

    // Top, Left and the length as 8-bit values.
    int GetRow() const;
    int GetCol() const;
    int GetLen() const;
    void SetRow(int row);
    void SetCol(int column);
    void SetLen(int length);

    // Each row's GetLen characters from GetCol, rows joined by CR LF, NULs as blanks; not
    // trimmed. Raises the list's "Invalid row" for a row the screen lacks.
    std::string GetText() const;
    std::string GetText(const THostFields& fields) const;

    // The screen field at the field's row and first column (widened search), or null.
    std::shared_ptr<TOrvField> GetHostField() const;
    bool IsEditable() const;

private:
    friend class TOrvXmlTemplate;  // unties and resolves ties without repainting each
    explicit TOrvXmlField(TOrvXmlTemplate& owner) : TOrvXmlArea(owner) {}
    static TOrvXmlField& Adopt(TOrvXmlTemplate& owner, std::unique_ptr<TOrvXmlField> field);

    std::uint32_t m_flags = 0;
    TOrvXmlField* m_labelTie = nullptr;
    std::string m_pendingTie;
};

}  // namespace orv
