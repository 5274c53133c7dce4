/*
 * Keeps the arithmetic of a run that spans several accounting types. Finished types are summed,
 * the one in progress is read live from its model, and speed and time left are derived from that
 * count and the clock. TVistaDeAvance ties a type's start and end to a view and hands changes on
 * to the view inside. SetTotales has to come before a type ends, because the last one is
 * recognised by that count.
 */
#include "progress/core/RunProgress.h"

#include "platform/rtl/DateTime.h"
#include "platform/rtl/Patterns.h"
#include "progress/core/InfoP50Logic.h"

#include <algorithm>
#include <cmath>

namespace progress {

TAvanceCorrida::TAvanceCorrida(Ticks ticks) : ticks_(std::move(ticks)), inicio_(0) {
  inicio_ = Ahora();
}

qint64 TAvanceCorrida::Ahora() const { return ticks_ ? ticks_() : rtl::MonotonicCoarseMs(); }

void TAvanceCorrida::SetTotales(std::int64_t movimientos, int tipos) {
  total_ = std::max<std::int64_t>(movimientos, 0);
  tipos_ = std::max(tipos, 0);
}

void TAvanceCorrida::EmpezarTipo(const TInfoP50Logic& modelo) {
  ++tipo_;
  modelo_ = &modelo;
}

void TAvanceCorrida::TerminarTipo(const TInfoP50Logic& modelo) {
  // Finalizar and the view's destructor both get here; the second call finds modelo_ cleared and
  // must not add the same movements twice.
  if (modelo_ != &modelo) return;
  hechosAntes_ += modelo.ItemActual();
  modelo_ = nullptr;
  if (++terminados_ >= tipos_) finTipos_ = Ahora();
}

std::int64_t TAvanceCorrida::Hechos() const {
  // Capped at the total, so the text cannot read more done than there are.
  return std::min(total_, hechosAntes_ + (modelo_ ? modelo_->ItemActual() : 0));
}

qint64 TAvanceCorrida::TranscurridoMs() const { return std::max<qint64>(Ahora() - inicio_, 0); }

std::int64_t TAvanceCorrida::PorSegundo() const {
  const qint64 ms = std::max<qint64>(TranscurridoMs(), 1);
  return Hechos() * 1000 / ms;
}

qint64 TAvanceCorrida::RestanteMs() const {
  const std::int64_t hechos = Hechos();
  if (hechos <= 0 || total_ <= 0) return -1;
  // The movements' time per movement so far, for what is left and for the check.
  const qint64 hasta = finTipos_ >= 0 ? finTipos_ : Ahora();
  const double msPorMovimiento =
      static_cast<double>(std::max<qint64>(hasta - inicio_, 1)) / static_cast<double>(hechos);
  const double cierre = kFraccionCierre * msPorMovimiento * static_cast<double>(total_);
  // With 250 of 1000 movements done in 5000 ms, each takes 20 ms: 15000 ms for the 750 left plus
  // 2000 ms for the close gives 17000 ms.
  double quedan = msPorMovimiento * static_cast<double>(total_ - hechos) + cierre;
  // After the last type the pace is frozen at finTipos_ and only the closing share counts down,
  // stopping at 0 if the check takes longer.
  if (finTipos_ >= 0) quedan = cierre - static_cast<double>(Ahora() - finTipos_);
  return std::max<qint64>(static_cast<qint64>(std::llround(quedan)), 0);
}

QString TAvanceCorrida::TextoAvance(const rtl::FormatSettings& fs) const {
  const QString patron = QStringLiteral("#,##0");
  return rtl::FormatFloat(patron, static_cast<double>(Hechos()), fs) + QStringLiteral(" de ") +
         rtl::FormatFloat(patron, static_cast<double>(total_), fs) + QStringLiteral(" movimientos");
}

QString TAvanceCorrida::TextoDuracion(qint64 ms, const rtl::FormatSettings& fs) {
  static const QString kPatron = QStringLiteral("h\"h\":nn\"m\":ss\"s\"");
  // FormatDateTime takes days: 65000 ms is about 0.00075 of one.
  return rtl::FormatDateTime(kPatron, static_cast<double>(std::max<qint64>(ms, 0)) / 86400000.0,
                             fs);
}

QString TAvanceCorrida::TextoRestante(const rtl::FormatSettings& fs) const {
  const qint64 ms = RestanteMs();
  return QStringLiteral("Tiempo restante: ") +
         (ms < 0 ? QStringLiteral("calculando…") : TextoDuracion(ms, fs));
}

TVistaDeAvance::TVistaDeAvance(TAvanceCorrida& avance, const TInfoP50Logic& modelo,
                               std::unique_ptr<IInfoP50View> interior)
    : avance_(avance), modelo_(modelo), interior_(std::move(interior)) {
  avance_.EmpezarTipo(modelo_);
}

TVistaDeAvance::~TVistaDeAvance() {
  interior_.reset();
  avance_.TerminarTipo(modelo_);
}

void TVistaDeAvance::Changed(unsigned parts, bool repaintNow) {
  // The type's count belongs to the run before the view inside hears that it ended.
  if (parts & kInfoP50RunEnded) avance_.TerminarTipo(modelo_);
  if (interior_) interior_->Changed(parts, repaintNow);
}

void TVistaDeAvance::ProcessMessages(bool force) {
  if (interior_) interior_->ProcessMessages(force);
}

}  // namespace progress
