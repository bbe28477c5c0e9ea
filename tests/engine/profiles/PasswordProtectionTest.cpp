/*
 * Tests how a password is turned into a printable stored text and back, and which key is used for
 * it. The key comes from a key file, or from a built-in key if that file is unusable, and
 * SetPasswordKey can overlay its beginning. Path, overlay and warning handler are global settings,
 * so the fixture sets them before a test and resets them afterwards. A stored text that cannot be
 * decoded gives an empty password and a warning, not an exception. The last tests cover how
 * environment variables choose the path of the key file.
 */
#include "engine/profiles/PasswordProtection.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "engine/profiles/PasswordKeyFile.h"

namespace orv {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps the bytes as they are. A file that cannot be opened gives an empty string.
std::string FileText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The unnamed stream closes at the end of its statement, so the bytes are written before the mode
// changes. The mode is set last because a file without write permission could not be opened for
// writing, and setting it outright makes the result independent of the umask.
void WriteFile(const fs::path& path, const std::string& bytes, fs::perms perms) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
    fs::permissions(path, perms);
}

// The mask drops the file type and keeps the permission and special bits, so the result can be
// compared with 0600. If stat fails, the check reports it and the zeroed struct gives 0.
mode_t ModeOf(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0);
    return info.st_mode & 07777;
}

// Every test gets its own key file under a temporary directory, never the user's own.
class PasswordProtectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the six X in place, so the template has to be a writable string, which
        // then holds the real path.
        std::string tmpl = (fs::temp_directory_path() / "orvpwdXXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        m_dir = tmpl;
        // Neither of the two folders exists yet; making them is left to the code under test.
        m_keyFile = m_dir / "config" / "orvane" / "password.key";
        SetPasswordKeyFile(m_keyFile.string());
        SetPasswordKey("");
        SetPasswordWarningHandler([this](const std::string& message) { m_warnings.push_back(message); });
    }

    void TearDown() override {
        // The handler holds a pointer to this fixture and must be gone before the object is
        // destroyed, or a later warning would write into freed memory.
        SetPasswordWarningHandler(nullptr);
        SetPasswordKey("");
        SetPasswordKeyFile("");
        fs::remove_all(m_dir);
    }

    fs::path m_dir;
    fs::path m_keyFile;
    std::vector<std::string> m_warnings;
};

// The expected text is kept apart from the password because the block cannot hold everything:
// bytes beyond 1025 are cut off, and a zero byte ends the text.
struct RoundTripCase {
    const char* name;
    std::string password;
    std::string expected;
};

