#include "boundary/SepararParametros.h"

namespace boundary {

namespace {

const QChar kBlank = QLatin1Char(' ');
const QChar kQuote = QLatin1Char('"');

// One pass over `s`: takes the first word or quoted phrase off its front.
void TomarEntrada(QString& s, rtl::StringList& lista) {
  QString token;
  const QString trimmed = rtl::Trim(s);
  const qsizetype n = s.size();
  // The token trimmed can only equal the text trimmed once it is at least as long.
  auto tokenIsAll = [&] { return token.size() >= trimmed.size() && rtl::Trim(token) == trimmed; };
  for (qsizetype i = 0; i < n; ++i) {
    const QChar c = s.at(i);
    if (c != kBlank && c != kQuote) token.append(c);

    if (c == kBlank || tokenIsAll()) {
      lista.Add(rtl::Trim(token));
      if (!token.isEmpty()) {
        const qsizetype at = s.indexOf(token);
        if (at >= 0) s.remove(at, token.size());
      }
      s = rtl::Trim(s);
      return;
    }
    if (c == kQuote) {
      if (!token.isEmpty()) {
        // A quote inside a word: the word ends here, the phrase starts at the quote.
        lista.Add(rtl::Trim(token));
        s = rtl::Trim(s.mid(i));
        return;
      }
      s = s.mid(i + 1);
      const qsizetype q = s.indexOf(kQuote);
      if (q >= 0) {
        lista.Add(rtl::Trim(s.left(q)));
        s = rtl::Trim(s.mid(q + 1));
      } else {
        // No closing quote: the quote is dropped and the rest splits as plain words.
        s = rtl::Trim(s);
      }
      return;
    }
  }
  // Not reached for a text that trims to something: the whole token equals it at the
  // last character at the latest. Guard against an endless loop all the same.
  s.clear();
}

bool EmpiezaConAnd(const QString& s) {
  return rtl::UpperCaseAscii(s.left(3)) == QLatin1String("AND");
}

}  // namespace

void SepararParametros(QString& texto, rtl::StringList& lista) {
  lista.Clear();
  while (!rtl::Trim(texto).isEmpty()) TomarEntrada(texto, lista);

  texto.clear();
  for (qsizetype i = lista.Count() - 1; i >= 0; --i) {
    if (EmpiezaConAnd(lista[i])) {
      texto = lista[i];
      lista.Delete(i);
    }
  }
}

void SepararVersion(const QString& texto, QString& version, QString& fecha) {
  const qsizetype sep = texto.indexOf(QLatin1Char(';'));
  if (sep < 0) {
    version = texto;
    fecha.clear();
  } else {
    version = texto.left(sep);
    fecha = texto.mid(sep + 1);
  }
}

}  // namespace boundary
