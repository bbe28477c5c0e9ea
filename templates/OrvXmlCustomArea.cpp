#include "templates/OrvXmlCustomArea.h"

#include "templates/OrvXmlTemplate.h"

namespace orv {

TOrvXmlCustomArea& TOrvXmlCustomArea::Create(TOrvXmlTemplate& owner, int right, int bottom, int left, int top) {
    auto& area = static_cast<TOrvXmlCustomArea&>(
        owner.Areas().Add(std::unique_ptr<TOrvXmlCustomArea>(new TOrvXmlCustomArea(owner))));
    area.PlaceEdges(right, bottom, left, top);
    return area;
}

TOrvXmlCustomArea& TOrvXmlCustomArea::CreateFromXml(TOrvXmlTemplate& owner, pugi::xml_node element,
                                                    const std::string& file) {
    auto& area = static_cast<TOrvXmlCustomArea&>(
        owner.Areas().Add(std::unique_ptr<TOrvXmlCustomArea>(new TOrvXmlCustomArea(owner))));
    area.ReadXml(element, file);
    return area;
}

void TOrvXmlCustomArea::WriteXml(pugi::xml_node element) const {
    TOrvXmlArea::WriteXml(element);
    element.append_attribute("type").set_value("Custom");
}

}  // namespace orv
