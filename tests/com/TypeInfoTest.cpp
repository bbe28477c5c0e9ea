#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "ComTestBase.h"
#include "DescText.h"
#include "SmallLib.h"
#include "ToyObject.h"
#include "platform/com/Dispatch.h"
#include "platform/com/VariantConvert.h"

using namespace orv;
using namespace orv::com;

namespace {

using orv::com::test::TypeText;

class TypeInfoTest : public ComTest {};

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in) << path;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The description as the generator reads it: no comment lines.
std::string DescriptionLines(const std::string& path) {
    std::istringstream in(ReadFile(path));
    std::string out;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line[0] != '#') out += line + "\n";
    }
    return out;
}

std::string Name(ITypeInfo& info) {
    BSTR name = nullptr;
    EXPECT_EQ(info.GetDocumentation(DISPID_UNKNOWN, &name, nullptr), S_OK);
    const std::string text = AnsiFromBstr(name);
    SysFreeString(name);
    return text;
}

std::string Help(const char* help) { return help && *help ? std::string(" \"") + help + "\"" : ""; }

std::string DefaultText(const DefaultDesc& value) {
    switch (value.type) {
    case VT_BOOL: return value.i ? "True" : "False";
    case VT_R8: return FormatReal(value.r);
    case VT_BSTR: return std::string("\"") + value.s + "\"";
    default: return std::to_string(value.i);
    }
}

std::string MemberText(const MemberDesc& member) {
    static const char* const kKinds[] = {"", "method", "propget", "", "propput", "", "", "", "propputref"};
    std::string text = std::string("  ") + kKinds[static_cast<int>(member.kind)] + " " + std::to_string(member.id) +
                       " " + member.name + "(";
    for (std::uint16_t i = 0; i < member.paramCount; ++i) {
        const ParamDesc& p = member.params[i];
        if (i) text += ", ";
        if (p.flags & kParamByRef) text += "ref ";
        if (p.flags & kParamOptional) text += "opt ";
        text += TypeText(p.type, p.typeName) + " " + p.name;
        if (p.flags & kParamHasDefault) text += " = " + DefaultText(p.defaultValue);
    }
    text += ")";
    if (member.result != VT_VOID) text += " : " + TypeText(member.result, member.resultTypeName);
    if (member.flags & kMemberHidden) text += " hidden";
    if (member.flags & kMemberNonBrowsable) text += " nonbrowsable";
    if (member.flags & kMemberRestricted) text += " restricted";
    return text + Help(member.help) + "\n";
}

std::string TypeText(ITypeInfo& info, const char* help) {
    TypeAttr attr{};
    EXPECT_EQ(info.GetTypeAttr(&attr), S_OK);
    std::string text;
    const std::string name = Name(info);
    switch (attr.kind) {
    case TypeKind::Enum:
        text = "enum " + name + (attr.guid == Guid{} ? "" : " " + attr.guid.ToString()) + Help(help) + "\n";
        for (std::uint32_t i = 0; i < attr.varCount; ++i) {
            const EnumValueDesc* value = nullptr;
            EXPECT_EQ(info.GetVarDesc(i, &value), S_OK);
            text += std::string("  ") + value->name + " = " + std::to_string(value->value) + "\n";
        }
        return text;
    case TypeKind::Interface:
    case TypeKind::DispInterface: {
        const bool dual = attr.kind == TypeKind::Interface;
        text = (dual ? "interface " : "dispinterface ") + name + " " + attr.guid.ToString() + (dual ? " dual" : "");
        ComPtr<ITypeInfo> base;
        if (info.GetImplType(0, base.Out(), nullptr) == S_OK) text += " : " + Name(*base);
        text += Help(help) + "\n";
        for (std::uint32_t i = 0; i < attr.funcCount; ++i) {
            const MemberDesc* member = nullptr;
            EXPECT_EQ(info.GetFuncDesc(i, &member), S_OK);
            text += MemberText(*member);
        }
        return text;
    }
    case TypeKind::Coclass:
        text = "coclass " + name + " " + attr.guid.ToString() + Help(help) + "\n";
        for (std::uint32_t i = 0; i < attr.implTypeCount; ++i) {
            ComPtr<ITypeInfo> implemented;
            std::int32_t flags = 0;
            EXPECT_EQ(info.GetImplType(i, implemented.Out(), &flags), S_OK);
            text += std::string((flags & IMPLTYPEFLAG_FSOURCE) ? "  source " : "  default ") + Name(*implemented) + "\n";
        }
        return text;
    }
    return text;
}

