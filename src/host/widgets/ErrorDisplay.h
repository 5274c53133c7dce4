#pragma once

#include <QString>

#include <exception>
#include <functional>

class QWidget;

// The host's error display: what the platform did with an exception that left an event
// handler or an export. The message goes to a message box that does not block the caller
// (an export must return to the host) and to the standard error stream.
namespace host {

void MostrarError(const QString& mensaje, QWidget* parent = nullptr);
void MostrarExcepcion(const std::exception& e, QWidget* parent = nullptr);

// Runs an event handler; an exception leaving it goes to the error display instead of
// through Qt's signal machinery, which does not carry exceptions. True when it ran through.
bool Protegido(const std::function<void()>& handler, QWidget* parent = nullptr);

// Object name of the error display's message boxes, so a caller can find them.
inline constexpr const char* kErrorDisplayName = "ZnmErrorDisplay";

}  // namespace host
