/*
 * Reads one profile file into a pugixml tree, finds and replaces elements in it, and turns the
 * tree back into text. Load reads the bytes and hands them to FromText for parsing; both record an
 * open, read or parse failure in m_failure instead of raising it. WriteProfile refuses a document
 * with such a failure and otherwise changes only the tree in memory, so a caller that wants the
 * change on disk has to write out the result of Text itself.
 */
#include "engine/profiles/ProfileDocument.h"

#include "engine/base/OrvExceptions.h"
#include "engine/log/OrvIntfLogg.h"
#include "engine/base/Variant.h"
#include "engine/profiles/XmlUtils.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace orv {
namespace {

constexpr const char* kRootName = "ORVANE";

// The whole file; 0 or the errno of the failing step.
int ReadFile(const std::string& path, std::string& text) {
    // O_CLOEXEC keeps the descriptor out of programs the process starts while the file is open.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno;
    std::array<char, 65536> chunk{};
    int error = 0;
    for (;;) {
        const ssize_t got = ::read(fd, chunk.data(), chunk.size());
        if (got == 0) break;
        if (got < 0) {
            // A signal that arrives before any byte was read is no failure; the same read is tried
            // again.
            if (errno == EINTR) continue;
            // Taken before close runs, because close may change errno.
            error = errno;
            break;
        }
        // Bytes read before a later failure stay in text, so the result must be looked at before
        // text is used.
        text.append(chunk.data(), static_cast<std::size_t>(got));
    }
    ::close(fd);
    return error;
}

bool AttributeEquals(pugi::xml_node node, const char* name, std::string_view value) {
    const pugi::xml_attribute attribute = node.attribute(name);
    // pugixml gives "" as the value of a missing attribute; testing the attribute first keeps a
    // missing one from matching an empty value.
    return attribute && EqualsIgnoringCase(attribute.value(), value);
}

}  // namespace

std::shared_ptr<ProfileDocument> ProfileDocument::Load(const std::string& path) {
    if (path.empty()) return std::make_shared<ProfileDocument>();
    std::string text;
    const int error = ReadFile(path, text);
    // A file that does not exist yet is a normal start and gives a document that can be written
    // to. Other errors, such as EACCES, end in a failed document below.
    if (error == ENOENT) return std::make_shared<ProfileDocument>();
    if (error == 0) return FromText(text, path);
    auto document = std::make_shared<ProfileDocument>();
    document->m_failure = "Cannot open file \"" + path + "\". " + std::strerror(error);
    LogText(1, document->m_failure);
    return document;
}

std::shared_ptr<ProfileDocument> ProfileDocument::FromText(std::string_view text, const std::string& fileName) {
    auto document = std::make_shared<ProfileDocument>();
    const pugi::xml_parse_result result = ParseXmlText(document->m_xml, text);
    // A file without an element (empty, blanks, a declaration) holds nothing to lose.
    if (result || result.status == pugi::status_no_document_element) return document;
    document->m_failure = "The profile file \"" + fileName + "\" cannot be read (" + result.description() +
                          " at offset " + std::to_string(result.offset) + ") and is not written over";
    LogText(1, document->m_failure);
    return document;
}

pugi::xml_node ProfileDocument::Section(std::string_view name) const {
    const pugi::xml_node root = m_xml.document_element();
    if (!root) return {};
    // The copy supplies the terminating zero that child() needs and a string_view does not
    // promise.
    return root.child(std::string(name).c_str());
}

pugi::xml_node ProfileDocument::FindChild(pugi::xml_node section, std::string_view name, std::string_view type,
                                          std::string_view id) {
    if (!section) return {};
    if (id.empty() && name.empty()) return section;
    // The id wins over the name: with id "7" and name "Main" only the Id attributes are compared,
    // and the name is ignored.
    const char* key = id.empty() ? "Name" : "Id";
    const std::string_view wanted = id.empty() ? name : id;
    for (const pugi::xml_node child : section.children()) {
        if (child.type() != pugi::node_element || !AttributeEquals(child, key, wanted)) continue;
        // A wrong type does not end the search. With two children named A of types X and Y, asking
        // for A and Y passes the first and returns the second.
        if (type.empty() || AttributeEquals(child, "Type", type)) return child;
    }
    return {};
}

pugi::xml_node ProfileDocument::FindProfile(std::string_view section, std::string_view name, std::string_view type,
                                            std::string_view id) const {
    return FindChild(Section(section), name, type, id);
}

void ProfileDocument::WriteProfile(std::string_view section, std::string_view xml) {
    if (Failed()) throw EOrvException(m_failure);
    pugi::xml_document parsed;
    // Parsed into a document of its own, so bad text raises before m_xml is touched. That document
    // must live until the copy below, because element is only a handle into it.
    const pugi::xml_parse_result result = ParseXmlText(parsed, AddXmlDeclaration(xml));
    const pugi::xml_node element = parsed.document_element();
    if (!result || !element)
        throw EOrvException(std::string("The profile is no XML element (") + result.description() + ")");

    pugi::xml_node root = m_xml.document_element();
    if (!root) root = m_xml.append_child(kRootName);
    const std::string sectionName(section);
    pugi::xml_node target = root;
    if (!section.empty()) {
        target = root.child(sectionName.c_str());
        if (!target) target = root.append_child(sectionName.c_str());
    }
    // Used only for an element with neither Id nor Name. Directly under the root it is matched by
    // its own tag; inside a section it is matched by the section's name, whatever its own tag is.
    const std::string ownName = section.empty() ? std::string(element.name()) : sectionName;
    const std::string_view id = element.attribute("Id").value();
    const std::string_view name = element.attribute("Name").value();
    // An element with an Id is looked up by that alone: Id "5" and Name "A" is appended when no
    // child has Id 5, even if another A exists. The emptiness tests also matter because FindChild
    // without id and name returns target itself, not a child of it.
    pugi::xml_node old;
    if (!id.empty())
        old = FindChild(target, {}, {}, id);
    else if (!name.empty())
        old = FindChild(target, name, element.attribute("Type").value(), {});
    else
        old = target.child(ownName.c_str());
    // With nothing to replace, an empty element at the end serves as the one to be replaced, so
    // both cases share the two steps below.
    if (!old) old = target.append_child(pugi::node_element);
    // The old element marks the position among its siblings, so the copy goes in before the old
    // one is removed.
    target.insert_copy_before(element, old);
    target.remove_child(old);
}

std::string ProfileDocument::Text() const { return WriteXmlText(m_xml); }

std::string ProfileDocument::ElementText(pugi::xml_node element) {
    std::string text;
    XmlStringWriter writer(text);
    // The document holds 8-bit text; UTF-8 output copies its bytes unchanged.
    element.print(writer, "", pugi::format_raw, pugi::encoding_utf8);
    return text;
}

}  // namespace orv
