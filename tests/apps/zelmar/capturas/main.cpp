// znm_capturas: the pictures of the README and of the smoke test under Xvfb, made by the
// code the plug-in runs. On a demo database whose cost-centre relations of two centres hold
// a character the flat file refuses, it shows the process form with a rate typed, runs it
// and takes the progress window and the grid three quarters into the first type, the
// window that follows the last type and the outcome box, runs once more and renders the
// error report's first page, summary included. Writes, into the folder given: ventana.png,
// progreso.png, barra.png, grid-antes.png, grid-durante.png, cierre.png, resultado.png and
// reporte.png.
#include "demodb/DemoDb.h"
#include "general_library/UGnLibre.h"
#include "generator/DNmDelvo.h"
#include "host/core/Application.h"
#include "host/core/FormaProcesosDatos.h"
#include "host/core/Mensajes.h"
#include "host/core/SClientDataSet.h"
#include "host/core/SessionGlobals.h"
#include "host/widgets/MessageBoxes.h"
#include "platform/report/PreviewSink.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/ui/Gauge.h"
#include "process_form/window/UNmDelvo.h"
#include "progress/window/RunWindows.h"
#include "progress/window/UINFOP50.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <memory>

namespace {

class Mensajes : public host::IMensajes {
 public:
  void Mostrar(host::TTipoMensaje, const QString& texto) override {
    std::printf("znm_capturas: %s\n", texto.simplified().toLocal8Bit().constData());
  }
  // The first outcome is shown in the window's own box, drawn and closed.
  void MostrarConCarpeta(host::TTipoMensaje tipo, const QString& texto,
                         const QString& carpeta) override {
    Mostrar(tipo, texto);
    if (!resultado.isNull() || !ventana) return;
    QTimer::singleShot(300, [this] {
      for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(w);
        if (!box || !box->isVisible() || w->objectName() != QLatin1String("ZnmResultado")) continue;
        resultado = box->grab().toImage();
        box->button(QMessageBox::Ok)->click();
      }
    });
    host::TMensajesVentana(ventana).MostrarConCarpeta(tipo, texto, carpeta);
  }
  QWidget* ventana = nullptr;
  QImage resultado;
};

class Capturador : public report::IReportPreview {
 public:
  void ShowPreview(std::shared_ptr<const report::PreparedReport> r) override { ultimo = r; }
  std::shared_ptr<const report::PreparedReport> ultimo;
};