// The library written back in its description's format, from what ITypeLib and ITypeInfo tell.
std::string DescribeThroughTypeInfo(ITypeLib& library) {
    Guid libid;
    std::uint16_t major = 0;
    std::uint16_t minor = 0;
    EXPECT_EQ(library.GetLibAttr(&libid, &major, &minor), S_OK);
    BSTR name = nullptr;
    BSTR help = nullptr;
    EXPECT_EQ(library.GetDocumentation(-1, &name, &help), S_OK);
    std::string text = "library " + AnsiFromBstr(name) + " " + libid.ToString() + " " + std::to_string(major) + "." +
                       std::to_string(minor) + Help(AnsiFromBstr(help).c_str()) + "\n";
    SysFreeString(name);
    SysFreeString(help);
    for (std::uint32_t i = 0; i < library.GetTypeInfoCount(); ++i) {
        ComPtr<ITypeInfo> info;
        EXPECT_EQ(library.GetTypeInfo(i, info.Out()), S_OK);
        BSTR typeHelp = nullptr;
        EXPECT_EQ(info->GetDocumentation(DISPID_UNKNOWN, nullptr, &typeHelp), S_OK);
        text += TypeText(*info, AnsiFromBstr(typeHelp).c_str());
        SysFreeString(typeHelp);
    }
    return text;
}

TEST_F(TypeInfoTest, TheGeneratorWritesTheGoldenOutputForASmallDescription) {
    for (const char* file : {"SmallLib.h", "SmallLib.cpp"}) {
        SCOPED_TRACE(file);
        EXPECT_EQ(ReadFile(std::string(ORV_TYPELIB_OUT) + "/" + file),
                  ReadFile(std::string(ORV_TEST_DATA_DIR) + "/typelib/golden/" + file));
    }
}

TEST_F(TypeInfoTest, TypeInformationReadsBackEachDescriptionExactly) {
    struct Case {
        const char* file;
        const TypeLibDesc& library;
    };
    const Case cases[] = {{"ToyLib.tld", toy::ToyLibLibrary()}, {"SmallLib.tld", small::SmallLibLibrary()}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        ComPtr<ITypeLib> library;
        ASSERT_EQ(DllGetTypeLib(&c.library.libid, c.library.major, c.library.minor, library.Out()), S_OK);
        EXPECT_EQ(DescribeThroughTypeInfo(*library),
                  DescriptionLines(std::string(ORV_TEST_DATA_DIR) + "/typelib/" + c.file));
    }
}

TEST_F(TypeInfoTest, LibrariesAreFoundByIdentifierAndCompatibleVersion) {
    const Guid libid = toy::ToyLibLibrary().libid;
    ComPtr<ITypeLib> library;
    EXPECT_EQ(DllGetTypeLib(&libid, 1, 0, library.Out()), S_OK) << "an older minor version is served";
    EXPECT_EQ(DllGetTypeLib(&libid, 1, 3, library.Out()), TYPE_E_LIBNOTREGISTERED);
    EXPECT_EQ(DllGetTypeLib(&libid, 2, 0, library.Out()), TYPE_E_LIBNOTREGISTERED);
    const Guid other = Guid::Create();
    EXPECT_EQ(DllGetTypeLib(&other, 1, 0, library.Out()), TYPE_E_LIBNOTREGISTERED);
    EXPECT_EQ(HResultText(TYPE_E_LIBNOTREGISTERED), "Library not registered");
}

