#pragma once
// The areas of one template, owned, in insertion order until the XML output sorts them by
// position (stably: areas at one place keep their order).
#include <memory>
#include <vector>

#include "templates/OrvXmlArea.h"

namespace orv {

class TOrvXmlCustomArea;
class TOrvXmlTable;

class TOrvXmlAreas final {
public:
    explicit TOrvXmlAreas(TOrvXmlTemplate& owner) : m_template(owner) {}
    ~TOrvXmlAreas();
    TOrvXmlAreas(const TOrvXmlAreas&) = delete;
    TOrvXmlAreas& operator=(const TOrvXmlAreas&) = delete;

    int GetCount() const { return static_cast<int>(m_items.size()); }
    // std::out_of_range for a bad index.
    TOrvXmlArea& GetItem(int index) const;
    TOrvXmlArea& Add(std::unique_ptr<TOrvXmlArea> area);
    // Frees the area; nothing when it is not in the list.
    void Remove(const TOrvXmlArea* area);
    void Clear();
    void Sort();

    // The first area that is not a field and holds the 0-based cell, or null.
    TOrvXmlArea* AreaAt(int x, int y) const;
    TOrvXmlCustomArea& AddCustomArea(const CellSelection& selection);
    // A table over the selection, its layout found from the current screen; the fields inside
    // the selection go.
    TOrvXmlTable& AddTable(const CellSelection& selection);
    void RemoveAreaAt(int x, int y);

    void BeginUpdate();
    void EndUpdate();
    void Invalidate();

private:
    TOrvXmlTemplate& m_template;
    std::vector<std::unique_ptr<TOrvXmlArea>> m_items;
};

}  // namespace orv
