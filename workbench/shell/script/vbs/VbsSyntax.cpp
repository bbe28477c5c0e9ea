#include "workbench/shell/script/vbs/VbsSyntax.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <deque>

#include "platform/com/VariantConvert.h"
#include "workbench/shell/script/ActiveShell.h"

namespace orv::script::vbs {

const char* err::Text(std::int32_t number) {
    switch (number) {
    case kInvalidCall: return "Invalid procedure call or argument";
    case kOverflow: return "Overflow";
    case kOutOfMemory: return "Out of memory";
    case kSubscript: return "Subscript out of range";
    case kArrayLocked: return "This array is fixed or temporarily locked";
    case kDivisionByZero: return "Division by zero";
    case kTypeMismatch: return "Type mismatch";
    case kOutOfStack: return "Out of stack space";
    case kNotDefined: return "Sub or Function not defined";
    case kObjectNotSet: return "Object variable not set";
    case kInvalidNull: return "Invalid use of Null";
    case kObjectRequired: return "Object required";
    case kCannotCreate: return "ActiveX component can't create object";
    case kNotCollection: return "Object not a collection";
    case kWrongArguments: return "Wrong number of arguments or invalid property assignment";
    case kNoSuchMember: return "Object doesn't support this property or method";
    case kUndefined: return "Variable is undefined";
    case kIllegalAssignment: return "Illegal assignment";
    case kUnqualified: return "Invalid or unqualified reference";
    case kClassNotDefined: return "Class not defined";
    case kSyntax: return "Syntax error";
    case kExpectedRParen: return "Expected ')'";
    case kExpectedIdentifier: return "Expected identifier";
    case kExpectedEquals: return "Expected '='";
    case kExpectedLParen: return "Expected '('";
    case kExpectedFunction: return "Expected 'Function'";
    case kExpectedSub: return "Expected 'Sub'";
    case kExpectedCase: return "Expected 'Case'";
    case kExpectedSelect: return "Expected 'Select'";
    case kExpectedInteger: return "Expected integer constant";
    case kExpectedIn: return "Expected 'In'";
    case kExpectedWith: return "Expected 'With'";
    case kInvalidMe: return "Invalid use of 'Me' keyword";
    case kExpectedClass: return "Expected 'Class'";
    case kExpectedPropertyKind: return "Expected Let or Set or Get in property declaration";
    case kExpectedProperty: return "Expected 'Property'";
    case kPropertyArguments: return "Number of arguments must be consistent across a property's Get, Let and Set";
    case kManyDefaults: return "Cannot have multiple default property/method in a Class";
    case kEventArguments: return "Class initialize or terminate do not have arguments";
    case kPutArguments: return "Property set or let must have at least one argument";
    case kDefaultKind: return "'Default' can be specified only on 'Property Get' or 'Function' or 'Sub'";
    case kDefaultPublic: return "A 'Default' member must also be 'Public'";
    case kExpectedIf: return "Expected 'If'";
    case kExpectedTo: return "Expected 'To'";
    case kExpectedEnd: return "Expected 'End'";
    case kExpectedThen: return "Expected 'Then'";
    case kExpectedWend: return "Expected 'Wend'";
    case kExpectedLoop: return "Expected 'Loop'";
    case kExpectedNext: return "Expected 'Next'";
    case kExpectedExpression: return "Expected expression";
    case kExpectedStatement: return "Expected statement";
    case kExpectedEndOfStatement: return "Expected end of statement";
    case kNameTooLong: return "Identifier too long";
    case kInvalidNumber: return "Invalid number";
    case kInvalidCharacter: return "Invalid character";
    case kUnterminatedString: return "Unterminated string constant";
    case kInvalidExit: return "Invalid 'exit' statement";
    case kNameRedefined: return "Name redefined";
    default: return "";
    }
}

void Raise(std::int32_t number, int line, int column) { throw VbsError(number, err::Text(number), line, column); }

int NameTable::Slot(const std::string& name, int line, int column) {
    std::string upper = UpperName(name);
    const auto found = m_slots.find(upper);
    if (found != m_slots.end()) return found->second;
    if (m_names.size() - m_reserved >= kMaxNames) Raise(err::kOutOfMemory, line, column);
    const int slot = static_cast<int>(m_names.size());
    m_slots.emplace(std::move(upper), slot);
    m_names.push_back(name);
    return slot;
}

int NameTable::Find(const std::string& name) const {
    const auto found = m_slots.find(UpperName(name));
    return found == m_slots.end() ? -1 : found->second;
}

namespace {

enum class Tok : std::uint8_t { Name, Number, String, Symbol, EndOfStatement, End };

struct Token {
    Tok kind = Tok::End;
    std::string text;   // a name as written, a symbol, a string's value
    std::string upper;  // a name upper-cased
    com::Variant value; // a number
    int line = 0;
    int column = 0;
};

// Keywords of constructs the interpreter leaves out; no name may take them.
bool IsUnsupportedKeyword(const std::string& upper) {
    static const char* const kWords[] = {"GOTO", "GOSUB", "RESUME"};
    return std::any_of(std::begin(kWords), std::end(kWords), [&](const char* w) { return upper == w; });
}

class Lexer {
public:
    explicit Lexer(const std::string& text) : m_text(text) {}

    std::vector<Token> Run() {
        std::vector<Token> tokens;
        while (true) {
            Token token = Next();
            // Runs of ends of statements are one.
            if (token.kind == Tok::EndOfStatement && (tokens.empty() || tokens.back().kind == Tok::EndOfStatement)) {
                // A line's end after a ":" still ends a one-line If.
                if (!tokens.empty() && token.text == "\n") tokens.back().text = "\n";
                continue;
            }
            const bool end = token.kind == Tok::End;
            tokens.push_back(std::move(token));
            if (end) break;
        }
        return tokens;
    }

private:
    char Peek(std::size_t ahead = 0) const {
        return m_pos + ahead < m_text.size() ? m_text[m_pos + ahead] : '\0';
    }
    void Advance() {
        if (m_text[m_pos] == '\n') {
            ++m_line;
            m_lineStart = m_pos + 1;
        }
        ++m_pos;
    }
    int Column() const { return static_cast<int>(m_pos - m_lineStart); }

    void SkipToLineEnd() {
        while (m_pos < m_text.size() && Peek() != '\n') Advance();
    }

    Token Make(Tok kind, int line, int column) {
        Token token;
        token.kind = kind;
        token.line = line;
        token.column = column;
        return token;
    }

