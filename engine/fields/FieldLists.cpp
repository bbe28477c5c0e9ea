#include "engine/fields/FieldLists.h"

#include "engine/fields/HostBasicField.h"
#include "engine/fields/OrvHotSpotField.h"

#include <algorithm>
#include <span>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

namespace orv {

namespace {

int EndPos(const TOrvField& field) { return field.GetPos() + field.Len(); }

// Joined fields keep the session field classes; anything else joins as a plain field.
OrvFieldClass JoinClassOf(const TOrvField& field) {
    // The session fields answer the plain class: no type names to compare for them.
    const OrvFieldClass fieldClass = field.FieldClass();
    if (fieldClass == FieldClassOf<TOrvField>) return fieldClass;
    // Both classes are final, so comparing the dynamic type is the cheap form of dynamic_cast.
    static_assert(std::is_final_v<THostBasicField> && std::is_final_v<TOrvHotSpotField>);
    const std::type_info& type = typeid(field);
    if (type == typeid(THostBasicField) || type == typeid(TOrvHotSpotField)) return FieldClassOf<TOrvField>;
    return fieldClass;
}

std::string SafeSubstr(const std::string& text, std::size_t pos, std::size_t count) {
    return pos >= text.size() ? std::string() : text.substr(pos, count);
}

// Chains the editable fields that continue each other and numbers their groups.
void LinkEditParts(std::span<const FieldPtr> edit, std::uint8_t firstCellIsAttribute, int cells);

// What the derived lists take over from the list they are made of.
struct ListHeader {
    std::int16_t cursorPos = 0;
    int cols = 0;
    int rows = 0;
    std::string aid;
};

// The header of fields, then walk(header, fields) under the same hold of its lock.
template <class Walk>
ListHeader ReadHeader(const THostFields& fields, Walk walk) {
    auto guard = fields.Guard();
    ListHeader header{fields.CursorPos(), fields.Cols(), fields.Rows(), fields.AidText()};
    fields.WithFields([&](std::span<const FieldPtr> all) { walk(header, all); });
    return header;
}

// The lists of a screen share their cursor and size through the first: setting them again
// would be a pass over all of them for nothing.
void ShareCursorAndSize(const THostFields& fields, THostFields& derived, const ListHeader& header) {
    if (!derived.SharesCursorAndSizeOf(fields)) derived.SetCursorAndSize(header.cursorPos, header.cols, header.rows);
}

}  // namespace

void BuildEditFields(THostFields& fields, THostFields& editFields, bool excludeEmptyFields,
                     std::uint8_t firstCellIsAttribute) {
    const auto isEditable = [](const TOrvField& field) { return field.GetEditable() && field.Len() > 0; };
    std::vector<FieldPtr> editable = editFields.SpareStorage();
    // Each list is held once for all that is done with it (the lock is taken again inside at
    // no cost), and never two at a time.
    ListHeader header;
    {
        auto guard = fields.Guard();
        header = ReadHeader(fields, [&](const ListHeader&, std::span<const FieldPtr> all) {
            for (const auto& field : all) {
                if (isEditable(*field)) editable.push_back(field);
            }
        });
        if (excludeEmptyFields) {
            fields.RemoveIf([&](const TOrvField& field) { return !isEditable(field) && field.GetData().empty(); });
        }
    }
    ShareCursorAndSize(fields, editFields, header);
    auto guard = editFields.Guard();
    editFields.SetAidText(header.aid);
    editFields.InsertRange(0, std::move(editable));
    const int cells = header.rows * header.cols;  // the edit list's size, set above
    // Only the edit list's fields change: no other list is used under its lock.
    editFields.WithFields([&](std::span<const FieldPtr> edit) { LinkEditParts(edit, firstCellIsAttribute, cells); });
}

namespace {

void LinkEditParts(std::span<const FieldPtr> edit, std::uint8_t firstCellIsAttribute, int cells) {
    int group = -1;
    for (std::size_t i = 0; i < edit.size(); ++i) {
        // Links left by an earlier list the field was in would point into the wrong list.
        edit[i]->SetPreviousPart(-1);
        edit[i]->SetNextPart(-1);
        if (i > 0 && edit[i]->GetPos() == EndPos(*edit[i - 1])) {
            edit[i - 1]->SetNextPart(static_cast<std::int32_t>(i));
            edit[i]->SetPreviousPart(static_cast<std::int32_t>(i - 1));
        } else {
            ++group;
        }
        edit[i]->SetGroup(group);
    }

    // Without an attribute in position 1 the last field may run on from the screen's end into row 1.
    if (firstCellIsAttribute == 1 || group < 1 || edit.size() < 2 || edit.front()->GetPos() != 1) return;
    const auto& last = *edit.back();
    if (EndPos(last) <= cells) return;
    const std::int32_t lastGroup = last.Group();
    const auto lastIndex = static_cast<std::int32_t>(edit.size() - 1);
    edit.back()->SetNextPart(0);
    edit.front()->SetPreviousPart(lastIndex);
    // The first group (the first field and the fields that continue it) joins the last one.
    for (std::int32_t i = 0; i >= 0 && i < lastIndex;) {
        edit[static_cast<std::size_t>(i)]->SetGroup(lastGroup);
        const std::int32_t next = edit[static_cast<std::size_t>(i)]->NextPart();
        if (next <= i) break;
        i = next;
    }
    for (const auto& field : edit) field->SetGroup(field->Group() - 1);
}

// The joined field that starts with field: a copy of it (Assign) holding it as its first
// part. A plain field (from the pool when there is one) takes the copy without the text,
// which the first part replaces at once (the plain SetData only stores).
FieldPtr StartJoined(const FieldPtr& field, int cols, int rows, FieldPool<TOrvField>* pool) {
    const OrvFieldClass fieldClass = JoinClassOf(*field);
    FieldPtr made;
    if (fieldClass == FieldClassOf<TOrvField>) {
        if (pool) {
            made = pool->MakeCopyOf(*field, cols, rows);
        } else {
            made = fieldClass(cols, rows);
            made->AssignAllButText(*field);
        }
    } else {
        made = fieldClass(cols, rows);
        made->Assign(*field);
    }
    made->AddPart(field);
    return made;
}

void JoinWith(const THostFields& fields, THostFields& joinedList, THostFields& joinedEditList,
              FieldPool<TOrvField>* pool) {
    // Each list is held once before the walk and once after it.
    std::vector<FieldPtr> joinedFields;
    {
        auto guard = joinedList.Guard();
        joinedList.Clear();
        joinedFields = joinedList.SpareStorage();
    }
    std::vector<FieldPtr> joinedEditFields;
    {
        auto guard = joinedEditList.Guard();
        joinedEditList.RemoveAll();
        joinedEditFields = joinedEditList.SpareStorage();
    }
    // Under the lock of fields; the joined fields are new to any list.
    ListHeader header = ReadHeader(fields, [&](const ListHeader& head, std::span<const FieldPtr> all) {
        joinedFields.reserve(all.size());
        TOrvField* joined = nullptr;
        int previousEnd = -1;
        for (const auto& field : all) {
            const int pos = field->GetPos();
            if (joined && pos == previousEnd) {
                joined->AddPart(field);
                joined->SetLen(static_cast<std::int16_t>(joined->Len() + field->Len()));
            } else {
                FieldPtr made = StartJoined(field, head.cols, head.rows, pool);
                joined = made.get();
                if (joined->GetEditable()) joinedEditFields.push_back(made);
                joinedFields.push_back(std::move(made));
            }
            previousEnd = pos + field->Len();
        }
    });
    const auto filled = [](THostFields& list, std::vector<FieldPtr> made, std::string aid) {
        auto guard = list.Guard();
        list.AddRange(std::move(made));
        list.SetAidText(std::move(aid));
    };
    filled(joinedList, std::move(joinedFields), header.aid);
    filled(joinedEditList, std::move(joinedEditFields), std::move(header.aid));
    ShareCursorAndSize(fields, joinedList, header);
}

}  // namespace

void JoinFields(const THostFields& fields, THostFields& joinedList, THostFields& joinedEditList) {
    JoinWith(fields, joinedList, joinedEditList, nullptr);
}

void JoinFields(const THostFields& fields, THostFields& joinedList, THostFields& joinedEditList,
                FieldPool<TOrvField>& pool) {
    pool.Collect();
    JoinWith(fields, joinedList, joinedEditList, &pool);
}

namespace {

// Splits the fields of a copied list over the rows they run into, the parts made of
// fieldClass (null: the class of the list's first field), then builds the edit list.
void SplitCopiedFields(THostFields& splitList, THostFields& splitEditList, OrvFieldClass fieldClass) {
    if (splitList.Count() == 0) return;
    if (!fieldClass) fieldClass = splitList.Items(0)->FieldClass();
    const int cols = splitList.Cols();
    const int rows = splitList.Rows();
    for (int i = 0; i < splitList.Count(); ++i) {
        FieldPtr field = splitList.Items(i);
        // A field that does not start on the screen cannot be laid over its rows.
        while (field->Col() >= 1 && field->Col() <= cols && field->Col() + field->Len() - 1 > cols) {
            const std::string text = field->GetData();
            const int keep = cols - field->Col() + 1;
            auto part = fieldClass(cols, rows);
            part->Assign(*field);
            part->StoreAttr(field->Attr());  // a class whose SetData marks modified must not
            part->SetRow(static_cast<std::int16_t>(field->Row() >= rows ? 1 : field->Row() + 1));
            part->SetCol(1);
            part->SetLen(static_cast<std::int16_t>(field->Col() + field->Len() - cols - 1));
            field->SetLen(static_cast<std::int16_t>(keep));
            field->PutData(SafeSubstr(text, 0, static_cast<std::size_t>(keep)));
            part->PutData(SafeSubstr(text, static_cast<std::size_t>(keep), std::string::npos));
            splitList.Insert(++i, part);
            field = part;
        }
    }
    BuildEditFields(splitList, splitEditList, false, 1);
}

}  // namespace

void SplitFields(const THostFields& fields, THostFields& splitList, THostFields& splitEditList) {
    splitList.Clear();
    splitEditList.RemoveAll();
    splitList.CopyFrom(&fields);
    SplitCopiedFields(splitList, splitEditList, nullptr);
}

void SplitFields(const THostFields& fields, THostFields& splitList, THostFields& splitEditList, OrvFieldClass fieldClass) {
    splitList.Clear();
    splitEditList.RemoveAll();
    splitList.CopyFromAs(&fields, fieldClass);
    // The copies keep the source's attributes as they are: copying the text through a class
    // whose SetData marks modified would mark every field.
    const auto sources = fields.Snapshot();
    for (int i = 0; i < splitList.Count() && static_cast<std::size_t>(i) < sources.size(); ++i) {
        splitList.Items(i)->StoreAttr(sources[static_cast<std::size_t>(i)]->Attr());
    }
    SplitCopiedFields(splitList, splitEditList, fieldClass);
}

void PutText(const THostFields& fields, int row, int col, const std::string& text) {
    for (const auto& field : fields.Snapshot()) {
        if (!field->GetEditable() || field->Row() != row) continue;
        if (col < field->Col() || col > field->Col() + field->Len() - 1) continue;
        field->SetData(std::string(static_cast<std::size_t>(col - field->Col()), ' ') + text);
    }
}

bool IsFieldModified(const TOrvField* field) { return field && (field->Template() & 0x80) != 0; }

bool AnyModified(std::span<const FieldPtr> fields) {
    return std::any_of(fields.begin(), fields.end(), [](const FieldPtr& field) { return field->GetModified(); });
}

bool AnyFieldModified(const THostFields& fields) {
    return fields.WithFields([](std::span<const FieldPtr> list) {
        return std::any_of(list.begin(), list.end(), [](const FieldPtr& f) { return IsFieldModified(f.get()); });
    });
}

}  // namespace orv
