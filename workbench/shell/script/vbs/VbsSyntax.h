#pragma once
// VBScript's syntax: the lexer and the parser to a tree with a 0-based line and column on every
// node. The whole text is parsed before anything runs; a construct the interpreter leaves out
// is a syntax error naming it, never a silent misreading.
//
// Names are resolved to slots of a NameTable while parsing, so the evaluator never looks a
// name up by text in a loop. The table outlives the trees (an engine keeps one across runs).
//
// Threads: none of its own; a parse uses the table it is given.
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/com/Variant.h"

namespace orv::script::vbs {

// Nodes nested deeper than this (parentheses, operator chains, blocks) are refused: the parser
// and the evaluator recurse once per level and must not run out of stack.
inline constexpr int kMaxNesting = 200;
// Distinct names in one engine; each is a slot the engine keeps for its lifetime.
inline constexpr std::size_t kMaxNames = 16384;
// The language's own limit on a name's length.
inline constexpr std::size_t kMaxNameLength = 255;
// With blocks, classes and procedures nest as blocks do: each level counts against kMaxNesting.

// A failure of the script, at its 0-based position: a syntax error or a run-time error.
class VbsError : public std::runtime_error {
public:
    VbsError(std::int32_t number, const std::string& description, int line, int column, std::string source = {})
        : std::runtime_error(description), Number(number), Line(line), Column(column), Source(std::move(source)) {}
    std::int32_t Number;
    int Line;
    int Column;
    std::string Source;  // who raised it: a host's own name, empty for the language's errors
};

// The numbers and texts the language gives its errors.
namespace err {
inline constexpr std::int32_t kInvalidCall = 5;
inline constexpr std::int32_t kOverflow = 6;
inline constexpr std::int32_t kOutOfMemory = 7;
inline constexpr std::int32_t kSubscript = 9;
inline constexpr std::int32_t kArrayLocked = 10;
inline constexpr std::int32_t kDivisionByZero = 11;
inline constexpr std::int32_t kTypeMismatch = 13;
inline constexpr std::int32_t kOutOfStack = 28;
inline constexpr std::int32_t kNotDefined = 35;
inline constexpr std::int32_t kObjectNotSet = 91;
inline constexpr std::int32_t kInvalidNull = 94;
inline constexpr std::int32_t kObjectRequired = 424;
inline constexpr std::int32_t kCannotCreate = 429;
inline constexpr std::int32_t kNotCollection = 451;
inline constexpr std::int32_t kWrongArguments = 450;
inline constexpr std::int32_t kNoSuchMember = 438;
inline constexpr std::int32_t kUndefined = 500;
inline constexpr std::int32_t kIllegalAssignment = 501;
inline constexpr std::int32_t kUnqualified = 505;
inline constexpr std::int32_t kClassNotDefined = 506;
inline constexpr std::int32_t kSyntax = 1002;
inline constexpr std::int32_t kExpectedRParen = 1006;
inline constexpr std::int32_t kExpectedIdentifier = 1010;
inline constexpr std::int32_t kExpectedEquals = 1011;
inline constexpr std::int32_t kExpectedLParen = 1005;
inline constexpr std::int32_t kExpectedIf = 1012;
inline constexpr std::int32_t kExpectedTo = 1013;
inline constexpr std::int32_t kExpectedEnd = 1014;
inline constexpr std::int32_t kExpectedThen = 1017;
inline constexpr std::int32_t kExpectedWend = 1018;
inline constexpr std::int32_t kExpectedLoop = 1019;
inline constexpr std::int32_t kExpectedNext = 1020;
inline constexpr std::int32_t kExpectedExpression = 1023;
inline constexpr std::int32_t kExpectedStatement = 1024;
inline constexpr std::int32_t kExpectedFunction = 1015;
inline constexpr std::int32_t kExpectedSub = 1016;
inline constexpr std::int32_t kExpectedCase = 1021;
inline constexpr std::int32_t kExpectedSelect = 1022;
inline constexpr std::int32_t kExpectedInteger = 1026;
inline constexpr std::int32_t kExpectedEndOfStatement = 1025;
inline constexpr std::int32_t kNameTooLong = 1030;
inline constexpr std::int32_t kInvalidNumber = 1031;
inline constexpr std::int32_t kInvalidCharacter = 1032;
inline constexpr std::int32_t kUnterminatedString = 1033;
inline constexpr std::int32_t kInvalidExit = 1039;
inline constexpr std::int32_t kNameRedefined = 1041;
inline constexpr std::int32_t kExpectedWith = 1029;
inline constexpr std::int32_t kInvalidMe = 1037;
inline constexpr std::int32_t kExpectedIn = 1046;
inline constexpr std::int32_t kExpectedClass = 1047;
inline constexpr std::int32_t kExpectedPropertyKind = 1049;
inline constexpr std::int32_t kExpectedProperty = 1050;
inline constexpr std::int32_t kPropertyArguments = 1051;
inline constexpr std::int32_t kManyDefaults = 1052;
inline constexpr std::int32_t kEventArguments = 1053;
inline constexpr std::int32_t kPutArguments = 1054;
inline constexpr std::int32_t kDefaultKind = 1056;
inline constexpr std::int32_t kDefaultPublic = 1057;
// The text of a number the interpreter gives, empty for another.
const char* Text(std::int32_t number);
}  // namespace err

[[noreturn]] void Raise(std::int32_t number, int line, int column);

// Names by slot: upper-cased text, as written first, and whether the script declared it.
class NameTable {
public:
    // The slot of name (any case); kOutOfMemory at the position past kMaxNames.
    int Slot(const std::string& name, int line, int column);
    const std::string& Name(int slot) const { return m_names[static_cast<std::size_t>(slot)]; }
    std::size_t Size() const { return m_names.size(); }
    // The slot of name (any case), -1 when the table has none.
    int Find(const std::string& name) const;
    // Slots the table can ever hold: the reserved ones and kMaxNames more.
    std::size_t Capacity() const { return m_reserved + kMaxNames; }
    // The names so far are the language's own: they do not count against kMaxNames.
    void ReserveBuiltins() { m_reserved = m_names.size(); }

private:
    std::size_t m_reserved = 0;
    std::unordered_map<std::string, int> m_slots;  // upper-cased name to slot
    std::vector<std::string> m_names;
};

enum class Op : std::uint8_t {
    Pow, Neg, Mul, Div, IntDiv, Mod, Add, Sub, Concat,
    Eq, Ne, Lt, Gt, Le, Ge, Is, Not, And, Or, Xor, Eqv, Imp,
};

enum class ExprKind : std::uint8_t {
    Literal,   // value
    Nothing,
    Name,      // slot
    Member,    // object.name
    Call,      // callee(args); callee a Name or a Member
    Unary,     // op left
    Binary,    // left op right
    Missing,   // an argument left out: f(1, , 3)
    Me,        // the instance a class's procedure runs for
    With,      // the object of the With block of index slot in its procedure
    New,       // New name: slot
    Eval,      // Eval(left)
    GetRef,    // GetRef(left)
};

struct ClassDef;

struct Expr {
    ExprKind kind;
    Op op = Op::Add;
    int line = 0;
    int column = 0;
    int slot = -1;    // Name, New: the global slot; With: the block's index
    int local = -1;   // Name: the procedure's local, when it has one
    int member = -1;  // Name: the member of the procedure's class, when it names one
    bool implicitLocal = false;  // Name: a local only while no global of the name exists
    bool paren = false;          // in parentheses of its own: passed by value
    bool callee = false;         // Name: called with arguments
    bool declares = false;       // Name: ReDim's, which may make the local it names
    int depth = 1;
    com::Variant value;
    std::string name;  // a name or member's name as written
    std::unique_ptr<Expr> left;   // operand, object of a member, callee of a call
    std::unique_ptr<Expr> right;
    std::vector<std::unique_ptr<Expr>> args;
};
using ExprPtr = std::unique_ptr<Expr>;

enum class StmtKind : std::uint8_t {
    Dim, ReDim, Erase, Const, Assign, Set, Call, If, Do, While, For, ForEach, Select, ExitDo, ExitFor, ExitProc,
    OnErrorResumeNext, OnErrorGoTo0, With, Execute,
};

enum class LoopTest : std::uint8_t { None, While, Until };

struct Stmt;
using Block = std::vector<std::unique_ptr<Stmt>>;

struct Stmt {
    StmtKind kind;
    int line = 0;
    int column = 0;
    int slot = -1;               // Const at script level: the constant
    ExprPtr target;              // Assign, Set, Call, Const; For, For Each: the variable
    ExprPtr value;               // Assign, Set, Const; For: the start; For Each: the group; Select, With, Execute
    std::vector<ExprPtr> names;               // Dim, ReDim, Erase: the variables
    std::vector<std::vector<ExprPtr>> bounds; // Dim, ReDim: upper bounds per variable (none: no array)
    std::vector<std::vector<ExprPtr>> cases;  // Select: the values of each Case
    bool preserve = false;                    // ReDim Preserve
    bool append = false;                      // Assign of the form "s = s & x"
    bool global = false;                      // ExecuteGlobal
    ExprPtr limit;               // For: the end
    ExprPtr step;                // For, optional
    std::vector<ExprPtr> conditions;  // If: one per branch; Do, While: the test
    std::vector<Block> blocks;        // If: one per condition, then the Else block
    Block body;                       // loops, With
    LoopTest test = LoopTest::None;   // Do
    bool testAtEnd = false;           // Do ... Loop While|Until
    bool hasElse = false;
};

struct Param {
    int local;
    bool byRef;
};

enum class ProcKind : std::uint8_t { Sub, Function, PropertyGet, PropertyLet, PropertySet };

// A Sub, Function or Property; local 0 is a Function's or Property Get's result, its
// parameters come next.
struct Procedure {
    int slot = -1;
    ProcKind kind = ProcKind::Sub;
    bool optionExplicit = false;  // of the text that defines it
    bool isPublic = true;
    const ClassDef* owner = nullptr;  // the class it is a member of, null for a script's
    int line = 0;
    int column = 0;
    std::vector<Param> params;
    int locals = 1;
    // Upper-cased names of its locals (parameters, Dims, those made on use), so that a text
    // Execute or Eval runs inside it finds them.
    std::vector<std::pair<std::string, int>> localNames;
    Block body;

