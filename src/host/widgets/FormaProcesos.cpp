#include "host/widgets/FormaProcesos.h"

#include "host/core/FormaProcesosDatos.h"
#include "host/widgets/ErrorDisplay.h"
#include "host/widgets/ZNotas.h"
#include "host/widgets/ZSDBQbe.h"
#include "platform/ui/ReportPreview.h"

#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>

#include <algorithm>

namespace host {

namespace {

// The suite's logo, drawn rather than shipped: a band in the suite's colours with its name.
QPixmap LogoZelmar() {
  QPixmap pm(181, 57);
  pm.fill(QColor(0, 51, 102));
  QPainter p(&pm);
  p.setPen(Qt::white);
  QFont f(QStringLiteral("Arial"), 20, QFont::Bold);
  p.setFont(f);
  p.drawText(pm.rect(), Qt::AlignCenter, QStringLiteral("Zelmar"));
  return pm;
}

std::int32_t Acotar(std::int32_t v) {
  return std::clamp<std::int32_t>(v, 0, TFrmFormaProcesos::kMaxTamano);
}

}  // namespace

TFrmFormaProcesos::TFrmFormaProcesos(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("FrmFormaProcesos"));
  // The suite's forms were designed in this font; the fixed positions assume it.
  setFont(QFont(QStringLiteral("Arial"), 8));

  PnlZelmar = new QWidget(this);
  PnlZelmar->setObjectName(QStringLiteral("PnlZelmar"));
  PnlZelmar->setAutoFillBackground(true);
  ImgZelmar = new QLabel(PnlZelmar);
  ImgZelmar->setObjectName(QStringLiteral("ImgZelmar"));
  ImgZelmar->setPixmap(LogoZelmar());
  ImgZelmar->setGeometry(0, 0, 181, 57);
  LblTitulo = new QLabel(PnlZelmar);
  LblTitulo->setObjectName(QStringLiteral("LblTitulo"));
  QFont ft(QStringLiteral("Arial"), 12, QFont::Bold);
  LblTitulo->setFont(ft);

  ScBFrm = new QScrollArea(this);
  ScBFrm->setObjectName(QStringLiteral("ScBFrm"));
  ScBFrm->setWidgetResizable(false);
  contenido_ = new QWidget;
  contenido_->setObjectName(QStringLiteral("ScBFrmContenido"));
  ScBFrm->setWidget(contenido_);

  franjaBotones_ = new QWidget(this);
  PnlOkCancel = new QWidget(franjaBotones_);
  PnlOkCancel->setObjectName(QStringLiteral("PnlOkCancel"));
  PnlOkCancel->setGeometry(0, 0, 502, kAltoBotones);

  BitBtnAcepta = new QPushButton(QStringLiteral("&Aceptar"), PnlOkCancel);
  BitBtnAcepta->setObjectName(QStringLiteral("BitBtnAcepta"));
  BitBtnAcepta->setGeometry(64, 7, 90, 30);
  ZSDBQbe1 = new TZSDBQbe(PnlOkCancel);
  ZSDBQbe1->setGeometry(204, 7, 90, 30);

  NotasZelmar = new TZNotas(this);
  NotasZelmar->setObjectName(QStringLiteral("NotasZelmar"));
  NotasZelmar->OnChange = [this](TZNotas* n) { LblTitulo->setText(n->TituloForma()); };

  preview_ = std::make_unique<ui::ReportPreviewSink>(this);

  resize(640, 480);
  Distribuir();
}

TFrmFormaProcesos::~TFrmFormaProcesos() = default;

void TFrmFormaProcesos::FormCreate(QObject* /*Sender*/) {
  LblTitulo->setText(NotasZelmar->TituloForma());
  // The selection the user restricts is shown from the start, and again after Accept: a
  // process may leave it closed. Connected here, after the derived form's own Accept
  // handler, so that it runs after it.
  if (datos_) datos_->Abrir();
  ZSDBQbe1->AbrirSiCerrado();
  if (!reabrirTrasAceptar_) {
    reabrirTrasAceptar_ = true;
    connect(BitBtnAcepta, &QPushButton::clicked, this,
            [this] { Protegido([this] { ZSDBQbe1->AbrirSiCerrado(); }, this); });
  }
  AjustarContenido();
  Distribuir();
}

void TFrmFormaProcesos::DwAsignarRptPreview(const std::vector<QObject*>& components) {
  reportes_.clear();
  for (QObject* c : components) {
    if (!c) continue;
    reportes_.push_back(c);
    AsignarPreview(c, preview_.get());
  }
}

void TFrmFormaProcesos::AsignarPreview(QObject* /*component*/,
                                       report::IReportPreview* /*preview*/) {}

// A hidden widget gets its resize event only when shown: lay out at once all the same, so
// the host sees the new arrangement whether or not the form is on screen yet.
void TFrmFormaProcesos::CambiarAltura(std::int32_t alto) {
  resize(width(), Acotar(alto));
  Distribuir();
}

void TFrmFormaProcesos::CambiarTamano(std::int32_t ancho, std::int32_t alto) {
  resize(Acotar(ancho), Acotar(alto));
  Distribuir();
}

void TFrmFormaProcesos::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  Distribuir();
}

void TFrmFormaProcesos::AjustarContenido() {
  const QRect r = contenido_->childrenRect();
  const QSize vista = ScBFrm->viewport()->size();
  contenido_->resize(std::max(vista.width(), r.right() + 9),
                     std::max(vista.height(), r.bottom() + 9));
}

void TFrmFormaProcesos::Distribuir() {
  const int w = width();
  const int h = height();
  PnlZelmar->setGeometry(0, 0, w, kAltoLogo);
  LblTitulo->setGeometry(189, 0, std::max(0, w - 197), kAltoLogo);
  const int altoBotones = std::min(kAltoBotones, std::max(0, h - kAltoLogo));
  franjaBotones_->setGeometry(0, h - altoBotones, w, altoBotones);
  ScBFrm->setGeometry(0, kAltoLogo, w, std::max(0, h - kAltoLogo - altoBotones));
  AjustarContenido();
}

}  // namespace host
