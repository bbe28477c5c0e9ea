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
// Editing: the designer is bound to a screen control (through IDesignerScreen) and to a
// session. While Active it reloads the screen at each screen change of the session, draws its
// template over the screen control's cells, follows the cursor and offers a context menu that
// adds and deletes fields, tables and custom areas.
//
// Repaints go to the bound screen control (else OnRepaint), never inside an update bracket.
// One thread at a time: the GUI thread in the workbench, whose session hands its notifications
// to it.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "automation/hotspots/HotspotRegex.h"
#include "engine/base/EnumSet.h"
#include "engine/session/SessionSubscriptions.h"
#include "platform/Component.h"
#include "templates/IDesignerScreen.h"
#include "templates/IXmlTemplateDesigner.h"

namespace orv {

class THostFields;
class TOrvComApi;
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

// What the overlay shows; doNone shows nothing whatever else is set.
enum class TDrawOption { doNone, doSelected, doId, doTables, doFields, doCustomAreas };
using TDrawOptions = EnumSet<TDrawOption, 6>;

// An item of the designer's context menu: "-" is a separator (no action).
struct DesignerMenuItem {
    std::string Caption;
    std::function<void()> Action;
};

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
    void AreaGone(const TOrvXmlArea& area) override;

    // ---- Binding ----
    // The screen control the overlay is drawn on (null: none). An emulator's session becomes
    // the designer's too. The control must outlive the binding unless it reports going.
    void SetOrvEmulator(IDesignerScreen* screen);
    IDesignerScreen* OrvEmulator() const { return m_orvEmulator; }
    // Screen changes reload the screen, AIDs deselect, a disconnect clears the screen.
    void SetOrvCom(TOrvComApi* session);
    TOrvComApi* OrvCom() const { return m_orvCom.Get(); }
    void Notification(Component& component, Operation operation) override;

    // Switching on reloads the screen from the session; off clears the template. Both redraw.
    void SetActive(bool on);
    TDrawOptions DrawOptions() const { return m_drawOptions; }
    void SetDrawOptions(TDrawOptions options);
    const std::string& Connection() const { return m_connection; }
    void SetConnection(const std::string& name) { m_connection = name; }

    // While Active, the session's current screen replaces the loaded one and the template is
    // cleared. Never raises: a failure leaves what was loaded.
    void RefreshFromSession();
    void SetTemplatesDir(const std::string& folder);
    const std::string& TemplatesDir() const { return m_templatesDir; }
    // The folder's rules read anew and the current screen's template loaded. False when none
    // fits; ETemplateError (the template as it was) when the fitting file does not load.
    bool SelectTemplate();
    // ETemplateError, the template as it was, for a file that does not load.
    void LoadTemplate(const std::string& file);
    // ETemplateError when it cannot be written; the old file stays then.
    void SaveTemplate(const std::string& file);

    // ---- Editing ----
    // Selects area (null: none) and hands it to OnAreaSelected.
    void SelectArea(TOrvXmlArea* area);
    void Deselect() { SelectArea(nullptr); }
    // Forgets the screen: host fields, template and screen text.
    void ClearFields() { LoadFields(nullptr); }
    // The template area under the cursor becomes the selected one (none included).
    void CursorMoved();
    // A host field picked on the screen (or none).
    void FieldClicked(const TOrvField* field);
    // Appends the overlay's drawings for the bound screen control.
    void PaintOverlay(std::vector<OverlayStep>& steps) const;
    // The items for a context menu opening at a client point of screen; none while inactive.
    std::vector<DesignerMenuItem> BuildContextMenu(const IDesignerScreen& screen, PixelPoint clientPoint);

    // The menu's actions; selections are 0-based and inclusive.
    // A Value field over the selection and one column beyond it.
    void AddFieldFromSelection(const CellSelection& selection);
    void AddTableFromSelection(const CellSelection& selection);
    void AddCustomAreaFromSelection(const CellSelection& selection);
    void GenerateFields(const CellSelection& selection);
    void DeleteFieldsInSelection(const CellSelection& selection);
    void DeleteAreaAt(ScreenCell cell);
    void DeleteFieldAt(ScreenCell cell);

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
    // The redraw when no screen control is bound.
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
    void DoSendAid(TOrvComApi&) { Deselect(); }
    void DoScreenChanged(TOrvComApi&) { RefreshFromSession(); }
    void DoDisconnected(TOrvComApi&) { ClearFields(); }
    static std::span<const SessionSubscription<TOrvXmlTemplateDesigner>> Subscriptions();
    void Unhook(IDesignerScreen& screen);
    void DrawField(const TOrvXmlField& field, const PixelRect& box, std::vector<OverlayStep>& steps) const;
    void DrawTable(const TOrvXmlArea& area, const PixelRect& box, int cellWidth, int cellHeight,
                   std::vector<OverlayStep>& steps) const;
    int IndexOf(const TOrvXmlField& field) const;
    std::string LineText(int row, int col, int length) const;

    std::shared_ptr<THostFields> m_fields;
    std::vector<std::string> m_screenText;
    TOrvXmlArea* m_selected = nullptr;
    int m_updates = 0;
    IDesignerScreen* m_orvEmulator = nullptr;
    // The designer's own redraw: the rebuild's "no field selected" is no user's pick.
    bool m_redrawing = false;
    std::string m_templatesDir;
    TDrawOptions m_drawOptions = TDrawOption::doSelected;
    std::string m_connection;
    std::vector<std::unique_ptr<TOrvXmlFieldPattern>> m_patterns;
    std::shared_ptr<TOrvXmlTemplate> m_template;
    CellBox m_footer{1, 22, 80, 24};
    CellBox m_screen{1, 1, 80, 24};
    CellBox m_titles{1, 1, 80, 3};
    HotspotRegex m_separator;
    // Last: it leaves its session before the rest goes.
    SessionLink m_orvCom;
};

}  // namespace orv
