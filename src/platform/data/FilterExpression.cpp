/*
 * Turns a filter text into a tree of nodes and answers, row by row, whether the tree holds for the
 * dataset's columns. Parser looks one token ahead and descends from OR through AND and NOT to a
 * comparison, giving each node its normal-form text as it is built. Literals are converted while
 * parsing, and what needs no row is decided there, so Eval has little left to do. The expression
 * keeps a reference to the columns, which must outlive it. Answers per distinct text are cached in
 * mutable members, so even const calls write to shared state.
 */
#include "platform/data/FilterExpression.h"

#include "platform/rtl/Conversions.h"
#include "platform/rtl/Exception.h"

#include <cstdint>

namespace data::detail {

namespace {

enum class CmpOp { Eq, Ne, Lt, Le, Gt, Ge };

// The operator that gives the same answer once the two sides are exchanged: 5 < [A] becomes [A] >
// 5. Equality and inequality are symmetric and stay.
CmpOp Flip(CmpOp op) {
  switch (op) {
    case CmpOp::Lt:
      return CmpOp::Gt;
    case CmpOp::Le:
      return CmpOp::Ge;
    case CmpOp::Gt:
      return CmpOp::Lt;
    case CmpOp::Ge:
      return CmpOp::Le;
    default:
      return op;
  }
}

// c is a three-way result of which only the sign counts: below zero when the left side is less,
// zero when equal, above zero when greater.
bool Apply(CmpOp op, int c) {
  switch (op) {
    case CmpOp::Eq:
      return c == 0;
    case CmpOp::Ne:
      return c != 0;
    case CmpOp::Lt:
      return c < 0;
    case CmpOp::Le:
      return c <= 0;
    case CmpOp::Gt:
      return c > 0;
    case CmpOp::Ge:
      return c >= 0;
  }
  return false;
}

template <typename T>
int Cmp3(T a, T b) {
  return a < b ? -1 : (b < a ? 1 : 0);
}

// isField decides which members count: column and field for a field, literal otherwise. source is
// filled in both cases, because the printed form is built from it.
struct Operand {
  QString source;  // as it reads back: a field in [brackets], a literal as written
  bool isField = false;
  int column = -1;
  const TField* field = nullptr;
  rtl::Variant literal;
};

enum class TokKind { Ident, Text, Number, LParen, RParen, Op, End };

struct Token {
  TokKind kind = TokKind::End;
  QString text;
  CmpOp op = CmpOp::Eq;
  int pos = 0;
  bool bracketed = false;  // a [name]: never a keyword
};

}  // namespace

// kind decides which members are in use: And and Or have both children, Not only left, Const only
// constant, and the null tests only a. In a Compare node a is always a field, while b may be a
// field or a literal.
struct FilterNode {
  enum Kind { And, Or, Not, Compare, IsNull, IsNotNull, Const };
  Kind kind = Const;
  std::unique_ptr<FilterNode> left, right;
  CmpOp op = CmpOp::Eq;
  Operand a, b;
  bool constant = false;
  QString printed;  // the node in the normal form of FilterExpression::Text

  // Field against a literal, prepared at parse time.
  enum Fast { General, TextTable, Number } fast = General;
  double number = 0;
  mutable CodeAnswers table;  // TextTable: the comparison's answer per text of the field
};

namespace {

class Parser {
 public:
  // Reads the first token at once, so construction itself can raise. Text, columns and resolver
  // are held by reference and must live as long as the parser.
  Parser(const QString& text, const std::vector<Column>& columns,
         const FilterExpression::FieldResolver& resolve)
      : text_(text), columns_(columns), resolve_(resolve) {
    Advance();
  }

  std::unique_ptr<FilterNode> ParseAll() {
    auto node = ParseOr();
    // ParseOr stops at the first token it cannot use. Without this test "A = 1 B" would be
    // accepted as "A = 1" and the rest silently dropped.
    if (tok_.kind != TokKind::End) Fail(QStringLiteral("'%1' inesperado").arg(tok_.text));
    return node;
  }

