#include "templates/OrvXmlTemplate.h"

#include <algorithm>
#include <filesystem>

#include "engine/fields/HostFields.h"
#include "engine/session/OrvComApi.h"
#include "templates/IXmlTemplateDesigner.h"
#include "templates/OrvXmlCustomArea.h"
#include "templates/TemplateText.h"

namespace orv {

namespace {

bool IsFolder(const std::string& path) {
    std::error_code error;
    return !path.empty() && std::filesystem::is_directory(path, error);
}

std::string XmlText(std::string_view text) { return EscapeXmlText(BlankControlBytes(text)); }

// A tag read from a file is taken as written; one that is no element name is made into one, so
// the document stays well-formed.
std::string ElementName(const TOrvXmlArea& area) {
    std::string name = area.GetTagName();
    return name.empty() || IsXmlName(name) ? name : MakeXmlName(name);
}

// A rule's source names a file of the template folder, never a path elsewhere.
bool IsPlainFileName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\") == std::string::npos;
}

}  // namespace

TOrvXmlTemplate::TOrvXmlTemplate(IXmlTemplateDesigner* designer)
    : m_designer(designer), m_areas(std::make_unique<TOrvXmlAreas>(*this)), m_empty(THostFields::Create()) {}

TOrvXmlTemplate::~TOrvXmlTemplate() {
    // The fields leave the field list as they go, so the list must outlive them.
    m_areas.reset();
}

std::shared_ptr<TOrvXmlTemplate> TOrvXmlTemplate::Create(IXmlTemplateDesigner* designer) {
    return std::make_shared<TOrvXmlTemplate>(designer);
}

std::shared_ptr<TOrvXmlTemplate> TOrvXmlTemplate::CreateForFolder(const std::string& folder) {
    auto made = std::make_shared<TOrvXmlTemplate>(nullptr);
    made->m_folder = folder;
    made->m_ruleSet = std::make_unique<TOrvXmlRuleSet>(folder);
    return made;
}

std::shared_ptr<THostFields> TOrvXmlTemplate::GetHostFields() const {
    if (m_pinned) return m_pinned;
    std::shared_ptr<THostFields> fields;
    if (m_session) {
        fields = m_session->GetHostFields();
    } else if (m_designer) {
        fields = m_designer->GetFields();
    }
    return fields ? fields : m_empty;
}

int TOrvXmlTemplate::ScreenRows() const { return GetHostFields()->Rows(); }
int TOrvXmlTemplate::ScreenCols() const { return GetHostFields()->Cols(); }

void TOrvXmlTemplate::BeginUpdate() {
    if (m_designer) m_designer->BeginUpdate();
}

void TOrvXmlTemplate::EndUpdate() {
    if (m_designer) m_designer->EndUpdate();
}

void TOrvXmlTemplate::Invalidate() {
    if (m_designer) m_designer->Invalidate();
}

void TOrvXmlTemplate::AreaGone(const TOrvXmlArea& area) {
    if (m_designer) m_designer->AreaGone(area);
}

void TOrvXmlTemplate::DropField(TOrvXmlField* field) {
    m_fields.erase(std::remove(m_fields.begin(), m_fields.end(), field), m_fields.end());
    for (TOrvXmlField* other : m_fields) {
        if (other->LabelTie() == field) other->m_labelTie = nullptr;
    }
}

void TOrvXmlTemplate::Clear() {
    m_areas->Clear();
    m_fields.clear();
    SetFileName({});
}

void TOrvXmlTemplate::SetFileName(const std::string& name) {
    if (name == m_fileName) return;
    m_fileName = name;
    if (OnNameChange) OnNameChange(*this);
}

void TOrvXmlTemplate::SetFolder(const std::string& path) {
    m_ruleSet.reset();
    if (IsFolder(path)) m_ruleSet = std::make_unique<TOrvXmlRuleSet>(path);
    m_folder = path;
}

void TOrvXmlTemplate::RecreateRuleSet() {
    m_ruleSet.reset();
    if (IsFolder(m_folder)) m_ruleSet = std::make_unique<TOrvXmlRuleSet>(m_folder);
}

std::string TOrvXmlTemplate::GetScreenName() {
    const auto separator = m_fileName.find_last_of("/\\");
    const auto dot = m_fileName.find_last_of('.');
    if (dot == std::string::npos || (separator != std::string::npos && dot < separator)) return m_fileName;
    return m_fileName.substr(0, dot);
}

void TOrvXmlTemplate::MakeTitle() {
    PinnedFields pin(*this);
    std::string title;
    for (const TOrvXmlField* field : m_fields) {
        if (!title.empty() && field->GetRow() > 3) break;
        if (!field->Has(TemplateFlag::Value)) continue;
        if (!title.empty()) title += ".";
        title += "[" + std::string(TrimControl(field->GetText(pin.Fields()))) + "]";
    }
    m_title = std::move(title);
}

TOrvXmlField* TOrvXmlTemplate::FieldAt(int x, int y) const {
    for (TOrvXmlField* field : m_fields) {
        if (field->Top() <= y + 1 && y + 1 <= field->Bottom() && field->Left() <= x + 1 && x + 1 <= field->Right()) {
            return field;
        }
    }
    return nullptr;
}

namespace {

bool FieldInside(const TOrvXmlField& field, const CellSelection& selection) {
    return field.GetRow() >= selection.top + 1 && field.GetRow() <= selection.bottom + 1 &&
           field.GetCol() >= selection.left + 1 && field.GetCol() + field.GetLen() <= selection.right + 1;
}

}  // namespace

