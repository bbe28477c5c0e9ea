#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "platform/MemoryStream.h"
#include "emulator/keyboard/KeyboardMapXml.h"
#include "emulator/keyboard/OrvKeyboardMap.h"
#include "engine/base/OrvExceptions.h"
#include "platform/Filer.h"
#include "platform/Guid.h"
#include "platform/Prompter.h"
#include "tests/support/HexBytes.h"
#include "tests/support/TestFolder.h"

namespace orv {
namespace {

using test::FromHex;
using test::Hex;

// One line per function: code, host flag, and its maps as the nine numbers of the INI form.
std::vector<std::string> Describe(const TOrvKeyboard& keyboard) {
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < keyboard.Functions().Count(); ++i) {
        const TOrvKeybFunction& f = keyboard.Functions().Items(i);
        std::string line = f.AidKey() + (f.SendToHost() ? " host:" : ":");
        for (std::size_t m = 0; m < f.KeyMaps().Count(); ++m) {
            const TOrvKeybMap& k = f.KeyMaps().Items(m);
            for (const bool flag : {k.LShift, k.RShift, k.LControl, k.RControl, k.LMenu, k.RMenu, k.NumLock, k.ProccessOnKeyUp}) {
                line += flag ? '1' : '0';
            }
            line += "/" + std::to_string(k.ScanCode) + " ";
        }
        lines.push_back(line);
    }
    return lines;
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteAll(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

class KeyboardFiles : public ::testing::Test {
protected:
    TestFolder m_folder{"orv-keys"};
};

TEST_F(KeyboardFiles, IniRoundTripOf3270BuiltIn) {
    TOrv3270KeyboardMap map;
    const TOrvKeyboard& builtIn = map.Keyboards().Items(0);
    const std::string path = m_folder.Path("standard.kbd");
    builtIn.SaveToKbdFile(path);

    TOrvKeyboard read(nullptr);
    read.LoadFromKbdFile(path);
    EXPECT_EQ("[Standard]", read.KeyboardName());
    EXPECT_TRUE(read.Loaded);
    EXPECT_EQ(Describe(builtIn), Describe(read));

    const std::string text = ReadAll(path);
    EXPECT_EQ(0u, text.find("[Profile]\r\nid=KBD\r\nDescription=[Standard]\r\n\r\n[Functions]\r\nClear=Clear\r\nPF1=PF1\r\n"));
    EXPECT_NE(std::string::npos, text.find("\r\nFieldMark=FieldMark\r\n"));
    EXPECT_NE(std::string::npos, text.find("\r\nSysReq=System Request\r\n"));
    EXPECT_NE(std::string::npos,
              text.find("[HELP]\r\nH0=Each keyboard mapping should be interpreted in the following way:\r\n"
                        "H1=lshift, rshift, lcontrol, rcontrol, lmenu, rmenu, numlock, process on keyup, scan code.\r\n"));
    EXPECT_NE(std::string::npos, text.find("[FieldMark]\r\nCount=1\r\nSendToHost=0\r\nMap0=0,0,1,0,0,0,0,1,33\r\n"));
    EXPECT_NE(std::string::npos, text.find("[System Request]\r\nCount=3\r\nSendToHost=1\r\nMap0=0,0,0,0,1,0,0,1,311\r\n"));
}

TEST_F(KeyboardFiles, IniRoundTripOf5250BuiltInKeepsOneFunctionPerCode) {
    TOrv5250KeyboardMap map;
    const TOrvKeyboard& builtIn = map.Keyboards().Items(0);
    const std::string path = m_folder.Path("standard5250.kbd");
    builtIn.SaveToKbdFile(path);
    TOrvKeyboard read(nullptr);
    read.LoadFromKbdFile(path);

    // The file keys functions by code: a code the keyboard lists twice keeps its first place
    // and the combinations written last.
    std::vector<std::string> expected;
    std::map<std::string, std::size_t> place;
    const auto lines = Describe(builtIn);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string code = builtIn.Functions().Items(i).AidKey();
        const auto [it, first] = place.try_emplace(code, expected.size());
        if (first) {
            expected.push_back(lines[i]);
        } else {
            expected[it->second] = lines[i];
        }
    }
    EXPECT_EQ(expected, Describe(read));
    EXPECT_LT(read.Functions().Count(), builtIn.Functions().Count());
}

TEST_F(KeyboardFiles, IniKeyCombinationsReadAsFarAsTheyGo) {
    const std::string path = m_folder.Path("hand.kbd");
    WriteAll(path,
             "[profile]\nID=kbd\nDescription=Hand made\n[Functions]\nPF1=F One\nHome=\nPF2=F Two\n"
             "[F One]\nCount=4\nSendToHost=1\nMap0=0,0,59\nMap1=\nMap2=1, 0 ,x,0,0,0,0,1,60,99\nMap3=61\n"
             "[F Two]\nMap0=1,60\n");
    TOrvKeyboard keyboard(nullptr);
    keyboard.LoadFromKbdFile(path);
    EXPECT_EQ("Hand made", keyboard.KeyboardName());
    // "Home" has no display name and is skipped; "PF2" has no Count, so no combinations.
    EXPECT_EQ((std::vector<std::string>{"PF1 host:00000000/59 10000001/99 00000000/61 ", "PF2:"}), Describe(keyboard));
}

TEST_F(KeyboardFiles, IniFileWithoutKbdIdIsRefused) {
    const std::string path = m_folder.Path("other.kbd");
    WriteAll(path, "[Profile]\nid=XYZ\n[Functions]\nPF1=PF1\n");
    TOrvKeyboard keyboard(nullptr);
    try {
        keyboard.LoadFromKbdFile(path);
        FAIL() << "no error";
    } catch (const EOrvException& e) {
        EXPECT_EQ("\"" + path + "\" is not a valid Orvane keyboard file", std::string(e.what()));
    }
    EXPECT_THROW(keyboard.LoadFromKbdFile(m_folder.Path("missing.kbd")), EOrvException);
    EXPECT_NO_THROW(keyboard.LoadFromKbdFile(""));
}

TEST_F(KeyboardFiles, IniWriteIntoMissingFolderRaises) {
    TOrv3270KeyboardMap map;
    EXPECT_THROW(map.Keyboards().Items(0).SaveToKbdFile(m_folder.Path("no/such/dir.kbd")), EOrvException);
}

TEST_F(KeyboardFiles, XmlFileRoundTripIsValidXml) {
    TOrv5250KeyboardMap map;
    TOrvKeyboard& builtIn = map.Keyboards().Items(0);
    const std::string path = m_folder.Path("standard.xml");
    builtIn.SaveToXmlFile(path);
    EXPECT_EQ(0, std::system(("xmllint --noout '" + path + "'").c_str()));

    TOrvKeyboard read(nullptr);
    read.LoadFromXmlFile(path);
    EXPECT_EQ("[Standard]", read.KeyboardName());
    EXPECT_EQ(builtIn.ID, read.ID);
    EXPECT_TRUE(Guid::Parse(read.ID).has_value());
    // SendToHost comes from the host-key names, and ProccessOnKeyUp from the flags.
    EXPECT_EQ(Describe(builtIn), Describe(read));
}

TEST_F(KeyboardFiles, XmlTextOfOneKeyboard) {
    TOrvKeyboards keyboards;
    TOrvKeyboard& keyboard = keyboards.Add();
    keyboard.SetKeyboardName("Mine");
    keyboard.ID = "{11111111-2222-3333-4444-555555555555}";
    keyboard.ProfileType = "3270";
    TOrvKeybFunction& reset = keyboard.Functions().Add();
    reset.SetAidKey("Reset");
    AddKeyMap(reset, false, false, true, false, false, false, 0, 0x13, false);
    EXPECT_EQ("<KeyboardMap Name=\"Mine\" Id=\"{11111111-2222-3333-4444-555555555555}\" Type=\"3270\">"
              "<KeyMap><FunctionKey AidKey=\"Reset\"/><MappedKey LShift=\"0\" RShift=\"0\" LControl=\"-1\" "
              "RControl=\"0\" LMenu=\"0\" RMenu=\"0\" NumLock=\"0\" ScanCode=\"19\"/></KeyMap></KeyboardMap>",
              keyboard.SaveToXmlText());
}

TEST_F(KeyboardFiles, XmlMappedKeyWithoutAttributesAndKeyboardWithoutId) {
    const auto node = GetKeyboardMap(ParseXmlDocument(
        "<KeyboardMap Name=\"Bare\"><KeyMap><FunctionKey AidKey=\"pf3\"/><MappedKey/>"
        "<MappedKey NumLock=\"true\" ScanCode=\"x\"/></KeyMap><KeyMap/></KeyboardMap>"));
    TOrvKeyboard keyboard(nullptr);
    keyboard.LoadFromXml(node);
    EXPECT_EQ((std::vector<std::string>{"pf3 host:00000000/0 00000011/0 ", ":"}), Describe(keyboard));
    ASSERT_TRUE(Guid::Parse(keyboard.ID).has_value());
    EXPECT_EQ(keyboard.ID, node.Id());
}

TEST_F(KeyboardFiles, XmlKeyboardWithoutNameAbortsSilently) {
    TOrvKeyboard keyboard(nullptr);
    EXPECT_THROW(keyboard.LoadFromXmlText("<KeyboardMap Id=\"{11111111-2222-3333-4444-555555555555}\"><KeyMap/></KeyboardMap>"),
                 EAbort);
    EXPECT_EQ(0u, keyboard.Functions().Count());
    EXPECT_THROW(keyboard.LoadFromXmlText("<KeyboardMaps/>"), EXmlBindingError);
}

TEST_F(KeyboardFiles, XmlMapOfBuiltInOnlyIsEmptyAndUserKeyboardsRoundTrip) {
    TOrv3270KeyboardMap map;
    EXPECT_EQ("<KeyboardMaps/>", map.SaveToXmlText());

    map.LoadFromXmlText("<KeyboardMaps><KeyboardMap Name=\"A\"><KeyMap><FunctionKey AidKey=\"Enter\"/>"
                        "<MappedKey ScanCode=\"28\"/></KeyMap></KeyboardMap><KeyboardMap Name=\"B\"/></KeyboardMaps>");
    ASSERT_EQ(3u, map.Keyboards().Count());
    EXPECT_EQ("3270", map.Keyboards().Items(1).ProfileType);
    const std::string text = map.SaveToXmlText();
    TOrv3270KeyboardMap again;
    again.LoadFromXmlText(text);
    ASSERT_EQ(3u, again.Keyboards().Count());
    EXPECT_EQ(Describe(map.Keyboards().Items(1)), Describe(again.Keyboards().Items(1)));
    EXPECT_EQ(map.Keyboards().Items(2).ID, again.Keyboards().Items(2).ID);
}

// A property name as the stream writes it: its length, then its characters.
std::string Name(const std::string& name) {
    return Hex(std::vector<std::uint8_t>{static_cast<std::uint8_t>(name.size())}) + " " + Hex(name);
}

std::string Text(const std::string& text) {
    return "06 " + Hex(std::vector<std::uint8_t>{static_cast<std::uint8_t>(text.size())}) + " " + Hex(text);
}

TEST_F(KeyboardFiles, BinaryGoldenBytes) {
    TOrv3270KeyboardMap map;
    TOrvKeyboard& keyboard = map.Keyboards().Add();
    keyboard.SetKeyboardName("K");
    keyboard.ID = "{11111111-2222-3333-4444-555555555555}";
    TOrvKeybFunction& enter = keyboard.Functions().Add();
    enter.SetAidKey("Enter");
    enter.SetSendToHost(true);
    AddKeyMap(enter, false, false, true, false, false, false, 0, 0x11C, false);
    TOrvKeyboard& disabled = map.Keyboards().Add();
    disabled.SetKeyboardName("Off");
    disabled.Enabled = false;
    map.SelectIndex(1);

    const std::string f = " 08 ", t = " 09 ";
    const std::string golden =
        "02 01 0E "
        "01 " + Name("ID") + " " + Text(keyboard.ID) + " " + Name("KeyboardName") + " " + Text("K") + " " +
        Name("Enabled") + t + Name("ReadOnly") + f + Name("Functions") + " 0E "
        "01 " + Name("FunctionName") + " " + Text("Enter") + " " + Name("AidKey") + " " + Text("Enter") + " " +
        Name("SendToHost") + t + Name("KeyMaps") + " 0E "
        "01 " + Name("LShift") + f + Name("RShift") + f + Name("LControl") + t + Name("RControl") + f +
        Name("LMenu") + f + Name("RMenu") + f + Name("NumLock") + f + Name("ScanCode") + " 03 1C 01 " +
        Name("ProccessOnKeyUp") + t + "00 "
        "00 "   // key maps
        "00 "   // function
        "00 "   // functions
        "00 "   // keyboard
        "00 "   // keyboards
        "02 01";
    MemoryStream stream;
    map.SaveBinary(stream);
    EXPECT_EQ(Hex(FromHex(golden)), Hex(stream.Bytes()));

    TOrv3270KeyboardMap read;
    MemoryStream in(stream.Bytes());
    read.LoadBinary(in);
    ASSERT_EQ(2u, read.Keyboards().Count());
    EXPECT_EQ(Describe(keyboard), Describe(read.Keyboards().Items(1)));
    EXPECT_EQ(keyboard.ID, read.Keyboards().Items(1).ID);
    EXPECT_EQ(1, read.Keyboards().SelIndex);
    EXPECT_EQ(stream.Size(), in.Position());
}

TEST_F(KeyboardFiles, BinaryOfBuiltInOnlyIsAnEmptyCollection) {
    TOrv5250KeyboardMap map;
    MemoryStream stream;
    map.SaveBinary(stream);
    EXPECT_EQ("02 01 0E 00 02 00", Hex(stream.Bytes()));
}

TEST_F(KeyboardFiles, BinaryPositionBeyondTheKeyboardsSelectsTheFirst) {
    TOrvKeyboards working;
    working.Add().SetKeyboardName("Only");
    working.SelIndex = 5;
    TOrv3270KeyboardMap map;
    FilerWriter writer;
    map.WriteToStream(writer, &working);
    TOrv3270KeyboardMap read;
    read.Keyboards().Select(0);
    FilerReader reader(writer.Bytes());
    read.ReadFromStream(reader);
    ASSERT_EQ(2u, read.Keyboards().Count());
    EXPECT_EQ(0, read.Keyboards().SelIndex);
    EXPECT_EQ("[Standard]", read.Keyboards().SelName);
}

TEST_F(KeyboardFiles, BinaryReaderRules) {
    // An index before the item, names in any case, a UTF-8 name.
    const std::string lenient = "02 01 0E 02 07 01 " + Name("keyboardname") + " 14 03 00 00 00 41 C3 A4 " +
                                Name("FUNCTIONS") + " 0E 00 00 00 04 00 00 00 00";
    TOrv3270KeyboardMap map;
    const auto lenientBytes = FromHex(lenient);
    FilerReader reader(lenientBytes);
    map.ReadFromStream(reader);
    ASSERT_EQ(2u, map.Keyboards().Count());
    EXPECT_EQ("A\xE4", map.Keyboards().Items(1).KeyboardName());

    const std::string unknown = "02 01 0E 01 " + Name("Colour") + " 08 00 00 02 00";
    const auto unknownBytes = FromHex(unknown);
    FilerReader bad(unknownBytes);
    EXPECT_THROW(map.ReadFromStream(bad), EReadError);
    const auto listBytes = FromHex("02 01 01 00 02 00");
    FilerReader notCollection(listBytes);
    EXPECT_THROW(map.ReadFromStream(notCollection), EReadError);
    // LoadBinary swallows the error, and a failed read changes nothing.
    MemoryStream cut(FromHex("02 01 0E 01 " + Name("ID")));
    EXPECT_NO_THROW(map.LoadBinary(cut));
    EXPECT_EQ(2u, map.Keyboards().Count());
}

TEST_F(KeyboardFiles, BinaryWriterByNameTakesThatKeyboardOnly) {
    TOrvKeyboards working;
    working.Add().SetKeyboardName("One");
    TOrvKeyboard& two = working.Add();
    two.SetKeyboardName("Two");
    two.ReadOnly = true;
    TOrv3270KeyboardMap map;
    FilerWriter writer;
    map.WriteToStream(writer, &working, "two");
    TOrvKeyboards read;
    FilerReader reader(writer.Bytes());
    ReadKeyboardStream(reader, read);
    ASSERT_EQ(1u, read.Count());
    EXPECT_EQ("Two", read.Items(0).KeyboardName());
    EXPECT_TRUE(read.Items(0).ReadOnly);
}

}  // namespace
}  // namespace orv
