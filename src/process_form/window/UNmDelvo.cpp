#include "process_form/window/UNmDelvo.h"

#include "general_library/UGnLibre.h"
#include "host/core/SessionGlobals.h"
#include "host/widgets/ErrorDisplay.h"
#include "host/widgets/ZNotas.h"
#include "host/widgets/ZSDBQbe.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

TFrmNmDelvo::TFrmNmDelvo(TDtmGnLibre* libre, QWidget* parent)
    : host::TFrmFormaProcesos(parent), libre_(libre) {
  setObjectName(QStringLiteral("FrmNmDelvo"));
  setWindowTitle(
      QStringLiteral("GESTIÓN ADMÓN DE REC HUMANOS - Nómina - Plano Interfaz Contable Tessora"));

  QWidget* area = ScBFrmContenido();
  BitBtnErrores = new QPushButton(QStringLiteral("Errores"), PnlOkCancel);
  BitBtnErrores->setObjectName(QStringLiteral("BitBtnErrores"));
  BitBtnErrores->setGeometry(336, 7, 90, 30);
  BitBtnErrores->setEnabled(false);

  DBGrid = new QTableView(area);
  DBGrid->setObjectName(QStringLiteral("DBGrid"));
  DBGrid->setGeometry(24, 56, 585, 200);

  Label1 = new QLabel(QStringLiteral("Valor Pesos por Dolar"), area);
  Label1->setObjectName(QStringLiteral("Label1"));
  Label1->setGeometry(24, 8, 105, 14);

  EValorPesosDolar = new QLineEdit(area);
  EValorPesosDolar->setObjectName(QStringLiteral("EValorPesosDolar"));
  EValorPesosDolar->setGeometry(24, 24, 121, 22);
  EValorPesosDolar->setMaxLength(13);

  PnlOkCancel->setGeometry(42, PnlOkCancel->y(), 502, PnlOkCancel->height());
  ZSDBQbe1->SetTag(1);
  NotasZelmar->SetTituloForma(QStringLiteral("Plano Interfaz Contable Tessora"));
  NotasZelmar->SetForma(QStringLiteral("FrmNmDelvo"));

  connect(BitBtnAcepta, &QPushButton::clicked, this,
          [this] { host::Protegido([this] { BitBtnAceptaClick(BitBtnAcepta); }, this); });
  connect(BitBtnErrores, &QPushButton::clicked, this,
          [this] { host::Protegido([this] { BitBtnErroresClick(BitBtnErrores); }, this); });

  resize(674, 497);
  FormCreate(this);
}

TFrmNmDelvo::~TFrmNmDelvo() = default;

void TFrmNmDelvo::FormCreate(QObject* Sender) {
  host::gStNombProg = QStringLiteral("ZNmDelvo");
  host::TFrmFormaProcesos::FormCreate(Sender);
  DwAsignarRptPreview({libre_});
}

void TFrmNmDelvo::EValorPesosDolarKeyPress(QObject* /*Sender*/, QChar& /*Key*/) {}

void TFrmNmDelvo::BitBtnAceptaClick(QObject* /*Sender*/) {}

void TFrmNmDelvo::BitBtnErroresClick(QObject* /*Sender*/) {}
