#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

// A run proved against the database: the database's own count and peso sums of the selected
// movements, per value of TIP_CONT, against what the run made of them (detail lines written
// and error entries), to the cent.
namespace generator {

// A value of TIP_CONT, the null one apart from the empty text.
struct TClaveTipo {
  bool Nulo = false;
  QString Texto;
  bool operator<(const TClaveTipo& o) const {
    return Nulo != o.Nulo ? Nulo < o.Nulo : Texto < o.Texto;
  }
  QString Visible() const;  // "(nulo)" or the text
};

// A sum of amounts kept as its whole pesos and the sum of their fractions: the whole part is
// exact, and the fractions (each below one) add up to no error worth a cent, whatever the
// number of movements. The database sums two such parts of its own.
struct TSuma {
  std::int64_t Enteros = 0;
  long double Fracciones = 0;

  // An amount the sums take (Sumable). Any split adds up to the value: truncation is one
  // instruction where floor() is a call.
  void Sumar(double valor) {
    const auto entero = static_cast<std::int64_t>(valor);
    Enteros += entero;
    Fracciones += valor - static_cast<double>(entero);
  }
  long double Valor() const { return static_cast<long double>(Enteros) + Fracciones; }
  // Whether two sums are the same amount to the cent.
  bool AlCentavo(const TSuma& otra) const;
};

// The amounts the sums take: those the files can carry (past 15 digits a movement is an
// error, and its amount no sum of ours).
inline bool Sumable(double valor) { return valor < 1e15 && valor > -1e15; }

// What the database counts and sums for one value of TIP_CONT.
struct TTotalBaseDatos {
  TClaveTipo Tipo;
  std::int64_t Movimientos = 0;
  TSuma Debito;  // pesos of nature "D", as the database sums them
  TSuma Credito;
};

// What the run made of the movements of one value of TIP_CONT.
struct TCuentaTipo {
  std::int64_t Lineas = 0;   // detail lines in the files
  std::int64_t Errores = 0;  // movements that are error entries
  TSuma Debito;              // pesos of every one of them as read, nature "D"
  TSuma Credito;
  bool FallaDelTipo = false;  // the type failed as a whole: one entry stands for its movements

  // A movement of the type as read, whatever became of it.
  void Contar(bool valorNulo, double valor, const QString& naturaleza) {
    if (valorNulo || !Sumable(valor) || naturaleza.size() != 1) return;
    if (naturaleza[0] == u'D')
      Debito.Sumar(valor);
    else if (naturaleza[0] == u'C')
      Credito.Sumar(valor);
  }
};

// The totals question over "%1", which stands for the movement selection (its restriction
// and bound values come along): per TIP_CONT the movements and, per nature, the whole pesos
// and the fractions of their amounts.
QString SentenciaTotalesPorTipo();

// One line per disagreement; empty when the lines and the error entries account for every
// movement the database counts and their pesos equal its sums to the cent.
QStringList Conciliar(const std::vector<TTotalBaseDatos>& base,
                      const std::map<TClaveTipo, TCuentaTipo>& corrida);

// A sum as an amount in cents.
std::int64_t CentavosDeSuma(const TSuma& pesos);

}  // namespace generator
