/*
 * Serves one LPD connection as a state machine over m_status. Execute receives blocks and feeds
 * them to ProcessDataStream, which takes a command line, then subcommand lines, then as many file
 * bytes as a subcommand announced, however the blocks are cut. File bytes go to the spool folder
 * as received; a finished EBCDIC data file is then replaced by its converted text. ChangeStatus
 * moves the state and sends the answer byte, and lsAbortJob is final. Events hold the job up while
 * the main thread runs their handlers. JobTerminate must come last, to apply the delete rule and
 * unlist the job.
 */
#include "printing/lpd/OrvLPDJob.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

#include "platform/AtomicFile.h"
#include "engine/base/TextCase.h"
#include "platform/Dispatcher.h"
#include "platform/Format.h"
#include "platform/ThreadId.h"
#include "printing/OrvScsDataStream.h"

namespace orv {

namespace {

// The answer bytes on the wire: an LPD client takes zero as accepted and any other value as
// refused.
constexpr std::uint8_t kPositive = 0;
constexpr std::uint8_t kNegative = 255;
constexpr std::size_t kConvertPiece = 64 * 1024;  // the stored data file is converted this much at a time

// The first byte of a line read in lsWaitCommand.
enum Command : std::uint8_t {
    kPrintAnyWaitingJobs = 1,
    kReceivePrinterJob = 2,
    kSendQueueStateShort = 3,
    kSendQueueStateLong = 4,
    kRemoveJobs = 5,
};

// The first byte of a line read in lsWaitSubCommand. The values overlap with Command, so only
// m_status tells them apart: a 2 asks for a print job as a command, but announces a control file
// as a subcommand.
enum SubCommand : std::uint8_t {
    kAbortJob = 1,
    kReceiveControlFile = 2,
    kReceiveDataFile = 3,
};

std::string WithoutSpaces(std::string_view text) {
    std::string out;
    for (const char c : text) {
        if (c != ' ') out += c;
    }
    return out;
}

// After the prefix only letters, digits, ".", "-" and "_": nothing that leaves the spool folder.
bool SpoolNameOk(const std::string& name, const char* prefix) {
    // The length test comes first because the prefix and the begin() + 3 below need three
    // characters. "dfA001host" passes, while "dfA/x" fails at the slash.
    if (name.size() < 3 || name.size() > TOrvLPDJob::kMaxSpoolName) return false;
    if (!SameText(std::string_view(name).substr(0, 3), prefix)) return false;
    return std::all_of(name.begin() + 3, name.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_';
    });
}

// Nineteen digits at most, because the largest such number, 9999999999999999999, still fits 64
// bits and a twentieth digit could overflow. Signs and blanks are refused too. After a false
// result count may hold a partial value and must not be used.
bool ParseCount(const std::string& text, std::uint64_t& count) {
    if (text.empty() || text.size() > 19) return false;
    count = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
        count = count * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return true;
}

const char* TrueFalse(bool value) { return value ? "True" : "False"; }

}  // namespace

TOrvLPDJob::TOrvLPDJob(TOrvLPD& server, Send send)
    : m_server(server), m_send(std::move(send)), m_idleTimeoutMs(server.IdleTimeout()), m_port(server.Port()) {}

// Runs after JobTerminate as well, which leaves m_queue set, so Remove has to accept a job that is
// no longer listed.
TOrvLPDJob::~TOrvLPDJob() {
    // A job dropped without its end steps must not stay listed on its queue.
    if (m_queue) m_queue->Jobs().Remove(this);
}

// ---- Feeding ----

