#pragma once
// Styles by name: the built-in ones and those kept in a profile store. This is the screen
// control's side of named styles without the painting; the control applies the font and
// repaints after each load.
//
// An XML store keeps each style as a ScreenStyle element in section "ScreenStyles"; a
// compound-file store keeps its tagged-value record under the screen's own sub-key.
// Threads: the main thread, as the store.
#include <string>
#include <string_view>

#include "platform/ComponentLink.h"

namespace orv {

class TOrvProfiles;
class TScreenProps;

inline constexpr const char* kScreenStylesSection = "ScreenStyles";

class NamedStyles final {
public:
    // props outlives this object (both are the screen control's). subKey is the screen's
    // section in a compound-file store: its class name without the leading "T".
    NamedStyles(TScreenProps& props, std::string subKey);

    // The store of named styles; a link that clears itself when the store goes.
    TOrvProfiles* OrvProfiles() const { return m_profiles.Get(); }
    void SetOrvProfiles(TOrvProfiles* profiles) { m_profiles = profiles; }
    // "ScreenStyles" with an XML store, else the screen's own sub-key.
    std::string SubKey() const;
    void SetSubKey(std::string subKey) { m_subKey = std::move(subKey); }

    // The name last loaded or set; "[Standard]" at first.
    const std::string& StoredStyleName() const { return m_storedStyleName; }
    // The store location the last XML load searched last, where a save goes back; -1 before.
    int StyleLocation() const { return m_styleLocation; }

    // "[Standard]" first; "[Vistrel]" and "[GUI]" in any letter case select their built-in
    // style; then, with a store, a stored style of the name (built-in names too) is read
    // over it. A lookup that fails, for whatever reason, keeps what was set so far. The
    // props' StyleName becomes name in every case.
    void LoadStyle(const std::string& name);
    // Stores the current style as name: its record in a compound-file store; its ScreenStyle
    // element, named name, in an XML store at StyleLocation, else at the first writable
    // location; with no writable location nothing is saved. The store's Save writes the
    // file. EOrvException "Property OrvProfiles is empty!" without a store.
    void SaveStyle(const std::string& name);
    // With a store: loads the store's last used style of SubKey ("[Standard]" when it has
    // none) unless it is the stored name already.
    void LoadCurrentStyle();

private:
    void LoadStored(TOrvProfiles& store, const std::string& name);

    TScreenProps& m_props;
    std::string m_subKey;
    ComponentLink<TOrvProfiles> m_profiles;
    std::string m_storedStyleName;
    int m_styleLocation = -1;
};

}  // namespace orv
