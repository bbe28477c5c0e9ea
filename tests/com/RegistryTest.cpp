#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/com/RegistryFile.h"
#include "tests/support/TestFolder.h"

using namespace orv::com;
using orv::ReadFileBytes;
using orv::WriteFileBytes;

namespace {

class RegistryTest : public ::testing::Test {
protected:
    orv::TestFolder m_folder{"orv-registry"};
    const std::string m_path = m_folder.Path("data/registry");  // the folder "data" does not exist yet
};

TEST_F(RegistryTest, ValuesWrittenAreReadBackFromTheFileInTheirTextForm) {
    const RegistryFile file(m_path);
    file.Change([](RegistryTree& tree) {
        tree.SetValue("CLSID\\{1}", "", "Toy Object");
        tree.SetValue("CLSID\\{1}\\InprocServer32", "", "/opt/orv/lib toy.so");
        tree.SetValue("CLSID\\{1}\\InprocServer32", "ThreadingModel", "Apartment");
        tree.SetValue("CLSID\\{1}\\Control", "", "");
        tree.SetValue("Odd", "quote\"and\\back", "tab\there");
    });
    EXPECT_EQ(ReadFileBytes(m_path),
              "orv-registry 1\n"
              "\n[CLSID]\n"
              "\n[CLSID\\{1}]\n@=\"Toy Object\"\n"
              "\n[CLSID\\{1}\\Control]\n@=\"\"\n"
              "\n[CLSID\\{1}\\InprocServer32]\n@=\"/opt/orv/lib toy.so\"\n\"ThreadingModel\"=\"Apartment\"\n"
              "\n[Odd]\n\"quote\\\"and\\\\back\"=\"tab\\x09here\"\n");
    const RegistryTree tree = file.Read();
    EXPECT_EQ(tree.GetValue("CLSID\\{1}\\InprocServer32"), "/opt/orv/lib toy.so");
    EXPECT_EQ(tree.GetValue("CLSID\\{1}\\InprocServer32", "ThreadingModel"), "Apartment");
    EXPECT_EQ(tree.GetValue("Odd", "quote\"and\\back"), "tab\there");
    EXPECT_EQ(tree.GetValue("CLSID\\{1}\\Control"), "");
    EXPECT_FALSE(tree.GetValue("CLSID\\{1}\\Verb"));
    EXPECT_EQ(RegistryTree::Parse(tree.Write()), tree);

    file.Change([](RegistryTree& t) { EXPECT_TRUE(t.DeleteKey("clsid\\{1}")); });
    EXPECT_FALSE(file.Read().HasKey("CLSID\\{1}\\InprocServer32")) << "the subkeys went with it";
    EXPECT_TRUE(file.Read().HasKey("CLSID"));
}

TEST_F(RegistryTest, KeyAndValueNamesMatchInAnyCaseAndKeepTheirFirstSpelling) {
    RegistryTree tree;
    tree.SetValue("OrvLib.Toy\\Clsid", "", "{1}");
    tree.SetValue("ORVLIB.TOY\\CLSID", "Extra", "a");
    tree.SetValue("orvlib.toy\\clsid", "EXTRA", "b");
    struct Case {
        const char* key;
        const char* name;
        const char* expected;
    };
    const Case kCases[] = {
        {"OrvLib.Toy\\Clsid", "", "{1}"},
        {"orvlib.toy\\clsid", "", "{1}"},
        {"ORVLIB.TOY\\cLsId", "extra", "b"},
    };
    for (const auto& c : kCases) EXPECT_EQ(tree.GetValue(c.key, c.name), c.expected) << c.key;
    EXPECT_EQ(tree.SubKeyNames(""), std::vector<std::string>{"OrvLib.Toy"});
    EXPECT_EQ(tree.SubKeyNames("ORVLIB.toy"), std::vector<std::string>{"Clsid"});
    EXPECT_NE(tree.Write().find("\"Extra\"=\"b\""), std::string::npos) << tree.Write();
    EXPECT_THROW(tree.SetValue("A\\\\B", "", "x"), RegistryError) << "an empty key name";
    EXPECT_THROW(tree.SetValue("", "", "x"), RegistryError);
}

TEST_F(RegistryTest, ADamagedFileIsLeftByteIdenticalAndNamesItsFault) {
    struct Case {
        const char* name;
        const char* text;
        const char* fault;
    };
    const Case kCases[] = {
        {"no header", "[A]\n", "line 1: the file does not start"},
        {"empty", "", "line 0: the file is empty"},
        {"value before key", "orv-registry 1\n@=\"x\"\n", "line 2: a value comes before the first key"},
        {"open quote", "orv-registry 1\n[A]\n@=\"x\n", "line 3: a quoted text is not closed"},
        {"bad escape", "orv-registry 1\n[A]\n@=\"\\q\"\n", "line 3: an unknown escape"},
        {"short hex", "orv-registry 1\n[A]\n@=\"\\x4\"\n", "line 3: an escape needs two hex digits"},
        {"raw control", "orv-registry 1\n[A]\n@=\"a\tb\"\n", "line 3: a control character must be escaped"},
        {"trailing text", "orv-registry 1\n[A]\n@=\"x\" y\n", "line 3: the line goes on"},
        {"twice", "orv-registry 1\n[A]\n[a]\n", "line 3: the key is written twice"},
        {"value twice", "orv-registry 1\n[A]\n\"N\"=\"1\"\n\"n\"=\"2\"\n", "line 4: the value is written twice"},
        {"empty name", "orv-registry 1\n[A\\\\B]\n", "line 2: Key path"},
        {"no final newline", "orv-registry 1\n[A]", "line 2: the last line does not end"},
    };
    for (const auto& c : kCases) {
        std::filesystem::create_directories(std::filesystem::path(m_path).parent_path());
        WriteFileBytes(m_path, c.text);
        const RegistryFile file(m_path);
        bool edited = false;
        try {
            file.Change([&](RegistryTree& tree) {
                edited = true;
                tree.SetValue("B", "", "new");
            });
            ADD_FAILURE() << c.name << ": the change went through";
        } catch (const RegistryError& error) {
            const std::string what = error.what();
            EXPECT_NE(what.find(m_path), std::string::npos) << c.name << ": " << what;
            EXPECT_NE(what.find(c.fault), std::string::npos) << c.name << ": " << what;
        }
        EXPECT_FALSE(edited) << c.name;
        EXPECT_EQ(ReadFileBytes(m_path), c.text) << c.name;
    }
}

TEST_F(RegistryTest, AChangeThatFailsWritesNothing) {
    const RegistryFile file(m_path);
    file.Change([](RegistryTree& tree) { tree.SetValue("Kept", "", "1"); });
    const std::string before = ReadFileBytes(m_path);
    EXPECT_THROW(file.Change([](RegistryTree& tree) {
        tree.SetValue("Lost", "", "2");
        throw std::runtime_error("registration step failed");
    }),
                 std::runtime_error);
    EXPECT_EQ(ReadFileBytes(m_path), before);
}

TEST_F(RegistryTest, TwoProcessesChangingAtOnceLeaveOneWellFormedFileHoldingBoth) {
    constexpr int kChanges = 40;
    std::vector<pid_t> children;
    for (const char* who : {"First", "Second"}) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            try {
                const RegistryFile file(m_path);
                for (int i = 0; i < kChanges; ++i) {
                    file.Change([&](RegistryTree& tree) {
                        tree.SetValue(std::string(who) + "\\" + std::to_string(i), "", who);
                    });
                }
            } catch (...) {
                ::_exit(1);
            }
            ::_exit(0);
        }
        children.push_back(child);
    }
    for (const pid_t child : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const RegistryTree tree = RegistryFile(m_path).Read();
    EXPECT_EQ(tree.SubKeyNames("First").size(), static_cast<std::size_t>(kChanges));
    EXPECT_EQ(tree.SubKeyNames("Second").size(), static_cast<std::size_t>(kChanges));
    EXPECT_EQ(tree.GetValue("Second\\39"), "Second");
}