    Token Next() {
        while (true) {
            const char c = Peek();
            if (c == ' ' || c == '\t' || c == '\r') {
                Advance();
            } else if (c == '_' && IsContinuation()) {
                // A name takes its own "_", so one here stands after a blank or a symbol.
                while (Peek() != '\n') Advance();
                Advance();
            } else if (c == '\'') {
                SkipToLineEnd();
            } else {
                break;
            }
        }
        const int line = m_line;
        const int column = Column();
        if (m_pos >= m_text.size()) return Make(Tok::End, line, column);
        const char c = Peek();
        if (c == '\n' || c == ':') {
            Advance();
            Token token = Make(Tok::EndOfStatement, line, column);
            token.text = std::string(1, c);
            return token;
        }
        if (std::isalpha(static_cast<unsigned char>(c))) return NameToken(line, column);
        if (std::isdigit(static_cast<unsigned char>(c)) ||
            (c == '.' && std::isdigit(static_cast<unsigned char>(Peek(1))))) {
            return NumberToken(line, column);
        }
        if (c == '&' && (Peek(1) == 'h' || Peek(1) == 'H')) return HexToken(line, column);
        if (c == '"') return StringToken(line, column);
        if (c == '#') return DateToken(line, column);
        Token token = Make(Tok::Symbol, line, column);
        if ((c == '<' && (Peek(1) == '>' || Peek(1) == '=')) || (c == '>' && Peek(1) == '=')) {
            token.text = std::string{c, Peek(1)};
            Advance();
            Advance();
            return token;
        }
        static const std::string kSymbols = "+-*/\\^&=<>(),.";
        if (kSymbols.find(c) == std::string::npos) {
            if (c == '[' || c == '&') {
                throw VbsError(err::kSyntax, std::string("'") + c + "' is not supported", line, column);
            }
            Raise(err::kInvalidCharacter, line, column);
        }
        token.text = std::string(1, c);
        Advance();
        return token;
    }

    // "_" before only blanks up to the line's end.
    bool IsContinuation() const {
        for (std::size_t i = m_pos + 1; i < m_text.size(); ++i) {
            if (m_text[i] == '\n') return true;
            if (m_text[i] != ' ' && m_text[i] != '\t' && m_text[i] != '\r') return false;
        }
        return false;
    }

    Token NameToken(int line, int column) {
        Token token = Make(Tok::Name, line, column);
        const std::size_t start = m_pos;
        while (std::isalnum(static_cast<unsigned char>(Peek())) || Peek() == '_') Advance();
        token.text = m_text.substr(start, m_pos - start);
        if (token.text.size() > kMaxNameLength) Raise(err::kNameTooLong, line, column);
        token.upper = UpperName(token.text);
        if (token.upper == "REM") {
            SkipToLineEnd();
            return Next();
        }
        return token;
    }

    Token NumberToken(int line, int column) {
        Token token = Make(Tok::Number, line, column);
        const std::size_t start = m_pos;
        bool floating = false;
        while (std::isdigit(static_cast<unsigned char>(Peek()))) Advance();
        if (Peek() == '.') {
            floating = true;
            Advance();
            while (std::isdigit(static_cast<unsigned char>(Peek()))) Advance();
        }
        if (Peek() == 'e' || Peek() == 'E') {
            floating = true;
            Advance();
            if (Peek() == '+' || Peek() == '-') Advance();
            if (!std::isdigit(static_cast<unsigned char>(Peek()))) Raise(err::kInvalidNumber, line, column);
            while (std::isdigit(static_cast<unsigned char>(Peek()))) Advance();
        }
        if (std::isalpha(static_cast<unsigned char>(Peek())) || Peek() == '_') Raise(err::kInvalidNumber, line, column);
        const std::string digits = m_text.substr(start, m_pos - start);
        const double number = std::strtod(digits.c_str(), nullptr);
        if (!std::isfinite(number)) Raise(err::kInvalidNumber, line, column);
        if (!floating && number <= 32767) {
            token.value = com::Variant(static_cast<std::int16_t>(number));
        } else if (!floating && number <= 2147483647.0) {
            token.value = com::Variant(static_cast<std::int32_t>(number));
        } else {
            token.value = com::Variant(number);
        }
        return token;
    }

    // "&H" and up to eight hex digits: four digits or fewer are an Integer of those bits
    // ("&HFFFF" is -1), more a Long; a closing "&" makes a Long of any ("&HFFFF&" is 65535).
    Token HexToken(int line, int column) {
        Token token = Make(Tok::Number, line, column);
        Advance();
        Advance();
        std::uint32_t bits = 0;
        int digits = 0;
        while (std::isxdigit(static_cast<unsigned char>(Peek()))) {
            const char d = Peek();
            bits = bits * 16 + static_cast<std::uint32_t>(std::isdigit(static_cast<unsigned char>(d))
                                                               ? d - '0'
                                                               : std::toupper(static_cast<unsigned char>(d)) - 'A' + 10);
            ++digits;
            Advance();
            if (digits > 8) Raise(err::kInvalidNumber, line, column);
        }
        if (digits == 0) Raise(err::kInvalidNumber, line, column);
        bool isLong = false;
        if (Peek() == '&') {
            Advance();
            isLong = true;
        }
        if (bits <= 0xFFFF && !isLong) {
            token.value = com::Variant(static_cast<std::int16_t>(static_cast<std::uint16_t>(bits)));
        } else {
            token.value = com::Variant(static_cast<std::int32_t>(bits));
        }
        return token;
    }

    // "#...#" on one line: a date, a time or both, read month first whatever the locale.
    Token DateToken(int line, int column) {
        Token token = Make(Tok::Number, line, column);
        Advance();
        std::u16string text;
        while (Peek() != '#') {
            if (m_pos >= m_text.size() || Peek() == '\n') Raise(err::kSyntax, line, column);
            text.push_back(static_cast<unsigned char>(Peek()));
            Advance();
        }
        Advance();
        const auto date = com::ParseDateText(text);
        if (!date) Raise(err::kSyntax, line, column);
        token.value = com::Variant::FromDate(*date);
        return token;
    }

    Token StringToken(int line, int column) {
        Token token = Make(Tok::String, line, column);
        Advance();
        while (true) {
            if (m_pos >= m_text.size() || Peek() == '\n') Raise(err::kUnterminatedString, line, column);
            if (Peek() == '"') {
                Advance();
                if (Peek() != '"') break;
            }
            token.text += Peek();
            Advance();
        }
        return token;
    }

    const std::string& m_text;
    std::size_t m_pos = 0;
    std::size_t m_lineStart = 0;
    int m_line = 0;
};

class Parser {
public:
    Parser(std::vector<Token> tokens, NameTable& names, const Procedure* inside)
        : m_tokens(std::move(tokens)), m_names(names), m_inside(inside) {}

    Program Run() {
        Program program;
        SkipEnds();
        if (IsWord("OPTION")) {
            Take();
            ExpectWord("EXPLICIT", err::kSyntax);
            program.optionExplicit = true;
            EndStatement();
        }
        m_program = &program;
        while (Cur().kind != Tok::End) {
            ParseStatement(program.body);
        }
        ResolveProcedureNames();
        return program;
    }

    Program RunExpression() {
        Program program;
        m_program = &program;
        SkipEnds();
        program.expression = ParseExpression();
        SkipEnds();
        if (Cur().kind != Tok::End) Fail(err::kExpectedEndOfStatement);
        return program;
    }

private:
    const Token& Cur() const { return m_tokens[m_pos]; }
    const Token& Take() { return m_tokens[m_pos < m_tokens.size() - 1 ? m_pos++ : m_pos]; }
    bool IsWord(const char* upper) const { return Cur().kind == Tok::Name && Cur().upper == upper; }
    bool IsSymbol(const char* symbol) const { return Cur().kind == Tok::Symbol && Cur().text == symbol; }
    bool AtEnd() const { return Cur().kind == Tok::EndOfStatement || Cur().kind == Tok::End; }
    [[noreturn]] void Fail(std::int32_t number) const { Raise(number, Cur().line, Cur().column); }
    void ExpectWord(const char* upper, std::int32_t number) {
        if (!IsWord(upper)) Fail(number);
        Take();
    }
    void ExpectSymbol(const char* symbol, std::int32_t number) {
        if (!IsSymbol(symbol)) Fail(number);
        Take();
    }
    void SkipEnds() {
        while (Cur().kind == Tok::EndOfStatement) Take();
    }
    void EndStatement() {
        if (Cur().kind == Tok::End) return;
        if (Cur().kind != Tok::EndOfStatement) Fail(err::kExpectedEndOfStatement);
        Take();
    }
    [[noreturn]] void Unsupported(const std::string& what) const {
        throw VbsError(err::kSyntax, "'" + what + "' is not supported", Cur().line, Cur().column);
    }