 private:
  [[noreturn]] void Fail(const QString& what) const {
    // One arg() for all three: a '%' in the expression must not take the position.
    throw rtl::EDatabaseError(
        QStringLiteral("Expresión de filtro no válida \"%1\": %2 en la posición %3")
            .arg(text_, what, QString::number(tok_.pos + 1)));
  }

  // Keywords reach the parser as plain identifiers and are recognised only where the grammar asks
  // for them, in upper or lower case.
  bool IsKeyword(const char* word) const {
    return tok_.kind == TokKind::Ident && !tok_.bracketed &&
           tok_.text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
  }

  // Replaces tok_ with the next token and moves p_ past it. At the end of the text tok_ stays an
  // End token, however often this is called.
  void Advance() {
    const qsizetype n = text_.size();
    while (p_ < n && text_[p_].isSpace()) ++p_;
    // Cleared first so that bracketed and op do not linger from the token before. pos is set
    // before any Fail below, so an error points at the start of the token, not at where scanning
    // stopped.
    tok_ = Token{};
    tok_.pos = static_cast<int>(p_);
    if (p_ >= n) return;
    const QChar c = text_[p_];
    if (c == u'(' || c == u')') {
      tok_.kind = c == u'(' ? TokKind::LParen : TokKind::RParen;
      tok_.text = c;
      ++p_;
      return;
    }
    if (c == u'\'') {
      QString s;
      ++p_;
      for (;;) {
        if (p_ >= n) Fail(QStringLiteral("texto sin cerrar"));
        if (text_[p_] == u'\'') {
          // A doubled quote stands for one quote and does not end the text: 'a''b' reads as a'b.
          if (p_ + 1 < n && text_[p_ + 1] == u'\'') {
            s += u'\'';
            p_ += 2;
            continue;
          }
          ++p_;
          break;
        }
        s += text_[p_++];
      }
      tok_.kind = TokKind::Text;
      tok_.text = s;
      return;
    }
    if (c == u'[') {
      // The first ']' closes the name, so a name that contains one cannot be written in brackets.
      const qsizetype close = text_.indexOf(u']', p_);
      if (close < 0) Fail(QStringLiteral("se esperaba ']'"));
      tok_.kind = TokKind::Ident;
      tok_.bracketed = true;
      tok_.text = text_.mid(p_ + 1, close - p_ - 1);
      p_ = close + 1;
      return;
    }
    // There is no minus operator: a '-' belongs to a number and must touch its first digit or
    // point, so "-5" and "-.5" are numbers and "- 5" is refused. The scan takes any run of digits
    // and points; "1.2.3" becomes one token that ParseOperand then rejects.
    if (c.isDigit() || ((c == u'-' || c == u'.') && p_ + 1 < n &&
                        (text_[p_ + 1].isDigit() || text_[p_ + 1] == u'.'))) {
      const qsizetype start = p_;
      if (c == u'-') ++p_;
      while (p_ < n && (text_[p_].isDigit() || text_[p_] == u'.')) ++p_;
      // The exponent is taken only when a digit follows it. "1e5" is one number, while "1e" gives
      // the number 1 and then the identifier e.
      if (p_ < n && (text_[p_] == u'e' || text_[p_] == u'E')) {
        qsizetype q = p_ + 1;
        if (q < n && (text_[q] == u'+' || text_[q] == u'-')) ++q;
        if (q < n && text_[q].isDigit()) {
          p_ = q;
          while (p_ < n && text_[p_].isDigit()) ++p_;
        }
      }
      tok_.kind = TokKind::Number;
      tok_.text = text_.mid(start, p_ - start);
      return;
    }
    if (c.isLetter() || c == u'_') {
      const qsizetype start = p_;
      while (p_ < n && (text_[p_].isLetterOrNumber() || text_[p_] == u'_')) ++p_;
      tok_.kind = TokKind::Ident;
      tok_.text = text_.mid(start, p_ - start);
      return;
    }
    // The two-character operators are tested before their first character alone; otherwise "<="
    // would be read as "<" followed by a stray "=".
    auto two = [&](QChar next) { return p_ + 1 < n && text_[p_ + 1] == next; };
    tok_.kind = TokKind::Op;
    if (c == u'=') {
      tok_.op = CmpOp::Eq, tok_.text = QStringLiteral("="), p_ += 1;
    } else if (c == u'<' && two(u'>')) {
      tok_.op = CmpOp::Ne, tok_.text = QStringLiteral("<>"), p_ += 2;
    } else if (c == u'<' && two(u'=')) {
      tok_.op = CmpOp::Le, tok_.text = QStringLiteral("<="), p_ += 2;
    } else if (c == u'<') {
      tok_.op = CmpOp::Lt, tok_.text = QStringLiteral("<"), p_ += 1;
    } else if (c == u'>' && two(u'=')) {
      tok_.op = CmpOp::Ge, tok_.text = QStringLiteral(">="), p_ += 2;
    } else if (c == u'>') {
      tok_.op = CmpOp::Gt, tok_.text = QStringLiteral(">"), p_ += 1;
    } else {
      // The whole character, also when it takes two code units: half of it is no text.
      const bool pair = c.isHighSurrogate() && p_ + 1 < n && text_[p_ + 1].isLowSurrogate();
      tok_.text = text_.mid(p_, pair ? 2 : 1);
      Fail(QStringLiteral("'%1' inesperado").arg(tok_.text));
    }
  }

