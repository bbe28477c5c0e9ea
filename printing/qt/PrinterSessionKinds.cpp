/*
 * Registers makers for two printer session types under their names, so that asking for "TN3287"
 * builds a TOrv3287 and asking for "TN3812" builds a TOrv3812.
 */
#include "printing/qt/PrinterSessionKinds.h"

#include <memory>

#include "engine/qt/SessionKinds.h"
#include "printing/tn3287/Orv3287.h"
#include "printing/tn3812/Orv3812.h"

namespace orv {

namespace {

template <class Session>
void RegisterKind(const char* sessionType) {
    SessionKinds::Register(sessionType, [] { return std::unique_ptr<TOrvTelnet>(TOrvComApi::Make<Session>()); });
}

}  // namespace

void InstallPrinterSessionKinds() {
    RegisterKind<TOrv3287>("TN3287");
    RegisterKind<TOrv3812>("TN3812");
}

}  // namespace orv
