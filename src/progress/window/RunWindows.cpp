/*
 * Opens a progress window for each accounting type and, once the last has ended, a closing window
 * that stays until Terminar. Fabrica refreshes the run's totals and wraps each window in a Vista,
 * which feeds the shared TAvanceCorrida through its TVistaDeAvance. Errors go to the model in
 * progress and are also kept here, so that the closing window can show them.
 */
#include "progress/window/RunWindows.h"

#include "progress/window/UINFOP50.h"

#include <algorithm>
#include <limits>

namespace progress {

// A type's window, feeding the run's progress; after the last type it opens the closing
// window before it goes.
class TVentanasCorrida::Vista : public IInfoP50View {
 public:
  Vista(TVentanasCorrida& corrida, TInfoP50Logic& modelo)
      : corrida_(corrida),
        ventana_(new TFrmInfoP50(modelo)),
        avance_(corrida.avance_, modelo, std::unique_ptr<IInfoP50View>(ventana_)) {
    ventana_->SetSobre(corrida_.sobre_.data());
    ventana_->SetAvance(&corrida_.avance_);
    corrida_.modeloEnCurso_ = &modelo;
    if (corrida_.OnVentana) corrida_.OnVentana(*ventana_);
  }
  ~Vista() override {
    // Cleared only if still this type's, so a later type's model is not dropped. The window is
    // still alive here, as avance_ is destroyed after this body.
    if (corrida_.modeloEnCurso_ == &ventana_->Model()) corrida_.modeloEnCurso_ = nullptr;
  }
  void Changed(unsigned parts, bool repaintNow) override {
    // The type has to be counted as ended before EnCierre is asked, or the last one would not open
    // the closing window.
    avance_.Changed(parts, repaintNow);
    if ((parts & kInfoP50RunEnded) && corrida_.avance_.EnCierre()) corrida_.AbrirCierre(*ventana_);
  }
  void ProcessMessages(bool force) override { avance_.ProcessMessages(force); }

 private:
  TVentanasCorrida& corrida_;
  TFrmInfoP50* ventana_;  // owned by avance_
  TVistaDeAvance avance_;
};

TVentanasCorrida::TVentanasCorrida(QWidget* sobre, Totales totales)
    : sobre_(sobre), totales_(std::move(totales)) {}

TVentanasCorrida::~TVentanasCorrida() = default;

const QString& TVentanasCorrida::TextoCierre() {
  static const QString kTexto = QStringLiteral("Verificando y guardando los archivos…");
  return kTexto;
}

InfoP50ViewFactory TVentanasCorrida::Fabrica() {
  return [this](TInfoP50Logic& modelo) -> std::unique_ptr<IInfoP50View> {
    if (totales_) {
      const auto [movimientos, tipos] = totales_();
      avance_.SetTotales(movimientos, tipos);
    }
    return std::make_unique<Vista>(*this, modelo);
  };
}

void TVentanasCorrida::AbrirCierre(const TFrmInfoP50& ultima) {
  if (cierre_) return;
  cierre_ = std::make_unique<TFrmInfoP50>();
  TFrmInfoP50& w = *cierre_;
  w.SetSobre(sobre_.data());
  w.SetAvance(&avance_);
  // The window counts in int: 3000000000 movements become 2147483647.
  const int total = static_cast<int>(
      std::clamp<std::int64_t>(avance_.Total(), 0, std::numeric_limits<int>::max()));
  w.Model().SetTipoEnProceso(QString());
  w.Inicializar(total, true);
  w.NombreItemActual(QString(), total);  // every movement is done
  w.Model().EmpezarCierre(TextoCierre());
  w.Model().MostrarErrores(errores_, ultimoError_);
  w.Refrescar();
  // In the last type's place, so that the window seems to stay and say what follows.
  w.move(ultima.pos());
  if (OnVentana) OnVentana(w);
}

void TVentanasCorrida::Terminar() { cierre_.reset(); }

void TVentanasCorrida::UltimoError(const QString& texto) {
  ++errores_;
  // With no type in progress there is no model to show it, so the text is kept as it came for the
  // closing window.
  if (!modeloEnCurso_) {
    ultimoError_ = texto;
    return;
  }
  modeloEnCurso_->UltimoError(texto);
  ultimoError_ = modeloEnCurso_->LUltimoError();
}

}  // namespace progress
