// Our interpreter against an independent 3287 emulator: pr3287 prints what the demo printer
// host sends, and its text must equal ours for the same SCS bytes.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "printing/OrvScsDataStream.h"
#include "tests/printing/ScsTestSupport.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FakeHost.h"
#include "tests/support/TestTempPath.h"
#include "tests/support/HexBytes.h"

namespace orv {
namespace {

using namespace std::chrono_literals;
using test::Bytes;

constexpr int kPageLines = 66;  // the printer's default; none of the jobs reaches it

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The SCS bytes of a job file as the demo host sends them: the "scs" records of a typed
// job, or the whole of any other file.
Bytes ScsOfJob(const std::string& path) {
    const std::string text = ReadAll(path);
    if (!path.ends_with(".job"))
        return Bytes(text.begin(), text.end());
    Bytes bytes;
    std::size_t at = 0;
    while (at < text.size()) {
        auto end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(at, end - at);
        at = end + 1;
        line = line.substr(0, line.find('#'));
        if (line.rfind("scs ", 0) == 0) {
            for (const auto b : test::FromHex(line.substr(4)))
                bytes.push_back(b);
        }
    }
    return bytes;
}

std::string OurText(const Bytes& scs) {
    TOrvScsDataStream interpreter;
    interpreter.SetTranslationTable(&test::Cp037());
    interpreter.SetBottomMargin(kPageLines);
    return interpreter.Process(scs, 0, true).Text;
}

std::string WithoutCarriageReturns(std::string text) {
    std::erase(text, '\r');
    return text;
}

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

struct PeerJob {
    const char* file;  // under tests/data/print
    std::vector<std::string> flags;
    // FF is a line end and then the page end, so an FF after NL leaves an empty line before
    // the form feed; pr3287 writes none there. Ours is kept and this undoes it for the compare.
    bool lineEndBeforeFormFeed = false;
};

class Pr3287Peer : public ::testing::TestWithParam<PeerJob> {};

TEST_P(Pr3287Peer, PrintsTheSameText) {
    const PeerJob& job = GetParam();
    const std::string jobPath = std::string(ORV_TEST_DATA_DIR) + "/print/" + job.file;
    FakeHostOptions options;
    options.jobPath = jobPath;
    FakeHost host(FakeHostScript::Demo("3287"), options);
    ASSERT_TRUE(host.Started()) << host.Report();

    const std::string outPath = TestTempPath("pr3287", "out.txt");
    std::remove(outPath.c_str());
    std::vector<std::string> argv{"pr3287"};
    argv.insert(argv.end(), job.flags.begin(), job.flags.end());
    argv.insert(argv.end(), {"-command", "cat > '" + outPath + "'", "127.0.0.1:" + std::to_string(host.Port())});
    ChildProcess printer(argv);
    ASSERT_TRUE(printer.Started()) << printer.Describe() << " (tools/deps installs pr3287)";
    // pr3287 ends when the host closes after the job.
    ASSERT_TRUE(printer.Wait(30s)) << printer.Describe() << "\n" << printer.Errors();
    ASSERT_TRUE(host.Finish()) << host.Report();
    EXPECT_EQ("", host.Errors());  // the host saw every response it asked for

    std::string ours = WithoutCarriageReturns(OurText(ScsOfJob(jobPath)));
    if (job.lineEndBeforeFormFeed)
        ReplaceAll(ours, "\n\n\f", "\n\f");
    const std::string theirs = ReadAll(outPath);
    std::remove(outPath.c_str());
    ASSERT_FALSE(theirs.empty()) << printer.Errors();
    EXPECT_EQ(theirs, ours);
}

const PeerJob kJobs[] = {
    {"lines.job", {}},
    {"formfeed.job", {"-ffthru"}, true},
    {"tabs.job", {}},
    {"trn.job", {}},
    {"longline.scs", {}},
    {"report.job", {"-ffthru"}, true},
};

INSTANTIATE_TEST_SUITE_P(Jobs, Pr3287Peer, ::testing::ValuesIn(kJobs),
                         [](const ::testing::TestParamInfo<PeerJob>& info) {
                             std::string name = info.param.file;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

}  // namespace
}  // namespace orv
