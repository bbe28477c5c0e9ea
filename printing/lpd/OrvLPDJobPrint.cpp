// The print step of a job: the banner page and the document on the queue's printer.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "engine/log/LogLevels.h"
#include "engine/log/OrvIntfLogg.h"
#include "printing/OrvPrinter.h"
#include "printing/lpd/OrvLPDJob.h"

namespace orv {

namespace {

constexpr std::size_t kPrintPiece = 8192;  // the data file goes to the printer this much at a time
constexpr int kBannerStep = 2;             // points added to the font, twice, on the banner page

std::span<const std::uint8_t> Bytes(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Puts the printer's font back however the banner's writing ends.
class FontRestorer final {
public:
    explicit FontRestorer(TOrvPrinter& printer) : m_printer(printer), m_font(printer.Font()) {}
    ~FontRestorer() { m_printer.SetFont(m_font); }
    FontRestorer(const FontRestorer&) = delete;
    FontRestorer& operator=(const FontRestorer&) = delete;
    const PrintFont& Saved() const { return m_font; }

private:
    TOrvPrinter& m_printer;
    PrintFont m_font;
};

class FileCloser final {
public:
    explicit FileCloser(int fd) : m_fd(fd) {}
    ~FileCloser() { ::close(m_fd); }
    FileCloser(const FileCloser&) = delete;
    FileCloser& operator=(const FileCloser&) = delete;

private:
    int m_fd;
};

}  // namespace

void TOrvLPDJob::PrintWhenComplete() {
    if (m_printed || !m_dataComplete || !m_controlComplete || !m_queue) return;
    // Held over the banner and its document, so that another job's pages never come between.
    // Only job threads take it: the handlers raised meanwhile run on the main thread.
    std::scoped_lock queueLock(m_queue->Lock());
    if (m_bannerWanted) DefaultPrintBanner();
    DefaultPrintDataFile();
}

void TOrvLPDJob::DefaultPrintBanner() {
    if (RaiseCancel("OnPrintBanner", &TOrvLPD::OnPrintBanner, !m_settings.printBanner)) {
        m_server.Log("DefaultPrintBanner - Print Banner canceled by user");
        return;
    }
    TOrvPrinter& printer = m_queue->Printer();
    const std::string first = "Queue: " + m_queueName + "\r\n\r\nFile:  " + m_dataFileName + "\r\nSize:  " +
                              std::to_string(m_dataLength) + " bytes.\r\n\r\n";
    const std::string second = "Host: " + m_host + "\r\n\r\nFor user: " + m_user + "\r\n";
    PrintOnQueuePrinter("LPD Banner", 0, [&] {
        FontRestorer restore(printer);
        PrintFont font = restore.Saved();
        font.Size += kBannerStep;
        font.Bold = true;
        printer.SetFont(font);
        printer.Write(Bytes(first));
        font.Size += kBannerStep;
        printer.SetFont(font);
        printer.Write(Bytes(second));
    }, "DefaultPrintBanner");
}

void TOrvLPDJob::DefaultPrintDataFile() {
    m_printed = true;
    if (RaiseCancel("OnPrintDocument", &TOrvLPD::OnPrintDocument, !m_settings.printDocument)) {
        m_server.Log("DefaultPrintDataFile - Default Print Method canceled by user");
        return;
    }
    const std::string where = ", Line: 1496, FileName: " + m_dataFileName;
    m_server.Log("Before DataFile Open for print" + where);
    // Opened before the document begins: a file that cannot be read prints nothing at all.
    const int fd = ::open(m_dataFileName.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        PrintFailed("Fail DataFile Open For Print" + where + " - Er: " + std::strerror(errno));
        return;
    }
    FileCloser closer(fd);
    m_server.Log("Succesfully DataFile Open for Print" + where);
    TOrvPrinter& printer = m_queue->Printer();
    PrintOnQueuePrinter("LPD Document for Queue " + m_queueName, m_printMode, [&] {
        std::vector<std::uint8_t> piece(kPrintPiece);
        for (;;) {
            const ssize_t got = ::read(fd, piece.data(), piece.size());
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) throw std::runtime_error(std::string("reading the data file: ") + std::strerror(errno));
            if (got == 0) return;
            printer.Write({piece.data(), static_cast<std::size_t>(got)});
        }
    }, "DefaultPrintDataFile");
}

bool TOrvLPDJob::PrintOnQueuePrinter(const std::string& title, int mode, const std::function<void()>& write,
                                     const std::string& step) {
    TOrvPrinter& printer = m_queue->Printer();
    const std::string failed = step + " - Print failed, FileName: " + m_dataFileName + " - Er: ";
    try {
        printer.PrinterObject().SetTitle(title);
        printer.SetMode(mode);
        printer.BeginDoc();
    } catch (const std::exception& e) {
        PrintFailed(failed + e.what());
        return false;
    }
    std::string error;
    try {
        write();
    } catch (const std::exception& e) {
        error = e.what();
    }
    try {
        printer.EndDoc();
    } catch (const std::exception& e) {
        if (error.empty()) error = e.what();
    }
    if (error.empty()) return true;
    PrintFailed(failed + error);
    return false;
}

void TOrvLPDJob::PrintFailed(const std::string& text) {
    m_printFailed = true;
    m_server.Log(text);
    LogText(kLogErrors, "LPD " + text);
}

}  // namespace orv
