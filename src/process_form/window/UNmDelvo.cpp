#include "process_form/window/UNmDelvo.h"

#include "general_library/UGnLibre.h"
#include "generator/DNmDelvo.h"
#include "generator/MovementColumns.h"
#include "host/core/Application.h"
#include "host/core/FormaProcesosDatos.h"
#include "host/core/QbeRestriction.h"
#include "host/core/SClientDataSet.h"
#include "host/core/SDCOMConnection.h"
#include "host/core/SessionGlobals.h"
#include "host/widgets/ErrorDisplay.h"
#include "host/widgets/Idioma.h"
#include "host/widgets/MessageBoxes.h"
#include "host/widgets/ZNotas.h"
#include "host/widgets/ZSDBQbe.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/SystemUser.h"
#include "platform/ui/DataSetTableModel.h"
#include "platform/ui/ElidedHeaderView.h"
#include "process_form/core/IdentidadServidor.h"
#include "process_form/core/NmDelvoLogic.h"
#include "process_form/window/EditValorDolar.h"
#include "progress/window/RunWindows.h"
#include "progress/window/UINFOP50.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QShowEvent>
#include <QTableView>
#include <QTranslator>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

const QString kNombreCentroCosto = QStringLiteral("DtfNmbCCosto");

}  // namespace

QStringList TFrmNmDelvo::ColumnasGrid() {
  // The company is the session's: every row shows the same one.
  QStringList columnas;
  for (const generator::TDefColumnaMovimiento& c : generator::kColumnasMovimiento) {
    if (c.columna != generator::TColumnaMovimiento::COD_EMPR) columnas << QLatin1String(c.nombre);
  }
  columnas << kNombreCentroCosto;
  return columnas;
}

