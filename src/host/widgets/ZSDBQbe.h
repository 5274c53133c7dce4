#pragma once

#include "host/core/QbeRestriction.h"

#include <QDialog>
#include <QPushButton>

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class SQuery;

namespace data {
class TDataSet;
}

namespace host {

// The query-by-example dialog: a column of the bound dataset, an operator and a value
// typed for that column make one condition; the conditions listed are joined by AND.
class TDlgQbe : public QDialog {
  Q_OBJECT
 public:
  // campos: the column names offered, etiquetas: what the list shows for each (same
  // order), tipo: the column's type for the value.
  TDlgQbe(const QStringList& campos, const QStringList& etiquetas,
          std::function<data::TFieldType(const QString&)> tipo, QWidget* parent = nullptr);

  QComboBox* CmbCampo = nullptr;
  QComboBox* CmbOperador = nullptr;
  QLineEdit* EValor = nullptr;
  QLineEdit* EValor2 = nullptr;  // upper bound, for "Entre"
  QPushButton* BAgregar = nullptr;
  QPushButton* BQuitar = nullptr;
  QPushButton* BLimpiar = nullptr;
  QPushButton* BAceptar = nullptr;
  QPushButton* BCancelar = nullptr;
  QListWidget* LstCondiciones = nullptr;
  QLabel* LblError = nullptr;

  // Adds the condition the controls describe; false, with the reason shown in
  // LblError, when the value does not read as the column's type.
  bool AgregarCondicion();
  void QuitarCondicion();
  void LimpiarCondiciones();

  const TQbeRestriccion& Restriccion() const { return restriccion_; }
  void SetRestriccion(const TQbeRestriccion& r);

 private:
  void Refrescar();
  void OperadorCambiado();

  QStringList campos_;
  std::function<data::TFieldType(const QString&)> tipo_;
  TQbeRestriccion restriccion_;
};

// The query-by-example button of the process forms. SetDataset binds it to the dataset
// whose selection the user restricts; a click opens the dialog, and accepting it rewrites
// the dataset's statement (values as bound parameters) and reopens it.
class TZSDBQbe : public QPushButton {
  Q_OBJECT
 public:
  explicit TZSDBQbe(QWidget* parent = nullptr);

  int Tag() const { return tag_; }
  void SetTag(int tag) { tag_ = tag; }

  void SetDataset(data::TDataSet* dataSet);
  void SetDestino(const TQbeDestino& destino);
  data::TDataSet* Dataset() const { return aplicador_.Destino().DataSet; }

  // The restriction without the dialog; an empty one brings the whole selection back.
  void SetRestriccion(const TQbeRestriccion& r);
  const TQbeRestriccion& Restriccion() const { return aplicador_.Restriccion(); }
  // Opens the bound dataset when it is closed (the base form does at creation, and after
  // a run that closed it).
  void AbrirSiCerrado();

  // Shows the dialog and applies what it gives. Errors reach the caller.
  void Consultar();
  // How the dialog is run: exec() by default; tests fill and accept it instead.
  std::function<int(TDlgQbe&)> EjecutarDialogo;

 private:
  TQbeAplicador aplicador_;
  int tag_ = 0;
};

}  // namespace host
