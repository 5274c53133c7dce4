/*
 * Tests the base process form and the host helpers around it, without a database. A small derived
 * form plays the part of a plug-in and notes the order in which its overrides are called, so the
 * tests can see who ran first and with which objects. The remaining tests cover the numbers that
 * stand for widgets, the window that shows handler errors, and the tag kept on the Qt application,
 * which outlives a single test.
 */
#include "host/core/Application.h"
#include "host/widgets/ErrorDisplay.h"
#include "host/widgets/FormaProcesos.h"
#include "host/widgets/WindowHandle.h"
#include "host/widgets/ZNotas.h"
#include "host/widgets/ZSDBQbe.h"
#include "platform/rtl/Exception.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>

#include <memory>

namespace {

// A plug-in form as the suite's plug-ins make them: controls in the scroll area, its
// handler in place of the base one.
class FormaPrueba : public host::TFrmFormaProcesos {
 public:
  // The derived constructor calls FormCreate itself: while the base constructor runs, a virtual
  // call cannot reach this override.
  FormaPrueba() {
    // The content widget is the parent, so Qt deletes the label along with the form.
    control = new QLabel(QStringLiteral("dato"), ScBFrmContenido());
    control->setGeometry(24, 300, 585, 200);
    NotasZelmar->SetTituloForma(QStringLiteral("Titulo de prueba"));
    FormCreate(this);
  }
  void FormCreate(QObject* Sender) override {
    // Noted before the base handler is called, which is how a test can see that the override ran.
    orden.push_back(QStringLiteral("propio"));
    host::TFrmFormaProcesos::FormCreate(Sender);
  }
  void AsignarPreview(QObject* c, report::IReportPreview* p) override {
    orden.push_back(c->objectName());
    EXPECT_EQ(p, PreviewAnfitrion());
  }
  QLabel* control;
  QStringList orden;
};

TEST(FormaProcesos, BaseComponentsAndTheirPlaces) {
  FormaPrueba f;
  EXPECT_EQ(f.BitBtnAcepta->geometry(), QRect(64, 7, 90, 30));
  EXPECT_EQ(f.ZSDBQbe1->geometry(), QRect(204, 7, 90, 30));
  EXPECT_EQ(f.ZSDBQbe1->parentWidget(), f.PnlOkCancel);
  EXPECT_EQ(f.BitBtnAcepta->parentWidget(), f.PnlOkCancel);
  EXPECT_EQ(f.ImgZelmar->size(), QSize(181, 57));
  EXPECT_EQ(f.LblTitulo->text(), QStringLiteral("Titulo de prueba"));
  // value(0) gives an empty text when the list is empty, so a handler that never ran fails here
  // without an index error.
  EXPECT_EQ(f.orden.value(0), QStringLiteral("propio"));
  for (const char* nombre : {"ScBFrm", "PnlOkCancel", "ZSDBQbe1", "BitBtnAcepta", "NotasZelmar",
                             "PnlZelmar", "ImgZelmar"}) {
    EXPECT_NE(f.findChild<QObject*>(QLatin1String(nombre)), nullptr) << nombre;
  }
}

TEST(FormaProcesos, ResizingLaysOutAndScrollsWhatDoesNotFit) {
  FormaPrueba f;
  // A negative side becomes 0 and a huge one stops at 16384, while sizes in between are kept as
  // given.
  struct Caso {
    int ancho, alto;
    QSize esperado;
  } casos[] = {
      {800, 600, {800, 600}},
      {674, 497, {674, 497}},
      {-5, 300, {0, 300}},
      {1 << 30, 1 << 30, {16384, 16384}},
  };
  for (const Caso& c : casos) {
    f.CambiarTamano(c.ancho, c.alto);
    EXPECT_EQ(f.size(), c.esperado) << c.ancho << "x" << c.alto;
  }
  f.CambiarTamano(800, 600);
  // Only the height changes; the width of 800 from the call before stays.
  f.CambiarAltura(400);
  EXPECT_EQ(f.size(), QSize(800, 400));
  // The scroll area fills what the logo and the buttons leave.
  EXPECT_EQ(f.ScBFrm->geometry(), QRect(0, host::TFrmFormaProcesos::kAltoLogo, 800,
                                        400 - host::TFrmFormaProcesos::kAltoLogo -
                                            host::TFrmFormaProcesos::kAltoBotones));
  // A control below the visible part is reachable by scrolling.
  EXPECT_GE(f.ScBFrmContenido()->height(), f.control->geometry().bottom());
}

TEST(FormaProcesos, ReportPreviewGoesToTheComponentsInOrder) {
  FormaPrueba f;
  QObject a, b;
  a.setObjectName(QStringLiteral("DtmNmDelvo"));
  b.setObjectName(QStringLiteral("DtmGnLibre"));
  // The constructor has already left its own entry in the list, which would otherwise come first.
  f.orden.clear();
  // The null in the middle is skipped: two components are called, in the order given, and two are
  // kept.
  f.DwAsignarRptPreview({&a, nullptr, &b});
  EXPECT_EQ(f.orden, (QStringList{QStringLiteral("DtmNmDelvo"), QStringLiteral("DtmGnLibre")}));
  EXPECT_EQ(f.ComponentesConReportes().size(), 2u);
  EXPECT_NE(f.PreviewAnfitrion(), nullptr);
}

TEST(WindowHandles, UniqueResolvableAndGoneWithTheWidget) {
  auto a = std::make_unique<QWidget>();
  QWidget b;
  const std::uint32_t ha = host::WindowHandle(a.get());
  const std::uint32_t hb = host::WindowHandle(&b);
  EXPECT_NE(ha, 0u);
  EXPECT_NE(ha, hb);
  EXPECT_EQ(host::WindowHandle(a.get()), ha);  // the same handle every time
  EXPECT_EQ(host::FindWindowByHandle(ha), a.get());
  EXPECT_EQ(host::FindWindowByHandle(hb), &b);
  // Deleting the widget must also drop its number, so a later lookup gives null and not a dangling
  // pointer.
  a.reset();
  EXPECT_EQ(host::FindWindowByHandle(ha), nullptr);
  EXPECT_EQ(host::FindWindowByHandle(0), nullptr);
  EXPECT_EQ(host::WindowHandle(nullptr), 0u);
}

TEST(ErrorDisplay, HandlerErrorsAreShownNotThrown) {
  // False tells the caller that the handler threw. The call returns with the message still on
  // screen, which is why the loop below can find it.
  EXPECT_FALSE(host::Protegido([] { throw rtl::EConvertError(QStringLiteral("'x' no vale")); }));
  EXPECT_TRUE(host::Protegido([] {}));
  QStringList vistos;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w->objectName() == QLatin1String(host::kErrorDisplayName) && w->isVisible()) {
      // The cast relies on the object name, which marks the message boxes of the error display.
      // Each one is closed so that it does not stay open for the next tests.
      vistos << static_cast<QMessageBox*>(w)->text();
      w->close();
    }
  }
  EXPECT_EQ(vistos, QStringList{QStringLiteral("'x' no vale")});
}

}  // namespace

namespace {

TEST(ApplicationTag, SharedThroughTheQtApplication) {
  host::Application().SetTag(7);
  EXPECT_EQ(qApp->property("znmApplicationTag").toLongLong(), 7);
  // What another copy of the host framework (the plug-in's) sets is read here too.
  qApp->setProperty("znmApplicationTag", QVariant::fromValue(12LL));
  EXPECT_EQ(host::Application().Tag(), 12);
  // The property lives on the application object, so it is put back to 0 for the tests that
  // follow.
  host::Application().SetTag(0);
}

}  // namespace
