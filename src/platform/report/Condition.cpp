/*
 * Parses a condition into a tree of integer operations once, then evaluates that tree for each
 * line number asked about. The parser has one method per precedence level; each calls the next
 * tighter one for its operands and joins them into a node, and a parenthesis starts again from the
 * loosest. Truth is an integer throughout: comparisons and logical operators give 1 or 0, and any
 * nonzero value counts as true.
 */
#include "platform/report/Condition.h"

#include "platform/rtl/Exception.h"

#include <vector>

namespace report {

// Leaves have no children, Neg and Not use a alone, and the other operations need both a and b.
// Only Number reads value.
struct Condition::Node {
  enum class Op {
    Number,
    Line,
    Neg,
    Not,
    Mul,
    Div,
    Mod,
    Add,
    Sub,
    Eq,
    Ne,
    Lt,
    Gt,
    Le,
    Ge,
    And,
    Or
  };
  Op op = Op::Number;
  long long value = 0;
  std::unique_ptr<Node> a;
  std::unique_ptr<Node> b;

  long long Eval(long long line) const {
    switch (op) {
      case Op::Number:
        return value;
      case Op::Line:
        return line;
      case Op::Neg:
        return -a->Eval(line);
      case Op::Not:
        return a->Eval(line) == 0 ? 1 : 0;
      default:
        break;
    }
    // Both sides are evaluated before the operator is looked at, so AND and OR do not stop early:
    // "0 AND 1 DIV 0" raises the division error.
    const long long x = a->Eval(line);
    const long long y = b->Eval(line);
    switch (op) {
      case Op::Mul:
        return x * y;
      case Op::Div:
      case Op::Mod:
        if (y == 0) throw rtl::EZeroDivide(QStringLiteral("División por cero"));
        // C++ division drops the fraction towards zero: -7 DIV 2 gives -3 and -7 MOD 2 gives -1.
        return op == Op::Div ? x / y : x % y;
      case Op::Add:
        return x + y;
      case Op::Sub:
        return x - y;
      case Op::Eq:
        return x == y;
      case Op::Ne:
        return x != y;
      case Op::Lt:
        return x < y;
      case Op::Gt:
        return x > y;
      case Op::Le:
        return x <= y;
      case Op::Ge:
        return x >= y;
      case Op::And:
        return (x != 0) && (y != 0);
      case Op::Or:
        return (x != 0) || (y != 0);
      default:
        return 0;
    }
  }
};

namespace {

using Node = Condition::Node;
using Op = Node::Op;
using NodePtr = std::unique_ptr<Node>;

// Recursive descent, loosest first: OR, AND, NOT, comparison, + -, * DIV MOD, unary, atom.
class Parser {
 public:
  explicit Parser(const QString& text) : s_(text) {}

  NodePtr Parse() {
    NodePtr n = Or();
    Skip();
    // Text left over after a complete condition is an error, as in "1 2" or "1<2<3".
    if (p_ != s_.size()) Fail();
    return n;
  }

