/*
 * Allocates, measures, reads and frees length-prefixed UTF-16 buffers. A buffer is one malloc
 * block holding a 32-bit byte length, the characters and a zero terminator; callers hold only the
 * address just past the prefix, so measuring and freeing step back by the same kPrefix.
 * FromZeroTerminated takes plain texts that have no prefix, so it scans for the end instead.
 */
#include "boundary/WideString.h"

#include <cstdlib>
#include <cstring>

namespace boundary {

namespace {
constexpr std::size_t kPrefix = sizeof(std::uint32_t);
}

WideString AllocWideString(const char16_t* text, std::uint32_t length) {
  // The prefix holds the length in bytes in 32 bits: a longer text could not say its size.
  if (length > kMaxLength) return nullptr;
  const std::size_t bytes = std::size_t(length) * sizeof(char16_t);
  auto* block = static_cast<unsigned char*>(std::malloc(kPrefix + bytes + sizeof(char16_t)));
  if (!block) return nullptr;
  const std::uint32_t byteLength = static_cast<std::uint32_t>(bytes);
  // The stored size leaves out the terminator: three characters are recorded as 6 bytes.
  std::memcpy(block, &byteLength, kPrefix);
  auto* chars = reinterpret_cast<char16_t*>(block + kPrefix);
  if (text) {
    std::memcpy(chars, text, bytes);
  } else {
    std::memset(chars, 0, bytes);
  }
  chars[length] = u'\0';
  return chars;
}

WideString AllocWideString(const QString& text) {
  return AllocWideString(reinterpret_cast<const char16_t*>(text.utf16()),
                         static_cast<std::uint32_t>(text.size()));
}

void FreeWideString(WideString s) {
  if (s) std::free(reinterpret_cast<unsigned char*>(s) - kPrefix);
}

std::uint32_t WideStringLength(const char16_t* s) {
  if (!s) return 0;
  std::uint32_t byteLength = 0;
  std::memcpy(&byteLength, reinterpret_cast<const unsigned char*>(s) - kPrefix, kPrefix);
  return byteLength / sizeof(char16_t);
}

QString FromWideString(const char16_t* s) {
  if (!s) return QString();
  return QString::fromUtf16(s, WideStringLength(s));
}

bool FromZeroTerminated(const char16_t* s, qsizetype maxLength, QString& out) {
  out.clear();
  if (!s) return true;
  qsizetype n = 0;
  while (n <= maxLength && s[n] != u'\0') ++n;
  // Passing maxLength means no terminator was found at indexes 0 to maxLength; with a limit of 3,
  // three characters followed by a zero stop at n = 3 and are accepted.
  if (n > maxLength) return false;
  out = QString::fromUtf16(s, n);
  return true;
}

}  // namespace boundary
