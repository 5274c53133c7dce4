#include "host/widgets/ZSDBQbe.h"

namespace host {

TZSDBQbe::TZSDBQbe(QWidget* parent) : QPushButton(parent) {
  setObjectName(QStringLiteral("ZSDBQbe1"));
  setText(QStringLiteral("&Consultar"));
}

}  // namespace host
