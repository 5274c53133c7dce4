#pragma once

#include <QWidget>

#include <cstdint>

// Window handles across the plug-in boundary. The host and the plug-in each carry their own
// copy of this code but share one Qt application, so the handle lives on the widget itself
// and the counter on the application object: either side resolves a handle the other gave.
namespace host {

// The widget's handle, given on first request; 0 for a null widget or without an
// application object.
std::uint32_t WindowHandle(QWidget* widget);

// The live widget that carries the handle, or null.
QWidget* FindWindowByHandle(std::uint32_t handle);

}  // namespace host
