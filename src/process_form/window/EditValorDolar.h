#pragma once

#include <QLineEdit>

#include <functional>

class QValidator;

// The rate field: a line edit whose every way in (typing, pasting with Ctrl+V, Shift+Insert
// or the context menu, dropping, an input method) goes through one filter of characters.
// A paste or a drop of which nothing passes is refused and said so; the keys that edit
// (Backspace, Delete, the arrows, Ctrl+A/C/X/Z) work as in any field.
class TEditValorDolar : public QLineEdit {
  Q_OBJECT
 public:
  // `filtro` gives the characters of a text that may go into the field.
  explicit TEditValorDolar(std::function<QString(const QString&)> filtro,
                           QWidget* parent = nullptr);

  // Inserts what passes of `texto` at the cursor; false, with TextoRechazado, when nothing
  // passes of a text that was not empty.
  bool InsertarFiltrado(const QString& texto);
  // The clipboard's text, filtered.
  void PegarFiltrado();

 signals:
  void TextoRechazado();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  std::function<QString(const QString&)> filtro_;
};
