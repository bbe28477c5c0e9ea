/*
 * Turns step texts into Step values and runs them against COM objects through IDispatch.
 * ParseSteps reads each text with a fresh StepParser over one growing set of names, so a step can
 * address only names made before it. StepRunner then keeps the named objects and their event
 * connections, walks each chain link by link and hands what is to be shown to a StepHost. Faults
 * travel as exceptions up to RunPrintingFailures, which reports them and returns 1. Objects have
 * to be added before a step addresses them, and connections end before objects are let go.
 */
#include "examples/ComSteps.h"
#include "platform/HexText.h"

#include <algorithm>
#include <cstdio>
#include <set>

#include "platform/com/Activation.h"
#include "platform/com/DispatchClient.h"
#include "platform/com/ErrorInfo.h"
#include "platform/com/EventSink.h"

namespace orv::examples {

using namespace orv::com;

namespace {

// The comparison is exact, so "Wait" can still be a name. Parse tests the same two spellings of
// wait, and Value takes true and false before it looks at names, so a name spelled like these
// could not be reached reliably.
constexpr std::string_view kReserved[] = {"wait", "WAIT", "true", "false"};

bool IsNameChar(char c, bool first) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || (!first && c >= '0' && c <= '9');
}

// Words of letters, digits and underscores joined by points, at least two of them.
bool LooksLikeProgId(std::string_view text) {
    // The search for a point comes first because it turns away an empty text, on which front() and
    // back() must not be called.
    if (text.find('.') == std::string_view::npos || text.front() == '.' || text.back() == '.' ||
        text.find("..") != std::string_view::npos)
        return false;
    // Passing false lets a part begin with a digit, so "Lib.Class.1" passes. A parenthesis or a
    // quote fails here, which makes Naming read the text as a chain.
    return std::all_of(text.begin(), text.end(), [](char c) { return c == '.' || IsNameChar(c, false); });
}

// A recursive descent parser for one step, used once. It holds a view of the text and a reference
// to the names, so both must outlive it. No blanks are skipped between parts.
class StepParser {
public:
    StepParser(std::string_view text, const std::set<std::string>& names, bool hasProgId)
        : m_text(text), m_names(names), m_hasProgId(hasProgId) {}

    Step Parse() {
        Step step;
        const std::string first = Word();
        // The first word and the character after it choose the form. A "wait" without a
        // parenthesis falls through to the last branch and is read as an ordinary member.
        if (!first.empty() && Peek(':')) {
            Naming(step, first);
        } else if ((first == "wait" || first == "WAIT") && Peek('(')) {
            Wait(step);
        } else {
            // Address has to see the first word again, since it may be either a named object or
            // the first member. The kind stays Call unless "=" follows the chain.
            m_pos = 0;
            step.chain = Address(step.target);
            if (Take('=')) {
                step.kind = Step::Kind::Put;
                step.assigned = Value();
            }
        }
        // Each form stops where its grammar ends, so leftovers show up here: with a PROGID given,
        // "A = 1" stops at the blank and fails at position 2.
        if (m_pos != m_text.size()) Fail("unexpected text", m_pos);
        return step;
    }

private:
    [[noreturn]] void Fail(const std::string& fault, std::size_t at) const { throw StepError(fault, at + 1, m_text); }
    bool Peek(char c) const { return m_pos < m_text.size() && m_text[m_pos] == c; }
    bool Take(char c) {
        if (!Peek(c)) return false;
        ++m_pos;
        return true;
    }
    bool Known(const std::string& name) const { return m_names.count(name) != 0; }

    // Gives an empty string, without failing, when the next character cannot start a name; the
    // callers decide whether that is a fault.
    std::string Word() {
        const std::size_t start = m_pos;
        while (m_pos < m_text.size() && IsNameChar(m_text[m_pos], m_pos == start)) ++m_pos;
        return std::string(m_text.substr(start, m_pos - start));
    }
    std::string Name() {
        std::string name = Word();
        if (name.empty()) Fail("a member name is expected", m_pos);
        return name;
    }