 private:
  [[noreturn]] void Fail() const {
    throw rtl::Exception(QStringLiteral("Condición no válida: %1").arg(s_));
  }
  void Skip() {
    while (p_ < s_.size() && s_[p_].isSpace()) ++p_;
  }
  // Takes the keyword in either case and moves past it; on a mismatch only leading spaces are
  // consumed, so the caller can try another one.
  bool Word(const char* w) {
    Skip();
    const QString word = QString::fromLatin1(w);
    if (s_.mid(p_, word.size()).compare(word, Qt::CaseInsensitive) != 0) return false;
    const qsizetype end = p_ + word.size();
    // The keyword must end here, so that OR is not found at the start of "ORDER".
    if (end < s_.size() && (s_[end].isLetterOrNumber() || s_[end] == QLatin1Char('_')))
      return false;
    p_ = end;
    return true;
  }
  bool Sym(const char* sym) {
    Skip();
    const QString t = QString::fromLatin1(sym);
    if (!s_.mid(p_).startsWith(t)) return false;
    p_ += t.size();
    return true;
  }
  static NodePtr Make(Op op, NodePtr a, NodePtr b = nullptr) {
    auto n = std::make_unique<Node>();
    n->op = op;
    n->a = std::move(a);
    n->b = std::move(b);
    return n;
  }
  // Joining in a loop makes operators of one level group from the left, here as in And, Sum and
  // Product: "7-2-1" is (7-2)-1 = 4.
  NodePtr Or() {
    NodePtr n = And();
    while (Word("OR")) n = Make(Op::Or, std::move(n), And());
    return n;
  }
  NodePtr And() {
    NodePtr n = Not();
    while (Word("AND")) n = Make(Op::And, std::move(n), Not());
    return n;
  }
  // NOT takes a whole comparison as its operand: "NOT 1=2" is NOT (1=2), which gives 1.
  NodePtr Not() {
    if (Word("NOT")) return Make(Op::Not, Not());
    return Compare();
  }
  // At most one comparison is taken at this level; comparing its result again needs parentheses.
  NodePtr Compare() {
    NodePtr n = Sum();
    // Two-character operators first, so that "<>" is not read as "<".
    static const std::pair<const char*, Op> ops[] = {{"<>", Op::Ne}, {"<=", Op::Le}, {">=", Op::Ge},
                                                     {"=", Op::Eq},  {"<", Op::Lt},  {">", Op::Gt}};
    for (const auto& [sym, op] : ops) {
      if (Sym(sym)) return Make(op, std::move(n), Sum());
    }
    return n;
  }
  NodePtr Sum() {
    NodePtr n = Product();
    for (;;) {
      if (Sym("+")) {
        n = Make(Op::Add, std::move(n), Product());
      } else if (Sym("-")) {
        n = Make(Op::Sub, std::move(n), Product());
      } else {
        return n;
      }
    }
  }
  NodePtr Product() {
    NodePtr n = Unary();
    for (;;) {
      if (Sym("*")) {
        n = Make(Op::Mul, std::move(n), Unary());
      } else if (Word("DIV")) {
        n = Make(Op::Div, std::move(n), Unary());
      } else if (Word("MOD")) {
        n = Make(Op::Mod, std::move(n), Unary());
      } else {
        return n;
      }
    }
  }
  NodePtr Unary() {
    if (Sym("-")) return Make(Op::Neg, Unary());
    return Atom();
  }
  NodePtr Atom() {
    Skip();
    // Tried as one symbol, with exact case, before anything else, so its "<" is not left to be
    // read as a comparison.
    if (Sym("<LINE>")) {
      auto n = std::make_unique<Node>();
      n->op = Op::Line;
      return n;
    }
    if (Sym("(")) {
      NodePtr n = Or();
      if (!Sym(")")) Fail();
      return n;
    }
    const qsizetype start = p_;
    while (p_ < s_.size() && s_[p_].isDigit()) ++p_;
    // No digit here means an operand is missing; empty text fails at this point as well.
    if (p_ == start) Fail();
    bool ok = false;
    auto n = std::make_unique<Node>();
    n->value = s_.mid(start, p_ - start).toLongLong(&ok);
    // A number too large for long long is refused instead of being cut.
    if (!ok) Fail();
    return n;
  }

  QString s_;
  qsizetype p_ = 0;
};

}  // namespace

// A parse failure leaves the constructor by exception, so a constructed condition has a tree.
Condition::Condition(const QString& text) : root_(Parser(text).Parse()) {}
// Defaulted here, where Node is complete: unique_ptr needs the full type to delete it, and the
// header only declares it.
Condition::~Condition() = default;
// The moved-from condition is left without a tree; Holds must not be called on it until it is
// assigned again.
Condition::Condition(Condition&&) noexcept = default;
Condition& Condition::operator=(Condition&&) noexcept = default;

bool Condition::Holds(long long line) const { return root_->Eval(line) != 0; }

}  // namespace report