bool Guardar(const QImage& img, const QString& carpeta, const char* nombre) {
  const QString ruta = QDir(carpeta).filePath(QLatin1String(nombre));
  if (img.isNull() || !img.save(ruta)) {
    std::fprintf(stderr, "znm_capturas: no se pudo guardar %s\n", ruta.toLocal8Bit().constData());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationDisplayName(QStringLiteral("Zelmar"));
  const QStringList args = QApplication::arguments();
  if (args.size() != 2) {
    std::fprintf(stderr, "uso: znm_capturas CARPETA\n");
    return 2;
  }
  const QString carpeta = QDir(args[1]).absolutePath();
  const QString salida = QDir(carpeta).filePath(QStringLiteral("salida"));
  QDir().mkpath(salida);
  const QString db = QDir(carpeta).filePath(QStringLiteral("capturas.db"));
  QFile::remove(db);
  demodb::DemoOptions o;
  o.movements = 600;
  demodb::CreateDemoDatabaseFile(db, o);
  {
    QSqlDatabase c =
        QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("capturas"));
    c.setDatabaseName(db);
    if (!c.open() ||
        !QSqlQuery(c).exec(QStringLiteral(
            "UPDATE NM_NCRCO SET COD_CREL = COD_CREL || ',X' WHERE COD_CCOS IN (2, 5)"))) {
      std::fprintf(stderr, "znm_capturas: no se pudo preparar la base de demostración\n");
      return 1;
    }
  }
  QSqlDatabase::removeDatabase(QStringLiteral("capturas"));

  rtl::SetCurrentFormatSettings(rtl::FormatSettings::ForLocale(QStringLiteral("es_CO")));
  host::ResetSessionGlobals();
  host::gStProtocolo = QStringLiteral("SQLITE");
  host::gStAliasCnx = db;
  host::gStCodiUsua = QStringLiteral("ana");
  host::gInSessionID = 41;
  host::Application().SetTag(1);

  auto libre = std::make_unique<TDtmGnLibre>();
  libre->InicLog();
  auto datos = std::make_unique<host::TFormaProcesosDatos>();
  TNmDelvoServicios s;
  s.DCOMCnction = &datos->DCOMCnction();
  s.QryGeneral = &datos->QryGeneral();
  s.CdsGnEmpre = &datos->CdsGnEmpre();
  s.DtmGnLibre = libre.get();
  auto dtm = std::make_unique<TDtmNmDelvo>(s, nullptr, salida);
  auto forma = std::make_unique<TFrmNmDelvo>(libre.get(), dtm.get(), datos.get());
  Mensajes mensajes;
  mensajes.ventana = forma.get();
  forma->SetMensajes(&mensajes);
  // The window that follows the last type, while the files are checked and saved.
  QImage cierre;
  forma->OnVentanaProgreso = [&](progress::TFrmInfoP50& w) {
    if (w.LMensajeDelProceso->text() == progress::TVentanasCorrida::TextoCierre() &&
        cierre.isNull()) {
      QApplication::processEvents();
      cierre = w.grab().toImage();
    }
  };
  forma->move(40, 30);
  forma->resize(820, 560);
  forma->show();
  QApplication::setActiveWindow(forma.get());
  QTest::qWaitForWindowExposed(forma.get());
  QTest::keyClicks(forma->EValorPesosDolar, QStringLiteral("3950,25"));
  QTest::qWait(200);
  bool ok = Guardar(forma->grab().toImage(), carpeta, "ventana.png");
  const QImage gridAntes = forma->DBGrid->grab().toImage();
  ok = Guardar(gridAntes, carpeta, "grid-antes.png") && ok;

  // Three quarters into the first type: the progress window and the grid as they are.
  bool tomada = false;
  int documentos = 0;
  dtm->OnInicioDocumento = [&](QObject*, const QString&) {
    if (tomada || ++documentos < 3 * dtm->TotalDocumentos() / 8) return;
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* p = qobject_cast<progress::TFrmInfoP50*>(w);
      if (!p || !p->isVisible()) continue;
      if (p->Model().GaugePercentDone() < 60) return;
      tomada = true;
      p->Refrescar();
      QApplication::processEvents();
      ok = Guardar(p->grab().toImage(), carpeta, "progreso.png") && ok;
      ok = Guardar(p->GBarraDeAvance->grab().toImage(), carpeta, "barra.png") && ok;
      ok = Guardar(forma->DBGrid->grab().toImage(), carpeta, "grid-durante.png") && ok;
    }
  };
  forma->BitBtnAcepta->click();
  if (!tomada) {
    std::fprintf(stderr, "znm_capturas: la ventana de progreso no se vio a mitad del proceso\n");
    ok = false;
  }
  dtm->OnInicioDocumento = nullptr;
  forma->OnVentanaProgreso = nullptr;
  ok = Guardar(cierre, carpeta, "cierre.png") && ok;
  ok = Guardar(mensajes.resultado, carpeta, "resultado.png") && ok;

  // A second run: its errors come under a header line of their own.
  forma->BitBtnAcepta->click();
  Capturador capturador;
  libre->SetReportPreview(&capturador);
  forma->BitBtnErrores->click();
  if (!capturador.ultimo || capturador.ultimo->PageCount() == 0) {
    std::fprintf(stderr, "znm_capturas: el reporte de errores no se preparó\n");
    ok = false;
  } else {
    ok = Guardar(capturador.ultimo->RenderPage(0, 110), carpeta, "reporte.png") && ok;
  }
  libre->SetReportPreview(nullptr);
  forma.reset();
  dtm.reset();
  datos.reset();
  libre.reset();
  return ok ? 0 : 1;
}
