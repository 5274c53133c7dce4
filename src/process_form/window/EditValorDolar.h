#pragma once

#include <QLineEdit>

#include <functional>

class QValidator;

// The rate field: a line edit whose every way in (typing, pasting with Ctrl+V, Shift+Insert
// or the context menu, dropping, an input method) goes through one filter. A paste or a
// drop that the filter does not take whole is refused and said so, never cut down to what
// passes; the keys that edit (Backspace, Delete, the arrows, Ctrl+A/C/X/Z) work as in any
// field.
class TEditValorDolar : public QLineEdit {
  Q_OBJECT
 public:
  // `filtro` gives what of a text may go into the field: the text itself (perhaps without
  // the blanks around it), or empty when it may not.
  explicit TEditValorDolar(std::function<QString(const QString&)> filtro,
                           QWidget* parent = nullptr);

  // Inserts what the filter gives of `texto` at the cursor; false, with TextoRechazado, when
  // it gives nothing of a text that was not empty.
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
