/*
 * Detects whether Qt's own texts are translated, installs the Spanish ones if not, and styles
 * message boxes.
 */
#include "host/widgets/Idioma.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QTranslator>

namespace host {

bool QtEnEspanol() {
  // translate returns its source text when no translator knows it, so an unchanged "Cancel" means
  // nothing is loaded.
  return QCoreApplication::translate("QPlatformTheme", "Cancel") != QLatin1String("Cancel");
}

std::unique_ptr<QTranslator> CargarTraduccionesQt() {
  if (!QCoreApplication::instance() || QtEnEspanol()) return nullptr;
  auto t = std::make_unique<QTranslator>();
  if (!t->load(QStringLiteral("qtbase_es"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    return nullptr;
  // Qt does not take ownership here, so the caller must keep the returned pointer.
  QCoreApplication::installTranslator(t.get());
  return t;
}

void PrepararCajaMensaje(QMessageBox& box, const QWidget* forma) {
  QFont f = box.font();
  f.setFamily(forma ? forma->window()->font().family() : QStringLiteral("Arial"));
  box.setFont(f);
  if (auto* texto = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
    texto->setFont(f);
    // The last character of the longest line keeps clear of the frame.
    texto->setContentsMargins(0, 0, 16, 6);
  }
}

}  // namespace host
