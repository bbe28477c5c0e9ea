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
        m_scanned = 0;
        if constexpr (kLooksWhenMaking) {
            // Fields made after this are looked at from the next collection on.
            m_scanEnd = m_kept.size();
            if (m_cursor >= m_scanEnd) m_cursor = 0;
            if (m_kept.size() < kMaxKept) return;
        }
        const auto held = std::partition(m_kept.begin(), m_kept.end(), [](const std::shared_ptr<T>& field) {
            return field.use_count() == 1;
        });
        // The count was read without ordering; the holder's last use of a field must be
        // seen before the field is written again.
        std::atomic_thread_fence(std::memory_order_acquire);
        m_scanEnd = static_cast<std::size_t>(held - m_kept.begin());
        m_cursor = 0;
        // A free field lets go of the fields it holds as parts now, so that their own pool
        // finds them free at its next collection.
        for (std::size_t i = 0; i < m_scanEnd; ++i) m_kept[i]->DropParts();
        // At the bound, fields others hold give way so that new ones can be kept.
        if (m_kept.size() >= kMaxKept) m_kept.erase(held, m_kept.end());
    }

    // A field exactly as CreateBareField<T>(cols, rows) makes it.
    std::shared_ptr<T> Make(int cols, int rows) {
        if (const std::shared_ptr<T>* free = NextFree()) {
            (*free)->Renew(cols, rows);  // the text and highlight buffers keep their capacity
            return *free;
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
        if (const std::shared_ptr<T>* free = NextFree()) {
            (*free)->RenewAsCopy(source, cols, rows);
            return *free;
        }
        auto field = Make(cols, rows);
        field->AssignAllButText(source);
        return field;
    }

    // Fields kept, free or held (for tests).
    std::size_t KeptCount() const { return m_kept.size(); }

private:
    // The session field classes never hold parts in a rebuild (the joined lists' plain fields
    // do), so their pool looks at a field only when about to hand it out, instead of at every
    // field at each collection: most are still held by the screens a session keeps. They are
    // looked at in the order they were handed out, oldest first, which is the order the
    // screens let go of them. A pool of plain fields looks at all of them at collection, to
    // let go of the free ones' parts.
    static constexpr bool kLooksWhenMaking = !std::is_same_v<T, TOrvField>;

    // The next field free since the last collection, or null; each kept field is looked at
    // once at most between two collections.
    const std::shared_ptr<T>* NextFree() {
        if constexpr (!kLooksWhenMaking) {
            // Collect found every field below m_scanEnd free, and only Make hands them out.
            return m_cursor < m_scanEnd ? &m_kept[m_cursor++] : nullptr;
        } else {
            while (m_scanned < m_scanEnd) {
                const std::shared_ptr<T>& field = m_kept[m_cursor];
                m_cursor = m_cursor + 1 == m_scanEnd ? 0 : m_cursor + 1;
                ++m_scanned;
                if (field.use_count() == 1) {
                    // As in Collect: the holder's last use is seen before the field is renewed.
                    std::atomic_thread_fence(std::memory_order_acquire);
                    return &field;
                }
            }
            return nullptr;
        }
    }

    std::vector<std::shared_ptr<T>> m_kept;
    std::size_t m_scanEnd = 0;  // m_kept[0, m_scanEnd) may be handed out until the next Collect
    std::size_t m_cursor = 0;   // where the next look starts
    std::size_t m_scanned = 0;  // looks since the last Collect
};

}  // namespace orv