TEST_F(PasswordProtectionTest, RoundTripKeepsTheBlockContent) {
    // The case with a zero inside gives the length 5 explicitly, since a string built from the
    // bare literal would already stop at "ab" and test nothing.
    const RoundTripCase kCases[] = {
        {"short", "secret", "secret"},
        {"one character", "x", "x"},
        {"8-bit", "p\xE4ss \xFF\x80", "p\xE4ss \xFF\x80"},
        {"exactly one block", std::string(1025, 'a'), std::string(1025, 'a')},
        {"one beyond the block", std::string(1025, 'b') + "c", std::string(1025, 'b')},
        {"far beyond the block", std::string(5000, 'd'), std::string(1025, 'd')},
        {"zero inside", std::string("ab\0cd", 5), "ab"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string stored = ProtectPassword(c.password);
        EXPECT_EQ(UnprotectPassword(stored), c.expected);
    }
    // Shortening is silent: the over-long passwords above come back cut without a warning.
    EXPECT_TRUE(m_warnings.empty());
}

TEST_F(PasswordProtectionTest, ProtectedFormIsPrintableAndHidesLength) {
    // The hyphen is outside the base64 alphabet, so a chance match in the body is impossible.
    const std::string shortOne = ProtectPassword("p-w");
    // 3 and 900 characters both fit the block of 1025, so the two stored texts must have the same
    // size.
    const std::string longOne = ProtectPassword(std::string(900, 'q'));
    ASSERT_TRUE(shortOne.starts_with(kProtectedPrefix));
    EXPECT_EQ(shortOne.size(), longOne.size());
    EXPECT_EQ(shortOne.find("p-w", kProtectedPrefix.size()), std::string::npos);
    const std::string body = shortOne.substr(kProtectedPrefix.size());
    // The "=" sign is missing from this alphabet, so the check also demands a body without
    // padding.
    EXPECT_EQ(body.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"),
              std::string::npos);
}

TEST_F(PasswordProtectionTest, EmptyStaysEmpty) {
    EXPECT_EQ(ProtectPassword(""), "");
    EXPECT_EQ(UnprotectPassword(""), "");
    EXPECT_TRUE(m_warnings.empty());
}

TEST_F(PasswordProtectionTest, PlainValuesReadAsTheyStand) {
    // These come close to the prefix but miss it, by a missing rest, by capitals or by a leading
    // space. The 2000 characters show that the limit of 1025 does not apply to plain values.
    const std::string kPlain[] = {"hunter2", "orv1", "ORV1:abc", " orv1:x", std::string(2000, 'z')};
    for (const std::string& plain : kPlain) {
        EXPECT_EQ(UnprotectPassword(plain), plain);
    }
    EXPECT_TRUE(m_warnings.empty());
}

TEST_F(PasswordProtectionTest, ProtectingTwiceGivesDifferentTexts) {
    const std::string first = ProtectPassword("same");
    const std::string second = ProtectPassword("same");
    // Equal passwords give different texts under the same key, so stored values cannot be compared
    // to find out whether two passwords match.
    EXPECT_NE(first, second);
    EXPECT_EQ(UnprotectPassword(first), "same");
    EXPECT_EQ(UnprotectPassword(second), "same");
}

TEST_F(PasswordProtectionTest, WrongKeyGivesEmptyAndWarnsWithoutThePassword) {
    SetPasswordKey("alpha");
    const std::string stored = ProtectPassword("topsecret");
    SetPasswordKey("beta");
    EXPECT_EQ(UnprotectPassword(stored), "");
    ASSERT_EQ(m_warnings.size(), 1u);
    EXPECT_EQ(m_warnings[0].find("topsecret"), std::string::npos);
    EXPECT_EQ(m_warnings[0].find("alpha"), std::string::npos);
    // With the first key back in force the same text reads again, so the failed attempt has
    // spoiled nothing.
    SetPasswordKey("alpha");
    EXPECT_EQ(UnprotectPassword(stored), "topsecret");
}

TEST_F(PasswordProtectionTest, TamperedTextsGiveEmpty) {
    const std::string stored = ProtectPassword("topsecret");
    const std::size_t middle = kProtectedPrefix.size() + 700;
    std::string flipped = stored;
    // The replacement is again a base64 letter, so the text stays well-formed and only its content
    // is wrong.
    flipped[middle] = flipped[middle] == 'A' ? 'B' : 'A';
    // Four characters make one whole base64 group, so the text cut by four and the one lengthened
    // by four still consist of complete groups. They have to be rejected for their length or
    // content.
    const std::string kTampered[] = {
        flipped,
        stored.substr(0, stored.size() - 4),
        stored + "AAAA",
        std::string(kProtectedPrefix),
        std::string(kProtectedPrefix) + "!!!!",
        stored.substr(0, stored.size() - 1) + "=",
    };
    for (const std::string& text : kTampered) {
        EXPECT_EQ(UnprotectPassword(text), "");
    }
    EXPECT_EQ(m_warnings.size(), std::size(kTampered));
}

// PasswordKey replaces the default key's leading characters; the rest stays in force.
TEST_F(PasswordProtectionTest, PasswordKeyOverlaysTheDefaultKey) {
    const std::string stored = ProtectPassword("pw");
    // The key file can be read here because the ProtectPassword call above has created it.
    const std::string defaultKey = FileText(m_keyFile);
    ASSERT_EQ(defaultKey.size(), kProtectionKeyLength);

    // Overlaying the first ten characters with themselves leaves the key unchanged, so the text
    // still reads.
    SetPasswordKey(defaultKey.substr(0, 10));
    EXPECT_EQ(UnprotectPassword(stored), "pw");
    SetPasswordKey(defaultKey + "ignored beyond 256");
    EXPECT_EQ(UnprotectPassword(stored), "pw");
    // Nine characters stay the same and the tenth is made to differ. One wrong character is enough
    // to make decoding fail.
    SetPasswordKey(defaultKey.substr(0, 9) + (defaultKey[9] == 'a' ? "b" : "a"));
    EXPECT_EQ(UnprotectPassword(stored), "");
}

TEST_F(PasswordProtectionTest, KeyFileIsMadeOwnerOnlyAndReused) {
    // Setting the path has created nothing; the file comes into being when a key is first needed.
    ASSERT_FALSE(fs::exists(m_keyFile));
    const std::string stored = ProtectPassword("pw");
    ASSERT_TRUE(fs::exists(m_keyFile));
    EXPECT_EQ(ModeOf(m_keyFile), 0600u);
    EXPECT_EQ(ModeOf(m_keyFile.parent_path()), 0700u);
    const std::string key = FileText(m_keyFile);
    EXPECT_EQ(key.size(), kProtectionKeyLength);
    EXPECT_EQ(key.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"),
              std::string::npos);
    EXPECT_EQ(std::distance(fs::directory_iterator(m_keyFile.parent_path()), fs::directory_iterator()), 1)
        << "no temporary file left behind";

    SetPasswordKeyFile(m_keyFile.string());  // read it afresh
    EXPECT_EQ(UnprotectPassword(stored), "pw");
    EXPECT_EQ(FileText(m_keyFile), key);
    EXPECT_TRUE(m_warnings.empty());
}

TEST_F(PasswordProtectionTest, AnotherInstallationsKeyCannotRead) {
    const std::string stored = ProtectPassword("pw");
    // Nothing exists at the new path, and the key read from the old one must not live on after the
    // switch.
    SetPasswordKeyFile((m_dir / "other" / "password.key").string());
    EXPECT_EQ(UnprotectPassword(stored), "");
}

TEST_F(PasswordProtectionTest, GivenKeyFileIsUsed) {
    const std::string key(kProtectionKeyLength, 'K');
    const fs::path first = m_dir / "a.key";
    const fs::path second = m_dir / "b.key";
    WriteFile(first, key, fs::perms::owner_read | fs::perms::owner_write);
    // The line feed at the end is not part of the key, so both files must give the same one. This
    // file also lacks write permission, which must not matter for reading.
    WriteFile(second, key + "\n", fs::perms::owner_read);
    SetPasswordKeyFile(first.string());
    const std::string stored = ProtectPassword("pw");
    SetPasswordKeyFile(second.string());
    EXPECT_EQ(UnprotectPassword(stored), "pw");
    EXPECT_TRUE(m_warnings.empty());
}

TEST_F(PasswordProtectionTest, KeyFileOthersCanReadIsUsedWithAWarning) {
    const fs::path file = m_dir / "open.key";
    WriteFile(file, std::string(kProtectionKeyLength, 'K'),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
    SetPasswordKeyFile(file.string());
    EXPECT_EQ(UnprotectPassword(ProtectPassword("pw")), "pw");
    // Protecting and unprotecting are two uses of the key, but they give one warning together.
    ASSERT_EQ(m_warnings.size(), 1u);
    EXPECT_NE(m_warnings[0].find("open.key"), std::string::npos);
}

TEST_F(PasswordProtectionTest, UnusableKeyFileFallsBackToTheBuiltInKey) {
    const fs::path invalid = m_dir / "invalid.key";
    WriteFile(invalid, "too short", fs::perms::owner_read | fs::perms::owner_write);
    WriteFile(m_dir / "plainfile", "x", fs::perms::owner_read | fs::perms::owner_write);
    // Its parent is a regular file, so neither the folder nor the key file can be made there.
    const fs::path unmakeable = m_dir / "plainfile" / "password.key";

    SetPasswordKeyFile(invalid.string());
    const std::string stored = ProtectPassword("pw");
    EXPECT_EQ(m_warnings.size(), 1u);
    EXPECT_EQ(FileText(invalid), "too short") << "an invalid key file is not overwritten";

    SetPasswordKeyFile(unmakeable.string());
    EXPECT_EQ(UnprotectPassword(stored), "pw");  // both fell back to the same built-in key
    EXPECT_EQ(m_warnings.size(), 2u);
}

// Puts one environment variable back when the scope ends. The optional tells a variable that was
// unset from one that was empty, so the first is removed again and not set to "". The name is kept
// as a pointer and must outlive the guard.
class EnvironmentGuard {
public:
    explicit EnvironmentGuard(const char* name) : m_name(name) {
        // The value is copied because a later setenv may change or free the memory that getenv
        // points to.
        if (const char* v = std::getenv(name)) m_old = v;
    }
    ~EnvironmentGuard() {
        if (m_old) {
            ::setenv(m_name, m_old->c_str(), 1);
        } else {
            ::unsetenv(m_name);
        }
    }
    // A copy would restore the variable a second time, possibly in the middle of another test.
    EnvironmentGuard(const EnvironmentGuard&) = delete;
    EnvironmentGuard& operator=(const EnvironmentGuard&) = delete;

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

TEST(PasswordKeyFileTest, EnvironmentNamesTheKeyFile) {
    const EnvironmentGuard file(kPasswordKeyFileVariable);
    const EnvironmentGuard xdg("XDG_CONFIG_HOME");
    const EnvironmentGuard home("HOME");
    ::setenv("HOME", "/home/u", 1);
    ::setenv("XDG_CONFIG_HOME", "/cfg", 1);
    ::setenv(kPasswordKeyFileVariable, "/keys/k", 1);
    EXPECT_EQ(PasswordKeyFileFromEnvironment(), "/keys/k");
    ::unsetenv(kPasswordKeyFileVariable);
    EXPECT_EQ(PasswordKeyFileFromEnvironment(), "/cfg/orvane/password.key");
    ::setenv("XDG_CONFIG_HOME", "relative", 1);
    // A relative XDG_CONFIG_HOME is ignored, so the lookup falls through to .config under HOME,
    // just as if the variable were unset.
    EXPECT_EQ(PasswordKeyFileFromEnvironment(), "/home/u/.config/orvane/password.key");
    ::unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(PasswordKeyFileFromEnvironment(), "/home/u/.config/orvane/password.key");
    ::unsetenv("HOME");
    // With none of the three variables set the result is an empty path.
    EXPECT_EQ(PasswordKeyFileFromEnvironment(), "");
}

TEST(PasswordKeyFileTest, SetPathWinsOverTheEnvironment) {
    const EnvironmentGuard file(kPasswordKeyFileVariable);
    ::setenv(kPasswordKeyFileVariable, "/keys/env", 1);
    SetPasswordKeyFile("/keys/api");
    EXPECT_EQ(PasswordKeyFile(), "/keys/api");
    // An empty path withdraws the one set before, and the environment counts again. It also keeps
    // "/keys/api" from staying in force for later tests.
    SetPasswordKeyFile("");
    EXPECT_EQ(PasswordKeyFile(), "/keys/env");
}

}  // namespace
}  // namespace orv