  // Parentheses and NOT nest by recursion: a text of thousands of "(" must be refused,
  // not run the stack out.
  static constexpr int kMaxNesting = 256;
  // Holds one level of nesting for as long as it is in scope, so the count drops on every way out.
  // Parentheses and NOT share the count: 256 levels open at once are accepted and the next one
  // fails.
  struct Nesting {
    explicit Nesting(Parser& p) : parser(p) {
      if (++parser.nesting_ > kMaxNesting)
        parser.Fail(QStringLiteral("demasiados niveles de anidación"));
    }
    ~Nesting() { --parser.nesting_; }
    Parser& parser;
  };

  // The normal form puts parentheses only where the grouping needs them, so that printing
  // never nests deeper than the text that was read.
  static bool IsChain(const FilterNode& n) {
    return n.kind == FilterNode::And || n.kind == FilterNode::Or;
  }
  static QString Grouped(const FilterNode& n, bool parentheses) {
    return parentheses ? QLatin1Char('(') + n.printed + QLatin1Char(')') : n.printed;
  }
  // Uses the printed text of both children, so they must be complete before their parent is
  // printed.
  static QString Joined(const FilterNode& n, const char* word, bool groupLeft, bool groupRight) {
    return Grouped(*n.left, groupLeft) + QLatin1String(word) + Grouped(*n.right, groupRight);
  }

  // Builds chains leaning to the left: "A OR B OR C" becomes (A OR B) OR C. AND is read one level
  // down and so binds tighter.
  std::unique_ptr<FilterNode> ParseOr() {
    auto left = ParseAnd();
    while (IsKeyword("OR")) {
      Advance();
      auto node = std::make_unique<FilterNode>();
      node->kind = FilterNode::Or;
      node->left = std::move(left);
      node->right = ParseAnd();
      // An Or on the right can only come from parentheses in the text. They are kept so that the
      // printed form parses back to the same tree; on the left the grouping is the natural one and
      // needs none.
      node->printed = Joined(*node, " OR ", false, node->right->kind == FilterNode::Or);
      left = std::move(node);
    }
    return left;
  }

