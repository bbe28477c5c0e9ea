#include "platform/Component.h"
#include "platform/ComponentLink.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace orv {
namespace {

using Log = std::vector<std::string>;

// Writes its destruction and the removals it is told of to a shared log.
class Part : public Component {
public:
    Part(Component* owner, std::string name, Log& log) : Component(owner), m_log(log) { SetName(std::move(name)); }
    ~Part() override { m_log.push_back("~" + Name()); }

    void Watch(Component& target) {
        target.FreeNotification(*this);
        m_link = &target;
    }
    Component* Linked() const { return m_link.Get(); }

protected:
    void Notification(Component& component, Operation operation) override {
        if (operation != Operation::Remove) return;
        // The link still points at the going component, so it can be recognised.
        const bool linked = m_link.Get() == &component;
        m_log.push_back(Name() + " told " + component.Name() + (linked ? " (linked)" : ""));
    }

private:
    Log& m_log;
    ComponentLink<Component> m_link;
};

// A session-like component whose watchers ask it something while it goes: it calls
// BeginDestroy() first, so it is still whole when they do.
class Speaker final : public Part {
public:
    using Part::Part;
    ~Speaker() override { BeginDestroy(); }
    virtual std::string Kind() const { return "speaker"; }
};

class Listener final : public Part {
public:
    using Part::Part;
    std::string heard;

protected:
    void Notification(Component& component, Operation operation) override {
        if (auto* speaker = dynamic_cast<Speaker*>(&component)) heard = speaker->Kind();
        Part::Notification(component, operation);
    }
};

TEST(Component, OwnerFreesItsComponentsNewestFirst) {
    Log log;
    {
        Part form(nullptr, "form", log);
        auto* panel = new Part(&form, "panel", log);
        new Part(panel, "button", log);
        new Part(&form, "label", log);
        EXPECT_EQ(2u, form.ComponentCount());
        EXPECT_EQ(panel, form.GetComponent(0));
        EXPECT_EQ(&form, panel->Owner());
        EXPECT_EQ("panel", panel->Name());
    }
    EXPECT_EQ((Log{"~form", "~label", "~panel", "~button"}), log);
}

TEST(Component, DeletingAComponentEarlyTakesItFromItsOwner) {
    Log log;
    {
        Part form(nullptr, "form", log);
        auto* first = new Part(&form, "first", log);
        new Part(&form, "second", log);
        delete first;
        EXPECT_EQ(1u, form.ComponentCount());
        EXPECT_EQ("second", form.GetComponent(0)->Name());
    }
    EXPECT_EQ((Log{"~first", "~form", "~second"}), log);
}

TEST(Component, DestroyComponentsFreesChildrenNow) {
    Log log;
    Part form(nullptr, "form", log);
    new Part(&form, "a", log);
    new Part(&form, "b", log);
    form.DestroyComponents();
    EXPECT_EQ(0u, form.ComponentCount());
    EXPECT_EQ((Log{"~b", "~a"}), log);
}

TEST(Component, WatcherIsToldAndItsLinkClearsWhenTheTargetGoes) {
    Log log;
    Part watcher(nullptr, "watcher", log);
    {
        Part target(nullptr, "target", log);
        watcher.Watch(target);
        watcher.Watch(target);  // asking twice tells once
        EXPECT_EQ(&target, watcher.Linked());
    }
    EXPECT_EQ((Log{"~target", "watcher told target (linked)"}), log);
    EXPECT_EQ(nullptr, watcher.Linked());
}

TEST(Component, TargetOutlivingItsWatcherTellsNobody) {
    Log log;
    auto target = std::make_unique<Part>(nullptr, "target", log);
    {
        Part watcher(nullptr, "watcher", log);
        watcher.Watch(*target);
    }
    target.reset();  // must not reach the dead watcher
    EXPECT_EQ((Log{"~watcher", "~target"}), log);
}

TEST(Component, RemovedFreeNotificationIsNotSent) {
    Log log;
    Part watcher(nullptr, "watcher", log);
    {
        Part target(nullptr, "target", log);
        target.FreeNotification(watcher);
        target.RemoveFreeNotification(watcher);
    }
    EXPECT_EQ((Log{"~target"}), log);
}

struct SiblingCase {
    const char* name;
    bool olderWatchesNewer;
    Log expected;
};

TEST(Component, SiblingsWatchingEachOtherGoInEitherOrder) {
    const SiblingCase cases[] = {
        {"older watches newer", true, {"~form", "~newer", "older told newer (linked)", "~older"}},
        {"newer watches older", false, {"~form", "~newer", "~older"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Log log;
        {
            Part form(nullptr, "form", log);
            auto* older = new Part(&form, "older", log);
            auto* newer = new Part(&form, "newer", log);
            if (c.olderWatchesNewer) {
                older->Watch(*newer);
            } else {
                newer->Watch(*older);
            }
        }
        EXPECT_EQ(c.expected, log);
    }
}

TEST(ComponentLink, RetargetedLinkFollowsOnlyItsNewTarget) {
    Log log;
    Part first(nullptr, "first", log);
    ComponentLink<Part> link(&first);
    {
        Part second(nullptr, "second", log);
        link = &second;
        EXPECT_EQ(&second, link.Get());
        EXPECT_EQ("second", link->Name());
    }
    EXPECT_FALSE(link);
    link = &first;
    EXPECT_TRUE(link);
    {
        ComponentLink<Part> shortLived(&first);
    }  // its end must not disturb first's other links
    EXPECT_EQ(&first, link.Get());
}

TEST(Component, BeginDestroyTellsWatchersWhileTheComponentIsWhole) {
    Log log;
    Listener listener(nullptr, "listener", log);
    {
        Speaker speaker(nullptr, "speaker", log);
        listener.Watch(speaker);
        EXPECT_FALSE(speaker.IsDestroying());
    }
    EXPECT_EQ("speaker", listener.heard);
    EXPECT_EQ(nullptr, listener.Linked());
}

}  // namespace
}  // namespace orv
