#pragma once
// Work on whole field lists that needs nothing of a session: the lists a session derives from
// each new screen's field list, writing text at a screen position, and the modified test.
//
// Threads: the lists lock themselves (HostFields.h); the caller keeps the lists of one screen
// away from other writers while it derives them (the sessions hold their screen lock).
#include "engine/fields/FieldPool.h"
#include "engine/fields/HostFields.h"

#include <cstdint>
#include <span>
#include <string>

namespace orv {

// Fills editFields with the editable fields of fields and chains the ones that continue each
// other. With excludeEmptyFields other fields without text are taken out of fields.
// firstCellIsAttribute: the attribute mark of screen position 1 (1: the last field cannot run
// on into row 1).
void BuildEditFields(THostFields& fields, THostFields& editFields, bool excludeEmptyFields,
                     std::uint8_t firstCellIsAttribute);

// Makes splitList a copy of fields with every field that runs past its row end split into parts
// on the following rows, then builds splitEditList from it.
void SplitFields(const THostFields& fields, THostFields& splitList, THostFields& splitEditList);
// The same with the copies made of fieldClass, so that they keep a display kind's behaviour
// (a 3270 or 5250 field marks itself modified when typed into).
void SplitFields(const THostFields& fields, THostFields& splitList, THostFields& splitEditList, OrvFieldClass fieldClass);

// Fills joinedList with the fields of fields, those that continue each other joined into one,
// and joinedEditList with the editable joined fields.
void JoinFields(const THostFields& fields, THostFields& joinedList, THostFields& joinedEditList);
// The same, with the plain joined fields made by pool (collected here) rather than anew.
void JoinFields(const THostFields& fields, THostFields& joinedList, THostFields& joinedEditList,
                FieldPool<TOrvField>& pool);

// Writes into every editable field on row that covers col: blanks from the field's start to
// col, then text (cut to the field).
void PutText(const THostFields& fields, int row, int col, const std::string& text);

// The field exists and the modified bit (bit 7) of its template is set.
bool IsFieldModified(const TOrvField* field);
bool AnyFieldModified(const THostFields& fields);
// A field whose attributes say modified (GetModified), as typing leaves it.
bool AnyModified(std::span<const FieldPtr> fields);

}  // namespace orv