TFrmNmDelvo::TFrmNmDelvo(TDtmGnLibre* libre, TDtmNmDelvo* generador,
                         host::TFormaProcesosDatos* datos, QWidget* parent)
    : host::TFrmFormaProcesos(parent), libre_(libre), generador_(generador) {
  setObjectName(QStringLiteral("FrmNmDelvo"));
  // Qt's own dialogs and buttons (print preview, file dialog) speak the suite's language.
  traductorQt_ = host::CargarTraduccionesQt();
  setWindowTitle(
      QStringLiteral("GESTIÓN ADMÓN DE REC HUMANOS - Nómina - Plano Interfaz Contable Tessora"));
  SetDatos(datos);
  // Runs started from this window show their progress in the process information window.
  if (generador_) generador_->SetVistaProgreso(progress::InfoP50WindowFactory(this));
  if (datos) {
    datos->DCOMCnction().SetServerGUID(process_form::ServidorDatosGUID());
    datos->DCOMCnction().SetServerName(process_form::ServidorDatosNombre());
  }
  mensajesVentana_ = std::make_unique<host::TMensajesVentana>(this);
  mensajes_ = mensajesVentana_.get();

  QWidget* area = ScBFrmContenido();
  DtsNmNCMov = new ui::DataSetTableModel(this);
  DtsNmNCMov->setObjectName(QStringLiteral("DtsNmNCMov"));

  BitBtnErrores = new QPushButton(QStringLiteral("Errores"), PnlOkCancel);
  BitBtnErrores->setObjectName(QStringLiteral("BitBtnErrores"));
  BitBtnErrores->setGeometry(336, 7, 90, 30);
  BitBtnErrores->setIcon(style()->standardIcon(QStyle::SP_MessageBoxWarning));
  BitBtnErrores->setEnabled(false);

  DBGrid = new QTableView(area);
  DBGrid->setObjectName(QStringLiteral("DBGrid"));
  DBGrid->setGeometry(24, 56, 585, 200);
  // A title longer than its column ends in "…" and reads whole in its tooltip.
  DBGrid->setHorizontalHeader(new ui::ElidedHeaderView(Qt::Horizontal, DBGrid));
  DBGrid->setModel(DtsNmNCMov);
  DBGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
  DBGrid->verticalHeader()->setDefaultSectionSize(18);
  DBGrid->verticalHeader()->hide();
  QFont titulos(QStringLiteral("Arial"), 8);
  DBGrid->horizontalHeader()->setFont(titulos);
  QPalette pal = DBGrid->horizontalHeader()->palette();
  pal.setColor(QPalette::ButtonText, Qt::black);
  pal.setColor(QPalette::WindowText, Qt::black);
  DBGrid->horizontalHeader()->setPalette(pal);
  connect(DtsNmNCMov, &QAbstractItemModel::modelReset, this, [this] { ConfigurarColumnas(); });
  connect(DtsNmNCMov, &QAbstractItemModel::layoutChanged, this, [this] { ConfigurarColumnas(); });

  LblResumenGrid = new QLabel(area);
  LblResumenGrid->setObjectName(QStringLiteral("LblResumenGrid"));

  Label1 = new QLabel(QStringLiteral("Valor Pesos por Dolar"), area);
  Label1->setObjectName(QStringLiteral("Label1"));
  // Sized to its text, as the designer's labels were, from the designed 105 up.
  Label1->setGeometry(24, 8, std::max(105, Label1->sizeHint().width()), 14);

  auto* edit = new TEditValorDolar(
      [](const QString& t) {
        return process_form::TextoPegadoValorDolar(t, rtl::CurrentFormatSettings());
      },
      area);
  EValorPesosDolar = edit;
  EValorPesosDolar->setObjectName(QStringLiteral("EValorPesosDolar"));
  EValorPesosDolar->setGeometry(24, 24, 121, 22);
  EValorPesosDolar->setMaxLength(process_form::kLongitudMaximaValorDolar);
  EValorPesosDolar->installEventFilter(this);
  // The form hands the focus on to the rate: the host's focus lands where typing starts.
  setFocusProxy(EValorPesosDolar);
  connect(edit, &TEditValorDolar::TextoRechazado, this, [this] {
    mensajes_->Mostrar(host::TTipoMensaje::Advertencia,
                       process_form::MensajeTasaNoValida(rtl::CurrentFormatSettings()));
  });
  connect(EValorPesosDolar, &QLineEdit::textChanged, this, [this] { MostrarTasa(); });
  connect(EValorPesosDolar, &QLineEdit::returnPressed, this, [this] {
    if (BitBtnAcepta->isEnabled()) BitBtnAcepta->click();
  });

  LTasaUsada = new QLabel(area);
  LTasaUsada->setObjectName(QStringLiteral("LTasaUsada"));
  LTasaUsada->setGeometry(153, 24, 200, 22);
  LUltimaCorrida = new QLabel(area);
  LUltimaCorrida->setObjectName(QStringLiteral("LUltimaCorrida"));
  LUltimaCorrida->setGeometry(361, 24, 248, 22);
  {
    QPalette gris = LUltimaCorrida->palette();
    gris.setColor(QPalette::WindowText, gris.color(QPalette::Disabled, QPalette::WindowText));
    LUltimaCorrida->setPalette(gris);
  }

  PnlOkCancel->setGeometry(42, PnlOkCancel->y(), 502, PnlOkCancel->height());
  BitBtnAcepta->setGeometry(64, 7, 90, 30);
  ZSDBQbe1->setGeometry(204, 7, 90, 30);
  ZSDBQbe1->SetTag(1);
  NotasZelmar->SetTituloForma(QStringLiteral("Plano Interfaz Contable Tessora"));
  NotasZelmar->SetForma(QStringLiteral("FrmNmDelvo"));

  connect(BitBtnAcepta, &QPushButton::clicked, this,
          [this] { host::Protegido([this] { BitBtnAceptaClick(BitBtnAcepta); }, this); });
  connect(BitBtnErrores, &QPushButton::clicked, this,
          [this] { host::Protegido([this] { BitBtnErroresClick(BitBtnErrores); }, this); });

  resize(674, 497);
  FormCreate(this);
  MostrarTasa();
  MostrarUltimaCorrida();
  AcomodarGrid();
}