void TOrvLPDJob::ProcessDataStream(std::span<const std::uint8_t> block) {
    // Each pass handles one piece of the block: a terminator byte, a line or part of one, or a run
    // of file bytes. What is incomplete stays in the members until the next block, so a block may
    // end anywhere. Once m_ended is set, the rest of the block is dropped.
    std::size_t pos = 0;
    try {
        while (pos < block.size() && !m_ended) {
            // The byte after a file's counted bytes is consumed here whatever its value, so it
            // cannot become the start of the next subcommand line.
            if (m_skipTerminator) {
                m_skipTerminator = false;
                ++pos;
                continue;
            }
            const std::size_t start = pos;
            bool complete = false;
            switch (m_status) {
                case lsWaitCommand:
                    pos = TakeLine(block, pos, complete);
                    m_server.Dump(Format("ProcessDataStream - Received Commands [%zu Bytes] (ASCII)", pos - start),
                                  block.subspan(start, pos - start));
                    if (complete) ProcessCommands(std::exchange(m_line, {}));
                    break;
                case lsWaitSubCommand:
                    // A zero byte where a subcommand would start is dropped without an answer.
                    // Inside a line a zero is kept like any other byte.
                    if (m_line.empty() && block[pos] == 0) {
                        ++pos;
                        break;
                    }
                    pos = TakeLine(block, pos, complete);
                    m_server.Dump(Format("ProcessDataStream - Received SubCommands [%zu Bytes] (ASCII)", pos - start),
                                  block.subspan(start, pos - start));
                    if (complete) ProcessSubCommands(std::exchange(m_line, {}));
                    break;
                case lsWaitControl: pos = ProcessControlFileLines(block, pos); break;
                case lsWaitData: pos = ProcessDataFile(block, pos); break;
                case lsAbortJob: return;
            }
        }
    } catch (const std::exception& e) {
        // An exception, such as one from an OnEndDataFile handler, ends the job without an answer
        // byte. m_status stays as it was; Execute leaves its loop on m_ended and still runs
        // JobTerminate.
        m_server.Log(std::string("ERROR ProcessDataStream - ") + e.what());
        m_ended = true;
    }
}

// Appends to m_line up to the next line feed and returns the position after it. Blocks "ab" and
// "c\n" give the line "abc": the first call leaves complete false, the second sets it. An overlong
// line refuses the job and reports the whole block as used.
std::size_t TOrvLPDJob::TakeLine(std::span<const std::uint8_t> block, std::size_t pos, bool& complete) {
    const auto* begin = block.data() + pos;
    const auto* end = block.data() + block.size();
    const auto* lf = std::find(begin, end, std::uint8_t{'\n'});
    m_line.append(begin, lf);
    if (m_line.size() > kMaxLine) {
        Refuse("ERROR ProcessDataStream - Line longer than " + std::to_string(kMaxLine) + " bytes");
        return block.size();
    }
    complete = lf != end;
    return static_cast<std::size_t>(lf - block.data()) + (complete ? 1 : 0);
}

// ---- Commands ----

void TOrvLPDJob::ProcessCommands(const std::string& line) {
    // An empty line has no first byte, so the line feed stands in as the verb; it ends in the
    // default branch and is answered negatively.
    const int verb = line.empty() ? '\n' : static_cast<std::uint8_t>(line[0]);
    const std::string operand = line.empty() ? std::string() : WithoutSpaces(std::string_view(line).substr(1));
    bool negative = false;
    switch (verb) {
        case kPrintAnyWaitingJobs: m_server.Log("ERROR CmdPrintAnyWaitingJobs: Not implemented yet"); break;
        case kReceivePrinterJob: CmdReceivePrinterJob(operand); break;
        case kSendQueueStateShort: m_server.Log("ERROR CmdSendQueueStateShort: Not implemented yet"); break;
        case kSendQueueStateLong: m_server.Log("ERROR CmdSendQueueStateLong: Not implemented yet"); break;
        case kRemoveJobs: m_server.Log("ERROR CmdRemoveJobs: Not implemented yet"); break;
        default:
            m_server.Log(Format("ERROR ProcessCommands - Unknown verb: %d", verb));
            negative = true;
            break;
    }
    // After a refusal in CmdReceivePrinterJob this call does nothing, because lsAbortJob is final;
    // the client gets one negative byte and no second answer.
    ChangeStatus(lsWaitSubCommand, negative);
}