TEST_F(TypeInfoTest, AnObjectGivesTheTypeInformationOfItsInterface) {
    auto toyObject = New<toy::Toy>();
    std::uint32_t count = 0;
    ASSERT_EQ(toyObject->GetTypeInfoCount(&count), S_OK);
    EXPECT_EQ(count, 1u);
    ComPtr<ITypeInfo> info;
    ASSERT_EQ(toyObject->GetTypeInfo(0, 0, info.Out()), S_OK);
    TypeAttr attr{};
    ASSERT_EQ(info->GetTypeAttr(&attr), S_OK);
    EXPECT_EQ(attr.guid, toy::IToy::kIid);
    EXPECT_EQ(attr.flags & kInterfaceDual, kInterfaceDual);
    const Bstr name("COUNT");
    const OLECHAR* names[] = {name.Get()};
    DISPID id = 0;
    ASSERT_EQ(info->GetIDsOfNames(names, 1, &id), S_OK);
    EXPECT_EQ(id, 3);
    BSTR help = nullptr;
    ASSERT_EQ(info->GetDocumentation(20, nullptr, &help), S_OK) << "a member of the base";
    EXPECT_EQ(AnsiFromBstr(help), "Answers 1");
    SysFreeString(help);
    ComPtr<ITypeLib> library;
    std::uint32_t index = 0;
    ASSERT_EQ(info->GetContainingTypeLib(library.Out(), &index), S_OK);
    EXPECT_EQ(index, 2u) << "after the one enumeration and the base";
    EXPECT_EQ(toyObject->GetTypeInfo(1, 0, info.Out()), DISP_E_BADINDEX);
}

TEST_F(TypeInfoTest, TypeInformationOfANameOnlyNamesIt) {
    const ComPtr<ITypeInfo> info = MakeNamedTypeInfo("Dictionary");
    ASSERT_TRUE(info);
    BSTR name = nullptr;
    BSTR help = nullptr;
    ASSERT_EQ(info->GetDocumentation(DISPID_UNKNOWN, &name, &help), S_OK);
    EXPECT_EQ(AnsiFromBstr(name), "Dictionary");
    EXPECT_EQ(AnsiFromBstr(help), "");
    SysFreeString(name);
    SysFreeString(help);
    EXPECT_EQ(info->GetDocumentation(0, &name, nullptr), TYPE_E_ELEMENTNOTFOUND);
    const MemberDesc* member = reinterpret_cast<const MemberDesc*>(1);
    EXPECT_EQ(info->GetFuncDesc(0, &member), TYPE_E_ELEMENTNOTFOUND);
    EXPECT_EQ(member, nullptr);
    ITypeLib* library = reinterpret_cast<ITypeLib*>(1);
    EXPECT_EQ(info->GetContainingTypeLib(&library, nullptr), TYPE_E_ELEMENTNOTFOUND);
    EXPECT_EQ(library, nullptr);
}

TEST_F(TypeInfoTest, TypeInformationOfANameListsTheMembersItIsGiven) {
    MemberDesc members[2]{};
    members[0].id = 7;
    members[0].kind = InvokeKind::Method;
    members[1].id = 8;
    members[1].kind = InvokeKind::PropertyGet;
    const ComPtr<ITypeInfo> info = MakeNamedTypeInfo("Dictionary", members);
    TypeAttr attr{};
    ASSERT_EQ(info->GetTypeAttr(&attr), S_OK);
    EXPECT_EQ(attr.funcCount, 2);
    const MemberDesc* member = nullptr;
    ASSERT_EQ(info->GetFuncDesc(1, &member), S_OK);
    EXPECT_EQ(member, &members[1]);
    EXPECT_EQ(info->GetFuncDesc(2, &member), TYPE_E_ELEMENTNOTFOUND);
    EXPECT_EQ(member, nullptr);
}

}  // namespace
