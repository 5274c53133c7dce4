#pragma once

#include "platform/rtl/Text.h"

#include <QString>

namespace boundary {

// Longest parameter text the load functions take, as the host's 16-bit lengths allow.
inline constexpr qsizetype kMaxParametro = 32767;

// Splits the extra-parameter text: blank-separated words and double-quoted phrases go to
// `lista` in order; every entry beginning with "AND" (ASCII letters compared raised)
// leaves the list, and the earliest of them is left in `texto` (empty when none).
// A quote met inside a word ends the word there and opens a phrase; a quote without its
// closing quote is dropped and the rest is split as plain words.
void SepararParametros(QString& texto, rtl::StringList& lista);

// Client version and date from "version;date": the text before the first ";" and the
// text after it (empty when there is no ";"; further ";" stay in the date).
void SepararVersion(const QString& texto, QString& version, QString& fecha);

}  // namespace boundary