void TOrvLPDJob::CmdReceivePrinterJob(const std::string& queueName) {
    m_server.Log("CmdReceivePrinterJob: Queue[" + queueName + "]");
    std::scoped_lock guard(m_lock);
    auto queue = m_server.ChooseQueue(queueName);
    if (!queue) {
        Refuse("CmdReceivePrinterJob - Queue doesn't exists");
        return;
    }
    // The job works from its own copy. Running jobs outlive deactivation, and the server's
    // settings may be changed from then on.
    LpdJobSettings settings = m_server.JobSettings(*queue);
    if (!settings.enabled) {
        Refuse("CmdReceivePrinterJob - Queue is not enabled");
        return;
    }
    // Everything up to here can refuse without a trace on the queue. From here on the job is
    // listed and m_queue is set, so even a job cancelled in OnConnect gets its OnDisconnect and is
    // removed by JobTerminate.
    queue->Jobs().Add(this);
    m_queueName = queueName;
    // Keeping the shared pointer lets the queue object live until the job is done, even if
    // DeleteQueue takes it off the list by force.
    m_queue = std::move(queue);
    m_settings = std::move(settings);
    if (m_settings.ebcdic) m_converter = std::make_unique<TOrvScsDataStream>();
    if (RaiseCancel("OnConnect", &TOrvLPD::OnConnect)) Refuse("CmdReceivePrinterJob - Job Rejected by User");
}

void TOrvLPDJob::SetUpConverter() {
    if (!m_converter) return;
    m_converter->SetTranslationTable(&m_settings.hostToDisplay);
    // A queue without a printer installed has no page geometry: the longest page and line then.
    const auto orLongest = [](int value, int longest) { return value > 0 ? value : longest; };
    m_converter->SetMaxPrintPosition(orLongest(m_settings.columns, TOrvScsDataStream::kMaxPrintPosition));
    m_converter->SetMaxPageLength(orLongest(m_settings.maxLines, TOrvScsDataStream::kMaxPageLines));
    m_converter->SetBottomMargin(orLongest(m_settings.lines, TOrvScsDataStream::kMaxPageLines));
    // Read from the server for each data file, not from m_settings, so a change made while the job
    // is connected counts from its next conversion.
    m_converter->SetUseFormFeedChar(m_server.UseFormFeedChar());
}

// ---- Subcommands ----

void TOrvLPDJob::ProcessSubCommands(const std::string& line) {
    const auto sub = static_cast<std::uint8_t>(line.empty() ? '\n' : line[0]);
    switch (sub) {
        case kAbortJob:
            m_server.Log("CmdRecvJobSubCmdAbortJob - Connection Closed by Client");
            m_server.Log("ProcessSubCommands - Connection Closed by Client");
            ChangeStatus(lsAbortJob);
            break;
        case kReceiveControlFile: ReceiveFile(SpoolKind::Control, line); break;
        case kReceiveDataFile: ReceiveFile(SpoolKind::Data, line); break;
        default: m_server.Log(Format("ERROR ProcessSubCommands - Unknown verb: %d", sub)); break;
    }
}

