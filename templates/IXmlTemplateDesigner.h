#pragma once
// What a template needs of the designer that owns it: the analysed screen and repaints. The
// designer outlives its template.
#include <memory>

namespace orv {

class THostFields;
class TOrvXmlArea;
class TOrvXmlTemplate;

class IXmlTemplateDesigner {
public:
    virtual ~IXmlTemplateDesigner() = default;
    // The field list the template reads when no session is bound; may be null.
    virtual std::shared_ptr<THostFields> GetFields() = 0;
    virtual void BeginUpdate() = 0;
    virtual void EndUpdate() = 0;
    virtual void Invalidate() = 0;
    virtual bool GetActive() const { return false; }
    // The area the user selected; null when none.
    virtual TOrvXmlArea* GetSelectedArea() const { return nullptr; }
    // The designer's own template; null for a designer that has none.
    virtual TOrvXmlTemplate* GetXmlTemplate() const { return nullptr; }
    // An area of the template is being freed.
    virtual void AreaGone(const TOrvXmlArea& /*area*/) {}
};

}  // namespace orv