TFrmNmDelvo::~TFrmNmDelvo() {
  // The grid's model watches the generator's dataset, which outlives the form.
  DtsNmNCMov->SetDataSet(nullptr);
}

void TFrmNmDelvo::SetMensajes(host::IMensajes* mensajes) {
  mensajes_ = mensajes ? mensajes : mensajesVentana_.get();
}

void TFrmNmDelvo::FormCreate(QObject* Sender) {
  data::TDataSet* movimientos = generador_ ? &generador_->QryNmNCMov() : nullptr;
  ZSDBQbe1->SetDataset(movimientos);
  DtsNmNCMov->SetDataSet(movimientos);
  host::gStNombProg = QStringLiteral("ZNmDelvo");
  host::TFrmFormaProcesos::FormCreate(Sender);
  DwAsignarRptPreview({generador_, libre_});
  ConfigurarColumnas();
}

void TFrmNmDelvo::AsignarPreview(QObject* component, report::IReportPreview* preview) {
  if (auto* libre = qobject_cast<TDtmGnLibre*>(component)) libre->SetReportPreview(preview);
}

void TFrmNmDelvo::EValorPesosDolarKeyPress(QObject* /*Sender*/, QChar& Key) {
  Key = process_form::FiltrarTeclaValorDolar(Key, rtl::CurrentFormatSettings());
}

bool TFrmNmDelvo::eventFilter(QObject* watched, QEvent* event) {
  if (watched == EValorPesosDolar && event->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(event);
    // The keypad's decimal key types the locale's separator, whatever its keyboard says.
    if ((k->modifiers() & Qt::KeypadModifier) &&
        (k->key() == Qt::Key_Period || k->key() == Qt::Key_Comma)) {
      EValorPesosDolar->insert(QString(rtl::CurrentFormatSettings().DecimalSeparator));
      return true;
    }
    // Only keys that type a printable character reach the key filter. The editing keys
    // (Backspace, Delete, the arrows, Ctrl+A/C/X/V/Z), Enter and Tab type none or a control
    // character and work as in any field: a clerk must be able to correct a typo.
    bool imprimible = !k->text().isEmpty();
    for (QChar c : k->text())
      if (c.unicode() < 0x20 || c.unicode() == 0x7F) imprimible = false;
    const bool atajo = k->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (imprimible && !atajo) {
      // A key may type several characters at once (an input method, a compose key): each
      // goes through the filter, and only what passes is typed.
      QString pasan;
      for (QChar c : k->text()) {
        QChar key = c;
        EValorPesosDolarKeyPress(EValorPesosDolar, key);
        if (!key.isNull()) pasan += key;
      }
      if (pasan != k->text()) {
        if (!pasan.isEmpty()) EValorPesosDolar->insert(pasan);
        return true;
      }
    }
  }
  return host::TFrmFormaProcesos::eventFilter(watched, event);
}