// Parses "count name" after the subcommand byte and opens the spool file. With the default folder
// and extension, "1024 dfA001host" gives a count of 1024 and the path "./dfA001host.LPD". Each
// check stands before Create, so a refused subcommand makes no file. The positive answer comes
// from the ChangeStatus at the end.
void TOrvLPDJob::ReceiveFile(SpoolKind kind, const std::string& line) {
    const bool control = kind == SpoolKind::Control;
    const std::string error = control ? "ERROR CmdRecvJobSubCmdReceiveControlFile" : "ERROR CmdRecvJobSubCmdReceiveDataFile";
    // The subcommand byte was taken from this line, so it has at least one character and substr(1)
    // cannot throw.
    const std::string rest = line.substr(1);
    const auto space = rest.find(' ');
    std::uint64_t count = 0;
    if (space == std::string::npos || !ParseCount(rest.substr(0, space), count)) {
        Refuse(error);
        return;
    }
    std::string name = rest.substr(space + 1);
    // A control file name has its spaces squeezed out, while a data file name ends at its first
    // space: "cfA001 host" becomes "cfA001host", but "dfA001 host" becomes "dfA001".
    name = control ? WithoutSpaces(name) : name.substr(0, name.find(' '));
    if (!SpoolNameOk(name, control ? "cfA" : "dfA")) {
        Refuse(error + " - Name not allowed");
        return;
    }
    // Other command verbs also lead to lsWaitSubCommand, so a file can be announced with no queue
    // chosen. m_settings would then hold only its defaults.
    if (!m_queue) {
        Refuse(error + " - No queue: the job was not started");
        return;
    }
    const std::uint64_t limit = control ? m_settings.maxControlFileSize : m_settings.maxFileSize;
    if (count > limit) {
        Refuse(error + " - Count[" + std::to_string(count) + "] over the limit of " + std::to_string(limit) + " bytes");
        return;
    }
    // This compares with the free space of the moment and reserves nothing; a disk that fills up
    // later shows as a failure in SpoolWrite.
    if (LpdFreeBytes(m_settings.spoolDir) < count) {
        Refuse(error + " - No room for Count[" + std::to_string(count) + "] in " + m_settings.spoolDir);
        return;
    }
    const std::string what = control ? "ControlFile" : "DataFile";
    const std::string where = control ? ", Line: 2387, FileName: " : ", Line: 2476, FileName: ";
    m_server.Log(control ? "CmdRecvJobSubCmdReceiveControlFile: Count[" + std::to_string(count) + "] Name[" + name + "]"
                         : "CmdRecvJobSubCmdReceiveDataFile: Data file Count[" + std::to_string(count) + "] Name[" + name + "]");
    const std::string path =
        m_settings.spoolDir + name + (control ? m_settings.controlExtension : m_settings.dataExtension);
    m_server.Log("Before " + what + " Assign" + where + path);
    if (const int failed = m_file.Create(path); failed != 0) {
        m_server.Log("Fail " + what + " Assign" + where + path + " - Er: " + std::strerror(failed));
        ChangeStatus(lsAbortJob);
        return;
    }
    m_server.Log("Succesfully " + what + " Assign" + where + path);
    // Makes StartFile raise the start event again for this file.
    m_started = false;
    if (control) {
        m_controlFileName = path;
        m_controlLength = count;
        m_controlReceived = 0;
        m_controlLine.clear();
        ChangeStatus(lsWaitControl);
    } else {
        m_dataFileName = path;
        m_dataLength = count;
        m_dataReceived = 0;
        ChangeStatus(lsWaitData);
    }
}

// ---- Control file ----

std::size_t TOrvLPDJob::ProcessControlFileLines(std::span<const std::uint8_t> block, std::size_t pos) {
    std::scoped_lock guard(m_lock);
    if (!StartFile("OnStartControlFile", &TOrvLPD::OnStartControlFile, "ProcessControlFileLines - Connection Closed by User")) {
        return pos;
    }
    // Takes no more than the file still lacks. With a count of 120, 100 bytes received and 50 left
    // in the block, n is 20; the other 30 are the terminator and whatever follows it.
    const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(m_controlLength - m_controlReceived, block.size() - pos));
    const auto packet = block.subspan(pos, n);
    if (!SpoolWrite(packet, "ControlFile", ", Line: 2802, FileName: ")) return pos + n;
    m_controlReceived += n;
    // Lines are picked out of the stream after the raw bytes are stored, so the spool file keeps
    // what the client sent, unknown lines included. A line cut by the packet's end waits in
    // m_controlLine.
    for (const auto byte : packet) {
        if (byte != '\n') {
            m_controlLine += static_cast<char>(byte);
            if (m_controlLine.size() > kMaxLine) {
                Refuse("ERROR ProcessControlFileLines - Line longer than " + std::to_string(kMaxLine) + " bytes");
                return pos + n;
            }
            continue;
        }
        ControlLine(std::exchange(m_controlLine, {}));
    }
    if (m_server.Logging()) {
        m_server.Dump(Format("ProcessDataStream - Received ControlStream [%zu Bytes] (ASCII)", n), packet);
    }
    if (m_controlReceived < m_controlLength) {
        RaiseReceive("OnReceiveControlFile", &TOrvLPD::OnReceiveControlFile, packet, false);
        return pos + n;
    }
    // The last line may lack its line feed; the byte count ends it instead.
    if (!m_controlLine.empty()) ControlLine(std::exchange(m_controlLine, {}));
    m_skipTerminator = true;
    RaiseReceive("OnReceiveControlFile", &TOrvLPD::OnReceiveControlFile, packet, true);
    RaiseNotify("Event Raised: OnEndControlFile", &TOrvLPD::OnEndControlFile, true);
    if (!CloseFile("ControlFile Save, Line: 2802, FileName: ", m_controlFileName)) return pos + n;
    m_server.Log("Succesfully ControlFile Save, Line: 2802, FileName: " + m_controlFileName);
    // Listed only once closed without error. JobTerminate applies the delete rule to this list and
    // leaves unfinished files to Discard.
    m_spooled.push_back(m_controlFileName);
    m_controlComplete = true;
    PrintWhenComplete();
    m_server.Log("ProcessDataStream - Successful End of Control File, Size: " + std::to_string(m_controlReceived));
    ChangeStatus(lsWaitSubCommand);
    return pos + n;
}

