#pragma once
// The reflection of the classes scripts reach: the sync object, the sessions, the IND$FILE
// transfer and the fields, over the standard levels. Idempotent; call at start-up.
namespace orv::script {

void RegisterScriptClasses();

}  // namespace orv::script
