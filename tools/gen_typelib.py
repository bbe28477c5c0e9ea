#!/usr/bin/env python3
"""Writes the type information and the dispatch glue of a library from its description.

A description (*.tld) is line-oriented; '#' starts a comment line:

    library Name {GUID} MAJOR.MINOR "help"
    enum Name [{GUID}] "help"
      value = 0
    interface Name {GUID} dual [: Base] "help"
      <kind> <dispid> Member([ref ][opt ]Type Param[ = default], ...)[ : Type][ flag...][ "help"]
    dispinterface Name {GUID} "help"
      method <dispid> Event(Type Param, ...)
    coclass Name {GUID} "help"
      default Interface
      source DispInterface
      [source SecondDispInterface]

A second source line names a further event interface; the first stays the default one.
Kinds are method, propget, propput and propputref; flags hidden, nonbrowsable, restricted.
Types: I2 I4 R8 BSTR BOOL UI1 VARIANT DISPATCH UNKNOWN BYTES (a byte array), an enumeration
or an interface of the library. Every dual interface becomes an abstract C++ class with
typed members, so an object that lacks a described member does not compile.

usage: gen_typelib.py DESCRIPTION OUT_DIR --namespace NS
writes OUT_DIR/<library>.h and OUT_DIR/<library>.cpp
"""
import argparse
import pathlib
import re
import sys

MAX_PARAMS = 16  # CallFrame::kMaxParams

BASIC = {
    # type: (VT constant, C++ value type, C++ parameter type, frame getter)
    "I2": ("VT_I2", "std::int16_t", "std::int16_t", "I2"),
    "I4": ("VT_I4", "std::int32_t", "std::int32_t", "I4"),
    "R8": ("VT_R8", "double", "double", "R8"),
    "BSTR": ("VT_BSTR", "std::string", "const std::string&", "Ansi"),
    "BOOL": ("VT_BOOL", "bool", "bool", "Bool"),
    "UI1": ("VT_UI1", "std::uint8_t", "std::uint8_t", "UI1"),
    "VARIANT": ("VT_VARIANT", "orv::com::Variant", "const orv::com::Variant&", "Arg"),
    "DISPATCH": ("VT_DISPATCH", "orv::com::ComPtr<orv::com::IDispatch>",
                 "const orv::com::ComPtr<orv::com::IDispatch>&", "Dispatch"),
    "UNKNOWN": ("VT_UNKNOWN", "orv::com::ComPtr<orv::com::IUnknown>",
                "const orv::com::ComPtr<orv::com::IUnknown>&", "Unknown"),
    "BYTES": ("VT_ARRAY | orv::com::VT_UI1", "std::vector<std::uint8_t>", "const std::vector<std::uint8_t>&", "Bytes"),
}
KINDS = {"method": "Method", "propget": "PropertyGet", "propput": "PropertyPut", "propputref": "PropertyPutRef"}
KIND_ORDER = {"method": 1, "propget": 2, "propput": 4, "propputref": 8}
FLAGS = {"hidden": "kMemberHidden", "nonbrowsable": "kMemberNonBrowsable", "restricted": "kMemberRestricted"}

GUID = r"\{([0-9A-Fa-f]{8})-([0-9A-Fa-f]{4})-([0-9A-Fa-f]{4})-([0-9A-Fa-f]{4})-([0-9A-Fa-f]{12})\}"
HELP = r'(?:\s+"([^"]*)")?'
LIBRARY = re.compile(r"^library (\w+) " + GUID + r" (\d+)\.(\d+)" + HELP + "$")
ENUM = re.compile(r"^enum (\w+)(?: " + GUID + ")?" + HELP + "$")
VALUE = re.compile(r"^(\w+) = (-?\d+)$")
INTERFACE = re.compile(r"^interface (\w+) " + GUID + r" dual(?: : (\w+))?" + HELP + "$")
DISPINTERFACE = re.compile(r"^dispinterface (\w+) " + GUID + HELP + "$")
COCLASS = re.compile(r"^coclass (\w+) " + GUID + HELP + "$")
IMPLEMENTS = re.compile(r"^(default|source) (\w+)$")
MEMBER = re.compile(r"^(method|propget|propput|propputref) (-?\d+) (\w+)\(([^)]*)\)"
                    r"(?: : (\w+))?((?: (?:hidden|nonbrowsable|restricted))*)" + HELP + "$")
PARAM = re.compile(r"^(ref )?(opt )?(\w+) (\w+)(?: = (.+))?$")