    // Nesting of blocks and expressions, bounded by kMaxNesting.
    struct Nest {
        Nest(Parser& parser) : m_parser(parser) {
            if (++m_parser.m_depth > kMaxNesting) m_parser.Fail(err::kOutOfStack);
        }
        ~Nest() { --m_parser.m_depth; }
        Parser& m_parser;
    };

    bool IsReservedName(const std::string& upper) const {
        static const char* const kWords[] = {"AND", "OR", "NOT", "XOR", "EQV", "IMP", "MOD", "IS", "IF", "THEN",
                                             "ELSE", "ELSEIF", "END", "DO", "LOOP", "WHILE", "WEND", "UNTIL", "FOR",
                                             "TO", "STEP", "NEXT", "EXIT", "DIM", "CONST", "SET", "CALL", "TRUE",
                                             "FALSE", "EMPTY", "NULL", "NOTHING", "OPTION", "EACH", "IN", "SUB",
                                             "FUNCTION", "SELECT", "CASE", "REDIM", "ON", "ERASE", "PRIVATE",
                                             "PUBLIC", "BYVAL", "BYREF", "NEW", "ME", "CLASS", "WITH", "PROPERTY",
                                             "EXECUTE", "EXECUTEGLOBAL", "EVAL", "GETREF", "STOP"};
        return std::any_of(std::begin(kWords), std::end(kWords), [&](const char* w) { return upper == w; }) ||
               IsUnsupportedKeyword(upper);
    }

    // A name a variable may have.
    int ExpectVariable() {
        if (Cur().kind != Tok::Name || IsReservedName(Cur().upper)) Fail(err::kExpectedIdentifier);
        const Token& token = Take();
        return m_names.Slot(token.text, token.line, token.column);
    }

    // A variable's name as an expression, resolved as every name is.
    ExprPtr ExpectVariableName() {
        if (Cur().kind != Tok::Name || IsReservedName(Cur().upper)) Fail(err::kExpectedIdentifier);
        return NameExpr(Take());
    }

    ExprPtr NameExpr(const Token& at) {
        auto expr = NewExpr(ExprKind::Name, at);
        expr->slot = m_names.Slot(at.text, at.line, at.column);
        expr->name = at.text;
        if (m_scope) {
            m_scope->names.push_back(expr.get());
        } else if (m_inside) {
            ResolveInside(*expr, at.upper);
        }
        return expr;
    }

    // A name of a text run inside a procedure: its local, its class's member, else a global.
    void ResolveInside(Expr& name, const std::string& upper) const {
        for (const auto& [local, index] : m_inside->localNames) {
            if (local == upper) {
                name.local = index;
                return;
            }
        }
        if (m_inside->owner) name.member = m_inside->owner->Find(upper);
    }

    // Inside a class's procedure, where Me means its instance.
    bool InClass() const {
        if (m_scope) return m_scope->procedure->owner != nullptr;
        return m_inside && m_inside->owner;
    }

    // ---- procedures and their names ----

    struct Scope {
        Procedure* procedure = nullptr;
        std::string upper;  // the procedure's name
        std::unordered_map<std::string, int> locals;
        std::unordered_map<std::string, int> implicitLocals;  // names used but not declared
        std::vector<Expr*> names;  // every name its body uses
    };

    int AddLocal(Scope& scope, const std::string& upper) {
        const int local = scope.procedure->locals++;
        scope.locals.emplace(upper, local);
        return local;
    }

    // A name Dim declares: a new local in a procedure, a new global at script level.
    void DeclareName(const Token& at) {
        if (!m_scope) {
            Declare(m_names.Slot(at.text, at.line, at.column), at);
            return;
        }
        if (m_scope->locals.count(at.upper) || at.upper == m_scope->upper) Raise(err::kNameRedefined, at.line, at.column);
        AddLocal(*m_scope, at.upper);
    }

    bool IsGlobalName(int slot) const {
        const auto& declared = m_program->declared;
        if (std::find(declared.begin(), declared.end(), slot) != declared.end()) return true;
        return std::any_of(m_program->procedures.begin(), m_program->procedures.end(),
                           [&](const auto& procedure) { return procedure->slot == slot; }) ||
               std::any_of(m_program->classes.begin(), m_program->classes.end(),
                           [&](const auto& cls) { return cls->slot == slot; });
    }

    // After the whole text: each name of a procedure is its local, its class's member, the
    // script's global, or a local made on first use while no global of that name exists when
    // it runs.
    void ResolveProcedureNames() {
        for (Scope& scope : m_scopes) {
            std::unordered_map<std::string, bool> resized;  // names a ReDim of the procedure sizes
            for (const Expr* name : scope.names) {
                if (name->declares) resized[UpperName(m_names.Name(name->slot))] = true;
            }
            const ClassDef* owner = scope.procedure->owner;
            for (Expr* name : scope.names) {
                const std::string upper = UpperName(m_names.Name(name->slot));
                const auto local = scope.locals.find(upper);
                int member = -1;
                if (local != scope.locals.end()) {
                    name->local = local->second;
                } else if (upper == scope.upper && scope.procedure->IsFunction() && !name->callee) {
                    // A Function's own name is its result, unless it calls itself.
                    name->local = 0;
                } else if (owner && (member = owner->Find(upper)) >= 0) {
                    name->member = member;
                } else if (upper != scope.upper && !IsGlobalName(name->slot)) {
                    auto made = scope.implicitLocals.find(upper);
                    if (made == scope.implicitLocals.end()) {
                        made = scope.implicitLocals.emplace(upper, scope.procedure->locals++).first;
                    }
                    name->local = made->second;
                    name->implicitLocal = true;
                    name->declares = resized.count(upper) > 0;
                }
            }
            auto& known = scope.procedure->localNames;
            known.assign(scope.locals.begin(), scope.locals.end());
            known.insert(known.end(), scope.implicitLocals.begin(), scope.implicitLocals.end());
            if (scope.procedure->IsFunction()) known.emplace_back(scope.upper, 0);
        }
    }