// One key "K\K\...\K" of the given depth.
std::string DeepPath(std::size_t depth) {
    std::string path = "K";
    for (std::size_t i = 1; i < depth; ++i) path += "\\K";
    return path;
}

TEST_F(RegistryTest, AKeyDeeperThanTheLimitIsRefusedWhereverItComesFromAndTheFileIsLeft) {
    const std::string tooDeep = DeepPath(20000);
    const std::string text = "orv-registry 1\n[" + tooDeep + "]\n";
    std::filesystem::create_directories(std::filesystem::path(m_path).parent_path());
    WriteFileBytes(m_path, text);
    const RegistryFile file(m_path);
    try {
        file.Read();
        ADD_FAILURE() << "the deep key was read";
    } catch (const RegistryError& error) {
        EXPECT_NE(std::string(error.what()).find("line 2: Key path"), std::string::npos) << error.what();
        EXPECT_NE(std::string(error.what()).find("deeper than 512 levels"), std::string::npos) << error.what();
    }
    EXPECT_THROW(file.Change([](RegistryTree& tree) { tree.SetValue("B", "", "new"); }), RegistryError);
    EXPECT_EQ(ReadFileBytes(m_path), text);

    RegistryTree tree;
    EXPECT_THROW(tree.CreateKey(DeepPath(RegistryTree::kMaxDepth + 1)), RegistryError);
    EXPECT_THROW(tree.SetValue(tooDeep, "", "x"), RegistryError);
    EXPECT_TRUE(tree.IsEmptyKey("K")) << "a refused path leaves no part of itself";
}

