#include "general_library/UGnLibre.h"

namespace {

// Plain substring search ignoring case. The keywords are ASCII, and Qt's per-character case
// folding keeps every position where it was, so positions found here hold in the original.
qsizetype FindKeyword(const QString& text, QLatin1StringView keyword) {
  return text.indexOf(keyword, 0, Qt::CaseInsensitive);
}

}  // namespace

QString TDtmGnLibre::SentenciaWhereTexto(const QString& commandText) {
  const qsizetype start = FindKeyword(commandText, QLatin1StringView("WHERE"));
  if (start < 0) return {};
  qsizetype end = commandText.size();  // one past the clause's last character
  const qsizetype groupBy = FindKeyword(commandText, QLatin1StringView("GROUP BY"));
  if (groupBy >= 0) end = groupBy;
  // Tested last on purpose: with both clauses the GROUP BY part stays in the result.
  const qsizetype orderBy = FindKeyword(commandText, QLatin1StringView("ORDER BY"));
  if (orderBy >= 0) end = orderBy;
  // A GROUP BY or ORDER BY of a sub-query before the WHERE ends the clause before it
  // begins: nothing to cut (QString::mid would read a negative count as "to the end").
  if (end <= start) return {};
  return commandText.mid(start, end - start);
}

QStringList TDtmGnLibre::VerOrdenTexto(const QStringList& sqlLines, const QString& pStFiltro) {
  QStringList result = sqlLines;
  QString text;
  for (const QString& line : sqlLines) {
    text += line;
    text += QLatin1StringView("\r\n");
  }
  const qsizetype orderBy = FindKeyword(text, QLatin1StringView("ORDER BY"));
  if (orderBy >= 0) result = QStringList{text.left(orderBy)};
  bool blank = true;
  for (QChar c : pStFiltro) {
    if (c.unicode() > u' ') {
      blank = false;
      break;
    }
  }
  if (!blank) result.append(QLatin1StringView(" ORDER BY ") + pStFiltro);
  return result;
}

TArrayPalabras TDtmGnLibre::SepararPalabras(const QString& pStFrase) {
  TArrayPalabras words;
  const QChar* data = pStFrase.constData();
  const qsizetype size = pStFrase.size();
  qsizetype begin = 0;
  // A word counts when it holds a character above the blank: what is left after trimming
  // white space and control characters. Tabs and line breaks stay inside the words.
  bool printable = false;
  for (qsizetype i = 0; i <= size; ++i) {
    if (i == size || data[i] == u' ') {
      if (printable) words.append(pStFrase.mid(begin, i - begin));
      begin = i + 1;
      printable = false;
    } else if (data[i].unicode() > u' ') {
      printable = true;
    }
  }
  return words;
}
