#pragma once

#include <QString>

#include <cstdint>

// COM wide strings of the export boundary: length-prefixed UTF-16 buffers. The pointer
// handed around points at the first character; the 32-bit byte length sits just before
// it and a zero terminator just after the last character, as the host expects of them.
namespace boundary {

using WideString = char16_t*;

// Most characters a wide string holds: its byte length must fit the 32-bit prefix.
inline constexpr std::uint32_t kMaxLength = 0x7FFFFFFF;

// A new buffer holding `length` characters copied from `text` (zeros when null); null
// when the length is over kMaxLength or memory runs out.
WideString AllocWideString(const char16_t* text, std::uint32_t length);
WideString AllocWideString(const QString& text);
void FreeWideString(WideString s);
std::uint32_t WideStringLength(const char16_t* s);  // characters; 0 for null

// The text of a wide string; null is the empty text.
QString FromWideString(const char16_t* s);

// The text of a zero-terminated UTF-16 string, copied up to the terminator; null is the
// empty text. At most maxLength characters are read: a text with no terminator within
// them is refused (returns false) rather than read past what the host may own.
bool FromZeroTerminated(const char16_t* s, qsizetype maxLength, QString& out);

}  // namespace boundary
