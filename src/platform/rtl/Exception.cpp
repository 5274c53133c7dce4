/*
 * Keeps each error message both as text and as UTF-8 bytes, and makes division by zero throw.
 */
#include "platform/rtl/Exception.h"

namespace rtl {

// Converts message_, since the parameter is already moved from; message_ must stay declared before
// utf8_.
Exception::Exception(QString message) : message_(std::move(message)), utf8_(message_.toUtf8()) {}

Exception::~Exception() = default;

void Exception::SetMessage(const QString& message) {
  message_ = message;
  utf8_ = message_.toUtf8();
}

double Divide(double dividend, double divisor) {
  // Negative zero also throws; a NaN divisor passes and yields NaN.
  if (divisor == 0.0) throw EZeroDivide(QStringLiteral("División de punto flotante por cero"));
  return dividend / divisor;
}

long double Divide(long double dividend, long double divisor) {
  if (divisor == 0.0L) throw EZeroDivide(QStringLiteral("División de punto flotante por cero"));
  return dividend / divisor;
}

}  // namespace rtl
