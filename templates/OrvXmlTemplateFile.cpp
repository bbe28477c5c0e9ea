#include <cstring>
#include <filesystem>

#include "engine/fields/HostFields.h"
#include "engine/profiles/XmlUtils.h"
#include "platform/AtomicFile.h"
#include "templates/OrvXmlCustomArea.h"
#include "templates/OrvXmlTable.h"
#include "templates/OrvXmlTemplate.h"
#include "templates/TemplateText.h"

namespace orv {

namespace {

std::string Lower(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

// Closes the designer's update bracket on every way out.
class UpdateBracket final {
public:
    explicit UpdateBracket(TOrvXmlTemplate& owner) : m_owner(owner) { owner.BeginUpdate(); }
    ~UpdateBracket() { m_owner.EndUpdate(); }
    UpdateBracket(const UpdateBracket&) = delete;
    UpdateBracket& operator=(const UpdateBracket&) = delete;

private:
    TOrvXmlTemplate& m_owner;
};

}  // namespace

void TOrvXmlTemplate::LoadFromFile(const std::string& path) {
    PinnedFields pin(*this);
    UpdateBracket bracket(*this);
    const std::string text = ReadTemplateFile(path);
    pugi::xml_document document;
    const auto parsed = ParseXmlText(document, text);
    if (!parsed) {
        throw ETemplateError(path + ": XML error at offset " + std::to_string(parsed.offset) + ": " +
                             parsed.description());
    }
    FromXmlDocument(document, path);
}

void TOrvXmlTemplate::FromXmlDocument(const pugi::xml_document& document, const std::string& file) {
    const pugi::xml_node root = document.document_element();
    if (std::strcmp(root.name(), "xml-template") != 0) {
        throw ETemplateError(file + ": the root element is \"" + root.name() + "\", not \"xml-template\"");
    }
    PinnedFields pin(*this);
    // The file is read into new lists; the old ones come back when it fails.
    auto oldAreas = std::move(m_areas);
    auto oldFields = std::move(m_fields);
    m_fields.clear();
    m_areas = std::make_unique<TOrvXmlAreas>(*this);
    try {
        ReadAreas(root.child("areas"), file);
        ReadRule(root.child("rule"), file);
    } catch (...) {
        m_areas.reset();
        m_fields = std::move(oldFields);
        m_areas = std::move(oldAreas);
        throw;
    }
    oldAreas.reset();
    Invalidate();
}

void TOrvXmlTemplate::ReadAreas(pugi::xml_node areas, const std::string& file) {
    for (pugi::xml_node area = areas.child("area"); area; area = area.next_sibling("area")) {
        const std::string type = Lower(ReadXmlAttribute(area, "type"));
        if (type == "table") {
            TOrvXmlTable::CreateFromXml(*this, area, file);
        } else if (type == "custom") {
            TOrvXmlCustomArea::CreateFromXml(*this, area, file);
        } else if (type == "label" || type == "var" || type == "value") {
            TOrvXmlField::CreateFromXml(*this, area, file);
        }
    }
    ResolveLabelTies();
}

void TOrvXmlTemplate::ResolveLabelTies() {
    for (TOrvXmlField* field : m_fields) {
        if (field->PendingTie().empty()) continue;
        const auto tie = std::find_if(m_fields.begin(), m_fields.end(),
                                      [&](const TOrvXmlField* other) { return other->Id() == field->PendingTie(); });
        field->m_labelTie = tie == m_fields.end() ? nullptr : *tie;
        field->ClearPendingTie();
    }
}

void TOrvXmlTemplate::ReadRule(pugi::xml_node rule, const std::string& file) {
    for (pugi::xml_node match = rule.child("match"); match; match = match.next_sibling("match")) {
        const std::int32_t row = ReadXmlInteger(match, "row", file);
        const std::int32_t col = ReadXmlInteger(match, "col", file);
        const std::int32_t len = ReadXmlInteger(match, "len", file);
        // No field starts before the screen's first cell (and col - 1 stays an int).
        if (row < 1 || col < 1) return;
        TOrvXmlField* field = FieldAt(col - 1, row - 1);
        if (!field || field->GetRow() != row || field->GetCol() != col || field->GetLen() != len) return;
        field->SetFlags(field->Flags() | TemplateFlag::Identification);
    }
}

std::unique_ptr<pugi::xml_document> TOrvXmlTemplate::ToXmlDocument() const {
    auto document = std::make_unique<pugi::xml_document>();
    pugi::xml_node root = document->append_child("xml-template");
    WriteRule(root.append_child("rule"));
    WriteAreas(root.append_child("areas"));
    return document;
}

void TOrvXmlTemplate::WriteRule(pugi::xml_node rule) const {
    const auto fields = GetHostFields();
    for (const TOrvXmlField* field : m_fields) {
        if (!field->Has(TemplateFlag::Identification)) continue;
        pugi::xml_node match = rule.append_child("match");
        WriteXmlAttribute(match, "text", field->GetText(*fields));
        match.append_attribute("row").set_value(field->GetRow());
        match.append_attribute("col").set_value(field->GetCol());
        match.append_attribute("len").set_value(field->GetLen());
    }
}

void TOrvXmlTemplate::WriteAreas(pugi::xml_node areas) const {
    for (int i = 0; i < m_areas->GetCount(); ++i) m_areas->GetItem(i).WriteXml(areas.append_child("area"));
}

void TOrvXmlTemplate::SaveToFile(const std::string& path) {
    PinnedFields pin(*this);
    const std::string bytes = WriteXmlText(*ToXmlDocument());
    if (const int error = WriteFileAtomically(path, bytes)) {
        throw ETemplateError(path + ": cannot be written (" + std::strerror(error) + ")");
    }
    const std::filesystem::path written(path);
    const std::string parent = written.parent_path().string();
    SetFileName(written.filename().string());
    SetFolder(parent.empty() ? std::string("./") : parent + "/");
}

}  // namespace orv
