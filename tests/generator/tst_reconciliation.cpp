/*
 * Checks that Conciliar accepts a run only when its lines, errors and sums per type account for
 * the database's totals. Small builders make both sides: a list of database totals and a map of
 * run counts, matched by a type key that tells null from empty. The last test leaves Conciliar out
 * and exercises the TSuma accumulator alone, adding the same values in both directions.
 */
#include "generator/Reconciliation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

using generator::TClaveTipo;
using generator::TCuentaTipo;
using generator::TSuma;
using generator::TTotalBaseDatos;

TSuma Suma(double pesos) {
  TSuma s;
  s.Sumar(pesos);
  return s;
}

// A null `tipo` sets the key's first member, so the null type stays distinct from a type of empty
// text.
TTotalBaseDatos Base(const char* tipo, std::int64_t movimientos, double debito, double credito) {
  return {{tipo == nullptr, QString::fromLatin1(tipo)}, movimientos, Suma(debito), Suma(credito)};
}

TCuentaTipo Corrida(std::int64_t lineas, std::int64_t errores, double debito, double credito) {
  TCuentaTipo c;
  c.Lineas = lineas;
  c.Errores = errores;
  c.Debito = Suma(debito);
  c.Credito = Suma(credito);
  return c;
}

// What the files and the errors must account for, case by case.
TEST(Reconciliation, EveryMovementAndEveryPesoToTheCent) {
  // Type N has 3 movements, met by 2 lines plus 1 error; the sums must cover the errored movement
  // too, so 100.24 against 100.25 fails.
  const std::vector<TTotalBaseDatos> base = {Base("N", 3, 100.25, 100.25), Base(nullptr, 1, 4, 0)};
  struct Caso {
    const char* que;
    std::map<TClaveTipo, TCuentaTipo> corrida;
    bool concilia;
  } casos[] = {
      {"lines and errors account for all",
       {{{false, "N"}, Corrida(2, 1, 100.25, 100.25)}, {{true, ""}, Corrida(0, 1, 4, 0)}},
       true},
      {"a movement missing",
       {{{false, "N"}, Corrida(2, 0, 100.25, 100.25)}, {{true, ""}, Corrida(0, 1, 4, 0)}},
       false},
      {"a cent missing",
       {{{false, "N"}, Corrida(2, 1, 100.24, 100.25)}, {{true, ""}, Corrida(0, 1, 4, 0)}},
       false},
      {"the null type is no empty type",
       {{{false, "N"}, Corrida(2, 1, 100.25, 100.25)}, {{false, ""}, Corrida(0, 1, 4, 0)}},
       false},
      {"a type the database does not have",
       {{{false, "N"}, Corrida(2, 1, 100.25, 100.25)},
        {{true, ""}, Corrida(0, 1, 4, 0)},
        {{false, "NX"}, Corrida(1, 0, 0, 0)}},
       false},
  };
  // An empty result from Conciliar means that both sides agree.
  for (const Caso& c : casos)
    EXPECT_EQ(generator::Conciliar(base, c.corrida).isEmpty(), c.concilia) << c.que;

  // A type that failed as a whole is accounted for by its own entry.
  TCuentaTipo fallido;
  // No lines, errors or sums are set, though the base holds 3 movements of N, so the flag alone
  // must account for them.
  fallido.FallaDelTipo = true;
  EXPECT_TRUE(
      generator::Conciliar(base, {{{false, "N"}, fallido}, {{true, ""}, Corrida(0, 1, 4, 0)}})
          .isEmpty());
}

// Sums of large amounts with cents taken in another order still agree to the cent, where
// plain sums of doubles drift by pesos.
TEST(Reconciliation, LargeSumsAgreeInAnyOrder) {
  // The fixed seed keeps the run repeatable. Amounts go from 0.001 to 9,999,999,999.999, so the
  // total nears 1e15, where neighbouring doubles lie about 0.125 apart.
  std::mt19937_64 azar(7);
  std::uniform_int_distribution<std::int64_t> milesimas(1, 9'999'999'999'999);
  std::vector<double> valores;
  for (int i = 0; i < 200'000; ++i) valores.push_back(static_cast<double>(milesimas(azar)) / 1000);
  TSuma adelante, atras;
  double ingenua = 0;
  for (double v : valores) {
    adelante.Sumar(v);
    ingenua += v;
  }
  for (auto it = valores.rbegin(); it != valores.rend(); ++it) atras.Sumar(*it);
  EXPECT_TRUE(adelante.AlCentavo(atras));
  EXPECT_EQ(generator::CentavosDeSuma(adelante), generator::CentavosDeSuma(atras));
  EXPECT_GT(std::fabs(static_cast<long double>(ingenua) - adelante.Valor()), 0.005L)
      << "the plain sum should drift here, or the case shows nothing";
}

}  // namespace