    void Naming(Step& step, const std::string& name) {
        // Steps over the colon that Parse only peeked at. The position in the next fault is
        // therefore one back, at the colon itself.
        ++m_pos;
        if (!Take('=')) Fail("\":=\" is expected", m_pos - 1);
        if (std::find(std::begin(kReserved), std::end(kReserved), name) != std::end(kReserved)) {
            Fail(name + " is a word of the steps, not a name", 0);
        }
        // Object returns the first entry with a matching name, so a second object under the same
        // name could never be addressed.
        if (Known(name)) Fail(name + " is already named", 0);
        step.name = name;
        const std::size_t right = m_pos;
        const std::string_view rest = m_text.substr(right);
        if (Peek('{')) {
            const auto clsid = Guid::Parse(rest);
            if (!clsid) Fail("a CLSID in braces is expected", right);
            step.kind = Step::Kind::Create;
            step.progId = std::string(rest);
            // The whole rest was taken as the class, so the position moves to the end to satisfy
            // the leftover check in Parse.
            m_pos = m_text.size();
            return;
        }
        const std::string head = Word();
        if (head.empty()) Fail("a ProgID, a {CLSID} or a member chain is expected", right);
        // The word was read only to choose between the forms; the rewind lets Address read it
        // again as the start of the chain.
        m_pos = right;
        // A known name wins over a ProgID: once m exists, "x:=m.Item" is a chain, while
        // "x:=Lib.Item" with Lib unknown creates an object.
        if (!Known(head) && LooksLikeProgId(rest)) {
            step.kind = Step::Kind::Create;
            step.progId = std::string(rest);
            m_pos = m_text.size();
            return;
        }
        step.kind = Step::Kind::Name;
        step.chain = Address(step.target);
    }

    void Wait(Step& step) {
        const std::size_t at = ++m_pos;
        const StepValue value = Value();
        // Value accepts every kind of value, so the kind is tested before the literal's type: a
        // text, a boolean or a named object is refused here, and a negative number just below.
        if (value.kind != StepValue::Kind::Literal || value.literal.Type() != VT_I4) {
            Fail("wait needs one integer, the milliseconds", at);
        }
        if (value.literal.I4() < 0) {
            Fail("wait needs 0 or more milliseconds, not " + std::to_string(value.literal.I4()), at);
        }
        if (!Take(')')) Fail("wait needs one integer, the milliseconds, then \")\"", m_pos);
        step.kind = Step::Kind::Wait;
        step.waitMs = value.literal.I4();
    }

    // A chain, its first word taken as the object it starts at when that is a name.
    std::vector<StepCall> Address(std::string& target) {
        const std::size_t at = m_pos;
        const std::string name = Name();
        // With m known, "m.Open(1)" gives target "m" and the chain Open(1). With m unknown, the
        // target stays empty and the chain is m, then Open(1). A known name with no member after
        // it is refused, so "y:=x" cannot make a second name for x.
        if (Known(name)) {
            if (!Take('.')) Fail(name + " names an object: a point and one of its members are expected", m_pos);
            target = name;
            return Chain();
        }
        if (!m_hasProgId) {
            Fail(name + " is no name made by an earlier step, and no PROGID was given for unnamed steps", at);
        }
        m_pos = at;
        return Chain();
    }

    // Name fails on an empty word, so a chain has at least one link. Run and Evaluate rely on this
    // when they call back() and subtract 1 from the size.
    std::vector<StepCall> Chain() {
        std::vector<StepCall> chain;
        do {
            StepCall call{Name(), {}};
            if (Take('(')) call.args = Arguments();
            chain.push_back(std::move(call));
        } while (Take('.'));
        return chain;
    }

    std::vector<StepValue> Arguments() {
        std::vector<StepValue> args;
        // "F()" and "F" both give an empty list. After a comma a value is required, so "F(1,)"
        // fails in Value.
        if (Take(')')) return args;
        do {
            args.push_back(Value());
        } while (Take(','));
        if (!Take(')')) Fail("\")\" is expected", m_pos);
        return args;
    }

    // The first character separates texts and integers from words, and true and false are tested
    // before names. A member value goes back through Chain and Arguments, so calls can nest, as in
    // "m.Open(n.Count)".
    StepValue Value() {
        StepValue value;
        const std::size_t at = m_pos;
        if (Take('"')) {
            value.literal = Text();
            return value;
        }
        if (Peek('-') || (m_pos < m_text.size() && m_text[m_pos] >= '0' && m_text[m_pos] <= '9')) {
            value.literal = Integer();
            return value;
        }
        const std::string word = Word();
        if (word == "true" || word == "false") {
            value.literal = Variant(word == "true");
            return value;
        }
        if (!Known(word)) Fail("a value (integer, true, false, \"text\" or a name made by an earlier step) is expected", at);
        value.name = word;
        value.kind = StepValue::Kind::Object;
        if (Take('.')) {
            value.kind = StepValue::Kind::Member;
            value.chain = Chain();
        }
        return value;
    }