// Stores what the control file says about the job; when a letter comes twice, the later line wins.
// An empty line is logged as unknown command 0.
void TOrvLPDJob::ControlLine(const std::string& line) {
    const char letter = line.empty() ? '\0' : line[0];
    const std::string operand = line.empty() ? std::string() : WithoutSpaces(std::string_view(line).substr(1));
    auto logValue = [&](const char* text, const std::string& value) { m_server.Log(text + value + "]"); };
    switch (letter) {
        case 'C': logValue("CmdControlFileSubCmdClassForBannerPage: Class[", operand); m_class = operand; break;
        case 'H': logValue("CmdControlFileSubCmdHostName: Host[", operand); m_host = operand; break;
        case 'J': logValue("CmdControlFileSubCmdJobNameForBannerPage: JobName[", operand); m_jobName = operand; break;
        case 'L': logValue("CmdControlFileSubCmdPrintBannerPage: User[", operand); m_bannerWanted = true; break;
        case 'N': logValue("CmdControlFileSubCmdNameOfSourceFile: Name[", operand); m_sourceFile = operand; break;
        case 'P': logValue("CmdControlFileSubCmdUserIdentification: Name[", operand); m_user = operand; break;
        // The file named here is only logged. The flag lets JobTerminate delete the job's own
        // spooled files under ldClient, so the client's text never becomes a path to unlink.
        case 'U': logValue("CmdControlFileSubCmdUnlinkDataFile: File[", operand); m_unlink = true; break;
        case 'f': logValue("CmdControlFileSubCmdPrintFormattedFile: File[", operand); m_printMode = 0; break;
        case 'l':
            logValue("CmdControlFileSubCmdPrintFileLeavingControlCharacters: Long[", std::to_string(line.size()));
            m_printMode = 0;
            break;
        case 'o':
            logValue("CmdControlFileSubCmdPrintFilePostScript: Long[", std::to_string(line.size()));
            m_printMode = 1;
            break;
        default:
            // Kept in the file; the file still completes by its count.
            m_server.Log(Format("ERROR ProcessControlFileLines - Unknown command: %d", static_cast<std::uint8_t>(letter)));
            break;
    }
}

// ---- Data file ----

