#pragma once

// Helpers shared by the fuzz targets: the input as text, a check that stops the run with
// a message (libFuzzer saves the input that made it fail), and a per-process scratch folder.

#include <QByteArray>
#include <QDir>
#include <QString>

#include <unistd.h>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace fuzz {

// The bytes read as UTF-8; malformed sequences become U+FFFD, as a file of bad bytes would.
inline QString Text(const std::uint8_t* data, std::size_t size) {
  return QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

inline QByteArray Bytes(const std::uint8_t* data, std::size_t size) {
  return QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

[[noreturn]] inline void Fail(const char* file, int line, const char* what, const QString& detail) {
  std::fprintf(stderr, "%s:%d: check failed: %s\n  %s\n", file, line, what,
               detail.toUtf8().constData());
  std::abort();
}

// A folder of this process below the system's temporary folder, removed at exit.
inline const QString& ScratchDir() {
  static const QString dir = [] {
    const QString d = QDir::tempPath() + QStringLiteral("/znm-fuzz-%1").arg(::getpid());
    QDir().mkpath(d);
    std::atexit([] {
      QDir(QDir::tempPath() + QStringLiteral("/znm-fuzz-%1").arg(::getpid())).removeRecursively();
    });
    return d;
  }();
  return dir;
}

// Splits the input at its first NUL byte: two independent texts from one input.
inline std::pair<QString, QString> TwoTexts(const std::uint8_t* data, std::size_t size) {
  std::size_t i = 0;
  while (i < size && data[i] != 0) ++i;
  const QString a = Text(data, i);
  const QString b = i < size ? Text(data + i + 1, size - i - 1) : QString();
  return {a, b};
}

}  // namespace fuzz

#define FUZZ_CHECK(cond, detail)                                  \
  do {                                                            \
    if (!(cond)) fuzz::Fail(__FILE__, __LINE__, #cond, (detail)); \
  } while (0)
