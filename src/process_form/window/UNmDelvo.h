#pragma once

#include "host/widgets/FormaProcesos.h"

#include <QChar>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class TDtmGnLibre;

// The payroll accounting interface's process form (root component FrmNmDelvo): the rate
// in pesos per dollar, the movements about to be exported, Accept and Errors.
class TFrmNmDelvo : public host::TFrmFormaProcesos {
  Q_OBJECT
 public:
  TFrmNmDelvo(TDtmGnLibre* libre, QWidget* parent = nullptr);
  ~TFrmNmDelvo() override;

  // --- Components, in the order they were added -------------------------------------
  QPushButton* BitBtnErrores = nullptr;
  QTableView* DBGrid = nullptr;
  QLabel* Label1 = nullptr;
  QLineEdit* EValorPesosDolar = nullptr;

  // --- Handlers -----------------------------------------------------------------------
  void FormCreate(QObject* Sender) override;
  void EValorPesosDolarKeyPress(QObject* Sender, QChar& Key);
  void BitBtnAceptaClick(QObject* Sender);
  void BitBtnErroresClick(QObject* Sender);

 private:
  TDtmGnLibre* libre_;
};