std::size_t TOrvLPDJob::ProcessDataFile(std::span<const std::uint8_t> block, std::size_t pos) {
    std::scoped_lock guard(m_lock);
    if (!StartFile("OnStartDataFile", &TOrvLPD::OnStartDataFile, "ProcessDataFile - Connection Closed by User")) return pos;
    const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(m_dataLength - m_dataReceived, block.size() - pos));
    const auto packet = block.subspan(pos, n);
    if (!SpoolWrite(packet, "DataFile", ", Line: 2401, FileName: ")) return pos + n;
    m_dataReceived += n;
    const bool ebcdic = m_settings.ebcdic;
    if (m_server.Logging()) {
        m_server.Dump(Format(ebcdic ? "ProcessDataStream - Received DataStream [%zu Bytes] (EBCDIC)"
                                    : "ProcessDataStream - Received DataStream [%zu Bytes] (ASCII)",
                             n),
                      packet, ebcdic);
    }
    const bool complete = m_dataReceived == m_dataLength;
    // Handlers get the bytes as received, before any conversion.
    RaiseReceive("OnReceiveDataFile", &TOrvLPD::OnReceiveDataFile, packet, complete);
    if (m_server.Logging()) {
        m_server.Log("ProcessDataFile - SourcePos: " + std::to_string(pos + n) + " SourceLen: " + std::to_string(block.size()));
    }
    if (!complete) return pos + n;
    // Raised while the spool file is still open and unconverted, so a handler cannot count on
    // finding the finished text there. An exception from the handler ends the job, unlike in
    // OnEndControlFile.
    RaiseNotify("Event Raised: OnEndDataFile()", &TOrvLPD::OnEndDataFile, false);
    m_skipTerminator = true;
    if (!CloseFile("DataFile Save, Line: 2401, FileName: ", m_dataFileName)) return pos + n;
    // A file that failed to convert is closed but not yet in m_spooled, so it has to be unlinked
    // here or it would stay behind.
    if (ebcdic && !ConvertDataFile()) {
        ::unlink(m_dataFileName.c_str());
        Refuse("Error processing SCS data stream, FileName: " + m_dataFileName);
        return pos + n;
    }
    m_server.Log("Succesfully DataFile Save, Line: 2401, FileName: " + m_dataFileName);
    m_spooled.push_back(m_dataFileName);
    m_dataComplete = true;
    PrintWhenComplete();
    m_server.Log("ProcessDataStream - Successful End of Data File, Size: " + std::to_string(m_dataReceived));
    ChangeStatus(lsWaitSubCommand);
    return pos + n;
}

// Writes the converted text to a temporary file and renames it over the original, so the spool
// path holds either the raw data or the whole text, never a part. Needs m_converter, which exists
// whenever m_settings.ebcdic is set. On false the raw file is still in place.
bool TOrvLPDJob::ConvertDataFile() {
    const int in = ::open(m_dataFileName.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (in < 0) return false;
    std::string tempPath;
    // Created beside the original because rename cannot cross file systems.
    const int out = CreateTemporaryBeside(m_dataFileName, O_WRONLY, tempPath);
    if (out < 0) {
        ::close(in);
        return false;
    }
    bool ok = true;
    // The converter serves every data file of the job; without the reset, state from the previous
    // file could reach into this one.
    m_converter->Reset();
    SetUpConverter();
    std::vector<std::uint8_t> input;
    std::vector<std::uint8_t> piece(kConvertPiece);
    for (;;) {
        const ssize_t got = ::read(in, piece.data(), piece.size());
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            ok = false;
            break;
        }
        input.insert(input.end(), piece.begin(), piece.begin() + got);
        const bool last = got == 0;
        // The read that returns 0 bytes still makes a pass, with last set, so the converter can
        // finish what it holds. Before that, bytes from Stop on are kept: with 65536 bytes in
        // input and Stop at 65533, three stay and the next full piece makes 65539.
        const ProcessOutput output = m_converter->Process(input, 0, last);
        for (std::size_t done = 0; done < output.Text.size();) {
            const ssize_t written = ::write(out, output.Text.data() + done, output.Text.size() - done);
            if (written < 0 && errno == EINTR) continue;
            if (written <= 0) {
                ok = false;
                break;
            }
            done += static_cast<std::size_t>(written);
        }
        // A control sequence cut off by the piece's end goes again in front of the next piece.
        input.erase(input.begin(), input.begin() + static_cast<std::ptrdiff_t>(last ? input.size() : output.Stop));
        if (!ok || last) break;
    }
    ::close(in);
    // Some write errors only appear at close, so its result counts before the rename.
    if (::close(out) != 0) ok = false;
    if (ok && ::rename(tempPath.c_str(), m_dataFileName.c_str()) == 0) return true;
    ::unlink(tempPath.c_str());
    return false;
}

// Raises the start event once per file, when its first bytes arrive and not when it is announced.
// On false the caller returns its position unchanged; the feeding loop still ends, because Refuse
// has set m_ended.
bool TOrvLPDJob::StartFile(const char* name, TOrvLPD::NotifyWithCancel TOrvLPD::*event, const char* refusal) {
    if (m_started) return true;
    m_started = true;
    if (!RaiseCancel(name, event)) return true;
    Refuse(refusal);
    return false;
}

