#pragma once

#include "generator/DNmDelvo.h"
#include "host/widgets/FormaProcesos.h"

#include <QChar>
#include <QStringList>

#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QTranslator;
class TDtmGnLibre;

namespace host {
class IMensajes;
}
namespace ui {
class DataSetTableModel;
}
namespace progress {
class TFrmInfoP50;
}

// The payroll accounting interface's process form (root component FrmNmDelvo): the rate
// in pesos per dollar, the movements about to be exported, Accept and Errors. It keeps no
// state of a run: the rate goes into the generator and the outcome is read back from it.
class TFrmNmDelvo : public host::TFrmFormaProcesos {
  Q_OBJECT
 public:
  // Both data modules exist before the form and outlive it. The non-visual components are
  // the ones the generator was given.
  TFrmNmDelvo(TDtmGnLibre* libre, TDtmNmDelvo* generador, host::TFormaProcesosDatos* datos,
              QWidget* parent = nullptr);
  ~TFrmNmDelvo() override;

  // --- Components, in the order they are added to the base form -------------------
  ui::DataSetTableModel* DtsNmNCMov = nullptr;
  QPushButton* BitBtnErrores = nullptr;
  QTableView* DBGrid = nullptr;
  QLabel* Label1 = nullptr;
  QLineEdit* EValorPesosDolar = nullptr;  // a TEditValorDolar
  // Beside the rate: the rate as the run will use it, and the last run's rate and date.
  QLabel* LTasaUsada = nullptr;
  QLabel* LUltimaCorrida = nullptr;
  // Under the grid: the number of movements and the restriction in words.
  QLabel* LblResumenGrid = nullptr;

  // --- Handlers -----------------------------------------------------------------------
  void FormCreate(QObject* Sender) override;
  void EValorPesosDolarKeyPress(QObject* Sender, QChar& Key);
  void BitBtnAceptaClick(QObject* Sender);
  void BitBtnErroresClick(QObject* Sender);

  // Called with each progress window a run opens (each type's, the closing one), while it
  // shows: screenshots and tests look at it there.
  std::function<void(progress::TFrmInfoP50&)> OnVentanaProgreso;

  // Where the outcome messages go (the message boxes by default; tests record them).
  void SetMensajes(host::IMensajes* mensajes);

  // True while Accept's run goes on (its progress window lets other messages through).
  bool EnProceso() const { return enProceso_; }

  // The grid's columns, in order: the movement's from COD_CONT on and the cost centre's name.
  static QStringList ColumnasGrid();
  static constexpr int kAnchoDisenio = 674;
  static constexpr int kAltoDisenio = 497;
  static constexpr int kAnchoGrid = 585;
  static constexpr int kAltoGrid = 200;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void AsignarPreview(QObject* component, report::IReportPreview* preview) override;

 private:
  void ConfigurarColumnas();
  void AcomodarGrid();
  void AjustarTitulos();
  void MostrarTasa();
  void MostrarUltimaCorrida();
  void MostrarResumenGrid();
  QStringList TotalesPorArchivo() const;
  // True when the rate is close to the last committed run's, or the clerk confirms it.
  bool ConfirmarCambioDeTasa(double valor);
  TDtmNmDelvo::TSolicitud SolicitudDeLaVentana() const;

  TDtmGnLibre* libre_;
  TDtmNmDelvo* generador_;
  std::unique_ptr<host::IMensajes> mensajesVentana_;
  host::IMensajes* mensajes_ = nullptr;
  bool enProceso_ = false;
  bool focoInicial_ = false;
  // Qt's Spanish texts while the form lives, when the host loaded none.
  std::unique_ptr<QTranslator> traductorQt_;
};
