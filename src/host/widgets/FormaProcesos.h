#pragma once

#include <QObject>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <vector>

class QLabel;
class QPushButton;
class QScrollArea;

namespace report {
class IReportPreview;
}

namespace host {

class TFormaProcesosDatos;
class TZNotas;
class TZSDBQbe;

// The suite's base process form (unit Ugnproce). A plug-in's form derives from it, places
// its controls in the scroll area ScBFrm (inside ScBFrmContenido(), at fixed positions) and
// its buttons in the button panel PnlOkCancel. The logo panel sits on top, the scroll area
// fills the middle and the button strip the bottom; the form lays them out at every size.
//
// A derived form binds its handlers in its constructor and then calls FormCreate(this)
// itself: in C++ the base constructor cannot reach the derived handler, which takes the
// place of the base one and calls it.
class TFrmFormaProcesos : public QWidget {
  Q_OBJECT
 public:
  explicit TFrmFormaProcesos(QWidget* parent = nullptr);
  ~TFrmFormaProcesos() override;

  // --- Components ---------------------------------------------------------------------
  QScrollArea* ScBFrm = nullptr;
  QWidget* PnlOkCancel = nullptr;
  TZSDBQbe* ZSDBQbe1 = nullptr;
  QPushButton* BitBtnAcepta = nullptr;
  TZNotas* NotasZelmar = nullptr;
  QWidget* PnlZelmar = nullptr;
  QLabel* ImgZelmar = nullptr;
  QLabel* LblTitulo = nullptr;

  // The non-visual part (connection, company datasets, general-purpose query); not owned.
  TFormaProcesosDatos* Datos() const { return datos_; }
  void SetDatos(TFormaProcesosDatos* datos) { datos_ = datos; }

  // The widget inside ScBFrm that holds the plug-in's controls.
  QWidget* ScBFrmContenido() const { return contenido_; }

  // --- Operations ---------------------------------------------------------------------
  virtual void FormCreate(QObject* Sender);
  // Attaches the host's report preview to the reports of the given components, in order:
  // each is handed to AsignarPreview, which knows the kinds of component that have
  // reports. Null components are skipped.
  void DwAsignarRptPreview(const std::vector<QObject*>& components);
  const std::vector<QObject*>& ComponentesConReportes() const { return reportes_; }
  // The host's report preview: modal, over this form.
  report::IReportPreview* PreviewAnfitrion() const { return preview_.get(); }
  // Height, and width then height, in pixels; kept within 0..kMaxTamano so a stray value
  // from the host cannot ask for a window no screen or backing store could hold.
  void CambiarAltura(std::int32_t alto);
  void CambiarTamano(std::int32_t ancho, std::int32_t alto);

  static constexpr std::int32_t kMaxTamano = 16384;
  static constexpr int kAltoLogo = 57;
  static constexpr int kAltoBotones = 44;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  // The base knows no component with reports; a derived form attaches its own modules.
  virtual void AsignarPreview(QObject* component, report::IReportPreview* preview);
  // Keeps the scroll area's inner widget large enough for the controls placed in it.
  void AjustarContenido();

 private:
  void Distribuir();

  QWidget* contenido_ = nullptr;
  QWidget* franjaBotones_ = nullptr;
  std::vector<QObject*> reportes_;
  TFormaProcesosDatos* datos_ = nullptr;
  bool reabrirTrasAceptar_ = false;
  std::unique_ptr<report::IReportPreview> preview_;
};

}  // namespace host
