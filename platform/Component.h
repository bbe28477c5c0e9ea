#pragma once
// Components: objects that form an owner tree and tell each other when they go.
//
// Ownership. A component made with an owner belongs to it: it is made with new and the owner
// deletes it when the owner goes (its components newest first). Deleting such a component
// earlier takes it out of its owner's list. A component without an owner is owned like any
// other object (a std::unique_ptr).
//
// Free notification. target.FreeNotification(watcher) asks target to call
// watcher.Notification(target, Operation::Remove) when target goes. When the watcher goes
// first, the request goes with it. A ComponentLink (ComponentLink.h) is a pointer that clears
// itself when its target goes.
//
// Destruction order. C++ runs a derived destructor before the base one, so by the time the base
// destructor tells watchers and frees children, the derived parts are gone. A class whose
// watchers or children may call back into it calls BeginDestroy() first thing in its own
// destructor: watchers are told, links cleared and children freed while the object is whole.
// The base destructor does whatever is left, so leaving BeginDestroy() out is safe as long as
// nothing calls back into the derived part. In both cases the steps run in this order: watchers
// are told (links to the component are still set, so a watcher can recognise it), links to it
// are cleared, owned components are freed, and last (base destructor) the component stops
// watching others and leaves its owner.
//
// Threads: a component tree with its links and notifications is used from one thread at a time
// (the main thread in practice); nothing here locks.
#include <cstddef>
#include <string>
#include <vector>

namespace orv {

class ComponentLinkBase;

enum class Operation {
    Remove,  // the component is going; the only change watchers are told of
};

class Component {
public:
    explicit Component(Component* owner = nullptr);
    virtual ~Component();

    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    Component* Owner() const { return m_owner; }
    std::size_t ComponentCount() const { return m_components.size(); }
    // The owned components in order of making; index below ComponentCount().
    Component* GetComponent(std::size_t index) const { return m_components.at(index); }

    const std::string& Name() const { return m_name; }
    void SetName(std::string name) { m_name = std::move(name); }

    // True from BeginDestroy() (or the base destructor) on.
    bool IsDestroying() const { return m_destroying; }

    // Asks this component to tell watcher when it goes; asking twice tells once.
    void FreeNotification(Component& watcher);
    void RemoveFreeNotification(Component& watcher);

    // Frees the owned components now, newest first.
    void DestroyComponents();

protected:
    // The first step of destruction, for a derived destructor to call first; see above.
    void BeginDestroy();

    // Called on a watcher when a component it watches goes (see FreeNotification). Runs
    // inside that component's destruction; a link to it is still set.
    virtual void Notification(Component& component, Operation operation);

private:
    friend class ComponentLinkBase;

    void TellWatchers();
    void ClearLinks();
    void StopWatching();

    Component* m_owner;
    std::vector<Component*> m_components;           // owned, in order of making
    std::vector<Component*> m_watchers;             // told when this one goes
    std::vector<Component*> m_watched;              // the components this one watches
    std::vector<ComponentLinkBase*> m_links;        // links that point here
    std::string m_name;
    bool m_destroying = false;
};

}  // namespace orv