class DescriptionError(Exception):
    pass


def guid_parts(match, first):
    return [match.group(first + i) for i in range(5)]


def parse(text):
    lib = None
    enums, interfaces, coclasses = [], [], []
    current = None
    for number, raw in enumerate(text.splitlines(), 1):
        line = raw.rstrip()
        if not line.strip() or line.lstrip().startswith("#"):
            continue
        indented = line.startswith("  ")
        line = line.strip()
        try:
            if not indented:
                current = parse_head(line, enums, interfaces, coclasses)
                if current["what"] == "library":
                    if lib:
                        raise DescriptionError("a second library line")
                    lib = current
                continue
            if current is None or current["what"] == "library":
                raise DescriptionError("an indented line outside a type")
            parse_item(line, current)
        except DescriptionError as error:
            raise DescriptionError(f"line {number}: {error}: {line}") from None
    if not lib:
        raise DescriptionError("no library line")
    resolve(enums, interfaces, coclasses)
    lib.update(enums=enums, interfaces=interfaces, coclasses=coclasses)
    return lib


def parse_head(line, enums, interfaces, coclasses):
    if m := LIBRARY.match(line):
        return {"what": "library", "name": m.group(1), "guid": guid_parts(m, 2),
                "major": int(m.group(7)), "minor": int(m.group(8)), "help": m.group(9) or ""}
    if m := ENUM.match(line):
        guid = guid_parts(m, 2) if m.group(2) else None
        enums.append({"what": "enum", "name": m.group(1), "guid": guid, "help": m.group(7) or "", "values": []})
        return enums[-1]
    if m := INTERFACE.match(line):
        interfaces.append({"what": "interface", "name": m.group(1), "guid": guid_parts(m, 2),
                           "base": m.group(7), "help": m.group(8) or "", "members": [], "dual": True})
        return interfaces[-1]
    if m := DISPINTERFACE.match(line):
        interfaces.append({"what": "interface", "name": m.group(1), "guid": guid_parts(m, 2),
                           "base": None, "help": m.group(7) or "", "members": [], "dual": False})
        return interfaces[-1]
    if m := COCLASS.match(line):
        coclasses.append({"what": "coclass", "name": m.group(1), "guid": guid_parts(m, 2),
                          "help": m.group(7) or "", "default": None, "source": None, "source2": None})
        return coclasses[-1]
    raise DescriptionError("not a library, enum, interface, dispinterface or coclass line")


def parse_item(line, current):
    if current["what"] == "enum":
        m = VALUE.match(line)
        if not m:
            raise DescriptionError("not an enumeration value")
        current["values"].append((m.group(1), int(m.group(2))))
    elif current["what"] == "coclass":
        m = IMPLEMENTS.match(line)
        role = m.group(1) if m else None
        if role == "source" and current["source"]:
            role = "source2"
        if not m or current[role]:
            raise DescriptionError("not one default and at most two source interfaces")
        current[role] = m.group(2)
    else:
        current["members"].append(parse_member(line))


def parse_member(line):
    m = MEMBER.match(line)
    if not m:
        raise DescriptionError("not a member")
    params = [parse_param(p.strip()) for p in m.group(4).split(",")] if m.group(4).strip() else []
    if len(params) > MAX_PARAMS:
        raise DescriptionError(f"more than {MAX_PARAMS} parameters")
    kind = m.group(1)
    if kind in ("propput", "propputref") and (not params or m.group(5)):
        raise DescriptionError("a put takes its value as the last parameter and gives no result")
    return {"kind": kind, "id": int(m.group(2)), "name": m.group(3), "params": params,
            "result": m.group(5), "flags": m.group(6).split(), "help": m.group(7) or ""}


def parse_param(text):
    m = PARAM.match(text)
    if not m:
        raise DescriptionError(f"not a parameter: {text}")
    default = m.group(5)
    if default is not None and not m.group(2):
        raise DescriptionError("a default needs opt")
    return {"ref": bool(m.group(1)), "opt": bool(m.group(2)), "type": m.group(3), "name": m.group(4),
            "default": default}


def resolve(enums, interfaces, coclasses):
    enum_names = {e["name"] for e in enums}
    by_name = {i["name"]: i for i in interfaces}
    seen = set()
    for interface in interfaces:
        if interface["base"] and interface["base"] not in seen:
            raise DescriptionError(f"{interface['name']}: base {interface['base']} is not described before it")
        seen.add(interface["name"])
        for member in interface["members"]:
            for t in [p["type"] for p in member["params"]] + ([member["result"]] if member["result"] else []):
                if t not in BASIC and t not in enum_names and t not in by_name:
                    raise DescriptionError(f"{interface['name']}.{member['name']}: unknown type {t}")
    for coclass in coclasses:
        for role in ("default", "source", "source2"):
            if coclass[role] and coclass[role] not in by_name:
                raise DescriptionError(f"{coclass['name']}: unknown interface {coclass[role]}")
    return by_name


