#pragma once
// A screen template: which fields of one host screen are captions, values and identifying
// texts, which rectangles group them, and the XML document the screen becomes through it.
// Templates of one host application live as "*.xtp" files in one folder, whose rules
// (TOrvXmlRuleSet) pick the template of a screen.
//
// Screen source: the bound session's current field list, else the designer's, else an empty
// list (no rows, no fields: GetXml gives the root alone, SelectTemplate false). Each public
// operation takes the list once and works on that one list.
//
// Files (LoadFromFile, SaveToFile): ISO-8859-1 declaration, two-space indentation, CR LF.
// Loading is all or nothing: a file that fails raises ETemplateError naming the file (and the
// element and attribute at fault) and leaves the template as it was. Saving writes through a
// temporary file; a failed save leaves the old file, the name and the folder.
//
// Held through std::shared_ptr (a broker's SetProducer shares it). One thread at a time.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "automation/xml/ISessionBinding.h"
#include "automation/xml/IXmlProducer.h"
#include "templates/OrvXmlAreas.h"
#include "templates/OrvXmlField.h"
#include "templates/OrvXmlRuleSet.h"

namespace orv {

class IXmlTemplateDesigner;
class THostFields;

class TOrvXmlTemplate final : public ISessionBinding, public IXmlProducer {
public:
    // A designer's template (designer may be null): no rule set until a folder is set.
    explicit TOrvXmlTemplate(IXmlTemplateDesigner* designer);
    ~TOrvXmlTemplate() override;
    TOrvXmlTemplate(const TOrvXmlTemplate&) = delete;
    TOrvXmlTemplate& operator=(const TOrvXmlTemplate&) = delete;

    static std::shared_ptr<TOrvXmlTemplate> Create(IXmlTemplateDesigner* designer);
    // A standalone template with a rule set for folder (also when it does not exist).
    static std::shared_ptr<TOrvXmlTemplate> CreateForFolder(const std::string& folder);

    // ISessionBinding
    void SetSession(TOrvComApi* session) override { m_session = session; }
    TOrvComApi* GetSession() const override { return m_session; }
    // IXmlProducer
    std::string GetXml() override;
    void SetXml(const std::string&) override {}
    bool SelectTemplate() override;
    // SelectTemplate, but the fitting file's load failure raises (ETemplateError), the
    // template as it was.
    bool SelectTemplateOrRaise();
    // Each template file ("*.xtp") of the folder loaded as choosing it would, into a scratch
    // template over this one's screen: the faults, one a file, each naming the file and, where
    // the file is at fault, the element and attribute. A folder that does not exist or cannot
    // be listed is one fault. This template stays as it was.
    std::vector<std::string> CheckFolder();
    std::string GetScreenName() override;

    std::shared_ptr<THostFields> GetHostFields() const;
    int ScreenRows() const;
    int ScreenCols() const;

    void BeginUpdate();
    void EndUpdate();
    void Invalidate();
    // An area is being freed: the designer lets go of it.
    void AreaGone(const TOrvXmlArea& area);

    TOrvXmlAreas& Areas() { return *m_areas; }
    const std::vector<TOrvXmlField*>& Fields() const { return m_fields; }
    TOrvXmlRuleSet* RuleSet() const { return m_ruleSet.get(); }

    const std::string& Title() const { return m_title; }
    const std::string& Folder() const { return m_folder; }
    const std::string& FileName() const { return m_fileName; }
    const std::string& RootName() const { return m_rootName; }
    std::function<void(TOrvXmlTemplate&)> OnNameChange;

    void Clear();
    void SetFileName(const std::string& name);
    void SetFolder(const std::string& path);
    void RecreateRuleSet();
    void MakeTitle();

    // 0-based cells and selections.
    TOrvXmlField* FieldAt(int x, int y) const;
    bool HasFieldIn(const CellSelection& selection) const;
    void RemoveFieldsIn(const CellSelection& selection);
    void MergeFields(TOrvXmlField& target, TOrvXmlField& source);

    void LoadFromFile(const std::string& path);
    void SaveToFile(const std::string& path);
    std::unique_ptr<pugi::xml_document> ToXmlDocument() const;
    // The areas and rule of an "xml-template" document; file names the source in errors.
    void FromXmlDocument(const pugi::xml_document& document, const std::string& file);
    void WriteRule(pugi::xml_node rule) const;
    void WriteAreas(pugi::xml_node areas) const;
    void ReadAreas(pugi::xml_node areas, const std::string& file);
    void ReadRule(pugi::xml_node rule, const std::string& file);
    void ResolveLabelTies();

private:
    friend class TOrvXmlField;
    // Keeps one field list for the span of a public operation (the outermost one pins it).
    class PinnedFields final {
    public:
        explicit PinnedFields(TOrvXmlTemplate& owner) : m_owner(owner), m_pinning(!owner.m_pinned) {
            if (m_pinning) owner.m_pinned = owner.GetHostFields();
        }
        ~PinnedFields() {
            if (m_pinning) m_owner.m_pinned.reset();
        }
        PinnedFields(const PinnedFields&) = delete;
        PinnedFields& operator=(const PinnedFields&) = delete;
        const THostFields& Fields() const { return *m_owner.m_pinned; }

    private:
        TOrvXmlTemplate& m_owner;
        bool m_pinning;
    };

    bool Select(bool raise);
    void AddField(TOrvXmlField* field) { m_fields.push_back(field); }
    void DropField(TOrvXmlField* field);
    std::string FieldText(const TOrvXmlField& field, const THostFields& fields) const;

    TOrvComApi* m_session = nullptr;
    IXmlTemplateDesigner* m_designer;
    std::unique_ptr<TOrvXmlRuleSet> m_ruleSet;
    std::unique_ptr<TOrvXmlAreas> m_areas;
    std::vector<TOrvXmlField*> m_fields;
    std::string m_title;
    std::string m_folder;
    std::string m_fileName;
    std::string m_rootName = "Screen";
    std::shared_ptr<THostFields> m_pinned;
    std::shared_ptr<THostFields> m_empty;
};

}  // namespace orv
