#pragma once

#include <QString>

namespace report {

// Appends to a finished PDF an update whose document information carries the author and
// the subject (Qt's writer sets only the title and the creator): a new information
// dictionary, the old one's entries kept, and a trailer that points to it, as the format
// allows for files updated in place. Raises rtl::EInOutError when the file cannot be read
// or written; a file of another shape than Qt writes is left as it is.
void AppendPdfInfo(const QString& path, const QString& title, const QString& author,
                   const QString& subject);

}  // namespace report