void TFrmNmDelvo::BitBtnAceptaClick(QObject* /*Sender*/) {
  const rtl::FormatSettings& fs = rtl::CurrentFormatSettings();
  const std::optional<double> valor = process_form::LeerTasa(EValorPesosDolar->text(), fs);
  if (!valor) throw rtl::Exception(process_form::MensajeTasaNoValida(fs));
  if (!generador_) throw rtl::Exception(QStringLiteral("El generador no está cargado"));
  if (!ConfirmarCambioDeTasa(*valor)) return;
  generador_->SetValorDolar(*valor);
  generador_->SetSolicitud(SolicitudDeLaVentana());
  // The progress window lets clicks through while the run goes on: a second Accept then
  // would start a run inside this one, over the same datasets and files. Accept stays
  // off until the run is over, however it ends.
  struct TAceptaApagado {
    TFrmNmDelvo& f;
    explicit TAceptaApagado(TFrmNmDelvo& forma) : f(forma) {
      f.BitBtnAcepta->setEnabled(false);
      f.enProceso_ = true;
    }
    ~TAceptaApagado() {
      f.enProceso_ = false;
      f.BitBtnAcepta->setEnabled(true);
    }
  };
  // The grid goes on showing the rows on screen while the run closes and filters them.
  struct TGridCongelado {
    TFrmNmDelvo& f;
    explicit TGridCongelado(TFrmNmDelvo& forma) : f(forma) {
      QTableView* g = f.DBGrid;
      const int primera = std::max(0, g->rowAt(0));
      int ultima = g->rowAt(g->viewport()->height() - 1);
      if (ultima < 0)
        ultima = primera + g->viewport()->height() / g->verticalHeader()->defaultSectionSize() + 1;
      f.DtsNmNCMov->Freeze(primera, ultima);
      g->setAttribute(Qt::WA_TransparentForMouseEvents, true);
      g->setFocusPolicy(Qt::NoFocus);
    }
    ~TGridCongelado() {
      f.DBGrid->setAttribute(Qt::WA_TransparentForMouseEvents, false);
      f.DBGrid->setFocusPolicy(Qt::StrongFocus);
      f.DtsNmNCMov->Thaw();
      // The selection comes back at once, before the outcome box waits for the user.
      host::Protegido([this] { f.ZSDBQbe1->AbrirSiCerrado(); }, &f);
    }
  };
  // The run's progress windows: each type's shows where the whole run stands, and one says
  // that the files are being checked and saved after the last type, until the run is over.
  struct TVentanasDeLaCorrida {
    TFrmNmDelvo& f;
    progress::TVentanasCorrida ventanas;
    explicit TVentanasDeLaCorrida(TFrmNmDelvo& forma)
        : f(forma), ventanas(&forma, [&forma] {
            return std::pair<std::int64_t, int>(forma.generador_->MovimientosPorProcesar(),
                                                forma.generador_->TiposPorProcesar());
          }) {
      ventanas.OnVentana = f.OnVentanaProgreso;
      f.generador_->SetVistaProgreso(ventanas.Fabrica());
      // The details of the windows show the run's errors as they come.
      if (f.libre_)
        f.libre_->OnErrorCliente = [this](const QString& texto) { ventanas.UltimoError(texto); };
    }
    ~TVentanasDeLaCorrida() {
      if (f.libre_) f.libre_->OnErrorCliente = nullptr;
      ventanas.Terminar();
      f.generador_->SetVistaProgreso(progress::InfoP50WindowFactory(&f));
    }
  };
  process_form::TCorrida corrida;
  try {
    TAceptaApagado apagado(*this);
    TGridCongelado congelado(*this);
    TVentanasDeLaCorrida ventanas(*this);
    corrida = process_form::CorrerProceso(*generador_, libre_);
  } catch (const generator::EFalloFatal& e) {
    // The run left on its way and changed no file: its entry is in the error list.
    BitBtnErrores->setEnabled(true);
    mensajes_->Mostrar(host::TTipoMensaje::Error, e.Message());
    return;
  }
  const process_form::TResultadoProceso r = corrida.Resultado;
  MostrarUltimaCorrida();
  // The report says "Proceso sin errores" as well as it lists errors: it is there after
  // every run.
  BitBtnErrores->setEnabled(true);
  QStringList lineas = TotalesPorArchivo();
  const generator::TRegistroCorrida& registro = generador_->Corrida();
  const bool confirmada = generador_->Salida() == TDtmNmDelvo::TSalida::Confirmada;
  std::optional<process_form::TCuentasCorrida> cuentas;
  if (confirmada) cuentas = {registro.TotalErrores(), registro.TotalAdvertencias()};
  lineas =
      process_form::TextoCarpetaYErrores(generador_->PathArchivoSalida(), cuentas, fs) + lineas;
  const QString mensaje = process_form::MensajeResultado(r, corrida.Duracion, fs, lineas);
  host::TTipoMensaje tipo = host::TTipoMensaje::Informacion;
  if (r == process_form::TResultadoProceso::Abortado) tipo = host::TTipoMensaje::Advertencia;
  if (r == process_form::TResultadoProceso::ConErrores) tipo = host::TTipoMensaje::Error;
  mensajes_->MostrarConCarpeta(tipo, mensaje, generador_->PathArchivoSalida());
}

