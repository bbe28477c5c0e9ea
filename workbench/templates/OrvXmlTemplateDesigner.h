#pragma once
// The template designer's screen analysis: a proposed template for a host screen. The screen
// becomes a text image, each row is cut into pieces at separators, every piece is classified
// by the first of an ordered list of field patterns that matches it, fitted to the host field
// under it, and values that run on are merged; the fields of the top rows that name the screen
// are marked as its identification.
//
// Blanks are bytes up to 0x20 (host data holds NULs where the screen is empty); 0xFF marks the
// gaps between host fields in the image. A field list may place fields past the screen's rows
// and columns or give them odd lengths: only their cells on the screen take part.
//
// Repaints go to OnRepaint (the bound screen control's redraw), never inside an update
// bracket. One thread at a time.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "automation/hotspots/HotspotRegex.h"
#include "platform/Component.h"
#include "workbench/templates/IXmlTemplateDesigner.h"

namespace orv {

class THostFields;
class TOrvXmlArea;
class TOrvField;
class TOrvXmlField;
class TOrvXmlTemplate;

// A rectangle of screen cells, 1-based and inclusive.
struct CellBox {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

class TOrvXmlFieldPattern final {
public:
    // The expression is compiled here, once; one that does not compile never matches.
    TOrvXmlFieldPattern(std::string name, std::string expression, std::uint32_t flags, CellBox area = {});

    const std::string Name;
    const std::string Expression;
    const std::uint32_t Flags;
    const CellBox Area;

    // The first match in text; false without one and when the search hits its bound (logged).
    bool Match(std::string_view text, RegexMatch& match) const;
    bool Valid() const { return m_regex.Valid(); }

private:
    HotspotRegex m_regex;
};

// A proposed title as a file's base name: the characters unfit for file names as "-", and
// "Screen" for an empty title.
std::string ProposalBaseName(std::string_view title);

class TOrvXmlTemplateDesigner final : public Component, public IXmlTemplateDesigner {
public:
    explicit TOrvXmlTemplateDesigner(Component* owner = nullptr);
    ~TOrvXmlTemplateDesigner() override;

    // IXmlTemplateDesigner
    std::shared_ptr<THostFields> GetFields() override { return m_fields; }
    void BeginUpdate() override { ++m_updates; }
    void EndUpdate() override;
    void Invalidate() override;
    bool GetActive() const override { return Active; }
    TOrvXmlArea* GetSelectedArea() const override { return m_selected; }
    TOrvXmlTemplate* GetXmlTemplate() const override { return m_template.get(); }

    TOrvXmlTemplate& XmlTemplate() const { return *m_template; }
    std::shared_ptr<TOrvXmlTemplate> SharedTemplate() const { return m_template; }

    void AddPattern(std::string name, std::string expression, std::uint32_t flags);
    void AddPattern(std::string name, std::string expression, std::uint32_t flags, const CellBox& area);
    // std::out_of_range for a bad index.
    const TOrvXmlFieldPattern& GetPattern(int index) const;
    int PatternCount() const { return static_cast<int>(m_patterns.size()); }

    // Copies the screen (none: only clears) and renders its text; the template is cleared.
    void LoadFields(const THostFields* fields);
    // Analyses a rectangle of the loaded screen into template fields, then fires
    // OnAfterAnalysis and marks the identification fields. Does not clear the template.
    void Analyse(const CellBox& box);
    // The whole loaded screen.
    void AnalyseScreen();

    // Saves the template in folder under its proposed title (MakeTitle) and answers the file
    // name. A taken name gets "(2)", "(3)" ... before ".xtp": no file is overwritten.
    // ETemplateError when the file cannot be made or written.
    std::string SaveProposal(const std::string& folder);

    // One line per screen row, line 0 for row 1.
    const std::vector<std::string>& ScreenText() const { return m_screenText; }
    const CellBox& FooterRows() const { return m_footer; }
    const CellBox& WholeScreen() const { return m_screen; }
    const CellBox& TitleRows() const { return m_titles; }

    bool Active = false;
    std::function<void(TOrvXmlTemplateDesigner&)> OnAfterAnalysis;
    // The bound screen's redraw.
    std::function<void()> OnRepaint;
    // Every newly selected object: a template area, a host field picked on the screen, or
    // neither (both null). Never both.
    std::function<void(TOrvXmlArea* area, const TOrvField* hostField)> OnAreaSelected;

    // Steps of the analysis, for the designer's editing.
    void RenderScreenText();
    void ClassifyField(TOrvXmlField& field);
    void TieToLeftField(TOrvXmlField& field);
    void TieToLabelOnLeft(TOrvXmlField& field);
    int CountTitles() const;
    void AdjustToHostField(int index);
    void MergeValues();
    void MarkIdentification();

private:
    int IndexOf(const TOrvXmlField& field) const;
    std::string LineText(int row, int col, int length) const;

    std::shared_ptr<THostFields> m_fields;
    std::vector<std::string> m_screenText;
    TOrvXmlArea* m_selected = nullptr;
    int m_updates = 0;
    std::vector<std::unique_ptr<TOrvXmlFieldPattern>> m_patterns;
    std::shared_ptr<TOrvXmlTemplate> m_template;
    CellBox m_footer{1, 22, 80, 24};
    CellBox m_screen{1, 1, 80, 24};
    CellBox m_titles{1, 1, 80, 3};
    HotspotRegex m_separator;
};

}  // namespace orv
