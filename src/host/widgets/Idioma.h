#pragma once

#include <QString>

#include <memory>

class QMessageBox;
class QTranslator;
class QWidget;

namespace host {

// True when Qt's own texts (dialog buttons, the print preview, the file dialog) already
// speak Spanish: the host loaded its translations.
bool QtEnEspanol();

// Qt's Spanish translations ("qtbase_es" of Qt's translations folder), installed when the
// host has not loaded any; nullptr when they are not needed or not installed. Installed
// for as long as the returned object lives (it removes itself when destroyed).
std::unique_ptr<QTranslator> CargarTraduccionesQt();

// A message box in the suite's manner: the family of the form that shows it (Arial when
// shown alone), and room around the text so that no line touches the box's edge.
void PrepararCajaMensaje(QMessageBox& box, const QWidget* forma);

}  // namespace host