bool TOrvLPDJob::CloseFile(const std::string& step, const std::string& path) {
    m_server.Log("Before " + step + path);
    const int failed = m_file.Close();
    if (failed == 0) return true;
    m_server.Log("Fail " + step + path + " - Er: " + std::strerror(failed));
    ChangeStatus(lsAbortJob);
    return false;
}

bool TOrvLPDJob::SpoolWrite(std::span<const std::uint8_t> bytes, const char* what, const char* where) {
    const int failed = m_file.Write(bytes);
    if (failed == 0) return true;
    m_server.Log(std::string("Fail ") + what + " Save" + where + m_file.Path() + " - Er: " + std::strerror(failed));
    ChangeStatus(lsAbortJob);
    return false;
}

// ---- Answers ----

void TOrvLPDJob::ChangeStatus(TxOrvLPDStatus status, bool negative) {
    // Nothing leaves lsAbortJob, so a later step of the same call chain can neither revive the job
    // nor send another answer.
    if (m_status == lsAbortJob) return;
    m_status = status;
    // Each move to another state sends exactly one answer byte. An abort is answered negatively
    // whatever the negative argument says, also when the client itself asked for it.
    if (status != lsAbortJob) {
        SendResponse(negative);
        return;
    }
    m_ended = true;
    // Also reached when no file is open, and JobTerminate calls Discard again, so it has to
    // tolerate both.
    m_file.Discard();
    SendResponse(true);
}

void TOrvLPDJob::SendResponse(bool negative) {
    m_server.Log(negative ? "SendResponse - Response Status: Negative" : "SendResponse - Response Status: Positive");
    const std::uint8_t byte = negative ? kNegative : kPositive;
    m_server.Dump("SendResponse - Response Status: ", {&byte, 1});
    // A failed send is only logged here; ending the job is left to the receive loop.
    if (!m_send(byte)) {
        m_server.Log(Format("Thread: %.5u - Ports %d, WSAGetLastError: %d", ThreadId::Current() % 100000, m_port, errno));
    }
}

void TOrvLPDJob::Refuse(const std::string& text) {
    m_server.Log(text);
    ChangeStatus(lsAbortJob);
}

// ---- Events ----

void TOrvLPDJob::RaiseEvent(const std::function<void()>& call) {
    // Callers may already hold m_lock, so it has to be recursive. Both locks stay held while the
    // main thread runs the handler: events of different jobs never overlap, and a handler that
    // waited for either lock would hang.
    std::scoped_lock guard(m_lock, m_server.EventLock());
    // Sets the current queue and job for the length of the event. Its destructor clears them even
    // when the handler throws, and before the locks are released, since it is declared after the
    // guard.
    struct Current {
        TOrvLPDJob& job;
        Current(TOrvLPDJob& j) : job(j) {
            job.m_server.SetCurrentQueue(job.m_queue.get());
            if (job.m_queue) job.m_queue->SetCurrentJob(&job);
        }
        ~Current() {
            if (job.m_queue) job.m_queue->SetCurrentJob(nullptr);
            job.m_server.SetCurrentQueue(nullptr);
        }
    } current(*this);
    Dispatcher::InvokeBlocking(call);
}

// Returns the handler's decision, or the cancel value passed in when no handler is assigned.
bool TOrvLPDJob::RaiseCancel(const char* name, TOrvLPD::NotifyWithCancel TOrvLPD::*event, bool cancel) {
    bool assigned = false;
    RaiseEvent([&] {
        // Looked up on the main thread, because handlers may be reassigned there while the server
        // is active.
        const auto& handler = m_server.*event;
        if (!handler) return;
        assigned = true;
        handler(m_server, cancel);
    });
    if (assigned) m_server.Log(std::string("Event Raised: ") + name + " (Cancel: " + TrueFalse(cancel) + ")");
    return cancel;
}