    Variant Text() {
        // The opening quote is already consumed; its index is kept so that an unclosed text is
        // reported where it began.
        const std::size_t at = m_pos - 1;
        std::string text;
        while (m_pos < m_text.size()) {
            const char c = m_text[m_pos++];
            if (c == '"') return Variant(std::string_view(text));
            // The character after a backslash is taken literally, so a backslash and n give n, not
            // a line break. A backslash that ends the step is added as itself, and the text then
            // fails as unclosed.
            if (c == '\\' && m_pos < m_text.size()) {
                text += m_text[m_pos++];
                continue;
            }
            text += c;
        }
        Fail("a text is not closed", at);
    }

    Variant Integer() {
        const std::size_t start = m_pos;
        const bool negative = Take('-');
        long long value = 0;
        const std::size_t digits = m_pos;
        while (m_pos < m_text.size() && m_text[m_pos] >= '0' && m_text[m_pos] <= '9') {
            value = value * 10 + (m_text[m_pos++] - '0');
            // Testing after each digit keeps the long long far from overflow. The limit is one
            // above the largest 32-bit value because the sign is applied later: -2147483648 must
            // get through.
            if (value > 2147483648LL) Fail("an integer out of range", start);
        }
        if (m_pos == digits) Fail("digits are expected", m_pos);
        if (negative) value = -value;
        // Catches the one value the loop lets through but a positive int32 cannot hold: 2147483648
        // fails here, and 2147483647 passes.
        if (value > 2147483647LL) Fail("an integer out of range", start);
        return Variant(static_cast<std::int32_t>(value));
    }

    std::string_view m_text;
    const std::set<std::string>& m_names;
    bool m_hasProgId;
    std::size_t m_pos = 0;
};

std::string ShowBytes(const SAFEARRAY* array) {
    std::int32_t lower = 0;
    std::int32_t upper = 0;
    if (CheckByteArray(array) != S_OK || SafeArrayGetLBound(array, 1, &lower) != S_OK ||
        SafeArrayGetUBound(array, 1, &upper) != S_OK)
        return "(an unreadable byte array)";
    std::string line = "bytes " + std::to_string(lower) + ".." + std::to_string(upper);
    const std::vector<std::uint8_t> bytes = BytesOfArray(*array);
    return bytes.empty() ? line : line + " " + HexOfBytes(bytes);
}

std::string ShowText(std::string text) {
    // Each zero byte becomes two characters, a backslash and a 0, so the search goes on two places
    // further, behind what was just put in.
    for (std::size_t at = text.find('\0'); at != std::string::npos; at = text.find('\0', at + 2)) {
        text.replace(at, 1, "\\0");
    }
    return text;
}

// Gives null when the object offers no type information. Connect still attaches its sink then, and
// events print by number instead of by name.
ComPtr<ITypeLib> LibraryOf(const ComPtr<IDispatch>& object) {
    ComPtr<ITypeInfo> info;
    ComPtr<ITypeLib> library;
    if (object->GetTypeInfo(0, LOCALE_USER_DEFAULT, info.Out()) != S_OK || !info) return library;
    info->GetContainingTypeLib(library.Out(), nullptr);
    return library;
}

std::string MemberName(const ComPtr<ITypeInfo>& type, DISPID id) {
    BSTR name = nullptr;
    // GetDocumentation hands over a string the caller must free, so it is adopted. Without a type
    // or a name, id 5 prints as "event 5".
    if (type && type->GetDocumentation(id, &name, nullptr) == S_OK) return Bstr::Adopt(name).ToAnsi();
    return "event " + std::to_string(id);
}

std::string EventLine(const std::string& prefix, const ComPtr<ITypeInfo>& type, DISPID id, const DISPPARAMS& params) {
    std::string line = prefix + MemberName(type, id) + "(";
    // IDispatch passes arguments last first, so counting down restores the written order: with two
    // arguments, rgvarg[1] prints before rgvarg[0]. Using i - 1 keeps the unsigned counter from
    // wrapping below zero.
    for (std::uint32_t i = params.cArgs; i > 0; --i) {
        const Variant value = Variant::CopyOf(params.rgvarg[i - 1]);
        // The mask drops the by-reference flag, so a string passed by reference is quoted too; an
        // array of strings is not.
        const bool quoted = (value.Type() & VT_TYPEMASK) == VT_BSTR && !(value.Type() & VT_ARRAY);
        line += (i == params.cArgs ? "" : ", ") + std::string(quoted ? "\"" : "") + ShowValue(value) +
                (quoted ? "\"" : "");
    }
    return line + ")";
}

}  // namespace