class Types:
    def __init__(self, lib):
        self.enums = {e["name"] for e in lib["enums"]}
        self.interfaces = {i["name"] for i in lib["interfaces"]}

    def vt(self, t):
        if t in BASIC:
            return BASIC[t][0]
        if t in self.enums:
            return "VT_USERDEFINED"
        return "VT_DISPATCH"

    def type_name(self, t):
        return f'"{t}"' if t not in BASIC else "nullptr"

    def value(self, t):
        if t in BASIC:
            return BASIC[t][1]
        if t in self.enums:
            return t
        return BASIC["DISPATCH"][1]

    def param(self, p):
        t = p["type"]
        if p["ref"]:
            return ("orv::com::Variant" if t == "VARIANT" else self.value(t)) + "&"
        if t in BASIC:
            return BASIC[t][2]
        if t in self.enums:
            return t
        return BASIC["DISPATCH"][2]

    def read(self, t, index):
        if t in self.enums:
            return f"static_cast<{t}>(frame.I4({index}))"
        getter = BASIC[t][3] if t in BASIC else "Dispatch"
        return f"frame.{getter}({index})"


def guid_init(parts):
    d4 = parts[3] + parts[4]
    bytes_ = ", ".join(f"0x{d4[i:i + 2].upper()}" for i in range(0, 16, 2))
    return f"orv::com::MakeGuid(0x{parts[0].upper()}, 0x{parts[1].upper()}, 0x{parts[2].upper()}, {bytes_})"


# Members of IUnknown and IDispatch: a described method of the same name would hide them in
# the C++ class, so its C++ name gets a suffix (the described name stays as it is).
OBJECT_MEMBERS = {"QueryInterface", "AddRef", "Release", "GetTypeInfoCount", "GetTypeInfo", "GetIDsOfNames", "Invoke"}


def cpp_name(member):
    name = member["name"].lstrip("_")
    if member["kind"] == "method" and name in OBJECT_MEMBERS:
        name += "Member"
    return {"method": name, "propget": "Get" + name, "propput": "Set" + name,
            "propputref": "SetRef" + name}[member["kind"]]


def declaration(types, member):
    params = member["params"]
    result = types.value(member["result"]) if member["result"] else "void"
    args = ", ".join(f"{types.param(p)} {p['name'][0].lower() + p['name'][1:]}" for p in params)
    return f"virtual {result} {cpp_name(member)}({args}) = 0;"


def default_init(types, p):
    d = p["default"]
    if d is None:
        return "{}"
    if d.startswith('"'):
        return f"{{orv::com::VT_BSTR, 0, 0, {d}}}"
    if d in ("True", "False"):
        return f"{{orv::com::VT_BOOL, {-1 if d == 'True' else 0}, 0, nullptr}}"
    if re.fullmatch(r"-?\d+", d):
        return f"{{orv::com::VT_I4, {int(d)}, 0, nullptr}}"
    if re.fullmatch(r"-?\d+\.\d+(?:E[+-]\d+)?", d):
        return f"{{orv::com::VT_R8, 0, {d}, nullptr}}"
    raise DescriptionError(f"default {d} is not a number, Boolean or text")


def header(lib, ns, source_name):
    types = Types(lib)
    out = [f"// Generated by tools/gen_typelib.py from {source_name}; do not edit.",
           "#pragma once", "#include <cstdint>", "#include <string>", "#include <vector>", "",
           '#include "platform/com/Dispatch.h"', '#include "platform/com/Variant.h"', "",
           f"namespace {ns} {{", "",
           f"const orv::com::TypeLibDesc& {lib['name']}Library();"]
    for e in lib["enums"]:
        out += ["", f"enum {e['name']} : std::int32_t {{"]
        out += [f"    {n} = {v}," for n, v in e["values"]]
        out.append("};")
    for i in lib["interfaces"]:
        if not i["dual"]:
            out += ["", f"const orv::com::InterfaceDesc& {i['name']}Desc();"]
            continue
        base = i["base"] or "orv::com::IDispatch"
        out += ["", f"class {i['name']} : public {base} {{", "public:",
                f"    static constexpr orv::com::IID kIid = {guid_init(i['guid'])};",
                f"    using Base = {base};",
                "    static const orv::com::InterfaceDesc& Desc();",
                f"    static const orv::com::TypeLibDesc& Library() {{ return {lib['name']}Library(); }}", ""]
        out += [f"    {declaration(types, m)}" for m in i["members"]]
        out += ["", "protected:", f"    ~{i['name']}() = default;", "};"]
    for c in lib["coclasses"]:
        out += ["", f"const orv::com::CoclassDesc& {c['name']}Coclass();"]
    out += ["", f"}}  // namespace {ns}", ""]
    return "\n".join(out)