TEST_F(RegistryTest, AKeyAtTheDepthLimitIsKeptCopiedComparedAndFreed) {
    const std::string deepest = DeepPath(RegistryTree::kMaxDepth);
    auto tree = std::make_unique<RegistryTree>();
    tree->SetValue(deepest, "Name", "bottom");
    const RegistryTree parsed = RegistryTree::Parse(tree->Write());
    EXPECT_EQ(parsed.GetValue(deepest, "Name"), "bottom");
    EXPECT_EQ(RegistryTree(parsed), *tree);
    tree.reset();
    EXPECT_TRUE(parsed.HasKey(deepest));
}

TEST_F(RegistryTest, ALinkPlantedAsTheLockFileIsNotFollowed) {
    std::filesystem::create_directories(std::filesystem::path(m_path).parent_path());
    const std::string target = m_folder.Path("planted");
    std::filesystem::create_symlink(target, m_path + ".lock");
    const RegistryFile file(m_path);
    try {
        file.Change([](RegistryTree& tree) { tree.SetValue("B", "", "new"); });
        ADD_FAILURE() << "the change went through the link";
    } catch (const RegistryError& error) {
        EXPECT_NE(std::string(error.what()).find("Cannot open the lock file " + m_path + ".lock"), std::string::npos)
            << error.what();
    }
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(target))) << "a file was made where the link points";
    EXPECT_FALSE(std::filesystem::exists(m_path));
}

// Sets an environment variable for one scope and puts back what was there.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const char* value) : m_name(name) {
        if (const char* old = std::getenv(name)) m_old = old;
        if (value) {
            ::setenv(name, value, 1);
        } else {
            ::unsetenv(name);
        }
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;
    ~ScopedVariable() {
        if (m_old) {
            ::setenv(m_name, m_old->c_str(), 1);
        } else {
            ::unsetenv(m_name);
        }
    }

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

TEST_F(RegistryTest, TheFileIsFoundThroughTheEnvironment) {
    {
        const ScopedVariable registry("ORV_REGISTRY", m_path.c_str());
        EXPECT_EQ(RegistryFile::DefaultPath(), m_path);
    }
    const ScopedVariable noRegistry("ORV_REGISTRY", nullptr);
    {
        const ScopedVariable data("XDG_DATA_HOME", "/xdg");
        EXPECT_EQ(RegistryFile::DefaultPath(), "/xdg/orv/registry");
    }
    const ScopedVariable noData("XDG_DATA_HOME", nullptr);
    const ScopedVariable home("HOME", "/home/ann");
    EXPECT_EQ(RegistryFile::DefaultPath(), "/home/ann/.local/share/orv/registry");
}

}  // namespace