    // A Sub, Function or (in a class) Property, with its parameters and body.
    void ParseProcedure(bool takeEnd, bool isPublic, bool isDefault) {
        if (m_scope || m_depth > 0) Fail(err::kSyntax);
        const Token& word = Take();
        ProcKind kind = word.upper == "SUB" ? ProcKind::Sub : ProcKind::Function;
        if (word.upper == "PROPERTY") {
            if (!m_class) Raise(err::kSyntax, word.line, word.column);
            if (IsWord("GET")) kind = ProcKind::PropertyGet;
            else if (IsWord("LET")) kind = ProcKind::PropertyLet;
            else if (IsWord("SET")) kind = ProcKind::PropertySet;
            else Fail(err::kExpectedPropertyKind);
            Take();
            if (isDefault && kind != ProcKind::PropertyGet) Raise(err::kDefaultKind, word.line, word.column);
        }
        if (Cur().kind != Tok::Name || IsReservedName(Cur().upper)) Fail(err::kExpectedIdentifier);
        const Token& name = Take();
        auto procedure = std::make_unique<Procedure>();
        procedure->slot = m_names.Slot(name.text, name.line, name.column);
        procedure->kind = kind;
        procedure->isPublic = isPublic;
        procedure->owner = m_class;
        procedure->optionExplicit = m_program->optionExplicit;
        procedure->line = name.line;
        procedure->column = name.column;
        if (!m_class && IsGlobalName(procedure->slot)) Raise(err::kNameRedefined, name.line, name.column);
        m_scopes.emplace_back();
        Scope& scope = m_scopes.back();
        scope.procedure = procedure.get();
        scope.upper = name.upper;
        ParseParameters(scope);
        if ((kind == ProcKind::PropertyLet || kind == ProcKind::PropertySet) && procedure->params.empty()) {
            Raise(err::kPutArguments, name.line, name.column);
        }
        if (m_class) AddMethod(*m_class, *procedure, name, isDefault);
        EndStatement();
        Procedure* made = procedure.get();
        if (m_class) {
            m_class->procedures.push_back(std::move(procedure));
        } else {
            m_program->procedures.push_back(std::move(procedure));
        }
        m_scope = &scope;
        const Loops saved = m_loops;
        m_loops = {};
        ParseBlock(made->body, {"END"});
        m_loops = saved;
        m_scope = nullptr;
        ExpectWord("END", err::kExpectedEnd);
        if (kind == ProcKind::Sub) ExpectWord("SUB", err::kExpectedSub);
        else if (kind == ProcKind::Function) ExpectWord("FUNCTION", err::kExpectedFunction);
        else ExpectWord("PROPERTY", err::kExpectedProperty);
        if (takeEnd) EndStatement();
    }

    void ParseParameters(Scope& scope) {
        if (!IsSymbol("(")) return;
        Take();
        while (!IsSymbol(")")) {
            bool byRef = true;
            if (IsWord("BYVAL") || IsWord("BYREF")) byRef = Take().upper == "BYREF";
            if (Cur().kind != Tok::Name || IsReservedName(Cur().upper)) Fail(err::kExpectedIdentifier);
            const Token& param = Take();
            if (scope.locals.count(param.upper) || param.upper == scope.upper) {
                Raise(err::kNameRedefined, param.line, param.column);
            }
            if (IsSymbol("(")) {
                Take();
                ExpectSymbol(")", err::kExpectedRParen);
            }
            scope.procedure->params.push_back({AddLocal(scope, param.upper), byRef});
            if (!IsSymbol(",")) break;
            Take();
        }
        ExpectSymbol(")", err::kExpectedRParen);
    }

    // ---- classes ----

    // Class name ... End Class: variables and procedures, nothing that runs at script level.
    void ParseClass(bool takeEnd) {
        if (m_scope || m_depth > 0) Fail(err::kSyntax);
        Take();
        if (Cur().kind != Tok::Name || IsReservedName(Cur().upper)) Fail(err::kExpectedIdentifier);
        const Token& name = Take();
        auto cls = std::make_shared<ClassDef>();
        cls->slot = m_names.Slot(name.text, name.line, name.column);
        cls->name = name.text;
        if (IsGlobalName(cls->slot)) Raise(err::kNameRedefined, name.line, name.column);
        EndStatement();
        m_class = cls.get();
        while (true) {
            SkipEnds();
            if (Cur().kind == Tok::End) Fail(err::kExpectedEnd);
            if (IsWord("END")) {
                Take();
                ExpectWord("CLASS", err::kExpectedClass);
                break;
            }
            ParseClassMember(*cls);
        }
        m_class = nullptr;
        CheckProperties(*cls);
        m_program->classes.push_back(std::move(cls));
        if (takeEnd) EndStatement();
    }

    void ParseClassMember(ClassDef& cls) {
        bool isPublic = true;
        bool visibility = false;
        if (IsWord("PUBLIC") || IsWord("PRIVATE")) {
            isPublic = Take().upper == "PUBLIC";
            visibility = true;
        }
        bool isDefault = false;
        if (IsWord("DEFAULT")) {
            if (!visibility || !isPublic) Fail(err::kDefaultPublic);
            Take();
            isDefault = true;
        }
        if (IsWord("SUB") || IsWord("FUNCTION") || IsWord("PROPERTY")) return ParseProcedure(true, isPublic, isDefault);
        if (isDefault) Fail(err::kDefaultKind);
        if (IsWord("DIM") && !visibility) {
            Take();
        } else if (!visibility) {
            Fail(err::kSyntax);
        }
        ParseFields(cls, isPublic);
        EndStatement();
    }

    // The variables of one Dim, Public or Private line; an array's bounds are numbers.
    void ParseFields(ClassDef& cls, bool isPublic) {
        while (true) {
            if (Cur().kind != Tok::Name || IsReservedName(Cur().upper)) Fail(err::kExpectedIdentifier);
            const Token& name = Take();
            if (cls.Find(name.upper) >= 0) Raise(err::kNameRedefined, name.line, name.column);
            ClassMember member;
            member.name = name.text;
            member.isPublic = isPublic;
            member.field = cls.fields++;
            if (IsSymbol("(")) {
                Take();
                member.array = true;
                while (!IsSymbol(")")) {
                    if (Cur().kind != Tok::Number) Fail(err::kExpectedInteger);
                    com::Variant bound = Cur().value;
                    if (Failed(bound.ChangeType(com::VT_I4))) Fail(err::kExpectedInteger);
                    Take();
                    member.bounds.push_back(bound.I4());
                    if (member.bounds.size() > com::kMaxArrayDims) Fail(err::kSubscript);
                    if (!IsSymbol(",")) break;
                    Take();
                }
                ExpectSymbol(")", err::kExpectedRParen);
            }
            cls.byName.emplace(name.upper, static_cast<int>(cls.members.size()));
            cls.members.push_back(std::move(member));
            if (!IsSymbol(",")) break;
            Take();
        }
    }

    // Enters a procedure under its name: a Sub or Function alone, or a property's Get, Let
    // and Set together; Class_Initialize and Class_Terminate are also the class's events.
    void AddMethod(ClassDef& cls, const Procedure& procedure, const Token& name, bool isDefault) {
        int index = cls.Find(name.upper);
        if (index < 0) {
            index = static_cast<int>(cls.members.size());
            cls.byName.emplace(name.upper, index);
            cls.members.push_back({});
            cls.members.back().name = name.text;
            cls.members.back().isPublic = false;
        }
        ClassMember& member = cls.members[static_cast<std::size_t>(index)];
        const Procedure** place = procedure.kind == ProcKind::PropertyGet   ? &member.get
                                  : procedure.kind == ProcKind::PropertyLet ? &member.let
                                  : procedure.kind == ProcKind::PropertySet ? &member.set
                                                                            : &member.call;
        const bool property = procedure.kind != ProcKind::Sub && procedure.kind != ProcKind::Function;
        if (member.field >= 0 || *place || (property ? member.call != nullptr : (member.get || member.let || member.set))) {
            Raise(err::kNameRedefined, name.line, name.column);
        }
        *place = &procedure;
        member.isPublic = member.isPublic || procedure.isPublic;
        if (isDefault) {
            if (cls.defaultMember >= 0 && cls.defaultMember != index) Raise(err::kManyDefaults, name.line, name.column);
            cls.defaultMember = index;
        }
        const bool initialize = name.upper == "CLASS_INITIALIZE";
        if ((initialize || name.upper == "CLASS_TERMINATE") && procedure.kind == ProcKind::Sub) {
            if (!procedure.params.empty()) Raise(err::kEventArguments, name.line, name.column);
            (initialize ? cls.initialize : cls.terminate) = &procedure;
        }
    }

