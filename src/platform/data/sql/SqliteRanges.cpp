/*
 * Turns a one-table SELECT into the same SELECT limited to a range of rowids, or declines it. The
 * text is cut into tokens that carry their position and parenthesis depth, and an index then walks
 * them through the column list, the table and the condition. The result is joined from slices of
 * the original text, so names and quoting come through as written. Whatever the walk does not
 * recognise ends in nullopt.
 */
#include "platform/data/sql/SqliteRanges.h"

#include <vector>

namespace sql {

namespace {

// begin and end are a half-open range of offsets into the statement, so a token is valid only
// beside the text it was cut from.
struct Token {
  enum class Kind { Word, Quoted, Punct, Other };
  Kind kind = Kind::Other;
  qsizetype begin = 0;
  qsizetype end = 0;
  int depth = 0;  // parentheses around it
};

bool IsWordStart(QChar c) { return c.isLetter() || c == u'_'; }
bool IsWordChar(QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'$'; }

// The statement's tokens with comments and white space left out; false for text that does
// not end where it should (an open quote or comment, unbalanced parentheses).
bool Tokenize(const QString& s, std::vector<Token>& out) {
  const qsizetype n = s.size();
  int depth = 0;
  qsizetype i = 0;
  while (i < n) {
    const QChar c = s[i];
    if (c.isSpace()) {
      ++i;
      continue;
    }
    if (c == u'-' && i + 1 < n && s[i + 1] == u'-') {
      while (i < n && s[i] != u'\n') ++i;
      continue;
    }
    if (c == u'/' && i + 1 < n && s[i + 1] == u'*') {
      const qsizetype close = s.indexOf(QStringLiteral("*/"), i + 2);
      if (close < 0) return false;
      i = close + 2;
      continue;
    }
    Token t;
    t.begin = i;
    if (c == u'\'' || c == u'"' || c == u'`' || c == u'[') {
      const QChar close = c == u'[' ? QChar(u']') : c;
      qsizetype j = i + 1;
      for (;;) {
        if (j >= n) return false;
        if (s[j] == close) {
          // A doubled quote stands for itself.
          if (close != u']' && j + 1 < n && s[j + 1] == close) {
            j += 2;
            continue;
          }
          break;
        }
        ++j;
      }
      // A single-quoted text is a literal, not a name, so it gets the kind that isName refuses.
      t.kind = c == u'\'' ? Token::Kind::Other : Token::Kind::Quoted;
      i = j + 1;
    } else if (IsWordStart(c)) {
      qsizetype j = i + 1;
      while (j < n && IsWordChar(s[j])) ++j;
      t.kind = Token::Kind::Word;
      i = j;
    } else {
      if (c == u')') --depth;
      if (depth < 0) return false;
      t.kind = Token::Kind::Punct;
      i = i + 1;
    }
    t.end = i;
    // Taken after a ")" has lowered the depth and before a "(" raises it, so both parentheses
    // carry the outer level: "(a)" gives 0, 1, 0.
    t.depth = depth;
    if (c == u'(') ++depth;
    out.push_back(t);
  }
  return depth == 0;
}

}  // namespace

std::optional<RowidRangeText> RowidRangeStatement(const QString& s) {
  std::vector<Token> tokens;
  if (!Tokenize(s, tokens)) return std::nullopt;
  auto text = [&](const Token& t) { return QStringView(s).mid(t.begin, t.end - t.begin); };
  // These look-ups check the bound themselves, so the walk may ask about a position past the last
  // token and simply gets false.
  auto is = [&](std::size_t k, const char* word) {
    return k < tokens.size() && tokens[k].kind == Token::Kind::Word &&
           text(tokens[k]).compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
  };
  auto isPunct = [&](std::size_t k, char16_t c) {
    return k < tokens.size() && tokens[k].kind == Token::Kind::Punct && s[tokens[k].begin] == c;
  };
  auto isName = [&](std::size_t k) {
    return k < tokens.size() &&
           (tokens[k].kind == Token::Kind::Word || tokens[k].kind == Token::Kind::Quoted);
  };
  // A trailing ";" goes.
  std::size_t count = tokens.size();
  if (count > 0 && isPunct(count - 1, u';')) --count;
  tokens.resize(count);

  std::size_t k = 0;
  if (!is(k++, "SELECT")) return std::nullopt;
  // The columns: name[.name] [[AS] alias] or "*", separated by commas.
  for (;;) {
    if (isPunct(k, u'*')) {
      ++k;
    } else {
      // Only a name may start a column. An expression or a call such as count(*) passes its first
      // name, but then meets "(" where a comma or FROM must stand.
      if (!isName(k) || is(k, "DISTINCT") || is(k, "ALL") || is(k, "FROM")) return std::nullopt;
      ++k;
      if (isPunct(k, u'.')) {
        ++k;
        if (isPunct(k, u'*'))
          ++k;
        else if (isName(k))
          ++k;
        else
          return std::nullopt;
      }
      if (is(k, "AS")) ++k;
      // A name straight after the column is its alias; FROM has to be left for the check after the
      // loop.
      if (isName(k) && !is(k, "FROM")) ++k;
    }
    if (isPunct(k, u',')) {
      ++k;
      continue;
    }
    break;
  }
  if (!is(k++, "FROM") || !isName(k)) return std::nullopt;
  const Token& table = tokens[k++];
  RowidRangeText out;
  out.table = text(table).toString();
  // An alias, a second table or a join after the table name is neither the end nor WHERE, and is
  // declined.
  if (k == tokens.size()) {
    out.text = s.left(table.end) + QStringLiteral("\nWHERE _ROWID_ BETWEEN ? AND ?");
    return out;
  }
  if (!is(k, "WHERE")) return std::nullopt;
  const Token& where = tokens[k++];
  if (k == tokens.size()) return std::nullopt;
  // The condition must run to the end: no clause of the statement's own level after it.
  static const char* const kClauses[] = {"GROUP", "ORDER",     "LIMIT",  "HAVING", "WINDOW",
                                         "UNION", "INTERSECT", "EXCEPT", "OFFSET"};
  for (std::size_t j = k; j < tokens.size(); ++j) {
    // A clause inside parentheses belongs to a subquery: the LIMIT in "x IN (SELECT y FROM u LIMIT
    // 1)" has depth 1 and does no harm.
    if (tokens[j].depth != 0) continue;
    if (isPunct(j, u';')) return std::nullopt;
    for (const char* clause : kClauses)
      if (is(j, clause)) return std::nullopt;
  }
  const qsizetype condEnd = tokens.back().end;
  // AND binds tighter than OR, so without the parentheses "a = 1 OR b = 2" would apply the range
  // to b = 2 alone and return rows with a = 1 from every range.
  out.text = s.left(where.end) + QStringLiteral(" (") + s.mid(where.end, condEnd - where.end) +
             QStringLiteral("\n) AND _ROWID_ BETWEEN ? AND ?");
  return out;
}

}  // namespace sql