  std::unique_ptr<FilterNode> ParseAnd() {
    auto left = ParseNot();
    while (IsKeyword("AND")) {
      Advance();
      auto node = std::make_unique<FilterNode>();
      node->kind = FilterNode::And;
      node->left = std::move(left);
      node->right = ParseNot();
      // An Or on the left needs its parentheses, since "A OR B AND C" would group B with C. On the
      // right any chain keeps them, because a plain "A AND B AND C" groups from the left.
      node->printed =
          Joined(*node, " AND ", node->left->kind == FilterNode::Or, IsChain(*node->right));
      left = std::move(node);
    }
    return left;
  }

  // NOT takes the whole comparison after it but nothing beyond: "NOT A = 1 AND B = 2" reads as
  // (NOT A = 1) AND B = 2. It may be repeated.
  std::unique_ptr<FilterNode> ParseNot() {
    if (IsKeyword("NOT")) {
      const Nesting nested(*this);
      Advance();
      auto node = std::make_unique<FilterNode>();
      node->kind = FilterNode::Not;
      node->left = ParseNot();
      node->printed = QStringLiteral("NOT ") + Grouped(*node->left, IsChain(*node->left));
      return node;
    }
    return ParsePrimary();
  }

  std::unique_ptr<FilterNode> ParsePrimary() {
    if (tok_.kind == TokKind::LParen) {
      const Nesting nested(*this);
      Advance();
      auto node = ParseOr();
      if (tok_.kind != TokKind::RParen) Fail(QStringLiteral("se esperaba ')'"));
      Advance();
      // Parentheses leave no node of their own; the parent puts them back in print where needed,
      // so "((A = 1))" prints as "[A] = 1".
      return node;
    }
    // A lone operand is no condition: even a Boolean field must be compared, as in "Active =
    // TRUE".
    Operand a = ParseOperand();
    if (IsKeyword("IS")) {
      Advance();
      bool negate = false;
      if (IsKeyword("NOT")) {
        negate = true;
        Advance();
      }
      if (!IsKeyword("NULL")) Fail(QStringLiteral("se esperaba NULL"));
      Advance();
      auto node = std::make_unique<FilterNode>();
      node->printed =
          QStringLiteral("%1 IS %2NULL").arg(a.source, negate ? QStringLiteral("NOT ") : QString());
      if (!a.isField) {
        node->kind = FilterNode::Const;
        // A literal needs no row: NULL IS NULL gives true != false, which is true, and 5 IS NOT
        // NULL gives false != true, also true.
        node->constant = a.literal.IsEmptyOrNull() != negate;
      } else {
        node->kind = negate ? FilterNode::IsNotNull : FilterNode::IsNull;
        node->a = a;
      }
      return node;
    }
    if (tok_.kind != TokKind::Op) Fail(QStringLiteral("se esperaba un operador de comparación"));
    const CmpOp op = tok_.op;
    const QString opText = tok_.text;
    Advance();
    Operand b = ParseOperand();
    // Taken before MakeCompare, which may exchange the sides, so that 5 < [A] prints as it was
    // written. One arg() for all three keeps a '%' in a literal from being filled in.
    const QString printed = QStringLiteral("%1 %2 %3").arg(a.source, opText, b.source);
    auto node = MakeCompare(std::move(a), op, std::move(b));
    node->printed = printed;
    return node;
  }

