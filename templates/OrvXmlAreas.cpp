#include "templates/OrvXmlAreas.h"

#include <algorithm>
#include <stdexcept>

#include "templates/OrvXmlCustomArea.h"
#include "templates/OrvXmlTable.h"
#include "templates/OrvXmlTemplate.h"

namespace orv {

TOrvXmlAreas::~TOrvXmlAreas() { Clear(); }

TOrvXmlArea& TOrvXmlAreas::GetItem(int index) const {
    if (index < 0 || index >= GetCount()) throw std::out_of_range("area index out of range");
    return *m_items[static_cast<std::size_t>(index)];
}

TOrvXmlArea& TOrvXmlAreas::Add(std::unique_ptr<TOrvXmlArea> area) {
    m_items.push_back(std::move(area));
    return *m_items.back();
}

void TOrvXmlAreas::Remove(const TOrvXmlArea* area) {
    const auto found =
        std::find_if(m_items.begin(), m_items.end(), [&](const auto& item) { return item.get() == area; });
    if (found == m_items.end()) return;
    // Out of the list first: the area's destructor may look at the list.
    std::unique_ptr<TOrvXmlArea> going = std::move(*found);
    m_items.erase(found);
}

void TOrvXmlAreas::Clear() {
    while (!m_items.empty()) {
        std::unique_ptr<TOrvXmlArea> going = std::move(m_items.back());
        m_items.pop_back();
    }
}

void TOrvXmlAreas::Sort() {
    std::stable_sort(m_items.begin(), m_items.end(),
                     [](const auto& a, const auto& b) { return CompareAreaPositions(*a, *b) < 0; });
}

TOrvXmlArea* TOrvXmlAreas::AreaAt(int x, int y) const {
    for (const auto& area : m_items) {
        if (area->Kind() == AreaKind::Field) continue;
        if (area->Top() <= y + 1 && y + 1 <= area->Bottom() && area->Left() <= x + 1 && x + 1 <= area->Right()) {
            return area.get();
        }
    }
    return nullptr;
}

TOrvXmlCustomArea& TOrvXmlAreas::AddCustomArea(const CellSelection& selection) {
    BeginUpdate();
    try {
        auto& area = TOrvXmlCustomArea::Create(m_template, selection.right + 1, selection.bottom + 1,
                                               selection.left + 1, selection.top + 1);
        Invalidate();
        EndUpdate();
        return area;
    } catch (...) {
        EndUpdate();
        throw;
    }
}

TOrvXmlTable& TOrvXmlAreas::AddTable(const CellSelection& selection) {
    BeginUpdate();
    try {
        auto& table = TOrvXmlTable::Create(m_template, selection.right + 1, selection.bottom + 1, selection.left + 1,
                                           selection.top + 1);
        table.DetectLayout();
        m_template.RemoveFieldsIn(selection);
        Invalidate();
        EndUpdate();
        return table;
    } catch (...) {
        EndUpdate();
        throw;
    }
}

void TOrvXmlAreas::RemoveAreaAt(int x, int y) {
    if (TOrvXmlArea* area = AreaAt(x, y)) Remove(area);
    Invalidate();
}

void TOrvXmlAreas::BeginUpdate() { m_template.BeginUpdate(); }
void TOrvXmlAreas::EndUpdate() { m_template.EndUpdate(); }
void TOrvXmlAreas::Invalidate() { m_template.Invalidate(); }

}  // namespace orv
