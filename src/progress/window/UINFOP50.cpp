#include "progress/window/UINFOP50.h"

#include "host/core/Application.h"
#include "platform/ui/Gauge.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

#include <algorithm>

namespace progress {

namespace {

constexpr int kAncho = 507;
constexpr int kAlturaPInferior1 = 17;
constexpr int kAlturaPInferior = 31;

// Changes that must show whatever the interval: they happen once per run or on a click.
constexpr unsigned kUrgente = kInfoP50Buttons | kInfoP50Layout | kInfoP50Visible |
                              kInfoP50RunStarted | kInfoP50RunEnded | kInfoP50LTipo;

QFont Fuente(const QString& family, int points, bool bold = false) {
  QFont f(family);
  f.setPointSize(points);
  f.setBold(bold);
  return f;
}

// The layout is measured in pixels for the platform's small sans serif; where it is
// missing, fonts of the same metrics keep the labels from running into each other.
void SustitutosDeFuentes() {
  static const bool hecho = [] {
    QFont::insertSubstitutions(
        QStringLiteral("MS Sans Serif"),
        {QStringLiteral("Microsoft Sans Serif"), QStringLiteral("Arial"),
         QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans Condensed")});
    QFont::insertSubstitutions(
        QStringLiteral("MS Serif"),
        {QStringLiteral("Times New Roman"), QStringLiteral("Liberation Serif"),
         QStringLiteral("DejaVu Serif Condensed")});
    return true;
  }();
  static_cast<void>(hecho);
}

QWidget* Panel(QWidget* parent, const char* name) {
  auto* p = new QWidget(parent);
  p->setObjectName(QLatin1String(name));
  return p;
}

QLabel* Etiqueta(QWidget* parent, const char* name, int x, int y, const QString& text = {}) {
  auto* l = new QLabel(text, parent);
  l->setObjectName(QLatin1String(name));
  l->move(x, y);
  l->adjustSize();
  return l;
}

QLabel* EtiquetaFija(QWidget* parent, const char* name, int x, int y, int w, int h) {
  auto* l = new QLabel(parent);
  l->setObjectName(QLatin1String(name));
  l->setGeometry(x, y, w, h);
  l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  return l;
}

QPushButton* Boton(QWidget* parent, const char* name, const QString& text,
                   QStyle::StandardPixmap glyph, int x, int y, int w, int h) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(QLatin1String(name));
  b->setFlat(true);
  b->setIcon(parent->style()->standardIcon(glyph));
  b->setGeometry(x, y, w, h);
  return b;
}

const QString kVerDetalles = QStringLiteral("&Ver Detalles");
const QString kOcultarDetalles = QStringLiteral("&Ocultar Detalles");

QColor ColorDeBarra(int bgr) { return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF); }

}  // namespace

qint64 TFrmInfoP50::AhoraMs() const {
  if (ticks_) return ticks_();
  // Read at every change of the model: the coarse clock costs a few nanoseconds, and its
  // few milliseconds of grain are nothing against the repaint interval.
  return rtl::MonotonicCoarseMs();
}

TFrmInfoP50::TFrmInfoP50(TInfoP50Logic& model, Ticks ticks)
    : QWidget(nullptr), model_(&model), ticks_(std::move(ticks)) {
  CrearControles();
}

TFrmInfoP50::TFrmInfoP50(QWidget* parent, TInfoP50Logic::Clock clock, Ticks ticks)
    : QWidget(parent, Qt::Window),
      ownModel_(std::make_unique<TInfoP50Logic>(std::move(clock))),
      model_(ownModel_.get()),
      ticks_(std::move(ticks)) {
  CrearControles();
  model_->SetUnownedView(this);
}

TFrmInfoP50::~TFrmInfoP50() {
  // A model of our own must not call back into a half-destroyed window.
  if (ownModel_) ownModel_->SetUnownedView(nullptr);
}

void TFrmInfoP50::CrearControles() {
  SustitutosDeFuentes();
  setObjectName(QStringLiteral("FrmInfoP50"));
  setWindowTitle(QStringLiteral("Información del Proceso"));
  // Modeless, single fixed border: a caption with a close box and nothing to resize.
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  setWindowModality(Qt::NonModal);
  setFont(Fuente(QStringLiteral("MS Sans Serif"), 8));

  PSuperior = Panel(this, "PSuperior");
  LNombreItemActual = EtiquetaFija(PSuperior, "LNombreItemActual", 8, 8, 331, 13);
  LItemActual = EtiquetaFija(PSuperior, "LItemActual", 352, 8, 137, 13);
  LItemActual->setAlignment(Qt::AlignRight | Qt::AlignTop);
  LItemActual->setFont(Fuente(QStringLiteral("MS Sans Serif"), 8, true));
  {
    QPalette pal = LItemActual->palette();
    pal.setColor(QPalette::WindowText, QColor(0, 0, 128));  // navy
    LItemActual->setPalette(pal);
  }
  LMensaje = Etiqueta(PSuperior, "LMensaje", 8, 24, QStringLiteral("Mensaje del Proceso:"));
  LMensajeDelProceso = EtiquetaFija(PSuperior, "LMensajeDelProceso", 120, 24, 377, 13);
  LUltimo = Etiqueta(PSuperior, "LUltimo", 8, 40, QStringLiteral("Ultimo Error:"));
  LUltimoError = EtiquetaFija(PSuperior, "LUltimoError", 72, 40, 417, 25);
  LUltimoError->setWordWrap(true);
  LErrores =
      Etiqueta(PSuperior, "LErrores", 8, 72, QStringLiteral("Número de errores producidos:"));
  LNumeroDeErroresProducidos = Etiqueta(PSuperior, "LNumeroDeErroresProducidos", 160, 72);

  GBTiempos = new QGroupBox(QStringLiteral(" Estadísticas "), this);
  GBTiempos->setObjectName(QStringLiteral("GBTiempos"));
  PSuperior1 = Panel(GBTiempos, "PSuperior1");
  // In line with the label under it and clear of the group's frame.
  LUltimoT = Etiqueta(PSuperior1, "LUltimoT", 7, 0, QStringLiteral("Ultimo tiempo Registrado:"));
  LTmpTrn = Etiqueta(PSuperior1, "LTmpTrn", 7, 12, QStringLiteral("Tiempo Transcurrido:"));
  LUltimoTiempo = EtiquetaFija(PSuperior1, "LUltimoTiempo", 144, 0, 129, 13);
  LTiempoTranscurrido = EtiquetaFija(PSuperior1, "LTiempoTranscurrido", 144, 12, 137, 13);
  PInferior1 = Panel(GBTiempos, "PInferior1");
  GBarraDeAvance = new ui::TGauge(PInferior1);
  GBarraDeAvance->setObjectName(QStringLiteral("GBarraDeAvance"));
  GBarraDeAvance->setGeometry(4, 2, 493, 11);
  GBarraDeAvance->SetMaxValue(0);
  GBarraDeAvance->SetForeColor(ColorDeBarra(model_->BarColor()));
  GBarraDeAvance->SetBackColor(Qt::white);
  GBarraDeAvance->SetShowText(true);
  // The percentage reads at a glance: the window's sans serif, bold, as large as the bar
  // lets it be (the gauge picks black or white for the colour under it).
  GBarraDeAvance->setFont(Fuente(QStringLiteral("MS Sans Serif"), 7, true));

  PInferior = Panel(this, "PInferior");
  // The accounting type in progress, beside the buttons so that it shows with or without
  // the details.
  LTipoEnProceso = EtiquetaFija(PInferior, "LTipoEnProceso", 8, 11, 182, 13);
  SBVerDetalles = Boton(PInferior, "SBVerDetalles", kVerDetalles, QStyle::SP_FileDialogDetailedView,
                        194, 5, 95, 25);
  // Pressed while the details show, and named for what a click does: "Ver Detalles"
  // shows them, "Ocultar Detalles" hides them.
  SBVerDetalles->setCheckable(true);
  SBVerDetalles->setChecked(model_->VerDetalles());
  SBVerDetalles->setText(model_->VerDetalles() ? kOcultarDetalles : kVerDetalles);
  BDetenerProceso = Boton(PInferior, "BDetenerProceso", QStringLiteral("Detener Proceso"),
                          QStyle::SP_BrowserStop, 294, 5, 131, 25);
  BSalir = Boton(PInferior, "BSalir", QStringLiteral("&Salir"), QStyle::SP_DialogCloseButton, 430,
                 5, 75, 25);

  // What a click changes shows at once, whatever the repaint interval.
  connect(SBVerDetalles, &QPushButton::clicked, this, [this] {
    model_->SBVerDetallesClick();
    Refrescar();
  });
  connect(BDetenerProceso, &QPushButton::clicked, this, [this] { BDetenerProcesoClick(); });
  connect(BSalir, &QPushButton::clicked, this, [this] {
    model_->BSalirClick();
    Refrescar();
  });

  diferido_.setSingleShot(true);
  diferido_.setInterval(kIntervaloMs);
  connect(&diferido_, &QTimer::timeout, this, [this] {
    diferidoEnCurso_ = false;
    Refrescar();
  });

  Volcar(kInfoP50Labels | kInfoP50LTipo | kInfoP50Gauge | kInfoP50Color | kInfoP50Buttons |
         kInfoP50Layout);
}

void TFrmInfoP50::BDetenerProcesoClick() {
  model_->BDetenerProcesoClick();
  Refrescar();
  emit StopRequested();
}

void TFrmInfoP50::Acomodar() {
  // Panels aligned to the top, in their order; hidden ones take no room.
  const bool detalles = model_->VerDetalles();
  int y = 0;
  PSuperior->setVisible(detalles);
  if (detalles) {
    PSuperior->setGeometry(0, y, kAncho, TInfoP50Logic::kPSuperiorHeight);
    y += TInfoP50Logic::kPSuperiorHeight;
  }
  GBTiempos->setGeometry(0, y, kAncho, model_->GBTiemposHeight());
  int gy = kAlturaTituloGrupo;
  PSuperior1->setVisible(detalles);
  if (detalles) {
    PSuperior1->setGeometry(2, gy, kAncho - 4, TInfoP50Logic::kPSuperior1Height);
    gy += TInfoP50Logic::kPSuperior1Height;
  }
  PInferior1->setGeometry(2, gy, kAncho - 4, kAlturaPInferior1);
  y += model_->GBTiemposHeight();
  const int corrida = avance_ ? kAlturaPCorrida : 0;
  if (PCorrida) {
    PCorrida->setVisible(avance_ != nullptr);
    PCorrida->setGeometry(0, y, kAncho, corrida);
    y += corrida;
  }
  PInferior->setGeometry(0, y, kAncho, kAlturaPInferior);
  setFixedSize(kAncho, model_->ClientHeight() + corrida);
}

void TFrmInfoP50::SetSobre(QWidget* ventana) { sobre_ = ventana; }

void TFrmInfoP50::Centrar() {
  QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
  if (!s) return;
  const QRect area = s->availableGeometry();
  const QSize marco = frameGeometry().size();
  // Over the window that started the run, not over the host's buttons in the middle of
  // the screen; the whole window, frame included, kept on the screen.
  QRect base = area;
  if (sobre_ && sobre_->isVisible()) {
    QWidget* arriba = sobre_->window();
    base = arriba->frameGeometry();
    if (arriba != sobre_) base = QRect(sobre_->mapToGlobal(QPoint(0, 0)), sobre_->size());
  }
  int x = base.x() + (base.width() - marco.width()) / 2;
  int y = base.y() + (base.height() - marco.height()) / 2;
  x = std::clamp(x, area.left(), std::max(area.left(), area.right() + 1 - marco.width()));
  y = std::clamp(y, area.top(), std::max(area.top(), area.bottom() + 1 - marco.height()));
  move(x, y);
}

void TFrmInfoP50::keyPressEvent(QKeyEvent* event) {
  if (event->key() != Qt::Key_Escape || event->modifiers() != Qt::NoModifier) {
    QWidget::keyPressEvent(event);
    return;
  }
  event->accept();
  // Escape during a run asks, then does what "Detener Proceso" does; after the run it
  // does what "Salir" does.
  if (BDetenerProceso->isEnabled()) {
    const bool detener = ConfirmarDetener ? ConfirmarDetener() : PreguntarDetener();
    if (detener && BDetenerProceso->isEnabled()) BDetenerProcesoClick();
  } else if (BSalir->isEnabled()) {
    BSalir->click();
  }
}

bool TFrmInfoP50::PreguntarDetener() {
  QMessageBox box(QMessageBox::Question, windowTitle(),
                  QStringLiteral("¿Desea detener el proceso?"), QMessageBox::Yes | QMessageBox::No,
                  this);
  box.setObjectName(QStringLiteral("ZnmPreguntaDetener"));
  box.button(QMessageBox::Yes)->setText(QStringLiteral("&Sí"));
  box.button(QMessageBox::No)->setText(QStringLiteral("&No"));
  box.setDefaultButton(QMessageBox::No);
  return box.exec() == QMessageBox::Yes;
}

void TFrmInfoP50::Volcar(unsigned parts) {
  const TInfoP50Logic& m = *model_;
  auto texto = [parts](unsigned bit, QLabel* label, const QString& value, bool ajustar = false) {
    if (!(parts & bit) || label->text() == value) return;
    label->setText(value);
    if (ajustar) label->adjustSize();
    label->repaint();
  };
  texto(kInfoP50LNombreItemActual, LNombreItemActual, m.LNombreItemActual());
  texto(kInfoP50LItemActual, LItemActual, m.LItemActual());
  texto(kInfoP50LMensajeDelProceso, LMensajeDelProceso, m.LMensajeDelProceso());
  texto(kInfoP50LUltimoError, LUltimoError, m.LUltimoError());
  texto(kInfoP50LNumeroDeErrores, LNumeroDeErroresProducidos, m.LNumeroDeErroresProducidos(), true);
  texto(kInfoP50LUltimoTiempo, LUltimoTiempo, m.LUltimoTiempo());
  // With the run's row the elapsed time is the run's (MostrarAvance).
  if (!avance_) texto(kInfoP50LTiempoTranscurrido, LTiempoTranscurrido, m.LTiempoTranscurrido());
  texto(kInfoP50LTipo, LTipoEnProceso, m.LTipoEnProceso());

  if (parts & (kInfoP50Gauge | kInfoP50Color)) {
    // The model keeps its maximum at 0 or above, so the gauge never refuses it.
    GBarraDeAvance->SetMaxValue(m.GaugeMaxValue());
    GBarraDeAvance->SetProgress(m.GaugeProgress());
    GBarraDeAvance->SetForeColor(ColorDeBarra(m.BarColor()));
    GBarraDeAvance->repaint();
  }
  if (parts & kInfoP50Buttons) {
    BSalir->setEnabled(m.BSalirEnabled());
    BDetenerProceso->setEnabled(m.BDetenerProcesoEnabled());
  }
  if (parts & kInfoP50Layout) {
    Acomodar();
    SBVerDetalles->setChecked(m.VerDetalles());
    SBVerDetalles->setText(m.VerDetalles() ? kOcultarDetalles : kVerDetalles);
  }
  if (avance_ && (parts & (kInfoP50Labels | kInfoP50Gauge | kInfoP50RunStarted | kInfoP50RunEnded)))
    MostrarAvance();
  if (parts & kInfoP50Visible) {
    if (m.Shown() && !isVisible()) {
      show();
      Centrar();
    } else if (!m.Shown() && isVisible()) {
      hide();
    }
  }
}

void TFrmInfoP50::SetAvance(const TAvanceCorrida* avance) {
  avance_ = avance;
  if (avance_ && !PCorrida) {
    PCorrida = Panel(this, "PCorrida");
    LAvanceCorrida = EtiquetaFija(PCorrida, "LAvanceCorrida", 8, 2, 300, 14);
    LAvanceCorrida->setFont(Fuente(QStringLiteral("MS Sans Serif"), 8, true));
    LTiempoRestante = EtiquetaFija(PCorrida, "LTiempoRestante", 312, 2, 187, 14);
    LTiempoRestante->setAlignment(Qt::AlignRight | Qt::AlignTop);
  }
  Acomodar();
  if (avance_) MostrarAvance();
}

void TFrmInfoP50::MostrarAvance() {
  const rtl::FormatSettings& fs = rtl::CurrentFormatSettings();
  auto poner = [](QLabel* l, const QString& texto) {
    if (l->text() == texto) return;
    l->setText(texto);
    l->repaint();
  };
  poner(LAvanceCorrida, avance_->TextoAvance(fs));
  poner(LTiempoRestante, avance_->TextoRestante(fs));
  // The run's elapsed time, not the type's: it goes on from one type to the next.
  poner(LTiempoTranscurrido, TAvanceCorrida::TextoDuracion(avance_->TranscurridoMs(), fs));
}

void TFrmInfoP50::Refrescar() {
  const unsigned parts = pendiente_;
  pendiente_ = 0;
  ultimoVolcado_ = AhoraMs();
  volcadoAlguna_ = true;
  if (parts) Volcar(parts);
}

void TFrmInfoP50::Changed(unsigned parts, bool) {
  pendiente_ |= parts;
  if ((parts & kUrgente) || !volcadoAlguna_) {
    Refrescar();
    return;
  }
  if (AhoraMs() - ultimoVolcado_ >= kIntervaloMs) {
    Refrescar();
  } else if (!diferidoEnCurso_) {
    // Our own flag: asking the timer costs a call into Qt at every held-back change.
    diferidoEnCurso_ = true;
    diferido_.start();
  }
}

void TFrmInfoP50::ProcessMessages(bool force) {
  const qint64 ahora = AhoraMs();
  if (!force && bombeoAlguna_ && ahora - ultimoBombeo_ < kIntervaloMs) return;
  ultimoBombeo_ = ahora;
  bombeoAlguna_ = true;
  Refrescar();
  host::Application().ProcessMessages();
}

void TFrmInfoP50::closeEvent(QCloseEvent* event) {
  // The close box does what "Salir" does: the window is hidden, its owner releases it.
  if (model_->Shown()) model_->BSalirClick();
  event->accept();
}

InfoP50ViewFactory InfoP50WindowFactory(QWidget* sobre) {
  QPointer<QWidget> ventana(sobre);
  return [ventana](TInfoP50Logic& model) -> std::unique_ptr<IInfoP50View> {
    auto w = std::make_unique<TFrmInfoP50>(model);
    w->SetSobre(ventana.data());
    return w;
  };
}

}  // namespace progress