  // Reads one value or field name and moves past it. On return tok_ is the token after the
  // operand.
  Operand ParseOperand() {
    Operand o;
    switch (tok_.kind) {
      case TokKind::Text:
        o.literal = rtl::Variant(tok_.text);
        o.source = QLatin1Char('\'') + QString(tok_.text).replace(u'\'', QStringLiteral("''")) +
                   QLatin1Char('\'');
        break;
      case TokKind::Number: {
        bool ok = false;
        // Tried as a whole number first, so that large integers keep all their digits: 7 becomes
        // int32 and 3000000000 int64. "2.5", "1e3" and anything past int64 fall through to double.
        const qlonglong i = tok_.text.toLongLong(&ok);
        if (ok) {
          o.literal = (i >= INT32_MIN && i <= INT32_MAX)
                          ? rtl::Variant(static_cast<std::int32_t>(i))
                          : rtl::Variant(static_cast<std::int64_t>(i));
        } else {
          const double d = tok_.text.toDouble(&ok);  // C locale: the point is the separator
          if (!ok) Fail(QStringLiteral("número no válido '%1'").arg(tok_.text));
          o.literal = rtl::Variant(d);
        }
        o.source = tok_.text;
        break;
      }
      case TokKind::Ident:
        if (IsKeyword("NULL")) {
          o.literal = rtl::Variant::Null();
          o.source = QStringLiteral("NULL");
        } else if (IsKeyword("TRUE") || IsKeyword("FALSE")) {
          o.literal = rtl::Variant(IsKeyword("TRUE"));
          o.source = IsKeyword("TRUE") ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
        } else if (IsKeyword("AND") || IsKeyword("OR") || IsKeyword("NOT") || IsKeyword("IS")) {
          Fail(QStringLiteral("se esperaba un valor antes de '%1'").arg(tok_.text));
        } else {
          // The field must not be null, as its name is read just below. The field's own spelling
          // replaces the one typed, unless it contains ']', which brackets could not hold.
          auto [column, field] = resolve_(tok_.text);
          o.isField = true;
          o.column = column;
          o.field = field;
          // Brackets keep a name that is also a keyword ("[NOT]") a name.
          o.source = QLatin1Char('[') + (field->Name().contains(u']') ? tok_.text : field->Name()) +
                     QLatin1Char(']');
        }
        break;
      case TokKind::End:
        Fail(QStringLiteral("se esperaba un valor"));
      default:
        Fail(QStringLiteral("se esperaba un valor antes de '%1'").arg(tok_.text));
    }
    Advance();
    return o;
  }

  // Builds the node for one comparison, choosing the quickest way Eval can answer it. With one
  // field and one literal the field is moved to the left, so the code below has only that order to
  // handle.
  std::unique_ptr<FilterNode> MakeCompare(Operand a, CmpOp op, Operand b) {
    auto node = std::make_unique<FilterNode>();
    if (!a.isField && b.isField) {
      std::swap(a, b);
      op = Flip(op);
    }
    node->op = op;
    if (!a.isField) {  // two literals: decided now
      node->kind = FilterNode::Const;
      if (a.literal.IsEmptyOrNull() || b.literal.IsEmptyOrNull()) {
        node->constant = false;
      } else {
        try {
          node->constant = Apply(op, a.literal.Compare(b.literal));
        } catch (const rtl::Exception& e) {
          Fail(e.Message());
        }
      }
      return node;
    }
    node->kind = FilterNode::Compare;
    if (!b.isField) {
      if (b.literal.IsEmptyOrNull()) {  // "= NULL" never holds; IS NULL is the way
        node->kind = FilterNode::Const;
        node->constant = false;
        return node;
      }
      const Column& col = columns_[static_cast<size_t>(a.column)];
      // The literal keeps its own type here. TextMatches compares it once per distinct text of the
      // column and the answer is kept in the node's table.
      if (col.Kind() == StoreKind::Text) {
        node->fast = FilterNode::TextTable;
      } else {
        // A text literal is read as the field's kind of value; one that does not read is
        // an error now, not a silent mismatch on every row. A number stays as it is: 2.5
        // against an integer field matches nothing rather than being rounded.
        if (b.literal.IsString()) {
          double d = 0;
          // F64 columns also hold fields other than Float; for those the text goes through Coerce,
          // which reads it by the field's type.
          const bool number =
              col.Kind() == StoreKind::I32 || col.Kind() == StoreKind::I64 ||
              (col.Kind() == StoreKind::F64 && a.field->DataType() == TFieldType::Float) ||
              col.Kind() == StoreKind::Cur;
          if (number) {
            if (!rtl::TryStrToFloat(b.literal.ToString(), d))
              throw rtl::EConvertError(
                  QStringLiteral("'%1' no es un valor válido para el campo '%2'")
                      .arg(b.literal.ToString(), a.field->Name()));
            // Kept as the double that was read, without Coerce, so that '2.5' against an integer
            // field behaves as the number 2.5 does.
            b.literal = rtl::Variant(d);
          } else {
            b.literal = a.field->Coerce(b.literal);
          }
        } else if (col.Kind() == StoreKind::Bool || !b.literal.IsNumeric()) {
          // A Boolean column takes even a number through Coerce, so "Active = 1" compares as a
          // Boolean. Elsewhere a literal that is already numeric is left alone.
          b.literal = a.field->Coerce(b.literal);
        }
        // Boolean columns stay General and are compared as variants by Eval; the others compare as
        // plain doubles.
        if (col.Kind() != StoreKind::Bool) {
          node->fast = FilterNode::Number;
          node->number = b.literal.Type() == rtl::VarType::Date ? b.literal.ToDateTime()
                                                                : b.literal.ToDouble();
        }
      }
    }
    node->a = std::move(a);
    node->b = std::move(b);
    return node;
  }