bool TFrmNmDelvo::ConfirmarCambioDeTasa(double valor) {
  const double umbral = process_form::UmbralCambioTasa();
  const std::optional<process_form::TCambioTasa> cambio =
      process_form::CambioDeTasa(generador_->PathArchivoSalida(), valor, umbral);
  if (!cambio) return true;
  return mensajes_->Confirmar(
      process_form::TextoCambioTasa(*cambio, umbral, rtl::CurrentFormatSettings()) +
      QStringLiteral("\r\n¿Exportar con la tasa %1?")
          .arg(process_form::ImporteTasa(valor, rtl::CurrentFormatSettings())));
}

TDtmNmDelvo::TSolicitud TFrmNmDelvo::SolicitudDeLaVentana() const {
  // What the clerk asked, as the record keeps it: the suite's user and session, the
  // restriction of the query-by-example button, the rate as typed.
  TDtmNmDelvo::TSolicitud s;
  s.Usuario = host::gStCodiUsua;
  s.Sesion = host::gInSessionID;
  s.TasaEscrita = EValorPesosDolar->text();
  s.Locale = rtl::CurrentFormatSettings().Name;
  for (const host::TQbeCondicion& c : ZSDBQbe1->Restriccion().Condiciones())
    s.Restricciones << host::DescribirCondicion(c, c.Campo);
  return s;
}

void TFrmNmDelvo::BitBtnErroresClick(QObject* /*Sender*/) {
  if (!libre_) throw rtl::Exception(QStringLiteral("La librería general no está cargada"));
  libre_->gSmCodigoEmpresa = static_cast<std::int16_t>(host::Application().Tag());
  // The user the run record names: the suite's, or the account the session runs as.
  libre_->gStCodUsua = host::gStCodiUsua.isEmpty() ? rtl::UsuarioDelSistema() : host::gStCodiUsua;
  libre_->gStCodProg = host::gStNombProg;
  libre_->gStRptDefinicion = QStringLiteral("Reporte de Errores Plano Interfaz Contable Tessora");
  if (!Datos())
    throw rtl::Exception(QStringLiteral("La forma no tiene el conjunto de datos de la empresa"));
  libre_->GenerarRptError(host::gInSessionID, Datos()->EmpresaReporte(libre_->gSmCodigoEmpresa),
                          false);
}

QStringList TFrmNmDelvo::TotalesPorArchivo() const {
  // One line per file written with its entries, detail lines and peso and dollar debit and
  // credit; or, when the run changed nothing, why.
  return generador_ ? generador_->ResumenSalida() : QStringList();
}

void TFrmNmDelvo::MostrarTasa() {
  LTasaUsada->setText(
      process_form::TasaComoSeUsara(EValorPesosDolar->text(), rtl::CurrentFormatSettings()));
}

void TFrmNmDelvo::MostrarUltimaCorrida() {
  // A hint only: the field is never filled from it, a stale rate must not slip into a run.
  const auto corrida =
      generador_ ? process_form::LeerUltimaCorrida(generador_->PathArchivoSalida()) : std::nullopt;
  LUltimaCorrida->setText(
      corrida ? process_form::TextoUltimaCorrida(*corrida, rtl::CurrentFormatSettings())
              : QString());
}

void TFrmNmDelvo::MostrarResumenGrid() {
  QString texto = process_form::TextoFilas(DtsNmNCMov->rowCount(), rtl::CurrentFormatSettings());
  const QString restriccion =
      process_form::TextoRestriccion(ZSDBQbe1->Restriccion(), [this](const QString& campo) {
        for (int c = 0; c < DtsNmNCMov->columnCount(); ++c) {
          const data::TField* f = DtsNmNCMov->FieldOfColumn(c);
          if (f && f->FieldName().compare(campo, Qt::CaseInsensitive) == 0)
            return f->DisplayLabel();
        }
        return campo;
      });
  if (!restriccion.isEmpty()) texto += QStringLiteral(" · ") + restriccion;
  LblResumenGrid->setText(texto);
  LblResumenGrid->setToolTip(restriccion);
}