    // A property's Let and Set take the value after the arguments its Get takes.
    static void CheckProperties(const ClassDef& cls) {
        for (const ClassMember& member : cls.members) {
            if (!member.get) continue;
            for (const Procedure* put : {member.let, member.set}) {
                if (put && put->params.size() != member.get->params.size() + 1) {
                    Raise(err::kPropertyArguments, put->line, put->column);
                }
            }
        }
    }

    std::unique_ptr<Stmt> NewStmt(StmtKind kind, const Token& at) {
        auto stmt = std::make_unique<Stmt>();
        stmt->kind = kind;
        stmt->line = at.line;
        stmt->column = at.column;
        return stmt;
    }

    // Statements up to one of the given words at a statement's start.
    void ParseBlock(Block& block, std::initializer_list<const char*> ends) {
        Nest nest(*this);
        while (true) {
            SkipEnds();
            if (Cur().kind == Tok::End) return;
            for (const char* end : ends) {
                if (IsWord(end)) return;
            }
            ParseStatement(block);
        }
    }

    void ParseStatement(Block& block) {
        SkipEnds();
        if (Cur().kind == Tok::End) return;
        ParseSimpleStatement(block, true);
    }

    // One statement; with `ends`, the end of statement after it is taken.
    void ParseSimpleStatement(Block& block, bool takeEnd) {
        const Token& at = Cur();
        if (at.kind == Tok::Name) {
            const std::string& word = at.upper;
            if (word == "OPTION") Fail(err::kExpectedStatement);
            if (word == "DIM") return ParseDim(block, takeEnd, false);
            if (word == "REDIM") return ParseDim(block, takeEnd, true);
            if (word == "ERASE") return ParseErase(block, takeEnd);
            if (word == "CONST") return ParseConst(block, takeEnd);
            if (word == "SUB" || word == "FUNCTION") return ParseProcedure(takeEnd, true, false);
            if (word == "CLASS") return ParseClass(takeEnd);
            if (word == "PRIVATE" || word == "PUBLIC") {
                if (m_scope || m_depth > 0) Fail(err::kExpectedStatement);
                Take();
                if (IsWord("SUB") || IsWord("FUNCTION")) return ParseProcedure(takeEnd, word == "PUBLIC", false);
                if (IsWord("CONST")) return ParseConst(block, takeEnd);
                --m_pos;  // as Dim: the word is taken there
                return ParseDim(block, takeEnd, false);
            }
            if (word == "WITH") return ParseWith(block);
            if (word == "EXECUTE" || word == "EXECUTEGLOBAL") {
                Take();
                auto stmt = NewStmt(StmtKind::Execute, at);
                stmt->global = word == "EXECUTEGLOBAL";
                stmt->value = ParseExpression();
                block.push_back(std::move(stmt));
                if (takeEnd) EndStatement();
                return;
            }
            if (word == "STOP") {
                // No debugger stops here: Stop does nothing.
                Take();
                if (takeEnd) EndStatement();
                return;
            }
            if (word == "ON") return ParseOnError(block, takeEnd);
            if (word == "SELECT") return ParseSelect(block);
            if (word == "IF") return ParseIf(block);
            if (word == "DO") return ParseDo(block);
            if (word == "WHILE") return ParseWhile(block);
            if (word == "FOR") return ParseFor(block);
            if (word == "EXIT") return ParseExit(block, takeEnd);
            if (word == "SET") {
                Take();
                auto stmt = NewStmt(StmtKind::Set, at);
                stmt->target = ParseTarget();
                ExpectSymbol("=", err::kExpectedEquals);
                stmt->value = ParseExpression();
                block.push_back(std::move(stmt));
                if (takeEnd) EndStatement();
                return;
            }
            if (word == "CALL") {
                Take();
                auto stmt = NewStmt(StmtKind::Call, at);
                stmt->target = ParseTarget();
                block.push_back(std::move(stmt));
                if (takeEnd) EndStatement();
                return;
            }
            if (word == "ELSE" || word == "ELSEIF" || word == "END" || word == "LOOP" || word == "WEND" ||
                word == "NEXT" || word == "CASE") {
                Fail(err::kExpectedStatement);
            }
            if (IsUnsupportedKeyword(word)) Unsupported(at.text);
        } else if (at.kind == Tok::Symbol && at.text == ".") {
            if (m_withDepth == 0) Fail(err::kUnqualified);
        } else {
            Fail(err::kExpectedStatement);
        }
        auto target = ParseTarget();
        if (IsSymbol("=")) {
            Take();
            auto stmt = NewStmt(StmtKind::Assign, at);
            stmt->target = std::move(target);
            stmt->value = ParseExpression();
            stmt->append = IsAppend(*stmt->target, *stmt->value);
            block.push_back(std::move(stmt));
        } else {
            auto stmt = NewStmt(StmtKind::Call, at);
            if (!AtEnd() && !IsWord("ELSE")) {
                // A call without parentheses: "Obj.Method a, b". A first argument in
                // parentheses was read as the call's: "Obj.Method (a), b".
                auto call = std::make_unique<Expr>();
                call->kind = ExprKind::Call;
                call->line = target->line;
                call->column = target->column;
                if (target->kind == ExprKind::Call && target->args.size() == 1 && IsSymbol(",")) {
                    call->args.push_back(std::move(target->args[0]));
                    call->args.back()->paren = true;
                    call->left = std::move(target->left);
                } else {
                    if (target->kind == ExprKind::Name) target->callee = true;
                    call->left = std::move(target);
                    call->args.push_back(ParseArgument());
                }
                while (IsSymbol(",")) {
                    Take();
                    call->args.push_back(ParseArgument());
                }
                call->depth = call->left->depth + 1;
                target = std::move(call);
            } else if (target->kind == ExprKind::Call && target->args.size() == 1) {
                // "S(x)" calls S with the value of (x): the parentheses are the argument's.
                target->args[0]->paren = true;
            }
            stmt->target = std::move(target);
            block.push_back(std::move(stmt));
        }
        if (takeEnd) EndStatement();
    }

    // "s = s & x", which appends to s where it is.
    static bool IsAppend(const Expr& target, const Expr& value) {
        return target.kind == ExprKind::Name && value.kind == ExprKind::Binary && value.op == Op::Concat &&
               value.left->kind == ExprKind::Name && value.left->slot == target.slot && !value.left->callee;
    }

    // With object ... End With: ".name" in the block is the object's member.
    void ParseWith(Block& block) {
        Nest nest(*this);
        const Token& at = Take();
        auto stmt = NewStmt(StmtKind::With, at);
        stmt->value = ParseExpression();
        EndStatement();
        ++m_withDepth;
        ParseBlock(stmt->body, {"END"});
        --m_withDepth;
        ExpectWord("END", err::kExpectedEnd);
        ExpectWord("WITH", err::kExpectedWith);
        EndStatement();
        block.push_back(std::move(stmt));
    }

