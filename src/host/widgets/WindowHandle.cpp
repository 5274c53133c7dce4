/*
 * Numbers widgets on request and finds them again by number, with all state held in dynamic
 * properties of Qt objects.
 */
#include "host/widgets/WindowHandle.h"

#include <QApplication>
#include <QVariant>

namespace host {

namespace {
constexpr const char* kHandleProperty = "znmWindowHandle";
constexpr const char* kCounterProperty = "znmLastWindowHandle";
}  // namespace

std::uint32_t WindowHandle(QWidget* widget) {
  if (!widget || !qApp) return 0;
  const QVariant own = widget->property(kHandleProperty);
  if (own.isValid()) return own.toUInt();
  // A counter not yet set reads as 0, so the first handle is 1.
  std::uint32_t next = qApp->property(kCounterProperty).toUInt() + 1;
  if (next == 0) next = 1;  // wrapped after four thousand million windows: 0 means none
  qApp->setProperty(kCounterProperty, QVariant::fromValue(next));
  widget->setProperty(kHandleProperty, QVariant::fromValue(next));
  return next;
}

QWidget* FindWindowByHandle(std::uint32_t handle) {
  if (handle == 0 || !qApp) return nullptr;
  // Searches hidden and child widgets too; a destroyed widget takes its property along, so its
  // handle finds nothing.
  const auto widgets = QApplication::allWidgets();
  for (QWidget* w : widgets) {
    const QVariant own = w->property(kHandleProperty);
    if (own.isValid() && own.toUInt() == handle) return w;
  }
  return nullptr;
}

}  // namespace host
