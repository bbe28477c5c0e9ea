#pragma once
// The template designer's object inspector: "Object Type:" with the kind of the object shown
// in a 19-pixel panel, and the property grid below it with that object's rows. The rows and
// edits are TXmlTemplateInspector's; this frame ends each edit's designer update from the
// event loop, after the grid has finished the edit.
//
// Lifetimes: the bound designer outlives the binding (SetDesigner(nullptr) before it goes).
// Threads: the GUI thread only.
#include <QWidget>

#include <memory>

#include "templates/XmlTemplateInspector.h"

class QLabel;

namespace orv {

class TVirtualPropertyTree;

class TOrvXmlTemplatesFrame final : public QWidget {
public:
    explicit TOrvXmlTemplatesFrame(QWidget* parent = nullptr);
    ~TOrvXmlTemplatesFrame() override;

    // Stores the designer (none unbinds) and makes ShowObject its area-selected callback.
    void SetDesigner(TOrvXmlTemplateDesigner* designer);
    TOrvXmlTemplateDesigner* Designer() const { return m_inspector->Designer(); }

    // The area-selected callback: an area, a host field, or none (both null).
    void ShowObject(TOrvXmlArea* area, const TOrvField* hostField);

    // The grid's change handlers.
    void FieldChanged(const TField& row, const PropertyValue& value, PropertyValue& shown, bool& reject);
    void TableChanged(const TField& row, const PropertyValue& value, PropertyValue& shown, bool& reject);
    void CustomAreaChanged(const TField& row, const PropertyValue& value, PropertyValue& shown, bool& reject);

    // Closes the designer update an edit opened; queued by every edit.
    void EndDesignerUpdate();
    bool Busy() const { return m_inspector->Busy(); }

    TVirtualPropertyTree& Grid() const { return *m_grid; }
    QLabel& ObjectTypeLabel() const { return *m_objectType; }
    QWidget& TopPanel() const { return *m_top; }

private:
    QWidget* m_top = nullptr;
    QLabel* m_objectType = nullptr;
    TVirtualPropertyTree* m_grid = nullptr;
    std::unique_ptr<TXmlTemplateInspector> m_inspector;
};

}  // namespace orv