StepError::StepError(const std::string& fault, std::size_t position, std::string_view step)
    : std::runtime_error(fault + " at position " + std::to_string(position) + " of step " + std::string(step)),
      m_position(position) {}

std::vector<Step> ParseSteps(std::span<const std::string> texts, bool hasProgId) {
    std::set<std::string> names;
    std::vector<Step> steps;
    steps.reserve(texts.size());
    for (const auto& text : texts) {
        steps.push_back(StepParser(text, names, hasProgId).Parse());
        // The name is added only after its own step is parsed, so a step cannot address the object
        // it is making.
        if (!steps.back().name.empty()) names.insert(steps.back().name);
    }
    return steps;
}

bool IsProgIdArgument(std::string_view argument) { return argument.find(":=") == std::string_view::npos; }

// Call this straight after the failed call, because later COM calls on the thread can replace the
// error information.
Failure FailureOf(HRESULT code) {
    ErrorParts parts = ErrorOfFailedCall(code);
    return {code, std::move(parts.source), std::move(parts.description)};
}

void Check(HRESULT code) {
    if (Failed(code)) throw FailureOf(code);
}

// Failure has no base class and needs its own handler, while StepError is a std::runtime_error and
// must be caught before std::exception. A failure with an empty source is printed with the
// program's name as its source.
int RunPrintingFailures(const char* program, const std::function<int()>& body) {
    const auto print = [program](const Failure& failure) {
        std::fprintf(stderr, "%s: error 0x%08X\n  source: %s\n  description: %s\n", program,
                     static_cast<unsigned>(failure.code), failure.source.empty() ? program : failure.source.c_str(),
                     failure.description.c_str());
    };
    try {
        return body();
    } catch (const Failure& failure) {
        print(failure);
    } catch (const StepError& error) {
        print({E_INVALIDARG, program, error.what()});
    } catch (const DispatchError& error) {
        print({error.Code(), error.Source(), error.what()});
    } catch (const OleError& error) {
        print({error.Code(), program, error.what()});
    } catch (const std::exception& error) {
        print({E_FAIL, program, error.what()});
    }
    return 1;
}

std::string ShowValue(const Variant& value) {
    Variant plain;
    // Follows a by-reference variant to its value, so the type tests below need no by-reference
    // cases.
    VariantCopyInd(plain.Out(), &value.Raw());
    if (plain.Type() == (VT_ARRAY | VT_UI1)) return ShowBytes(plain.Raw().parray);
    switch (plain.Type()) {
        case VT_EMPTY: return "";
        case VT_BOOL: return plain.Bool() ? "true" : "false";
        case VT_DISPATCH:
        case VT_UNKNOWN: return "(object)";
        case VT_BSTR: return ShowText(plain.Ansi());
        default: break;
    }
    // A type that has no text form makes the conversion throw; its type number is shown instead,
    // so that printing a result does not fail the step.
    try {
        return plain.ToAnsi();
    } catch (const OleError&) {
        return "(value of type " + std::to_string(plain.Type()) + ")";
    }
}