// The buffer points into the block being processed, which Execute overwrites with its next
// receive, so a handler must copy what it wants to keep.
void TOrvLPDJob::RaiseReceive(const char* name, TOrvLPD::ReceiveEvent TOrvLPD::*event, std::span<const std::uint8_t> packet,
                              bool last) {
    bool assigned = false;
    RaiseEvent([&] {
        const auto& handler = m_server.*event;
        if (!handler) return;
        assigned = true;
        handler(m_server, packet.data(), static_cast<int>(packet.size()), last);
    });
    if (assigned) {
        m_server.Log(std::string("Event Raised: ") + name + " (BufferSize: " + std::to_string(packet.size()) +
                     ", IsLastPacket: " + TrueFalse(last) + ")");
    }
}

void TOrvLPDJob::RaiseNotify(const char* logText, TOrvLPD::NotifyEvent TOrvLPD::*event, bool catchErrors) {
    bool assigned = false;
    try {
        RaiseEvent([&] {
            const auto& handler = m_server.*event;
            if (!handler) return;
            assigned = true;
            handler(m_server);
        });
    } catch (const DispatcherShutDown&) {
        // Goes on to the caller even with catchErrors set: a dispatcher shutting down is not an
        // error of the handler.
        throw;
    } catch (const std::exception& e) {
        if (!catchErrors) throw;
        // The event name is fixed in this text, so a caller that sets catchErrors for another
        // event needs different wording.
        m_server.Log(std::string("Event Raised With Error: OnEndControlFile. Description: ") + e.what());
        return;
    }
    if (assigned) m_server.Log(logText);
}

// ---- The connection ----

void TOrvLPDJob::Execute(int socket) {
    std::vector<std::uint8_t> buffer(kBlockSize);
    while (!m_stop && !m_ended) {
        pollfd wait{socket, POLLIN, 0};
        const int ready = ::poll(&wait, 1, m_idleTimeoutMs);
        // An interrupted wait starts over with the full idle time.
        if (ready < 0 && errno == EINTR) continue;
        if (ready == 0) m_server.Log("Thread: " + std::to_string(ThreadId::Current() % 100000) + " - No data for " +
                                     std::to_string(m_idleTimeoutMs) + " ms");
        // m_stop is tested again after the wait, so bytes that arrive together with a stop are not
        // processed.
        if (ready <= 0 || m_stop) break;
        const ssize_t got = ::recv(socket, buffer.data(), buffer.size(), 0);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            m_server.Log(Format("Thread: %.5u - Port %d, WSAGetLastError: %d", ThreadId::Current() % 100000, m_port, errno));
        }
        // Zero means the client has closed its side; this ends the job in the same way as an
        // error.
        if (got <= 0) break;
        ProcessDataStream({buffer.data(), static_cast<std::size_t>(got)});
    }
    // Clean-up and OnDisconnect finish before the connection is shut down. The descriptor itself
    // is not closed here.
    JobTerminate();
    ::shutdown(socket, SHUT_RDWR);
}

void TOrvLPDJob::JobTerminate() {
    // A second call does nothing, so OnDisconnect is raised at most once and files are unlinked at
    // most once.
    if (m_terminated) return;
    m_terminated = true;
    m_file.Discard();
    const TOrvLPDDelete rule = m_settings.deleteFileAfterPrint;
    // A failed print overrides every delete rule, so the job can still be recovered from its
    // files. Otherwise ldYes deletes always, and ldClient only when the control file had a U line.
    if (m_printFailed) {
        m_server.Log("JobTerminate - Spool files kept: the job did not print");
    } else if (rule == ldYes || (rule == ldClient && m_unlink)) {
        for (const auto& path : m_spooled) ::unlink(path.c_str());
    }
    m_connected = false;
    m_server.Log("JobTerminate - ClientDisconnect");
    // A job refused before it got a queue raised no OnConnect, so it raises no OnDisconnect
    // either.
    if (m_queue) {
        try {
            std::scoped_lock guard(m_lock);
            RaiseNotify("Event Raised: OnDisconnect()", &TOrvLPD::OnDisconnect, false);
        } catch (...) {
            // The job ends either way; its queue must not keep it listed.
        }
        m_queue->Jobs().Remove(this);
    }
    m_server.Dump("END DUMP", {});
}

}  // namespace orv
