#pragma once

#include <QByteArray>
#include <QString>

namespace rtl {

// The code page files are written and read in: the setting ZNM_CODEPAGE (environment),
// by default "windows-1252", the ANSI code page the suite's files have always used.
QString CurrentCodePage();
// Overrides the setting for this process; an empty name goes back to the environment/default.
void SetCurrentCodePage(const QString& codePage);

// Text to bytes in the code page, never with a byte-order mark. A character the code page
// lacks becomes one "?" (a surrogate pair is one character). Raises EConvertError for a
// code page nobody knows.
QByteArray EncodeText(const QString& text, const QString& codePage);
QByteArray EncodeText(const QString& text);  // in CurrentCodePage()
// Where the first character the code page cannot hold starts in the text (a surrogate pair
// is one character); -1 when it holds them all. Raises EConvertError for an unknown code page.
qsizetype FirstUnencodable(QStringView text, const QString& codePage);
// "U+4E2D (中)": a character as a message names it.
QString CharacterName(QStringView text, qsizetype at);

// Bytes in the code page to text; a byte-order mark is not looked for.
QString DecodeText(const QByteArray& bytes, const QString& codePage);
QString DecodeText(const QByteArray& bytes);  // in CurrentCodePage()

}  // namespace rtl
