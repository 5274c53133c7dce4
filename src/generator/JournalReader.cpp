// Reading a flat file back: every line parsed into the layout the builders write, the
// entries of each section numbered from 1 and the totals summed, so that a file can be
// checked against what its run meant to write.
#include "generator/JournalRecords.h"

#include <QByteArrayView>

#include <algorithm>
#include <cstring>

namespace generator {

namespace {

// Whether t is exactly the literal: a size test and a short compare, met on every line.
template <std::size_t N>
bool Es(QByteArrayView t, const char (&literal)[N]) {
  return t.size() == static_cast<qsizetype>(N - 1) && std::memcmp(t.data(), literal, N - 1) == 0;
}

bool Iguales(QByteArrayView a, QByteArrayView b) {
  return a.size() == b.size() &&
         std::memcmp(a.data(), b.data(), static_cast<size_t>(a.size())) == 0;
}

// Two digits already checked as such.
int DosDigitos(QByteArrayView t) { return (t[0] - '0') * 10 + (t[1] - '0'); }

bool Digitos(QByteArrayView t) {
  if (t.isEmpty()) return false;
  for (const char c : t) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// yyyy-mm-dd with a month and day that exist in some year.
bool FechaEncabezado(QByteArrayView t) {
  if (t.size() != 10 || t[4] != '-' || t[7] != '-') return false;
  if (!Digitos(t.sliced(0, 4)) || !Digitos(t.sliced(5, 2)) || !Digitos(t.sliced(8, 2)))
    return false;
  const int mes = DosDigitos(t.sliced(5, 2));
  const int dia = DosDigitos(t.sliced(8, 2));
  return mes >= 1 && mes <= 12 && dia >= 1 && dia <= 31;
}

// mm, the locale's date separator (any one character that is no digit), yyyy.
bool Periodo(QByteArrayView t) {
  if (t.size() != 7 || (t[2] >= '0' && t[2] <= '9')) return false;
  if (!Digitos(t.sliced(0, 2)) || !Digitos(t.sliced(3, 4))) return false;
  const int mes = DosDigitos(t.sliced(0, 2));
  return mes >= 1 && mes <= 12;
}

bool Importe(QByteArrayView t, std::int64_t& centavos) { return CentavosDeBytes(t, centavos); }

bool NombreDeTipo(QByteArrayView t) {
  return t.isEmpty() || Es(t, "NOMINA") || Es(t, "PARAFISCALES") || Es(t, "SEGURIDAD SOCIAL") ||
         Es(t, "PROVISIONES");
}

class Lector {
 public:
  explicit Lector(TPlanoLeido& out) : out_(out) {}

  void Linea(std::int64_t n, QByteArrayView linea) {
    numero_ = n;
    if (esperaEncabezado_) {
      Encabezado(linea);
      esperaEncabezado_ = false;
      return;
    }
    if (Es(linea, "*ASIENTO*")) {
      esperaEncabezado_ = true;
      return;
    }
    Detalle(linea);
  }

  void Fin() {
    if (esperaEncabezado_) Falla(QStringLiteral("el archivo termina después de \"*ASIENTO*\""));
  }

  void Falla(const QString& que) { FallaEn(numero_, que); }
  void FallaEn(std::int64_t n, const QString& que) {
    out_.Fallas << QStringLiteral("línea %1: %2").arg(n).arg(que);
  }

 private:
  void Encabezado(QByteArrayView linea) {
    const TCampos f = Campos(linea);
    if (f.size() != 4 || f[0].size() != 10 || !Digitos(f[0]) ||
        !(f[1].isEmpty() || f[1] == "71" || f[1] == "72" || f[1] == "73") ||
        !FechaEncabezado(f[2]) || f[3] != "A") {
      Falla(QStringLiteral("no es un encabezado de asiento"));
      return;
    }
    const std::int64_t numero = f[0].toLongLong();
    // Each accounting type numbers its entries from 1: a 1 starts the next type's section.
    if (numero == 1 || out_.Secciones.empty()) {
      out_.Secciones.emplace_back();
      out_.Secciones.back().CodigoContable = QString::fromLatin1(f[1]);
      if (numero != 1) Falla(QStringLiteral("el primer asiento no es el número 1"));
    } else if (numero != out_.Secciones.back().Asientos + 1) {
      Falla(QStringLiteral("el asiento %1 sigue al %2")
                .arg(numero)
                .arg(out_.Secciones.back().Asientos));
    } else if (QString::fromLatin1(f[1]) != out_.Secciones.back().CodigoContable) {
      Falla(QStringLiteral("el código contable cambia dentro de un tipo"));
    }
    ++out_.Secciones.back().Asientos;
  }

  void Detalle(QByteArrayView linea) {
    if (out_.Secciones.empty()) {
      Falla(QStringLiteral("línea de detalle antes del primer asiento"));
      return;
    }
    const TCampos f = Campos(linea);
    std::int64_t pesos = 0;
    std::int64_t dolares = 0;
    const bool forma =
        (f.size() == 9 && Es(f[8], "ND")) ||
        (f.size() == 10 && f[8].isEmpty() && Digitos(f[9].startsWith('-') ? f[9].sliced(1) : f[9]));
    if (!forma || f[1].isEmpty() || !Periodo(f[2]) || !NombreDeTipo(f[3]) ||
        !Importe(f[4], pesos) || !Importe(f[5], dolares) || !Es(f[6], "0") || f[7].isEmpty()) {
      Falla(QStringLiteral("no es una línea de detalle"));
      return;
    }
    TSeccionPlano& s = out_.Secciones.back();
    if (s.Detalles == 0) {
      s.NombreTipo = QString::fromLatin1(f[3]);
      nombreTipo_ = f[3].toByteArray();
    } else if (!Iguales(f[3], nombreTipo_)) {
      Falla(QStringLiteral("el nombre del tipo cambia dentro de un tipo"));
    }
    ++s.Detalles;
    const bool debito = Es(f[7], "D");
    if ((debito || Es(f[7], "C")) &&
        (!s.Pesos.Sumar(debito, pesos) || !s.Dolares.Sumar(debito, dolares)))
      Falla(QStringLiteral("los totales del tipo no caben"));
  }

  // The fields of a line; a line with more than a detail line's fields is counted as such
  // and refused by its caller.
  struct TCampos {
    static constexpr int kMaximo = 11;
    QByteArrayView f[kMaximo];
    int n = 0;
    int size() const { return n; }
    const QByteArrayView& operator[](int i) const { return f[i]; }
  };

  static TCampos Campos(QByteArrayView linea) {
    TCampos c;
    const char* p = linea.data();
    const char* const fin = p + linea.size();
    for (;;) {
      const auto* coma =
          static_cast<const char*>(std::memchr(p, ',', static_cast<size_t>(fin - p)));
      if (c.n == TCampos::kMaximo - 1 || !coma) {
        c.f[c.n++] = QByteArrayView(p, fin - p);
        if (coma) ++c.n;  // more fields than any record has
        return c;
      }
      c.f[c.n++] = QByteArrayView(p, coma - p);
      p = coma + 1;
    }
  }

  TPlanoLeido& out_;
  QByteArray nombreTipo_;  // of the current section's detail lines
  std::int64_t numero_ = 0;
  bool esperaEncabezado_ = false;
};

// Where the first CR LF from `desde` on starts; -1 when there is none.
qsizetype FinDeLinea(QByteArrayView todo, qsizetype desde) {
  const char* const base = todo.data();
  const char* p = base + desde;
  const char* const fin = base + todo.size();
  while (p < fin) {
    const auto* lf = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(fin - p)));
    if (!lf) return -1;
    if (lf > base + desde && lf[-1] == '\r') return lf - 1 - base;
    p = lf + 1;
  }
  return -1;
}

}  // namespace

TPlanoLeido LeerPlano(const QByteArray& bytes) {
  TPlanoLeido out;
  Lector lector(out);
  const QByteArrayView todo(bytes);
  qsizetype desde = 0;
  std::int64_t n = 0;
  while (desde < todo.size()) {
    ++n;
    const qsizetype fin = FinDeLinea(todo, desde);
    const QByteArrayView linea = fin < 0 ? todo.sliced(desde) : todo.sliced(desde, fin - desde);
    desde = fin < 0 ? todo.size() : fin + 2;
    if (fin < 0) {
      lector.FallaEn(n, QStringLiteral("la última línea no termina en CR LF"));
      break;
    }
    // The smallest byte of the line tells whether it holds a control character.
    unsigned char menor = 0xFF;
    for (const char c : linea) menor = std::min(menor, static_cast<unsigned char>(c));
    if (menor < 0x20) {
      lector.FallaEn(n,
                     QStringLiteral("carácter de control o salto de línea dentro de un registro"));
      continue;
    }
    lector.Linea(n, linea);
  }
  lector.Fin();
  return out;
}

}  // namespace generator
