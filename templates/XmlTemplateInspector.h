#pragma once
// What the template designer's object inspector shows and does, without its window: the rows
// of the selected template field, table, custom area or host field in a property grid, and
// the edits of those rows applied to the template.
//
// An edit opens an update bracket on the designer and asks PostEndUpdate to close it later
// (the window queues EndDesignerUpdate behind the grid's edit), so the screen is redrawn once,
// after the change handler; while that redraw runs, selection callbacks are ignored and the
// edited object stays shown. Without PostEndUpdate the bracket closes at once.
//
// Lifetimes: the grid outlives the inspector. A bound designer outlives the binding: bind
// another or none (SetDesigner(nullptr)) before it goes. A shown area must be deselected
// (ShowObject with none) before its template removes it.
// Threads: the GUI thread only.
#include <functional>
#include <string>

#include "templates/PropertyGrid.h"

namespace orv {

class TOrvField;
class TOrvXmlArea;
class TOrvXmlCustomArea;
class TOrvXmlField;
class TOrvXmlTable;
class TOrvXmlTemplateDesigner;

class TXmlTemplateInspector final {
public:
    explicit TXmlTemplateInspector(TPropertyGrid& grid) : m_grid(grid) {}
    ~TXmlTemplateInspector();
    TXmlTemplateInspector(const TXmlTemplateInspector&) = delete;
    TXmlTemplateInspector& operator=(const TXmlTemplateInspector&) = delete;

    // Stores the designer (none unbinds) and makes ShowObject its area-selected callback; the
    // callback of a designer bound before is cleared.
    void SetDesigner(TOrvXmlTemplateDesigner* designer);
    TOrvXmlTemplateDesigner* Designer() const { return m_designer; }

    // The area-selected callback: an area, a host field, or none (both null).
    void ShowObject(TOrvXmlArea* area, const TOrvField* hostField);

    // The grid's change handlers.
    void FieldChanged(const TField& row, const PropertyValue& value, PropertyValue& shown, bool& reject);
    void TableChanged(const TField& row, const PropertyValue& value, PropertyValue& shown, bool& reject);
    void CustomAreaChanged(const TField& row, const PropertyValue& value, PropertyValue& shown, bool& reject);

    // Closes one update bracket an edit opened, with the busy flag set.
    void EndDesignerUpdate();
    bool Busy() const { return m_busy; }

    // "Xml Table", "Xml Field", "Custom Xml Area", "Host Field", or as it was when none is shown.
    const std::string& ObjectType() const { return m_objectType; }
    std::function<void(const std::string& objectType)> OnObjectType;
    // Called once per edit; it must call EndDesignerUpdate later, once.
    std::function<void()> PostEndUpdate;

private:
    void SetObjectType(const std::string& text);
    void ShowField(TOrvXmlField& field);
    void ShowTable(TOrvXmlTable& table);
    void ShowCustomArea(TOrvXmlCustomArea& area);
    void ShowHostField(const TOrvField& field);
    void Fill(TPropertyGrid::FieldChange handler);
    void BeginDesignerUpdate();
    void FinishEdit();

    TPropertyGrid& m_grid;
    TOrvXmlTemplateDesigner* m_designer = nullptr;
    const TOrvXmlArea* m_shownArea = nullptr;
    const TOrvField* m_shownHostField = nullptr;
    TOrvXmlField* m_field = nullptr;
    TOrvXmlTable* m_table = nullptr;
    TOrvXmlCustomArea* m_customArea = nullptr;
    std::string m_objectType;
    int m_openUpdates = 0;  // brackets opened by edits and not yet closed
    bool m_busy = false;
};

}  // namespace orv
