#include "process_form/window/EditValorDolar.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDropEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QValidator>

namespace {

// The last guard: a text that reaches the field by another way (an input method) and is no
// rate's characters is refused whole, as a paste is.
class TValidadorFiltro : public QValidator {
 public:
  TValidadorFiltro(std::function<QString(const QString&)> filtro, QObject* parent)
      : QValidator(parent), filtro_(std::move(filtro)) {}
  State validate(QString& input, int& /*pos*/) const override {
    return filtro_(input) == input ? Acceptable : Invalid;
  }

 private:
  std::function<QString(const QString&)> filtro_;
};

}  // namespace

TEditValorDolar::TEditValorDolar(std::function<QString(const QString&)> filtro, QWidget* parent)
    : QLineEdit(parent), filtro_(std::move(filtro)) {
  // Uses the member, since the parameter has already been moved from.
  setValidator(new TValidadorFiltro(filtro_, this));
}

bool TEditValorDolar::InsertarFiltrado(const QString& texto) {
  const QString pasa = filtro_(texto);
  if (pasa.isEmpty()) {
    if (!texto.isEmpty()) emit TextoRechazado();
    return texto.isEmpty();
  }
  // insert replaces the selection; a refused text returns earlier and leaves the selection as it
  // was.
  insert(pasa);
  return true;
}

void TEditValorDolar::PegarFiltrado() {
  if (isReadOnly()) return;
  if (const QClipboard* c = QGuiApplication::clipboard()) InsertarFiltrado(c->text());
}

void TEditValorDolar::keyPressEvent(QKeyEvent* event) {
  if (event->matches(QKeySequence::Paste)) {
    PegarFiltrado();
    event->accept();
    return;
  }
  QLineEdit::keyPressEvent(event);
}

void TEditValorDolar::contextMenuEvent(QContextMenuEvent* event) {
  QMenu* menu = createStandardContextMenu();
  // The menu's paste goes through the filter like the keys'.
  // Found by its name where Qt gives one, else by its (translated) caption.
  const QString pegar = QCoreApplication::translate("QLineEdit", "&Paste");
  for (QAction* a : menu->actions()) {
    if (a->objectName() != QLatin1String("edit-paste") &&
        a->text().section(QLatin1Char('\t'), 0, 0) != pegar)
      continue;
    a->setObjectName(QStringLiteral("edit-paste"));
    // Qt's own paste must be cut off first, or one click would paste twice.
    QObject::disconnect(a, &QAction::triggered, nullptr, nullptr);
    connect(a, &QAction::triggered, this, &TEditValorDolar::PegarFiltrado);
  }
  menu->setAttribute(Qt::WA_DeleteOnClose);
  // popup returns at once, so the menu has to delete itself on closing.
  menu->popup(event->globalPos());
}

void TEditValorDolar::dropEvent(QDropEvent* event) {
  // A drag that began in this field only moves text already filtered, so Qt handles it.
  if (event->source() == this || !event->mimeData()->hasText()) {
    QLineEdit::dropEvent(event);
    return;
  }
  setCursorPosition(cursorPositionAt(event->position().toPoint()));
  if (InsertarFiltrado(event->mimeData()->text())) {
    event->acceptProposedAction();
  } else {
    event->ignore();
  }
}
