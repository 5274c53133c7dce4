// Qt's own texts in Spanish when the host loaded nothing, and message boxes in the form's
// family with room around their text.
#include "host/core/DataServer.h"
#include "host/core/Mensajes.h"
#include "host/widgets/ErrorDisplay.h"
#include "host/widgets/Idioma.h"
#include "host/widgets/MessageBoxes.h"
#include "platform/data/sql/SDatabase.h"
#include "platform/rtl/Exception.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QLabel>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QTranslator>

#include <functional>

namespace {

bool HayTraducciones() {
  return QFileInfo::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) +
                           QStringLiteral("/qtbase_es.qm"));
}

TEST(Idioma, QtSpeaksSpanishOnceTheTranslationsAreLoaded) {
  if (!HayTraducciones()) GTEST_SKIP() << "qt6-translations-l10n not installed";
  ASSERT_FALSE(host::QtEnEspanol());
  {
    std::unique_ptr<QTranslator> t = host::CargarTraduccionesQt();
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(host::QtEnEspanol());
    QDialogButtonBox botones(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    EXPECT_EQ(botones.button(QDialogButtonBox::Cancel)->text().remove(QLatin1Char('&')),
              QStringLiteral("Cancelar"));
    // A host that loaded them already keeps its own: nothing is loaded twice.
    EXPECT_EQ(host::CargarTraduccionesQt(), nullptr);
  }
  EXPECT_FALSE(host::QtEnEspanol());  // gone with the object that held them
}

// The box is checked while it is up: the timer answers it.
template <typename F>
void MientrasSeMuestra(F&& revisar) {
  QTimer::singleShot(0, [revisar] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
        revisar(*box);
        box->accept();
      }
    }
  });
}

TEST(Idioma, MessageBoxesUseTheFormsFamilyAndKeepTheirTextOffTheEdge) {
  QWidget forma;
  forma.setFont(QFont(QStringLiteral("Arial"), 8));
  bool visto = false;
  MientrasSeMuestra([&](QMessageBox& box) {
    visto = true;
    EXPECT_EQ(box.font().family(), QStringLiteral("Arial"));
    auto* texto = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    ASSERT_NE(texto, nullptr);
    EXPECT_EQ(texto->font().family(), QStringLiteral("Arial"));
    EXPECT_GE(texto->contentsMargins().right(), 12);
  });
  host::TMensajesVentana(&forma).Mostrar(
      host::TTipoMensaje::Advertencia,
      QStringLiteral("No ha escrito un valor de Pesos por Dolar valido.\r\nDebe escribir el valor "
                     "de la tasa de cambio del Dolar"));
  EXPECT_TRUE(visto);
}

// What the host layer says when a session cannot reach its data speaks Spanish too.
TEST(Idioma, HostTextsAreSpanish) {
  auto mensaje = [](const std::function<void()>& f) {
    try {
      f();
    } catch (const rtl::Exception& e) {
      return e.Message();
    }
    return QString();
  };
  host::DataServer server;
  SConnectionParams p;
  p.Database = QStringLiteral("/no/existe/zelmar.db");
  EXPECT_EQ(mensaje([&] { server.Connect(QStringLiteral("SQLITE"), p); }),
            QStringLiteral("No existe el archivo de la base de datos \"/no/existe/zelmar.db\""));
  EXPECT_EQ(mensaje([&] { server.ProviderByName(QStringLiteral("DtsPNada")); }),
            QStringLiteral("El servidor de datos no tiene el proveedor \"DtsPNada\""));
  SDatabase db;
  db.SetDriverName(QStringLiteral("SQLITE"));
  EXPECT_EQ(mensaje([&] { db.Open(); }),
            QStringLiteral("No se indicó el archivo de la base de datos SQLITE"));
  db.SetDriverName(QStringLiteral("XYZ"));
  EXPECT_EQ(mensaje([&] { db.Open(); }),
            QStringLiteral("Controlador de base de datos desconocido: \"XYZ\""));
}

}  // namespace
