#include "platform/Component.h"

#include "platform/ComponentLink.h"

#include <algorithm>

namespace orv {
namespace {

template <class T>
void EraseOne(std::vector<T*>& list, const T* item) {
    const auto it = std::find(list.begin(), list.end(), item);
    if (it != list.end()) list.erase(it);
}

}  // namespace

Component::Component(Component* owner) : m_owner(owner) {
    if (m_owner != nullptr) m_owner->m_components.push_back(this);
}

Component::~Component() {
    BeginDestroy();
    StopWatching();
    if (m_owner != nullptr) EraseOne(m_owner->m_components, this);
}

void Component::FreeNotification(Component& watcher) {
    if (&watcher == this) return;
    if (std::find(m_watchers.begin(), m_watchers.end(), &watcher) != m_watchers.end()) return;
    m_watchers.push_back(&watcher);
    watcher.m_watched.push_back(this);
}

void Component::RemoveFreeNotification(Component& watcher) {
    EraseOne(m_watchers, &watcher);
    EraseOne(watcher.m_watched, this);
}

void Component::DestroyComponents() {
    // One at a time: a component being freed may free or make siblings.
    while (!m_components.empty()) {
        Component* child = m_components.back();
        m_components.pop_back();
        delete child;
    }
}

void Component::BeginDestroy() {
    m_destroying = true;
    TellWatchers();
    ClearLinks();
    DestroyComponents();
}

void Component::Notification(Component& /*component*/, Operation /*operation*/) {}

void Component::TellWatchers() {
    // One at a time: a watcher may stop watching, or free other watchers, while it is told.
    while (!m_watchers.empty()) {
        Component* watcher = m_watchers.back();
        m_watchers.pop_back();
        EraseOne(watcher->m_watched, this);
        watcher->Notification(*this, Operation::Remove);
    }
}

void Component::ClearLinks() {
    for (ComponentLinkBase* link : m_links) link->m_target = nullptr;
    m_links.clear();
}

void Component::StopWatching() {
    for (Component* target : m_watched) EraseOne(target->m_watchers, this);
    m_watched.clear();
}

}  // namespace orv