bool TOrvXmlTemplate::HasFieldIn(const CellSelection& selection) const {
    return std::any_of(m_fields.begin(), m_fields.end(),
                       [&](const TOrvXmlField* field) { return FieldInside(*field, selection); });
}

void TOrvXmlTemplate::RemoveFieldsIn(const CellSelection& selection) {
    for (std::size_t i = m_fields.size(); i-- > 0;) {
        if (i < m_fields.size() && FieldInside(*m_fields[i], selection)) m_areas->Remove(m_fields[i]);
    }
    Invalidate();
}

void TOrvXmlTemplate::MergeFields(TOrvXmlField& target, TOrvXmlField& source) {
    PinnedFields pin(*this);
    if (target.GetRow() == source.GetRow()) {
        target.SetLen(source.GetCol() + source.GetLen() - target.GetCol());
    } else {
        target.SetRight(std::max(target.Right(), source.Right()));
        target.SetCol(std::min(target.GetCol(), source.GetCol()));
        target.SetBottom(source.Bottom());
    }
    m_areas->Remove(&source);
}

bool TOrvXmlTemplate::SelectTemplate() { return Select(false); }

bool TOrvXmlTemplate::SelectTemplateOrRaise() { return Select(true); }

bool TOrvXmlTemplate::Select(bool raise) {
    PinnedFields pin(*this);
    const bool hasAreas = m_areas->GetCount() > 0;
    if (pin.Fields().Count() == 0 || hasAreas || !m_ruleSet) return hasAreas;
    const TOrvXmlRule* rule = m_ruleSet->Identify(pin.Fields());
    if (!rule) return false;
    const std::string source = rule->GetSource();
    if (!IsPlainFileName(source)) return false;
    try {
        LoadFromFile(InFolder(m_folder, source));
    } catch (const std::exception&) {
        if (raise) throw;
        return false;
    }
    SetFileName(source);
    return true;
}

std::vector<std::string> TOrvXmlTemplate::CheckFolder() {
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::file_type kind = fs::status(m_folder, error).type();
    if (error && kind != fs::file_type::not_found) return {m_folder + ": " + error.message()};
    if (kind == fs::file_type::not_found) return {m_folder + ": no such folder"};
    if (kind != fs::file_type::directory) return {m_folder + ": not a folder"};
    std::vector<fs::path> files;
    for (fs::directory_iterator it(m_folder, error), end; !error && it != end; it.increment(error)) {
        if (LowerExtension(it->path().string()) == ".xtp") files.push_back(it->path());
    }
    if (error) return {m_folder + ": cannot be listed (" + error.message() + ")"};
    std::ranges::sort(files);
    PinnedFields pin(*this);
    TOrvXmlTemplate scratch(nullptr);
    scratch.m_pinned = m_pinned;
    std::vector<std::string> faults;
    for (const fs::path& file : files) {
        try {
            scratch.LoadFromFile(file.string());
        } catch (const std::exception& e) {
            faults.emplace_back(e.what());
        }
    }
    return faults;
}

std::string TOrvXmlTemplate::GetXml() {
    PinnedFields pin(*this);
    const THostFields& fields = pin.Fields();
    std::string out = "<" + m_rootName + " name=\"" + XmlText(GetScreenName()) + "\">";
    m_areas->Sort();
    std::vector<const TOrvXmlArea*> open;
    const TOrvXmlField* previous = nullptr;
    const auto close = [&] {
        out += "</" + ElementName(*open.back()) + ">";
        open.pop_back();
    };
    for (int i = 0; i < m_areas->GetCount(); ++i) {
        const TOrvXmlArea& area = m_areas->GetItem(i);
        if (area.Kind() == AreaKind::Table) {
            out += area.GetOwnXml();
            continue;
        }
        if (area.Kind() == AreaKind::Custom) {
            const std::string name = ElementName(area);
            if (name.empty()) continue;
            out += "<" + name + ">";
            open.push_back(&area);
            continue;
        }
        const auto& field = static_cast<const TOrvXmlField&>(area);
        if (field.Has(TemplateFlag::Var)) {
            const std::string text = XmlText(TrimControl(field.GetText(fields)));
            out += open.empty() ? "<Text>" + text + "</Text>" : text;
            previous = &field;
            continue;
        }
        if (!field.Has(TemplateFlag::Label) && !field.Has(TemplateFlag::Value)) continue;
        while (!open.empty()) {
            const TOrvXmlArea& top = *open.back();
            if (top.Kind() == AreaKind::Field) {
                const auto& caption = static_cast<const TOrvXmlField&>(top);
                if (caption.GetCol() < field.GetCol() && previous &&
                    (previous->Has(TemplateFlag::Label) || caption.GetRow() != field.GetRow()))
                    break;
            } else if (top.Kind() == AreaKind::Custom) {
                if (field.GetCol() >= top.Left() && field.GetCol() + field.GetLen() <= top.Right() &&
                    field.GetRow() <= top.Bottom())
                    break;
            } else {
                break;
            }
            close();
        }
        const std::string name = ElementName(field);
        if (!name.empty()) {
            if (field.Has(TemplateFlag::Label)) {
                out += "<" + name + ">";
                open.push_back(&field);
            } else {
                out += "<" + name + ">" + XmlText(TrimControl(field.GetText(fields))) + "</" + name + ">";
            }
        }
        previous = &field;
    }
    while (!open.empty()) close();
    out += "</" + m_rootName + ">";
    return out;
}

}  // namespace orv
