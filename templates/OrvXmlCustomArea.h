#pragma once
// A free rectangle of a screen template: with a tag it wraps the fields that lie inside it.
#include <string>

#include "templates/OrvXmlArea.h"

namespace orv {

class TOrvXmlCustomArea final : public TOrvXmlArea {
public:
    // A new area in owner's area list; edges placed in the order right, left, bottom, top.
    static TOrvXmlCustomArea& Create(TOrvXmlTemplate& owner, int right, int bottom, int left, int top);
    static TOrvXmlCustomArea& CreateFromXml(TOrvXmlTemplate& owner, pugi::xml_node area, const std::string& file);

    AreaKind Kind() const override { return AreaKind::Custom; }
    void WriteXml(pugi::xml_node area) const override;

private:
    explicit TOrvXmlCustomArea(TOrvXmlTemplate& owner) : TOrvXmlArea(owner) {}
};

}  // namespace orv
