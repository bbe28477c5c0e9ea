/*
 * Gives hotspot fields their class tag and their copy, in which the target keeps its own toolbar
 * text, hotspot pointer and action type.
 */
#include "engine/fields/OrvHotSpotField.h"

namespace orv {

OrvFieldClass TOrvHotSpotField::FieldClass() const { return FieldClassOf<TOrvHotSpotField>; }

void TOrvHotSpotField::Assign(const TOrvField& source) {
    const auto& hotspot = dynamic_cast<const TOrvHotSpotField&>(source);
    TOrvField::Assign(source);
    m_viewAs = hotspot.m_viewAs;
    m_actionText = hotspot.m_actionText;
    m_background = hotspot.m_background;
    m_foreground = hotspot.m_foreground;
}

}  // namespace orv
