#pragma once

#include <QString>

namespace host {

// The database password of a session for the fronts that start one (the launcher and the
// command line): ZELMAR_PASSWORD when it is set, else a line read from the terminal with
// echo off, else the empty text (no terminal). Never taken from the command line.
QString SessionPassword(const QString& prompt);

// Only the terminal prompt, for a front that has already decided it needs one.
QString ReadPasswordFromTerminal(const QString& prompt);

// A process that holds a password writes no core dump of its memory (and lets no one of its
// user trace it): the password would be in it. Called when a password is taken; it stays so,
// since a database driver keeps its own copy while its session lasts.
void ProtegerMemoriaConSecreto();

// Lets a secret go: its characters are overwritten when this is their last holder (a copy
// that shares them is only released, so that the last holder overwrites them in place).
void OlvidarSecreto(QString& secreto);

}  // namespace host
