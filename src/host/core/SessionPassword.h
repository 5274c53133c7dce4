#pragma once

#include <QString>

namespace host {

// The database password of a session for the fronts that start one (the launcher and the
// command line): ZELMAR_PASSWORD when it is set, else a line read from the terminal with
// echo off, else the empty text (no terminal). Never taken from the command line.
QString SessionPassword(const QString& prompt);

// Only the terminal prompt, for a front that has already decided it needs one.
QString ReadPasswordFromTerminal(const QString& prompt);

}  // namespace host