    // Dim (and Private, Public) declares; with bounds, and ReDim, it makes arrays as it runs.
    void ParseDim(Block& block, bool takeEnd, bool redim) {
        const Token& at = Take();
        auto stmt = NewStmt(redim ? StmtKind::ReDim : StmtKind::Dim, at);
        if (redim && IsWord("PRESERVE")) {
            Take();
            stmt->preserve = true;
        }
        bool arrays = false;
        while (true) {
            if (Cur().kind != Tok::Name || IsReservedName(Cur().upper)) Fail(err::kExpectedIdentifier);
            const Token& name = Cur();
            // ReDim in a procedure sizes the script's array of that name when there is one
            // as it runs, else a local.
            if (!redim) {
                DeclareName(name);
            } else if (!m_scope && !IsGlobalName(m_names.Slot(name.text, name.line, name.column))) {
                DeclareName(name);
            }
            Take();
            stmt->names.push_back(NameExpr(name));
            stmt->names.back()->declares = redim;
            stmt->bounds.emplace_back();
            if (IsSymbol("(")) {
                Nest nest(*this);
                Take();
                arrays = true;
                auto& bounds = stmt->bounds.back();
                // "Dim a()" is an array without elements, for ReDim to size.
                if (!IsSymbol(")") || redim) {
                    while (true) {
                        if (!redim && Cur().kind != Tok::Number) Fail(err::kExpectedInteger);
                        bounds.push_back(ParseExpression());
                        if (bounds.size() > com::kMaxArrayDims) Fail(err::kSubscript);
                        if (!IsSymbol(",")) break;
                        Take();
                    }
                }
                ExpectSymbol(")", err::kExpectedRParen);
                if (bounds.empty()) bounds.push_back(nullptr);
            } else if (redim) {
                Fail(err::kExpectedLParen);
            }
            if (!IsSymbol(",")) break;
            Take();
        }
        // Kept also without arrays: a procedure's names point into it until they are resolved.
        if (arrays || m_scope) block.push_back(std::move(stmt));
        if (takeEnd) EndStatement();
    }

    void ParseErase(Block& block, bool takeEnd) {
        const Token& at = Take();
        auto stmt = NewStmt(StmtKind::Erase, at);
        while (true) {
            stmt->names.push_back(ExpectVariableName());
            if (!IsSymbol(",")) break;
            Take();
        }
        block.push_back(std::move(stmt));
        if (takeEnd) EndStatement();
    }

    // "On Error Resume Next" and "On Error GoTo 0"; no other On.
    void ParseOnError(Block& block, bool takeEnd) {
        const Token& at = Take();
        if (!IsWord("ERROR")) Fail(err::kSyntax);
        Take();
        if (IsWord("RESUME")) {
            Take();
            ExpectWord("NEXT", err::kSyntax);
            block.push_back(NewStmt(StmtKind::OnErrorResumeNext, at));
        } else if (IsWord("GOTO")) {
            Take();
            if (Cur().kind != Tok::Number || Cur().value.Type() != com::VT_I2 || Cur().value.I2() != 0) {
                Unsupported("On Error GoTo " + Cur().text);
            }
            Take();
            block.push_back(NewStmt(StmtKind::OnErrorGoTo0, at));
        } else {
            Fail(err::kSyntax);
        }
        if (takeEnd) EndStatement();
    }

    void ParseSelect(Block& block) {
        Nest nest(*this);
        const Token& at = Take();
        ExpectWord("CASE", err::kExpectedCase);
        auto stmt = NewStmt(StmtKind::Select, at);
        stmt->value = ParseExpression();
        EndStatement();
        SkipEnds();
        while (IsWord("CASE")) {
            Take();
            if (IsWord("ELSE")) {
                Take();
                stmt->hasElse = true;
                stmt->blocks.emplace_back();
                ParseBlock(stmt->blocks.back(), {"END"});
                break;
            }
            stmt->cases.emplace_back();
            while (true) {
                stmt->cases.back().push_back(ParseExpression());
                if (!IsSymbol(",")) break;
                Take();
            }
            stmt->blocks.emplace_back();
            ParseBlock(stmt->blocks.back(), {"CASE", "END"});
        }
        ExpectWord("END", err::kExpectedEnd);
        ExpectWord("SELECT", err::kExpectedSelect);
        EndStatement();
        block.push_back(std::move(stmt));
    }

    void Declare(int slot, const Token& at) {
        auto& declared = m_program->declared;
        if (std::find(declared.begin(), declared.end(), slot) != declared.end()) Raise(err::kNameRedefined, at.line, at.column);
        declared.push_back(slot);
    }

    void ParseConst(Block& block, bool takeEnd) {
        Take();
        while (true) {
            const Token& at = Cur();
            auto stmt = NewStmt(StmtKind::Const, at);
            if (Cur().kind != Tok::Name || IsReservedName(Cur().upper)) Fail(err::kExpectedIdentifier);
            DeclareName(at);
            stmt->target = NameExpr(Take());
            stmt->slot = stmt->target->slot;
            if (!m_scope) m_program->constants.push_back(stmt->slot);
            ExpectSymbol("=", err::kExpectedEquals);
            stmt->value = ParseExpression();
            block.push_back(std::move(stmt));
            if (!IsSymbol(",")) break;
            Take();
        }
        if (takeEnd) EndStatement();
    }

    void ParseIf(Block& block) {
        Nest nest(*this);
        const Token& at = Take();
        auto stmt = NewStmt(StmtKind::If, at);
        stmt->conditions.push_back(ParseExpression());
        ExpectWord("THEN", err::kExpectedThen);
        if (!AtEnd()) {
            // One line: "If c Then s1 : s2 Else s3 : s4" up to the line's end.
            stmt->blocks.emplace_back();
            ParseLineStatements(stmt->blocks.back());
            if (IsWord("ELSE")) {
                Take();
                stmt->hasElse = true;
                stmt->blocks.emplace_back();
                ParseLineStatements(stmt->blocks.back());
            }
            if (IsWord("END")) Fail(err::kExpectedEndOfStatement);
            EndStatement();
            block.push_back(std::move(stmt));
            return;
        }
        stmt->blocks.emplace_back();
        ParseBlock(stmt->blocks.back(), {"ELSEIF", "ELSE", "END"});
        while (IsWord("ELSEIF")) {
            Take();
            stmt->conditions.push_back(ParseExpression());
            ExpectWord("THEN", err::kExpectedThen);
            stmt->blocks.emplace_back();
            ParseBlock(stmt->blocks.back(), {"ELSEIF", "ELSE", "END"});
        }
        if (IsWord("ELSE")) {
            Take();
            stmt->hasElse = true;
            stmt->blocks.emplace_back();
            ParseBlock(stmt->blocks.back(), {"END"});
        }
        ExpectWord("END", err::kExpectedEnd);
        ExpectWord("IF", err::kExpectedIf);
        EndStatement();
        block.push_back(std::move(stmt));
    }

    // Statements of a one-line If, separated by ":", up to Else or the line's end. A block
    // statement there would need its own lines.
    void ParseLineStatements(Block& block) {
        while (true) {
            if (IsWord("IF") || IsWord("DO") || IsWord("WHILE") || IsWord("FOR") || IsWord("SELECT") || IsWord("SUB") ||
                IsWord("FUNCTION") || IsWord("WITH") || IsWord("CLASS")) {
                Fail(err::kSyntax);
            }
            ParseSimpleStatement(block, false);
            if (Cur().kind == Tok::EndOfStatement && Cur().text == ":") {
                Take();
                if (AtEnd() || IsWord("ELSE")) return;
                continue;
            }
            return;
        }
    }