    // Gives a value: a Function or a Property Get.
    bool IsFunction() const { return kind == ProcKind::Function || kind == ProcKind::PropertyGet; }
};

// One name of a class: a variable, or the procedures of that name.
struct ClassMember {
    std::string name;  // as written
    bool isPublic = true;
    int field = -1;                      // a variable: its index among an instance's fields
    std::vector<std::int32_t> bounds;    // a variable that is an array: its upper bounds
    bool array = false;                  // "Dim a()" too, without bounds
    const Procedure* call = nullptr;     // Sub or Function
    const Procedure* get = nullptr;      // Property Get
    const Procedure* let = nullptr;      // Property Let
    const Procedure* set = nullptr;      // Property Set
};

struct ClassDef {
    int slot = -1;
    std::string name;  // as written
    std::vector<ClassMember> members;
    std::unordered_map<std::string, int> byName;  // upper-cased name to member
    int fields = 0;
    int defaultMember = -1;
    const Procedure* initialize = nullptr;
    const Procedure* terminate = nullptr;
    std::vector<std::unique_ptr<Procedure>> procedures;

    // The member of that upper-cased name, -1 for none.
    int Find(const std::string& upper) const {
        const auto found = byName.find(upper);
        return found == byName.end() ? -1 : found->second;
    }
};

struct Program {
    bool optionExplicit = false;
    std::vector<int> declared;  // slots of Dim and Const
    std::vector<int> constants;
    std::vector<std::unique_ptr<Procedure>> procedures;
    // Shared with the instances, which may outlive the text that defined their class.
    std::vector<std::shared_ptr<const ClassDef>> classes;
    Block body;
    ExprPtr expression;  // a text parsed as one expression (Eval's)
};

// Parses the whole text; VbsError for the first syntax error. With a procedure, the text is
// one Execute or Eval runs inside it: its names are that procedure's locals and its class's
// members first, and a name it declares is a script-level one.
Program Parse(const std::string& text, NameTable& names, const Procedure* inside = nullptr);
// Parses the text as one expression into program.expression (Eval's text).
Program ParseExpressionText(const std::string& text, NameTable& names, const Procedure* inside = nullptr);

}  // namespace orv::script::vbs
