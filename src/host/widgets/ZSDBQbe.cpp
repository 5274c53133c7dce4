/*
 * Lets the user restrict a dataset by example. A click runs Consultar, which gathers columns and
 * labels, opens a TDlgQbe holding a copy of the current restriction and, on acceptance, passes the
 * edited copy to SetRestriccion, where aplicador_ applies or clears it. The dialog changes only
 * its own copy, so cancelling leaves the dataset alone. Its list is rebuilt from restriccion_
 * after each change, which keeps row numbers equal to condition positions. A valid destination
 * must be set before Consultar is called.
 */
#include "host/widgets/ZSDBQbe.h"

#include "host/widgets/ErrorDisplay.h"
#include "platform/data/DataSet.h"
#include "platform/rtl/Exception.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>

namespace host {

TDlgQbe::TDlgQbe(const QStringList& campos, const QStringList& etiquetas,
                 std::function<data::TFieldType(const QString&)> tipo, QWidget* parent)
    : QDialog(parent), campos_(campos), tipo_(std::move(tipo)) {
  setObjectName(QStringLiteral("DlgQbe"));
  setWindowTitle(QStringLiteral("Consulta por ejemplo"));

  CmbCampo = new QComboBox(this);
  CmbCampo->setObjectName(QStringLiteral("CmbCampo"));
  for (int i = 0; i < campos.size(); ++i) {
    // The item shows the label but carries the column name as data, which AgregarCondicion reads
    // back. A missing or empty label falls back to the name: columns A and B with the single label
    // "Uno" show as "Uno" and "B".
    CmbCampo->addItem(i < etiquetas.size() && !etiquetas[i].isEmpty() ? etiquetas[i] : campos[i],
                      campos[i]);
  }
  CmbOperador = new QComboBox(this);
  CmbOperador->setObjectName(QStringLiteral("CmbOperador"));
  // The operator travels as the item's data, so neither its text nor its position in the list
  // matters when it is read back.
  for (TQbeOperador op : Operadores()) CmbOperador->addItem(NombreOperador(op), int(op));
  EValor = new QLineEdit(this);
  EValor->setObjectName(QStringLiteral("EValor"));
  EValor2 = new QLineEdit(this);
  EValor2->setObjectName(QStringLiteral("EValor2"));
  BAgregar = new QPushButton(QStringLiteral("A&gregar"), this);
  BQuitar = new QPushButton(QStringLiteral("&Quitar"), this);
  BLimpiar = new QPushButton(QStringLiteral("&Limpiar"), this);
  BAceptar = new QPushButton(QStringLiteral("&Aceptar"), this);
  BCancelar = new QPushButton(QStringLiteral("&Cancelar"), this);
  BAceptar->setDefault(true);
  LstCondiciones = new QListWidget(this);
  LstCondiciones->setObjectName(QStringLiteral("LstCondiciones"));
  LblError = new QLabel(this);
  LblError->setObjectName(QStringLiteral("LblError"));
  LblError->setStyleSheet(QStringLiteral("color: #b00000"));

  auto* fila = new QGridLayout;
  fila->addWidget(new QLabel(QStringLiteral("Columna"), this), 0, 0);
  fila->addWidget(new QLabel(QStringLiteral("Operador"), this), 0, 1);
  fila->addWidget(new QLabel(QStringLiteral("Valor"), this), 0, 2);
  fila->addWidget(new QLabel(QStringLiteral("Hasta"), this), 0, 3);
  fila->addWidget(CmbCampo, 1, 0);
  fila->addWidget(CmbOperador, 1, 1);
  fila->addWidget(EValor, 1, 2);
  fila->addWidget(EValor2, 1, 3);
  fila->addWidget(BAgregar, 1, 4);
  auto* lista = new QHBoxLayout;
  lista->addWidget(LstCondiciones, 1);
  auto* lado = new QVBoxLayout;
  lado->addWidget(BQuitar);
  lado->addWidget(BLimpiar);
  lado->addStretch();
  lista->addLayout(lado);
  auto* pie = new QHBoxLayout;
  pie->addWidget(LblError, 1);
  pie->addWidget(BAceptar);
  pie->addWidget(BCancelar);
  auto* todo = new QVBoxLayout(this);
  todo->addLayout(fila);
  todo->addLayout(lista, 1);
  todo->addLayout(pie);

  connect(BAgregar, &QPushButton::clicked, this, [this] { AgregarCondicion(); });
  connect(BQuitar, &QPushButton::clicked, this, [this] { QuitarCondicion(); });
  connect(BLimpiar, &QPushButton::clicked, this, [this] { LimpiarCondiciones(); });
  connect(BAceptar, &QPushButton::clicked, this, &QDialog::accept);
  connect(BCancelar, &QPushButton::clicked, this, &QDialog::reject);
  connect(CmbOperador, &QComboBox::currentIndexChanged, this, [this] { OperadorCambiado(); });
  // The combo was filled before its signal was connected, so the state of the second value is set
  // once by hand.
  OperadorCambiado();
  resize(640, 320);
}

void TDlgQbe::OperadorCambiado() {
  EValor2->setEnabled(TQbeOperador(CmbOperador->currentData().toInt()) == TQbeOperador::Entre);
}

bool TDlgQbe::AgregarCondicion() {
  LblError->clear();
  // The index is -1 when the dialog was given no columns.
  if (CmbCampo->currentIndex() < 0) {
    LblError->setText(QStringLiteral("No hay columnas para consultar"));
    return false;
  }
  TQbeCondicion c;
  c.Campo = CmbCampo->currentData().toString();
  c.Operador = TQbeOperador(CmbOperador->currentData().toInt());
  // Without a type function the column counts as Unknown, which the pattern check below lets
  // through.
  const data::TFieldType tipo = tipo_ ? tipo_(c.Campo) : data::TFieldType::Unknown;
  try {
    // A pattern is a text whatever the column holds; other values are typed for it.
    const bool patron =
        c.Operador == TQbeOperador::EmpiezaPor || c.Operador == TQbeOperador::Contiene;
    // Contiene on a column of a known non-text type is refused here; the throw lands in the catch
    // below and its message in LblError.
    if (patron && !data::IsTextType(tipo) && tipo != data::TFieldType::Unknown)
      throw rtl::Exception(QStringLiteral("Empieza por y Contiene son para columnas de texto"));
    c.Valor = ValorTipado(EValor->text(), tipo);
    if (c.Operador == TQbeOperador::Entre) c.Valor2 = ValorTipado(EValor2->text(), tipo);
    // Comes after both conversions, so a value that fails to convert adds nothing, and the typed
    // texts stay in place for correction.
    restriccion_.Agregar(c);
  } catch (const rtl::Exception& e) {
    LblError->setText(e.Message());
    return false;
  }
  EValor->clear();
  EValor2->clear();
  Refrescar();
  return true;
}

void TDlgQbe::QuitarCondicion() {
  const int fila = LstCondiciones->currentRow();
  // No row is selected, so there is nothing to remove.
  if (fila < 0) return;
  // Builds a new restriction without the chosen row: with three conditions and fila 1, conditions
  // 0 and 2 are kept in order. The result is assigned after the loop because cs refers into
  // restriccion_.
  TQbeRestriccion r;
  const auto& cs = restriccion_.Condiciones();
  for (int i = 0; i < int(cs.size()); ++i)
    if (i != fila) r.Agregar(cs[i]);
  restriccion_ = r;
  Refrescar();
}

void TDlgQbe::LimpiarCondiciones() {
  restriccion_.Limpiar();
  LblError->clear();
  Refrescar();
}

void TDlgQbe::SetRestriccion(const TQbeRestriccion& r) {
  restriccion_ = r;
  Refrescar();
}

void TDlgQbe::Refrescar() {
  LstCondiciones->clear();
  for (const TQbeCondicion& c : restriccion_.Condiciones())
    LstCondiciones->addItem(DescribirCondicion(c, c.Campo));
}

TZSDBQbe::TZSDBQbe(QWidget* parent) : QPushButton(parent) {
  setObjectName(QStringLiteral("ZSDBQbe1"));
  setText(QStringLiteral("&Consultar"));
  EjecutarDialogo = [](TDlgQbe& d) { return d.exec(); };
  // Protegido shows errors from a click in the error display; code that calls Consultar directly
  // gets the exception itself.
  connect(this, &QPushButton::clicked, this, [this] { Protegido([this] { Consultar(); }, this); });
}

void TZSDBQbe::SetDataset(data::TDataSet* dataSet) { SetDestino(TQbeDestino::Para(dataSet)); }

void TZSDBQbe::SetDestino(const TQbeDestino& destino) { aplicador_.SetDestino(destino); }

void TZSDBQbe::SetRestriccion(const TQbeRestriccion& r) {
  // An empty restriction goes through Limpiar, so accepting the dialog with no conditions left
  // removes the earlier restriction.
  if (r.Vacia()) {
    aplicador_.Limpiar();
  } else {
    aplicador_.Aplicar(r);
  }
}

void TZSDBQbe::AbrirSiCerrado() {
  data::TDataSet* ds = Dataset();
  if (ds && !ds->Active()) ds->Open();
}

void TZSDBQbe::Consultar() {
  data::TDataSet* ds = Dataset();
  if (!aplicador_.Destino().Valido())
    throw rtl::Exception(QStringLiteral("La consulta por ejemplo no tiene conjunto de datos"));
  const QStringList campos = aplicador_.Campos();
  QStringList etiquetas;
  for (const QString& c : campos) {
    // A column without a field object is offered under its own name.
    const data::TField* f = ds->FindField(c);
    etiquetas << (f ? f->DisplayLabel() : c);
  }
  // The type lookup captures this, which is sound because the dialog is a local that ends before
  // Consultar returns.
  TDlgQbe dlg(
      campos, etiquetas, [this](const QString& c) { return aplicador_.TipoCampo(c); }, window());
  dlg.SetRestriccion(aplicador_.Restriccion());
  if (EjecutarDialogo(dlg) != QDialog::Accepted) return;
  SetRestriccion(dlg.Restriccion());
}

}  // namespace host