def thunk(types, interface, index, member):
    # A member without arguments or result leaves the frame unused.
    frame = " frame" if member["params"] or member["result"] else ""
    lines = [f"void Thunk_{interface['name']}_{index}(orv::com::IDispatch* self, orv::com::CallFrame&{frame}) {{",
             f"    auto* object = static_cast<{interface['name']}*>(self);"]
    args = []
    for n, p in enumerate(member["params"]):
        if p["ref"] and p["type"] == "VARIANT":
            args.append(f"frame.Arg({n})")
        elif p["ref"]:
            lines.append(f"    auto arg{n} = {types.read(p['type'], n)};")
            args.append(f"arg{n}")
        else:
            args.append(types.read(p["type"], n))
    call = f"object->{cpp_name(member)}({', '.join(args)})"
    lines.append(f"    frame.SetResult({call});" if member["result"] else f"    {call};")
    for n, p in enumerate(member["params"]):
        if p["ref"] and p["type"] != "VARIANT":
            lines.append(f"    frame.Put({n}, arg{n});")
    lines.append("}")
    return lines


def interface_tables(types, interface):
    if not interface["members"]:
        raise DescriptionError(f"{interface['name']} has no members")
    name = interface["name"]
    members = interface["members"]
    out = []
    if interface["dual"]:
        for index, member in enumerate(members):
            out += thunk(types, interface, index, member) + [""]
    for index, member in enumerate(members):
        if not member["params"]:
            continue
        out.append(f"constexpr orv::com::ParamDesc k{name}Params{index}[] = {{")
        for p in member["params"]:
            flags = " | ".join(f for f, on in (("orv::com::kParamOptional", p["opt"]),
                                                ("orv::com::kParamByRef", p["ref"]),
                                                ("orv::com::kParamHasDefault", p["default"] is not None)) if on) or "0"
            out.append(f'    {{"{p["name"]}", orv::com::{types.vt(p["type"])}, {types.type_name(p["type"])}, '
                       f"{flags}, {default_init(types, p)}}},")
        out += ["};", ""]
    out.append(f"constexpr orv::com::MemberDesc k{name}Members[] = {{")
    for index, m in enumerate(members):
        params = f"k{name}Params{index}" if m["params"] else "nullptr"
        result = types.vt(m["result"]) if m["result"] else "VT_VOID"
        result_name = types.type_name(m["result"]) if m["result"] else "nullptr"
        flags = " | ".join(f"orv::com::{FLAGS[f]}" for f in m["flags"]) or "0"
        thunk_name = f"Thunk_{name}_{index}" if interface["dual"] else "nullptr"
        out.append(f'    {{{m["id"]}, "{m["name"]}", orv::com::InvokeKind::{KINDS[m["kind"]]}, {params}, '
                   f'{len(m["params"])}, orv::com::{result}, {result_name}, {flags}, "{m["help"]}", {thunk_name}}},')
    out += ["};", ""]
    names = sorted(range(len(members)), key=lambda k: (members[k]["name"].upper(), k))
    out.append(f"constexpr orv::com::NameIndexEntry k{name}Names[] = {{")
    out += [f'    {{"{members[k]["name"].upper()}", {k}}},' for k in names]
    out += ["};", ""]
    order = sorted(range(len(members)), key=lambda k: (members[k]["id"], KIND_ORDER[members[k]["kind"]], k))
    out.append(f"constexpr std::uint16_t k{name}ByDispatch[] = {{{', '.join(str(k) for k in order)}}};")
    out.append("")
    base = f"&k{interface['base']}Interface" if interface["base"] else "nullptr"
    flags = "orv::com::kInterfaceDual" if interface["dual"] else "orv::com::kInterfaceDispatchOnly"
    out += [f"constexpr orv::com::InterfaceDesc k{name}Interface = {{",
            f'    "{name}", {guid_init(interface["guid"])}, "{interface["help"]}", {base}, {flags},',
            f"    k{name}Members, {len(members)}, k{name}Names, k{name}ByDispatch}};", ""]
    return out


