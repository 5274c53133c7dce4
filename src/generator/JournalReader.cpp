// Reading a flat file back: every line parsed into the layout the builders write, the
// entries of each section numbered from 1 and the totals summed, so that a file can be
// checked against what its run meant to write.
#include "generator/JournalRecords.h"

#include "generator/AccountingTypes.h"
#include "generator/JournalFormat.h"

#include <QByteArrayView>

#include <algorithm>
#include <cstring>
#include <utility>

namespace generator {

namespace {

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

bool Es(QByteArrayView t, const char* texto) { return Iguales(t, QByteArrayView(texto)); }
bool Es(QByteArrayView t, QLatin1String texto) {
  return Iguales(t, QByteArrayView(texto.data(), texto.size()));
}

// One of the codes, or of the names, of the types the files know.
bool DeAlgunTipo(QByteArrayView t, QLatin1String TTipoContabilizacion::*dato) {
  for (const TTipoContabilizacion& tipo : TiposContabilizacion()) {
    if (Es(t, tipo.*dato)) return true;
  }
  return false;
}

bool Entero(QByteArrayView t) { return Digitos(t.startsWith('-') ? t.sliced(1) : t); }

// Whether a field's text has the form the format gives it; an amount's cents come with it.
template <TCampo C>
bool DeLaForma(const TDefCampo& campo, QByteArrayView t, std::int64_t& centavos) {
  if constexpr (C == TCampo::NumeroAsiento) {
    return t.size() == kDigitosAsiento && Digitos(t);
  } else if constexpr (C == TCampo::CodigoContable) {
    return t.isEmpty() || DeAlgunTipo(t, &TTipoContabilizacion::CodigoContable);
  } else if constexpr (C == TCampo::FechaAsiento) {
    return FechaEncabezado(t);
  } else if constexpr (C == TCampo::Constante) {
    return Es(t, campo.Texto);
  } else if constexpr (C == TCampo::Relacion) {
    return true;  // any text, empty too, that holds no separator
  } else if constexpr (C == TCampo::Cuenta || C == TCampo::Naturaleza) {
    return !t.isEmpty();
  } else if constexpr (C == TCampo::Periodo) {
    return Periodo(t);
  } else if constexpr (C == TCampo::NombreTipo) {
    return t.isEmpty() || DeAlgunTipo(t, &TTipoContabilizacion::NombreTipo);
  } else if constexpr (C == TCampo::Pesos || C == TCampo::Dolares) {
    return CentavosDeBytes(t, centavos);
  } else if constexpr (C == TCampo::MarcaTercero) {
    return t.isEmpty() || Es(t, kSinTercero);
  } else if constexpr (C == TCampo::Tercero) {
    return Entero(t);
  } else {
    static_assert(C != C, "a field of the records without a reader");
  }
}

// Where a field is in a record.
template <std::size_t N>
constexpr int Indice(const TDefCampo (&campos)[N], TCampo buscado) {
  for (std::size_t i = 0; i < N; ++i) {
    if (campos[i].Campo == buscado) return static_cast<int>(i);
  }
  return -1;
}

constexpr int kNumero = Indice(kCamposEncabezado, TCampo::NumeroAsiento);
constexpr int kCodigo = Indice(kCamposEncabezado, TCampo::CodigoContable);
constexpr int kNombreTipo = Indice(kCamposDetalle, TCampo::NombreTipo);
constexpr int kPesos = Indice(kCamposDetalle, TCampo::Pesos);
constexpr int kDolares = Indice(kCamposDetalle, TCampo::Dolares);
constexpr int kNaturaleza = Indice(kCamposDetalle, TCampo::Naturaleza);
static_assert(kNumero >= 0 && kCodigo >= 0 && kNombreTipo >= 0 && kPesos >= 0 && kDolares >= 0 &&
                  kNaturaleza >= 0,
              "the reader sums and numbers what the records carry");

// The fields of a line; a line with more fields than any record has is counted with one
// more, so that its caller refuses it.
struct TCampos {
  static constexpr int kMaximo =
      static_cast<int>(std::max(std::size(kCamposEncabezado), std::size(kCamposDetalle))) + 1;
  QByteArrayView f[kMaximo];
  std::int64_t centavos[kMaximo] = {};
  int n = 0;
  int size() const { return n; }
  const QByteArrayView& operator[](int i) const { return f[i]; }
};

TCampos Campos(QByteArrayView linea) {
  TCampos c;
  const char* p = linea.data();
  const char* const fin = p + linea.size();
  for (;;) {
    const auto* coma =
        static_cast<const char*>(std::memchr(p, kSeparador, static_cast<size_t>(fin - p)));
    if (c.n == TCampos::kMaximo - 1 || !coma) {
      c.f[c.n++] = QByteArrayView(p, fin - p);
      if (coma) ++c.n;  // more fields than any record has
      return c;
    }
    c.f[c.n++] = QByteArrayView(p, coma - p);
    p = coma + 1;
  }
}

// The field I of a record read into `f`; false when it is missing or not of its form.
template <const auto& Campos, std::size_t I>
bool CampoLeido(const TCampos& f, std::int64_t* centavos, int& leidos, bool& terminado) {
  if (terminado) return true;
  constexpr TDefCampo campo = Campos[I];
  if (leidos >= f.size() || !DeLaForma<campo.Campo>(campo, f[leidos], centavos[leidos]))
    return false;
  ++leidos;
  // The third-party marker "ND" ends a detail record; an empty one is followed by the third
  // party.
  if constexpr (campo.Campo == TCampo::MarcaTercero) terminado = !f[leidos - 1].isEmpty();
  return true;
}

// Whether the line holds exactly the record's fields, each of its form.
template <const auto& Campos>
bool DelRegistro(TCampos& f) {
  int leidos = 0;
  bool terminado = false;
  const bool campos = [&]<std::size_t... I>(std::index_sequence<I...>) {
    return (CampoLeido<Campos, I>(f, f.centavos, leidos, terminado) && ...);
  }
  (std::make_index_sequence<std::size(Campos)>{});
  return campos && f.size() == leidos;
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
    if (Es(linea, kMarcaAsiento)) {
      esperaEncabezado_ = true;
      return;
    }
    Detalle(linea);
  }