    void ParseDo(Block& block) {
        Nest nest(*this);
        const Token& at = Take();
        auto stmt = NewStmt(StmtKind::Do, at);
        if (IsWord("WHILE") || IsWord("UNTIL")) {
            stmt->test = Take().upper == "WHILE" ? LoopTest::While : LoopTest::Until;
            stmt->conditions.push_back(ParseExpression());
        }
        EndStatement();
        ++m_loops.doDepth;
        ParseBlock(stmt->body, {"LOOP"});
        --m_loops.doDepth;
        ExpectWord("LOOP", err::kExpectedLoop);
        if (IsWord("WHILE") || IsWord("UNTIL")) {
            if (stmt->test != LoopTest::None) Fail(err::kExpectedEndOfStatement);
            stmt->test = Take().upper == "WHILE" ? LoopTest::While : LoopTest::Until;
            stmt->testAtEnd = true;
            stmt->conditions.push_back(ParseExpression());
        }
        EndStatement();
        block.push_back(std::move(stmt));
    }

    void ParseWhile(Block& block) {
        Nest nest(*this);
        const Token& at = Take();
        auto stmt = NewStmt(StmtKind::While, at);
        stmt->conditions.push_back(ParseExpression());
        EndStatement();
        // Exit Do does not leave a While loop.
        const Loops saved = m_loops;
        m_loops = {};
        ParseBlock(stmt->body, {"WEND"});
        m_loops = saved;
        ExpectWord("WEND", err::kExpectedWend);
        EndStatement();
        block.push_back(std::move(stmt));
    }

    void ParseFor(Block& block) {
        Nest nest(*this);
        const Token& at = Take();
        if (IsWord("EACH")) return ParseForEach(block, at);
        auto stmt = NewStmt(StmtKind::For, at);
        stmt->target = ExpectVariableName();
        stmt->slot = stmt->target->slot;
        ExpectSymbol("=", err::kExpectedEquals);
        stmt->value = ParseExpression();
        ExpectWord("TO", err::kExpectedTo);
        stmt->limit = ParseExpression();
        if (IsWord("STEP")) {
            Take();
            stmt->step = ParseExpression();
        }
        ParseForBody(block, std::move(stmt));
    }

    // A For's or For Each's body up to Next, which may name the loop's variable.
    void ParseForBody(Block& block, std::unique_ptr<Stmt> stmt) {
        EndStatement();
        ++m_loops.forDepth;
        ParseBlock(stmt->body, {"NEXT"});
        --m_loops.forDepth;
        ExpectWord("NEXT", err::kExpectedNext);
        if (Cur().kind == Tok::Name && !IsReservedName(Cur().upper)) {
            const Token& name = Take();
            if (m_names.Slot(name.text, name.line, name.column) != stmt->slot) Raise(err::kSyntax, name.line, name.column);
        }
        EndStatement();
        block.push_back(std::move(stmt));
    }

    void ParseForEach(Block& block, const Token& at) {
        Take();
        auto stmt = NewStmt(StmtKind::ForEach, at);
        stmt->target = ExpectVariableName();
        stmt->slot = stmt->target->slot;
        ExpectWord("IN", err::kExpectedIn);
        stmt->value = ParseExpression();
        ParseForBody(block, std::move(stmt));
    }

    void ParseExit(Block& block, bool takeEnd) {
        const Token& at = Take();
        if (IsWord("DO")) {
            if (m_loops.doDepth == 0) Raise(err::kInvalidExit, at.line, at.column);
            block.push_back(NewStmt(StmtKind::ExitDo, at));
        } else if (IsWord("FOR")) {
            if (m_loops.forDepth == 0) Raise(err::kInvalidExit, at.line, at.column);
            block.push_back(NewStmt(StmtKind::ExitFor, at));
        } else if (IsWord("SUB") || IsWord("FUNCTION") || IsWord("PROPERTY")) {
            const ProcKind kind = m_scope ? m_scope->procedure->kind : ProcKind::Sub;
            const bool fits = IsWord("SUB")        ? kind == ProcKind::Sub
                              : IsWord("FUNCTION") ? kind == ProcKind::Function
                                                   : kind != ProcKind::Sub && kind != ProcKind::Function;
            if (!m_scope || !fits) Raise(err::kInvalidExit, at.line, at.column);
            block.push_back(NewStmt(StmtKind::ExitProc, at));
        } else {
            Fail(err::kSyntax);
        }
        Take();
        if (takeEnd) EndStatement();
    }

    // ---- expressions ----

    ExprPtr NewExpr(ExprKind kind, const Token& at) {
        auto expr = std::make_unique<Expr>();
        expr->kind = kind;
        expr->line = at.line;
        expr->column = at.column;
        return expr;
    }

    // Every node knows its depth, so long operator chains are bounded as nesting is.
    ExprPtr Join(ExprPtr expr) {
        int depth = 0;
        if (expr->left) depth = expr->left->depth;
        if (expr->right) depth = std::max(depth, expr->right->depth);
        for (const auto& arg : expr->args) depth = std::max(depth, arg->depth);
        expr->depth = depth + 1;
        if (expr->depth > kMaxNesting) Raise(err::kOutOfStack, expr->line, expr->column);
        return expr;
    }

    ExprPtr Binary(Op op, const Token& at, ExprPtr left, ExprPtr right) {
        auto expr = NewExpr(ExprKind::Binary, at);
        expr->op = op;
        expr->left = std::move(left);
        expr->right = std::move(right);
        return Join(std::move(expr));
    }

    ExprPtr ParseExpression() {
        Nest nest(*this);
        return ParseLevel(0);
    }

    struct LevelOp {
        const char* text;  // a keyword upper-cased, or a symbol
        bool word;
        Op op;
    };

    // The binary operators by level, loosest first; the empty level is the prefix Not, and
    // below the last level come unary minus and "^".
    static const std::vector<std::vector<LevelOp>>& Levels() {
        static const std::vector<std::vector<LevelOp>> kLevels = {
            {{"IMP", true, Op::Imp}},
            {{"EQV", true, Op::Eqv}},
            {{"XOR", true, Op::Xor}},
            {{"OR", true, Op::Or}},
            {{"AND", true, Op::And}},
            {},
            {{"IS", true, Op::Is}, {"=", false, Op::Eq}, {"<>", false, Op::Ne}, {"<", false, Op::Lt},
             {">", false, Op::Gt}, {"<=", false, Op::Le}, {">=", false, Op::Ge}},
            {{"&", false, Op::Concat}},
            {{"+", false, Op::Add}, {"-", false, Op::Sub}},
            {{"MOD", true, Op::Mod}},
            {{"\\", false, Op::IntDiv}},
            {{"*", false, Op::Mul}, {"/", false, Op::Div}},
        };
        return kLevels;
    }

    const LevelOp* Match(std::size_t level) const {
        for (const LevelOp& candidate : Levels()[level]) {
            if (candidate.word ? IsWord(candidate.text) : IsSymbol(candidate.text)) return &candidate;
        }
        return nullptr;
    }

