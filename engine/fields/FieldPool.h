#pragma once
// Field objects kept from one screen rebuild for the next. A rebuild makes a hundred or more
// fields, each with its own allocations for the object and its text and highlight bytes;
// the fields of a screen that every holder has let go of are made new again in place (every
// member reset, the text buffers kept), so a steady stream of screens allocates next to
// nothing.
//
// A field is reused only when the pool holds its last reference (use_count 1): a field that a
// caller still holds, through any list or copy, is never touched. Fields are not observed
// through weak_ptr anywhere, so no holder can come back to a field once the count says none
// is left.
//
// Threads: no lock of its own; one rebuild at a time (the owner's screen lock). Holders may
// drop their references from any thread.
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <memory>
#include <type_traits>
#include <vector>

#include "engine/fields/OrvField.h"

namespace orv {

template <class T>
class FieldPool final {
    // Renewal resets every member as the constructor sets it, through the Renew of the exact
    // class: a field class with members beyond the base's must renew them in a Renew of its own.
    // The pool makes every field it keeps, so a pool of the base class holds only base fields.
    static_assert(std::is_base_of_v<TOrvField, T> && (std::is_final_v<T> || std::is_same_v<T, TOrvField>));
    static_assert(sizeof(T) == sizeof(TOrvField) ||
                  std::is_same_v<decltype(&T::Renew), void (T::*)(int, int) noexcept>);

public:
    // Bounds what the pool keeps: a few screens of fields, fields still held included.
    static constexpr std::size_t kMaxKept = 2048;

    // Call once before each rebuild: fields nobody else holds become free for Make.
    void Collect() {
        const auto held = std::partition(m_kept.begin(), m_kept.end(), [](const std::shared_ptr<T>& field) {
            return field.use_count() == 1;
        });
        // The count was read without ordering; the holder's last use of a field must be
        // seen before the field is written again.
        std::atomic_thread_fence(std::memory_order_acquire);
        m_freeEnd = static_cast<std::size_t>(held - m_kept.begin());
        m_nextFree = 0;
        // A free field lets go of the fields it holds as parts now, so that their own pool
        // finds them free at its next collection.
        for (std::size_t i = 0; i < m_freeEnd; ++i) m_kept[i]->DropParts();
        // At the bound, fields others hold give way so that new ones can be kept.
        if (m_kept.size() >= kMaxKept) m_kept.erase(held, m_kept.end());
    }

    // A field exactly as CreateBareField<T>(cols, rows) makes it.
    std::shared_ptr<T> Make(int cols, int rows) {
        if (m_nextFree < m_freeEnd) {
            const std::shared_ptr<T>& field = m_kept[m_nextFree++];
            field->Renew(cols, rows);  // the text and highlight buffers keep their capacity
            return field;
        }
        auto field = CreateBareField<T>(cols, rows);
        if (m_kept.size() < kMaxKept) m_kept.push_back(field);
        return field;
    }

    // A field exactly as Make(cols, rows) followed by AssignAllButText(source) makes it
    // (a pool of plain fields only: a field class of its own may renew more).
    std::shared_ptr<T> MakeCopyOf(const TOrvField& source, int cols, int rows)
        requires std::is_same_v<T, TOrvField>
    {
        if (m_nextFree < m_freeEnd) {
            const std::shared_ptr<T>& field = m_kept[m_nextFree++];
            field->RenewAsCopy(source, cols, rows);
            return field;
        }
        auto field = Make(cols, rows);
        field->AssignAllButText(source);
        return field;
    }

    // Fields kept, free or held (for tests).
    std::size_t KeptCount() const { return m_kept.size(); }

private:
    std::vector<std::shared_ptr<T>> m_kept;
    std::size_t m_freeEnd = 0;   // m_kept[0, m_freeEnd) were free at Collect
    std::size_t m_nextFree = 0;  // the next of them to hand out
};

}  // namespace orv