  const QString& text_;
  const std::vector<Column>& columns_;
  const FilterExpression::FieldResolver& resolve_;
  qsizetype p_ = 0;
  int nesting_ = 0;
  Token tok_;
};

// Two texts compare by character code, with regard to case and not to the locale: 'a' = 'A' is
// false and 'B' < 'a' holds. When a comparison with another kind of literal raises, the answer is
// false for every operator, <> included.
bool TextMatches(const FilterNode& n, const QString& cell) {
  const rtl::Variant& lit = n.b.literal;
  if (lit.IsString()) return Apply(n.op, QString::compare(cell, lit.ToString(), Qt::CaseSensitive));
  try {
    return Apply(n.op, rtl::Variant(cell).Compare(lit));
  } catch (const rtl::Exception&) {
    return false;  // a text that is not a number matches no numeric literal
  }
}

bool Eval(const FilterNode& n, const std::vector<Column>& cols, std::uint32_t row) {
  switch (n.kind) {
    case FilterNode::And:
      return Eval(*n.left, cols, row) && Eval(*n.right, cols, row);
    case FilterNode::Or:
      return Eval(*n.left, cols, row) || Eval(*n.right, cols, row);
    // There are only two truth values. A comparison with null is false, so "NOT A = 1" passes the
    // rows where A is null, while "A <> 1" does not.
    case FilterNode::Not:
      return !Eval(*n.left, cols, row);
    case FilterNode::Const:
      return n.constant;
    case FilterNode::IsNull:
      return cols[static_cast<size_t>(n.a.column)].IsNull(row);
    case FilterNode::IsNotNull:
      return !cols[static_cast<size_t>(n.a.column)].IsNull(row);
    case FilterNode::Compare:
      break;
  }
  const Column& ca = cols[static_cast<size_t>(n.a.column)];
  if (ca.IsNull(row)) return false;
  switch (n.fast) {
    case FilterNode::TextTable: {
      // t refers into the node's table, which TextMatches does not touch, so it is still valid
      // when the answer is stored.
      std::int8_t& t = n.table.Slot(ca, row);
      if (t < 0) t = TextMatches(n, ca.TextAt(row)) ? 1 : 0;
      return t != 0;
    }
    case FilterNode::Number:
      return Apply(n.op, Cmp3(ca.NumberAt(row), n.number));
    case FilterNode::General:
      break;
  }
  // What remains is a field against a field, or a Boolean column against a literal. Values that
  // the variant rules cannot compare give false.
  const rtl::Variant va = ca.Get(row);
  rtl::Variant vb;
  if (n.b.isField) {
    const Column& cb = cols[static_cast<size_t>(n.b.column)];
    if (cb.IsNull(row)) return false;
    vb = cb.Get(row);
  } else {
    vb = n.b.literal;
  }
  try {
    return Apply(n.op, va.Compare(vb));
  } catch (const rtl::Exception&) {
    return false;
  }
}

// The one column the expression reads; -1 when it reads none or more than one.
int OnlyColumn(const FilterNode& n, int found = -2) {
  // -2 means no column seen so far and -1 more than one. Reading column 3 twice leaves 3; reading
  // 3 and then 5 gives -1.
  auto see = [&found](int column) {
    if (found == -2 || found == column)
      found = column;
    else
      found = -1;
  };
  switch (n.kind) {
    case FilterNode::And:
    case FilterNode::Or:
      found = OnlyColumn(*n.left, found);
      if (found != -1) found = OnlyColumn(*n.right, found);
      return found;
    case FilterNode::Not:
      return OnlyColumn(*n.left, found);
    case FilterNode::Const:
      return found;
    case FilterNode::IsNull:
    case FilterNode::IsNotNull:
      see(n.a.column);
      return found;
    case FilterNode::Compare:
      see(n.a.column);
      if (n.b.isField) see(n.b.column);
      return found;
  }
  return -1;
}

}  // namespace

FilterExpression::FilterExpression(const QString& text, const std::vector<Column>& columns,
                                   const FieldResolver& resolve)
    : columns_(columns) {
  Parser parser(text, columns, resolve);
  root_ = parser.ParseAll();
  // Negative both for no column and for several. Only a single text column turns the memo on, as
  // its answers are kept per dictionary code.
  const int only = OnlyColumn(*root_);
  if (only >= 0 && columns_[static_cast<size_t>(only)].Kind() == StoreKind::Text)
    memoColumn_ = only;
}

// Defined here because destroying root_ needs the full FilterNode, which the header only declares.
FilterExpression::~FilterExpression() = default;

// Under the same stamp old answers stay and only new codes get -1: a dictionary grown from 3 to 5
// texts adds two open slots. Resizing can move the slots, so a reference from At or Slot must not
// be held across this call.
void CodeAnswers::Fit(const Column& column) {
  if (stamp_ != column.Dict().Stamp()) {
    codes_.clear();
    null_ = -1;
    stamp_ = column.Dict().Stamp();
  }
  codes_.resize(column.Dict().Size(), -1);
}

bool FilterExpression::Matches(std::uint32_t row) const {
  if (memoColumn_ < 0) return Eval(*root_, columns_, row);
  std::int8_t& slot = memo_.Slot(columns_[static_cast<size_t>(memoColumn_)], row);
  if (slot < 0) slot = Eval(*root_, columns_, row) ? 1 : 0;
  return slot != 0;
}

// skip, when given, must cover count rows. With a memo, a million rows holding 40 distinct texts
// cost at most 41 evaluations, one of them for null.
std::size_t FilterExpression::MatchRows(std::uint32_t count, const std::vector<bool>* skip,
                                        std::vector<std::uint8_t>& pass) const {
  pass.assign(count, 0);
  std::size_t passing = 0;
  const Column* column = memoColumn_ < 0 ? nullptr : &columns_[static_cast<size_t>(memoColumn_)];
  if (column) memo_.Fit(*column);  // once, not per row: no texts come while it runs
  for (std::uint32_t r = 0; r < count; ++r) {
    if (skip && (*skip)[r]) continue;
    bool passes = false;
    if (column) {
      std::int8_t& slot = memo_.At(*column, r);
      if (slot < 0) slot = Eval(*root_, columns_, r) ? 1 : 0;
      passes = slot != 0;
    } else {
      passes = Eval(*root_, columns_, r);
    }
    pass[r] = passes ? 1 : 0;
    passing += passes ? 1 : 0;
  }
  return passing;
}

// Built while parsing, so it costs nothing here. With fields A, B and C, "a=1 or (b=2 and c=3)"
// gives "[A] = 1 OR [B] = 2 AND [C] = 3".
QString FilterExpression::Text() const { return root_->printed; }

}  // namespace data::detail