    // Binary operators of one level go left to right.
    ExprPtr ParseLevel(std::size_t level) {
        if (level == Levels().size()) return ParseUnary();
        if (Levels()[level].empty()) return ParseNot(level);
        auto left = ParseLevel(level + 1);
        while (const LevelOp* match = Match(level)) {
            const Token& at = Take();
            left = Binary(match->op, at, std::move(left), ParseLevel(level + 1));
        }
        return left;
    }

    ExprPtr ParseNot(std::size_t level) {
        if (!IsWord("NOT")) return ParseLevel(level + 1);
        Nest nest(*this);
        const Token& at = Take();
        auto expr = NewExpr(ExprKind::Unary, at);
        expr->op = Op::Not;
        expr->left = ParseNot(level);
        return Join(std::move(expr));
    }

    // "^" goes left to right over signed operands: unary minus binds tighter than "^" in this
    // language, so -3^2 is 9, 2^-1 is 0.5 and 2^3^2 is 64.
    ExprPtr ParseUnary() {
        auto left = ParseSigned();
        while (IsSymbol("^")) {
            const Token& at = Take();
            left = Binary(Op::Pow, at, std::move(left), ParseSigned());
        }
        return left;
    }

    ExprPtr ParseSigned() {
        if (!IsSymbol("-") && !IsSymbol("+")) return ParsePostfix();
        Nest nest(*this);
        const Token& at = Take();
        if (at.text == "+") return ParseSigned();
        auto expr = NewExpr(ExprKind::Unary, at);
        expr->op = Op::Neg;
        expr->left = ParseSigned();
        return Join(std::move(expr));
    }

    // An argument, or the marker of one left out before "," or ")".
    ExprPtr ParseArgument() {
        if (IsSymbol(",") || IsSymbol(")") || AtEnd()) return NewExpr(ExprKind::Missing, Cur());
        return ParseExpression();
    }

    // A name with its members and calls: the target of a statement.
    ExprPtr ParseTarget() {
        if (IsSymbol(".") || IsWord("ME")) return ParsePostfix();
        if (Cur().kind != Tok::Name || IsReservedName(Cur().upper)) {
            if (Cur().kind == Tok::Name && IsUnsupportedKeyword(Cur().upper)) Unsupported(Cur().text);
            Fail(err::kExpectedIdentifier);
        }
        return ParsePostfix();
    }

    ExprPtr ParsePostfix() {
        auto expr = ParsePrimary();
        while (true) {
            if (IsSymbol(".")) {
                Take();
                if (Cur().kind != Tok::Name) Fail(err::kExpectedIdentifier);
                const Token& name = Take();
                auto member = NewExpr(ExprKind::Member, name);
                member->name = name.text;
                member->left = std::move(expr);
                expr = Join(std::move(member));
            } else if (IsSymbol("(") && (expr->kind == ExprKind::Name || expr->kind == ExprKind::Member ||
                                         expr->kind == ExprKind::Call)) {
                Nest nest(*this);
                const Token& at = Take();
                auto call = NewExpr(ExprKind::Call, at);
                call->line = expr->line;
                call->column = expr->column;
                if (!IsSymbol(")")) {
                    while (true) {
                        call->args.push_back(ParseArgument());
                        if (!IsSymbol(",")) break;
                        Take();
                    }
                }
                ExpectSymbol(")", err::kExpectedRParen);
                if (expr->kind == ExprKind::Name) expr->callee = true;
                call->left = std::move(expr);
                expr = Join(std::move(call));
            } else {
                return expr;
            }
        }
    }

    ExprPtr ParsePrimary() {
        const Token& at = Cur();
        switch (at.kind) {
        case Tok::Number: {
            Take();
            auto expr = NewExpr(ExprKind::Literal, at);
            expr->value = at.value;
            return expr;
        }
        case Tok::String: {
            Take();
            auto expr = NewExpr(ExprKind::Literal, at);
            expr->value = com::Variant(std::string_view(at.text));
            return expr;
        }
        case Tok::Symbol:
            if (at.text == "(") {
                Nest nest(*this);
                Take();
                auto inner = ParseExpression();
                ExpectSymbol(")", err::kExpectedRParen);
                inner->paren = true;
                return inner;
            }
            if (at.text == ".") return WithMember();
            Fail(err::kExpectedExpression);
        case Tok::Name: {
            const std::string& word = at.upper;
            auto literal = [&](com::Variant value) {
                Take();
                auto expr = NewExpr(ExprKind::Literal, at);
                expr->value = std::move(value);
                return expr;
            };
            if (word == "TRUE") return literal(com::Variant(true));
            if (word == "FALSE") return literal(com::Variant(false));
            if (word == "EMPTY") return literal(com::Variant());
            if (word == "NULL") return literal(com::Variant::Null());
            if (word == "NOTHING") {
                Take();
                return NewExpr(ExprKind::Nothing, at);
            }
            if (word == "ME") {
                if (!InClass()) Fail(err::kInvalidMe);
                Take();
                return NewExpr(ExprKind::Me, at);
            }
            if (word == "NEW") {
                Take();
                if (Cur().kind != Tok::Name || IsReservedName(Cur().upper)) Fail(err::kExpectedIdentifier);
                const Token& name = Take();
                auto expr = NewExpr(ExprKind::New, at);
                expr->slot = m_names.Slot(name.text, name.line, name.column);
                expr->name = name.text;
                return expr;
            }
            if (word == "EVAL" || word == "GETREF") {
                Nest nest(*this);
                Take();
                auto expr = NewExpr(word == "EVAL" ? ExprKind::Eval : ExprKind::GetRef, at);
                ExpectSymbol("(", err::kExpectedLParen);
                expr->left = ParseExpression();
                ExpectSymbol(")", err::kExpectedRParen);
                return Join(std::move(expr));
            }
            if (IsUnsupportedKeyword(word)) Unsupported(at.text);
            if (IsReservedName(word)) Fail(err::kExpectedExpression);
            Take();
            return NameExpr(at);
        }
        default: Fail(err::kExpectedExpression);
        }
    }

    // ".name" of the innermost With block.
    ExprPtr WithMember() {
        const Token& at = Cur();
        if (m_withDepth == 0) Fail(err::kUnqualified);
        Take();
        if (Cur().kind != Tok::Name) Fail(err::kExpectedIdentifier);
        auto object = NewExpr(ExprKind::With, at);
        object->slot = m_withDepth - 1;
        const Token& name = Take();
        auto member = NewExpr(ExprKind::Member, name);
        member->name = name.text;
        member->left = std::move(object);
        return Join(std::move(member));
    }

    struct Loops {
        int doDepth = 0;
        int forDepth = 0;
    };

    std::vector<Token> m_tokens;
    std::size_t m_pos = 0;
    NameTable& m_names;
    Program* m_program = nullptr;
    std::deque<Scope> m_scopes;  // one per procedure; a deque keeps m_scope valid
    Scope* m_scope = nullptr;    // of the procedure being parsed
    ClassDef* m_class = nullptr;  // of the class being parsed
    const Procedure* m_inside = nullptr;  // the procedure an Execute or Eval text runs in
    int m_withDepth = 0;
    int m_depth = 0;
    Loops m_loops;
};

}  // namespace

Program Parse(const std::string& text, NameTable& names, const Procedure* inside) {
    return Parser(Lexer(text).Run(), names, inside).Run();
}

Program ParseExpressionText(const std::string& text, NameTable& names, const Procedure* inside) {
    return Parser(Lexer(text).Run(), names, inside).RunExpression();
}

}  // namespace orv::script::vbs