def source(lib, ns, source_name):
    types = Types(lib)
    name = lib["name"]
    out = [f"// Generated by tools/gen_typelib.py from {source_name}; do not edit.",
           f'#include "{name}.h"', "", '#include "platform/com/CallFrame.h"', "",
           f"namespace {ns} {{", "namespace {", ""]
    for i in lib["interfaces"]:
        out += interface_tables(types, i)
    for e in lib["enums"]:
        out.append(f"constexpr orv::com::EnumValueDesc k{e['name']}Values[] = {{")
        out += [f'    {{"{n}", {v}}},' for n, v in e["values"]]
        # An enumeration without a GUID leaves it null, as its table had it before GUIDs.
        guid = f", {guid_init(e['guid'])}" if e["guid"] else ""
        out += ["};", f'constexpr orv::com::EnumDesc k{e["name"]}Enum = {{"{e["name"]}", "{e["help"]}", '
                f'k{e["name"]}Values, {len(e["values"])}{guid}}};', ""]
    for c in lib["coclasses"]:
        source_iface = f"&k{c['source']}Interface" if c["source"] else "nullptr"
        second = f", &k{c['source2']}Interface" if c["source2"] else ""
        out += [f"constexpr orv::com::CoclassDesc k{c['name']}Class = {{",
                f'    "{c["name"]}", {guid_init(c["guid"])}, "{c["help"]}", &k{c["default"]}Interface, '
                f'{source_iface}, "{name}.{c["name"]}"{second}}};', ""]
    for kind, items, suffix, ctype in (("enums", lib["enums"], "Enum", "EnumDesc"),
                                       ("interfaces", lib["interfaces"], "Interface", "InterfaceDesc"),
                                       ("coclasses", lib["coclasses"], "Class", "CoclassDesc")):
        if items:
            out.append(f"constexpr const orv::com::{ctype}* k{kind.capitalize()}[] = {{"
                       + ", ".join(f"&k{x['name']}{suffix}" for x in items) + "};")
    out.append("")
    counts = []
    for kind, items in (("Enums", lib["enums"]), ("Interfaces", lib["interfaces"]), ("Coclasses", lib["coclasses"])):
        counts.append(f"k{kind}, {len(items)}" if items else "nullptr, 0")
    out += [f"constexpr orv::com::TypeLibDesc kLibrary = {{",
            f'    "{name}", {guid_init(lib["guid"])}, {lib["major"]}, {lib["minor"]}, "{lib["help"]}",',
            f"    {counts[0]}, {counts[1]}, {counts[2]}}};", "",
            "// Found by DllGetTypeLib while this module is loaded.",
            "struct Registration {",
            "    Registration() { orv::com::RegisterTypeLib(kLibrary); }",
            "    ~Registration() { orv::com::UnregisterTypeLib(kLibrary); }",
            "} registration;", "", "}  // namespace", "",
            f"const orv::com::TypeLibDesc& {name}Library() {{ return kLibrary; }}"]
    for i in lib["interfaces"]:
        if i["dual"]:
            out.append(f"const orv::com::InterfaceDesc& {i['name']}::Desc() {{ return k{i['name']}Interface; }}")
        else:
            out.append(f"const orv::com::InterfaceDesc& {i['name']}Desc() {{ return k{i['name']}Interface; }}")
    for c in lib["coclasses"]:
        out.append(f"const orv::com::CoclassDesc& {c['name']}Coclass() {{ return k{c['name']}Class; }}")
    out += ["", f"}}  // namespace {ns}", ""]
    return "\n".join(out)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("description")
    parser.add_argument("out_dir")
    parser.add_argument("--namespace", required=True)
    args = parser.parse_args()
    path = pathlib.Path(args.description)
    try:
        lib = parse(path.read_text(encoding="ascii"))
        h = header(lib, args.namespace, path.name)
        cpp = source(lib, args.namespace, path.name)
    except DescriptionError as error:
        print(f"gen_typelib: {path}: {error}", file=sys.stderr)
        return 1
    out = pathlib.Path(args.out_dir)
    out.mkdir(parents=True, exist_ok=True)
    for suffix, text in ((".h", h), (".cpp", cpp)):
        (out / (lib["name"] + suffix)).write_text(text, encoding="ascii")
    return 0


if __name__ == "__main__":
    sys.exit(main())
