#pragma once

#include <QObject>
#include <QString>

#include <functional>

namespace host {

// The suite's notes component of a process form: the title the form is known by and the
// name of the form it documents. The base form shows the title in its logo panel.
class TZNotas : public QObject {
  Q_OBJECT
 public:
  explicit TZNotas(QObject* owner = nullptr);

  QString TituloForma() const { return tituloForma_; }
  void SetTituloForma(const QString& value);
  QString Forma() const { return forma_; }
  void SetForma(const QString& value) { forma_ = value; }

  std::function<void(TZNotas*)> OnChange;

 private:
  QString tituloForma_;
  QString forma_;
};

}  // namespace host