void TFrmNmDelvo::AcomodarGrid() {
  // Anchored to the four sides: the designed size at the designed form size, and all the
  // room the host gives beyond it.
  const int ancho = kAnchoGrid + std::max(0, width() - kAnchoDisenio);
  const int alto = kAltoGrid + std::max(0, height() - kAltoDisenio);
  DBGrid->setGeometry(24, 56, ancho, alto);
  LblResumenGrid->setGeometry(24, 56 + alto + 4, ancho, 16);
  AjustarContenido();
  AjustarTitulos();
}

void TFrmNmDelvo::AjustarTitulos() {
  // Every title whole when the grid has the room for all of them (the columns the suite
  // fixes at 150 grow too if their title needs it); otherwise the designed widths, the
  // titles ending in "…" with the whole one in their tooltip.
  auto* h = static_cast<ui::ElidedHeaderView*>(DBGrid->horizontalHeader());
  const auto disenio = [this, h](int c) {
    const data::TField* f = DtsNmNCMov->FieldOfColumn(c);
    const bool fija =
        f && (f->FieldName().compare(QLatin1String("COD_CUEN"), Qt::CaseInsensitive) == 0 ||
              f->FieldName() == kNombreCentroCosto);
    return fija ? 150 : h->defaultSectionSize();
  };
  std::vector<std::pair<int, int>> anchos;  // column, designed width
  int necesario = 0;
  for (int c = 0; c < DtsNmNCMov->columnCount(); ++c) {
    if (DBGrid->isColumnHidden(c)) continue;
    anchos.emplace_back(c, disenio(c));
    necesario += std::max(anchos.back().second, h->TitleWidth(c));
  }
  const bool caben = necesario <= DBGrid->viewport()->width();
  for (const auto& [c, ancho] : anchos)
    DBGrid->setColumnWidth(c, caben ? std::max(ancho, h->TitleWidth(c)) : ancho);
}

void TFrmNmDelvo::resizeEvent(QResizeEvent* event) {
  host::TFrmFormaProcesos::resizeEvent(event);
  AcomodarGrid();
}

void TFrmNmDelvo::showEvent(QShowEvent* event) {
  host::TFrmFormaProcesos::showEvent(event);
  if (!focoInicial_) {
    focoInicial_ = true;
    EValorPesosDolar->setFocus(Qt::OtherFocusReason);
  }
}

void TFrmNmDelvo::ConfigurarColumnas() {
  QHeaderView* h = DBGrid->horizontalHeader();
  const int n = DtsNmNCMov->columnCount();
  for (int c = 0; c < n; ++c) DBGrid->setColumnHidden(c, true);
  int destino = 0;
  using C = generator::TColumnaMovimiento;
  for (const QString& nombre : ColumnasGrid()) {
    const generator::TDefColumnaMovimiento* movimiento = generator::BuscarColumnaMovimiento(nombre);
    const auto es = [movimiento](C columna) {
      return movimiento && movimiento->columna == columna;
    };
    for (int c = 0; c < n; ++c) {
      const data::TField* f = DtsNmNCMov->FieldOfColumn(c);
      if (!f || f->FieldName().compare(nombre, Qt::CaseInsensitive) != 0) continue;
      DBGrid->setColumnHidden(c, false);
      h->moveSection(h->visualIndex(c), destino++);
      // Amounts with thousands and two decimals, dates in the locale's short form; the
      // model right-aligns the numbers.
      if (es(C::VAL_TRAN)) {
        DtsNmNCMov->FieldOfColumn(c)->SetDisplayFormat(QStringLiteral("#,##0.00"));
      } else if (es(C::FEC_PROC)) {
        DtsNmNCMov->FieldOfColumn(c)->SetDisplayFormat(QStringLiteral("ddddd"));
      }
      break;
    }
  }
  AjustarTitulos();
  MostrarResumenGrid();
}
