/*
 * Holds one queue's settings and passes its setters through Change, which hands the write to the
 * server, or runs it directly when the queue has none. The constructor alone fills the flags
 * without that step.
 */
#include "printing/lpd/OrvLPDQueue.h"

#include "engine/base/TextCase.h"
#include "printing/PrinterEditor.h"
#include "printing/lpd/LpdFolders.h"
#include "printing/lpd/OrvLPD.h"

namespace orv {

// The folder goes through SetSpoolDir, unlike the flags, so it is normalised and created if
// missing.
TOrvLPDQueue::TOrvLPDQueue(TOrvLPD* server) : m_jobs(*this), m_server(server), m_printer(std::make_unique<TOrvPrinter>()) {
    m_printer->SetOwnPrinter(true);
    if (!m_server) {
        m_spoolDir = LpdSpoolFolder("");
        return;
    }
    m_printDocument = server->PrintDocument();
    m_printBanner = server->PrintBanner();
    m_deleteFileAfterPrint = server->DeleteFileAfterPrint();
    m_ebcdic = server->Ebcdic();
    SetSpoolDir(server->SpoolDir());
}

TOrvLPDQueue::~TOrvLPDQueue() = default;

template <class F>
void TOrvLPDQueue::Change(F&& change) {
    if (m_server) {
        m_server->Change(change);
    } else {
        change();
    }
}

void TOrvLPDQueue::SetName(const std::string& name) {
    // Comes before the other checks: on a queue named "lab", setting "LAB" returns quietly even
    // without a server.
    if (SameText(name, m_name)) return;
    if (!m_server) throw eLPD(kLpdNoServer);
    // The search and the store share one Change call, so no other change slips between them; a
    // throw leaves the old name.
    m_server->Change([&] {
        for (std::size_t i = 0; i < m_server->Queues().Count(); ++i) {
            const auto& other = m_server->Queues().Items(i);
            if (&other != this && other.Name() == name) throw eLPD(kLpdQueueExists);
        }
        m_name = name;
    });
}

void TOrvLPDQueue::StoreName(const std::string& name) {
    Change([&] { m_name = name; });
}

void TOrvLPDQueue::SetEnabled(bool value) {
    Change([&] { m_enabled = value; });
}

void TOrvLPDQueue::SetSpoolDir(const std::string& folder) {
    const std::string text = LpdSpoolFolder(folder);
    Change([] {});  // refuses while active before the question is asked
    // Runs between the two Change calls, so a prompt awaiting its answer does not hold the
    // settings lock. False keeps the previous folder.
    if (!LpdEnsureFolder(text, m_server ? m_server->FolderPrompt() : LpdFolderPrompt{})) return;
    Change([&] { m_spoolDir = text; });
}

void TOrvLPDQueue::SetEbcdic(bool value) {
    Change([&] { m_ebcdic = value; });
}

void TOrvLPDQueue::SetPrintDocument(bool value) {
    Change([&] { m_printDocument = value; });
}

void TOrvLPDQueue::SetPrintBanner(bool value) {
    Change([&] { m_printBanner = value; });
}

void TOrvLPDQueue::SetDeleteFileAfterPrint(TOrvLPDDelete value) {
    Change([&] { m_deleteFileAfterPrint = value; });
}

std::string TOrvLPDQueue::DisplayName() const {
    return m_name.empty() ? std::string("TOrvLPDQueue") : m_name;
}

bool TOrvLPDQueue::ShowPrinterEditor() {
    // The orv:: prefix is needed: the bare name would find this member, which takes no argument.
    return orv::ShowPrinterEditor(*m_printer);
}

}  // namespace orv
