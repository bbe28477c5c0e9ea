#pragma once
// The steps orvcom and comhost run against objects by name: parsed all before the first runs,
// so a malformed step costs nothing, then run in order by StepRunner. The object runtime
// only, never a class of the engine.
//
//   Member  Member(ARG,...)  A.B(ARG).C    get or call on the command line's object; prints
//   Member=VALUE  A.B(ARG)=VALUE           put (an indexed put with arguments)
//   NAME.Member...                         the same on the object NAME
//   NAME:=PROGID  NAME:={CLSID}            makes an object and names it
//   NAME:=CHAIN                            names the object a chain answers: x:=m.Open(1,"A")
//   wait(MS)                               runs the events that come for MS milliseconds
//
// A NAME is a word made by an earlier step (letter case counts; wait, true and false are no
// names). The right side of := is a chain when its first word is a name; otherwise a CLSID
// when in braces, a ProgID when it is words joined by points with no parenthesis, and any
// other text a chain on the command line's object (write Sub().Member to chain plain gets
// from it). A VALUE is an integer, true, false, "text" (a backslash takes the next character
// as it is), a NAME (the object itself, VT_DISPATCH) or NAME.CHAIN (what the chain answers).
//
// Printing: a result on a line of its own, nothing for none; true/false; (object); a text
// whole, each zero byte in it as \0; a byte array as "bytes L..U" and its bytes in
// upper-case hexadecimal with no spaces ("bytes 1..3 0A1BFF", "bytes 1..0" when empty).
// Events print as NAME.Event(args) for named objects, Event(args) for the command line's.
#include <cstdint>
#include <functional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/ConnectionPoint.h"
#include "platform/com/Dispatch.h"
#include "platform/com/Variant.h"

namespace orv::examples {

struct StepValue;

struct StepCall {
    std::string name;
    std::vector<StepValue> args;
};

struct StepValue {
    enum class Kind { Literal, Object, Member };
    Kind kind = Kind::Literal;
    com::Variant literal;
    std::string name;              // Object, Member: the named object
    std::vector<StepCall> chain;  // Member: what is asked of it
};

struct Step {
    enum class Kind { Call, Put, Wait, Create, Name };
    Kind kind = Kind::Call;
    std::string name;             // Create, Name: the name the step makes
    std::string progId;           // Create: a ProgID or a CLSID in braces
    std::string target;           // the named object the chain starts at; empty: the command line's
    std::vector<StepCall> chain;  // Call, Put, Name
    StepValue assigned;           // Put
    std::int32_t waitMs = 0;      // Wait
};

// A malformed step; the message names the fault, its position (1 = the first character) and
// the step.
class StepError : public std::runtime_error {
public:
    StepError(const std::string& fault, std::size_t position, std::string_view step);
    std::size_t Position() const { return m_position; }

private:
    std::size_t m_position;
};

// Parses the steps in order: names made by earlier steps are known to later ones. Without a
// command-line object (hasProgId false) a step that addresses no name is refused.
std::vector<Step> ParseSteps(std::span<const std::string> texts, bool hasProgId);

// Whether a program's first argument is the PROGID rather than a step: a run without a PROGID
// starts by making a name, which no PROGID holds.
bool IsProgIdArgument(std::string_view argument);

// A failure with what the user needs to see: the code, who reported it (empty: the program)
// and why.
struct Failure {
    com::HRESULT code;
    std::string source;
    std::string description;
};

// The thread's error information after a failed runtime call, or the code's own text.
Failure FailureOf(com::HRESULT code);
// Throws FailureOf(code) for a failure code.
void Check(com::HRESULT code);
// Runs the program's body; a failure of any kind is printed as the program's and gives 1.
int RunPrintingFailures(const char* program, const std::function<int()>& body);

// A value as the steps print it (see above); texts unquoted.
std::string ShowValue(const com::Variant& value);

// What a program adds to the steps: where lines go, how a wait waits, and a look at each
// object a step names (a container sites and places it).
class StepHost {
public:
    virtual ~StepHost() = default;
    virtual void Print(const std::string& line);       // stdout, flushed
    virtual void Wait(std::int32_t milliseconds);     // PumpApartment
    // name is empty for the command line's object; progId is empty for an object a chain
    // answered (its maker owns it).
    virtual void Named(const std::string& name, const std::string& progId, const com::ComPtr<com::IDispatch>& object);
};

// The class of a ProgID or of a CLSID in braces.
com::CLSID ClassNamed(const std::string& progId);
// Creates the object of a ProgID or of a CLSID in braces.
com::ComPtr<com::IDispatch> CreateObjectNamed(const std::string& progId);

// Runs parsed steps; holds the objects and their event connections. Apartment thread only.
class StepRunner {
public:
    StepRunner(StepHost& host, bool events) : m_host(host), m_events(events) {}
    StepRunner(const StepRunner&) = delete;
    StepRunner& operator=(const StepRunner&) = delete;
    ~StepRunner() { Release(); }

    // Creates the command line's object, which unnamed steps address.
    void MakeUnnamed(const std::string& progId);
    void Run(const Step& step);
    // Every connection ends, then the objects go, the last named first.
    void Release();

    // The object of a name (empty: the command line's), null when there is none.
    com::ComPtr<com::IDispatch> Object(const std::string& name) const;

private:
    struct Named {
        std::string name;
        com::ComPtr<com::IDispatch> object;
    };
    struct Connection {
        com::ComPtr<com::IConnectionPoint> point;
        std::uint32_t cookie;
    };

    void Add(const std::string& name, const std::string& progId, com::ComPtr<com::IDispatch> object);
    void Connect(const com::ComPtr<com::IDispatch>& object, const std::string& prefix);
    com::ComPtr<com::IDispatch> Start(const std::string& target) const;
    com::ComPtr<com::IDispatch> Walk(com::ComPtr<com::IDispatch> object, std::span<const StepCall> links) const;
    std::vector<com::Variant> Arguments(const StepCall& call) const;
    com::Variant Evaluate(const StepValue& value) const;

    StepHost& m_host;
    bool m_events;
    std::vector<Named> m_objects;
    std::vector<Connection> m_connections;
};

}  // namespace orv::examples