void StepHost::Print(const std::string& line) {
    // Writing by length does not stop at a zero byte, and the flush makes each line appear at once
    // even when the output is a pipe.
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void StepHost::Wait(std::int32_t milliseconds) { Check(PumpApartment(milliseconds)); }

void StepHost::Named(const std::string&, const std::string&, const ComPtr<IDispatch>&) {}

CLSID ClassNamed(const std::string& progId) {
    CLSID clsid;
    if (!progId.empty() && progId.front() == '{') {
        // The parser has already tested the braces of a step, but MakeUnnamed can bring a text
        // that never went through it.
        const auto parsed = Guid::Parse(progId);
        if (!parsed) throw Failure{E_INVALIDARG, "", "not a CLSID: " + progId};
        return *parsed;
    }
    Check(CLSIDFromProgID(progId, clsid));
    return clsid;
}

ComPtr<IDispatch> CreateObjectNamed(const std::string& progId) {
    ComPtr<IDispatch> object;
    // Asking for IDispatch at creation makes a class without it fail here, not at the first member
    // call.
    Check(CoCreateInstance(ClassNamed(progId), nullptr, IID_IDispatch, reinterpret_cast<void**>(object.Out())));
    return object;
}

void StepRunner::MakeUnnamed(const std::string& progId) { Add("", progId, CreateObjectNamed(progId)); }

void StepRunner::Run(const Step& step) {
    switch (step.kind) {
        case Step::Kind::Wait: m_host.Wait(step.waitMs); return;
        case Step::Kind::Create: Add(step.name, step.progId, CreateObjectNamed(step.progId)); return;
        // The empty progId tells the host that this object came from a chain and was not created
        // by the runner.
        case Step::Kind::Name: Add(step.name, "", Walk(Start(step.target), step.chain)); return;
        case Step::Kind::Call:
        case Step::Kind::Put: break;
    }
    const std::span<const StepCall> chain(step.chain);
    // All links but the last are walked to reach the object, and the last is the call or put
    // itself: "A.B(1).C=5" gets A, then B(1), then puts 5 to C. With a single link nothing is
    // walked.
    DispatchClient client(Walk(Start(step.target), chain.first(chain.size() - 1)));
    const StepCall& last = chain.back();
    if (step.kind == Step::Kind::Put) {
        client.PutArgs(last.name, Evaluate(step.assigned), Arguments(last));
        return;
    }
    if (const std::string shown = ShowValue(client.CallArgs(last.name, Arguments(last))); !shown.empty()) {
        m_host.Print(shown);
    }
}

// The sinks hold a plain pointer to this runner, so they are disconnected before the objects go.
// Popping from the back gives the last-to-first order, which clear() would not promise. A second
// call, as from the destructor after an explicit one, finds both lists empty.
void StepRunner::Release() {
    for (const auto& connection : m_connections) connection.point->Unadvise(connection.cookie);
    m_connections.clear();
    while (!m_objects.empty()) m_objects.pop_back();
}

ComPtr<IDispatch> StepRunner::Object(const std::string& name) const {
    for (const auto& named : m_objects) {
        if (named.name == name) return named.object;
    }
    return nullptr;
}

void StepRunner::Add(const std::string& name, const std::string& progId, ComPtr<IDispatch> object) {
    m_objects.push_back({name, object});
    // The host sees the object before its sinks are attached, so events raised while the host
    // handles it are not printed.
    m_host.Named(name, progId, object);
    if (m_events) Connect(object, name.empty() ? "" : name + ".");
}

namespace {

// The event interfaces other than `iid` that the object's class names: the class is the
// library's coclass whose default interface the object has.
std::vector<IID> FurtherSources(const ComPtr<ITypeLib>& library, const ComPtr<IDispatch>& object, const IID& iid) {
    std::vector<IID> further;
    ComPtr<ITypeInfo> own;
    TypeAttr ownAttr{};
    // The object's own interface GUID is the key for finding its class; without a library or type
    // information there is nothing to compare, and the list stays empty.
    if (!library || object->GetTypeInfo(0, LOCALE_USER_DEFAULT, own.Out()) != S_OK || own->GetTypeAttr(&ownAttr) != S_OK) {
        return further;
    }
    for (std::uint32_t i = 0; i < library->GetTypeInfoCount(); ++i) {
        ComPtr<ITypeInfo> type;
        TypeAttr attr{};
        if (library->GetTypeInfo(i, type.Out()) != S_OK || type->GetTypeAttr(&attr) != S_OK || attr.kind != TypeKind::Coclass) {
            continue;
        }
        // Sources are collected before it is known whether this is the right class, because the
        // matching interface may be listed after them. They are dropped with the loop pass when no
        // match turns up.
        std::vector<IID> sources;
        bool isTheClass = false;
        for (std::uint32_t n = 0; n < attr.implTypeCount; ++n) {
            ComPtr<ITypeInfo> implemented;
            TypeAttr implementedAttr{};
            std::int32_t flags = 0;
            if (type->GetImplType(n, implemented.Out(), &flags) != S_OK || implemented->GetTypeAttr(&implementedAttr) != S_OK) {
                continue;
            }
            if (flags & IMPLTYPEFLAG_FSOURCE) {
                // The sink already answers iid itself, so only the other event interfaces are
                // collected.
                if (implementedAttr.guid != iid) sources.push_back(implementedAttr.guid);
            } else if (implementedAttr.guid == ownAttr.guid) {
                isTheClass = true;
            }
        }
        if (isTheClass) return sources;
    }
    return further;
}

}  // namespace

// A printing sink on every event interface of the object; the sink of a point also answers
// the further event interfaces its class names, each printed by its own names.
void StepRunner::Connect(const ComPtr<IDispatch>& object, const std::string& prefix) {
    const auto container = object.As<IConnectionPointContainer>();
    // An object without connection points raises no events this way, which is not a failure.
    if (!container) return;
    const auto library = LibraryOf(object);
    ComPtr<IEnumConnectionPoints> points;
    Check(container->EnumConnectionPoints(points.Out()));
    IConnectionPoint* raw = nullptr;
    while (points->Next(1, &raw, nullptr) == S_OK) {
        // Next returns a pointer that already carries a reference; adopting it takes that
        // reference over instead of adding another.
        auto point = ComPtr<IConnectionPoint>::Adopt(raw);
        IID iid;
        Check(point->GetConnectionInterface(&iid));
        ComPtr<ITypeInfo> type;
        if (library) library->GetTypeInfoOfGuid(iid, type.Out());
        // Builds one handler per event interface, each with its own type for looking up names. The
        // prefix is copied because the handlers outlive this call, while the runner is held by
        // pointer and must outlive the connections.
        const auto printing = [this, prefix](const ComPtr<ITypeInfo>& named) {
            return [this, named, prefix](DISPID id, DISPPARAMS& params) {
                m_host.Print(EventLine(prefix, named, id, params));
                return S_OK;
            };
        };
        auto sink = New<EventSink>(std::vector<IID>{iid}, printing(type));
        for (const IID& further : FurtherSources(library, object, iid)) {
            ComPtr<ITypeInfo> furtherType;
            library->GetTypeInfoOfGuid(further, furtherType.Out());
            sink->Answer(further, ComPtr<IDispatch>(New<EventSink>(std::vector<IID>{further}, printing(furtherType))));
        }
        std::uint32_t cookie = 0;
        Check(point->Advise(sink.Get(), &cookie));
        // Recorded as soon as Advise succeeds, so that if a later point throws, Release still ends
        // the connections made so far.
        m_connections.push_back({point, cookie});
    }
}

// Turns a missing object into a failure, so callers can use the result without a null test.
ComPtr<IDispatch> StepRunner::Start(const std::string& target) const {
    ComPtr<IDispatch> object = Object(target);
    if (!object) throw Failure{E_INVALIDARG, "", "no object is named " + (target.empty() ? "on the command line" : target)};
    return object;
}

ComPtr<IDispatch> StepRunner::Walk(ComPtr<IDispatch> object, std::span<const StepCall> links) const {
    for (const StepCall& link : links) {
        // Each result replaces the object before it, and a link that answers a number or a text
        // stops the walk with the link's name. An empty span returns the starting object
        // unchanged.
        object = DispatchClient(object).CallArgs(link.name, Arguments(link)).Dispatch();
        if (!object) throw Failure{E_INVALIDARG, "", link.name + " did not return an object"};
    }
    return object;
}

std::vector<Variant> StepRunner::Arguments(const StepCall& call) const {
    std::vector<Variant> args;
    args.reserve(call.args.size());
    // Values are evaluated from left to right, and a member value calls its object here, before
    // the outer call is made.
    for (const StepValue& value : call.args) args.push_back(Evaluate(value));
    return args;
}

Variant StepRunner::Evaluate(const StepValue& value) const {
    switch (value.kind) {
        case StepValue::Kind::Literal: return value.literal;
        case StepValue::Kind::Object: return Variant(Start(value.name).Get());
        case StepValue::Kind::Member: break;
    }
    // Split as in Run, but the last result is returned as it is, so it may be of any type and not
    // only an object.
    const std::span<const StepCall> chain(value.chain);
    const StepCall& last = chain.back();
    return DispatchClient(Walk(Start(value.name), chain.first(chain.size() - 1))).CallArgs(last.name, Arguments(last));
}

}  // namespace orv::examples
