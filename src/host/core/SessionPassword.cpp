/*
 * Obtains the session password from the environment or the terminal and wipes it after use. Both
 * sources turn off core dumps before handing over a password that is not empty.
 */
#include "host/core/SessionPassword.h"

#include <QByteArray>

#include <cstdio>
#include <cstring>

#include <sys/prctl.h>
#include <termios.h>

namespace host {

void ProtegerMemoriaConSecreto() { ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0); }

void OlvidarSecreto(QString& secreto) {
  // Only an unshared buffer is wiped: data() on a shared one would copy it first and wipe the
  // copy. When two strings share the text, the first call just releases it and the second
  // overwrites it.
  if (secreto.isDetached()) {
    ::explicit_bzero(secreto.data(), static_cast<size_t>(secreto.size()) * sizeof(QChar));
  }
  secreto = QString();
}

QString ReadPasswordFromTerminal(const QString& prompt) {
  std::FILE* tty = std::fopen("/dev/tty", "r+");
  if (!tty) return QString();
  ProtegerMemoriaConSecreto();
  std::fputs(prompt.toLocal8Bit().constData(), tty);
  std::fflush(tty);
  termios old{};
  const int fd = fileno(tty);
  const bool haveTermios = tcgetattr(fd, &old) == 0;
  if (haveTermios) {
    termios quiet = old;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    tcsetattr(fd, TCSAFLUSH, &quiet);
  }
  char buffer[512] = {};
  const bool got = std::fgets(buffer, sizeof buffer, tty) != nullptr;
  if (haveTermios) tcsetattr(fd, TCSAFLUSH, &old);
  std::fputs("\n", tty);
  std::fclose(tty);
  QString password = got ? QString::fromLocal8Bit(buffer) : QString();
  ::explicit_bzero(buffer, sizeof buffer);
  while (password.endsWith(QLatin1Char('\n')) || password.endsWith(QLatin1Char('\r')))
    password.chop(1);
  return password;
}

QString SessionPassword(const QString& prompt) {
  const QByteArray env = qgetenv("ZELMAR_PASSWORD");
  // A variable set to empty text still counts as an answer, so nothing is prompted; only an unset
  // one leads to the terminal.
  if (!env.isNull()) {
    if (!env.isEmpty()) ProtegerMemoriaConSecreto();
    return QString::fromLocal8Bit(env);
  }
  return ReadPasswordFromTerminal(prompt);
}

}  // namespace host
