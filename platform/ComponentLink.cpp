#include "platform/ComponentLink.h"

#include <algorithm>

namespace orv {

void ComponentLinkBase::Attach(Component* target) {
    if (target == m_target) return;
    if (m_target != nullptr) {
        auto& links = m_target->m_links;
        links.erase(std::find(links.begin(), links.end(), this));
    }
    m_target = target;
    if (m_target != nullptr) m_target->m_links.push_back(this);
}

}  // namespace orv