  void Fin() {
    if (esperaEncabezado_)
      Falla(
          QStringLiteral("el archivo termina después de \"%1\"").arg(QLatin1String(kMarcaAsiento)));
  }

  void Falla(const QString& que) { FallaEn(numero_, que); }
  void FallaEn(std::int64_t n, const QString& que) {
    out_.Fallas << QStringLiteral("línea %1: %2").arg(n).arg(que);
  }

 private:
  void Encabezado(QByteArrayView linea) {
    TCampos f = Campos(linea);
    if (!DelRegistro<kCamposEncabezado>(f)) {
      Falla(QStringLiteral("no es un encabezado de asiento"));
      return;
    }
    const std::int64_t numero = f[kNumero].toLongLong();
    // Each accounting type numbers its entries from 1: a 1 starts the next type's section.
    if (numero == 1 || out_.Secciones.empty()) {
      out_.Secciones.emplace_back();
      out_.Secciones.back().CodigoContable = QString::fromLatin1(f[kCodigo]);
      if (numero != 1) Falla(QStringLiteral("el primer asiento no es el número 1"));
    } else if (numero != out_.Secciones.back().Asientos + 1) {
      Falla(QStringLiteral("el asiento %1 sigue al %2")
                .arg(numero)
                .arg(out_.Secciones.back().Asientos));
    } else if (QString::fromLatin1(f[kCodigo]) != out_.Secciones.back().CodigoContable) {
      Falla(QStringLiteral("el código contable cambia dentro de un tipo"));
    }
    ++out_.Secciones.back().Asientos;
  }

  void Detalle(QByteArrayView linea) {
    if (out_.Secciones.empty()) {
      Falla(QStringLiteral("línea de detalle antes del primer asiento"));
      return;
    }
    TCampos f = Campos(linea);
    if (!DelRegistro<kCamposDetalle>(f)) {
      Falla(QStringLiteral("no es una línea de detalle"));
      return;
    }
    const QByteArrayView nombre = f[kNombreTipo];
    const std::int64_t pesos = f.centavos[kPesos];
    const std::int64_t dolares = f.centavos[kDolares];
    TSeccionPlano& s = out_.Secciones.back();
    if (s.Detalles == 0) {
      s.NombreTipo = QString::fromLatin1(nombre);
      nombreTipo_ = nombre.toByteArray();
    } else if (!Iguales(nombre, nombreTipo_)) {
      Falla(QStringLiteral("el nombre del tipo cambia dentro de un tipo"));
    }
    ++s.Detalles;
    const bool debito = Es(f[kNaturaleza], "D");
    if ((debito || Es(f[kNaturaleza], "C")) &&
        (!s.Pesos.Sumar(debito, pesos) || !s.Dolares.Sumar(debito, dolares)))
      Falla(QStringLiteral("los totales del tipo no caben"));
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
