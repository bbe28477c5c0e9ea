#pragma once
// The parsed XML of one profile store file: root ORVANE, one element per section, one
// element per profile. Every store location on the same file shares one document.
//
// A file that exists but cannot be read or parsed gives an empty document that remembers
// why; such a document is never written back, so the user's file is not replaced by an
// empty one. Not thread-safe: stores use their documents from the main thread only.
#include <memory>
#include <string>
#include <string_view>

#include <pugixml.hpp>

namespace orv {

class ProfileDocument final {
public:
    // An empty document without a root element.
    ProfileDocument() = default;
    ProfileDocument(const ProfileDocument&) = delete;
    ProfileDocument& operator=(const ProfileDocument&) = delete;

    // The document of the file at path. A missing file, an empty path and a file without
    // an element (empty, blanks, only a declaration) give an empty document; any other
    // failure an empty, failed one.
    static std::shared_ptr<ProfileDocument> Load(const std::string& path);
    // The document of text; fileName names it in the failure text.
    static std::shared_ptr<ProfileDocument> FromText(std::string_view text, const std::string& fileName);

    bool Failed() const { return !m_failure.empty(); }
    // Why the file could not be taken, naming it; empty unless Failed().
    const std::string& FailureText() const { return m_failure; }

    pugi::xml_document& Xml() { return m_xml; }
    const pugi::xml_document& Xml() const { return m_xml; }

    // The child of the root element named name (exact); none without a root element.
    pugi::xml_node Section(std::string_view name) const;

    // Within the section element: with an id, the first child whose Id equals it; else,
    // with a name, the first child whose Name equals it; in both cases only children whose
    // Type equals type when type is not empty. All compared without regard to case. With
    // neither id nor name: the section itself.
    static pugi::xml_node FindChild(pugi::xml_node section, std::string_view name, std::string_view type,
                                    std::string_view id);
    pugi::xml_node FindProfile(std::string_view section, std::string_view name, std::string_view type,
                               std::string_view id) const;

    // Stores the element of xml (text of one element) in the section, adding the root
    // ORVANE and the section when missing (an empty section is the root itself). It takes
    // the place of the element it replaces: the one with its Id, else the one with its
    // Name and (when it has one) its Type, else the section's child named like the
    // section; without one it goes at the end. Text that does not parse raises
    // EOrvException, and so does a failed document.
    void WriteProfile(std::string_view section, std::string_view xml);

    // The file's bytes: declaration line, one element per line, CR LF.
    std::string Text() const;

    // The element as XML text on one line.
    static std::string ElementText(pugi::xml_node element);

private:
    pugi::xml_document m_xml;
    std::string m_failure;
};

}  // namespace orv
