#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

namespace rtl {

// The general error class: everything the system raises derives from it, and the loops
// over units of work catch it, record its message and go on.
class Exception : public std::exception {
 public:
  explicit Exception(QString message);
  ~Exception() override;

  const QString& Message() const noexcept { return message_; }
  void SetMessage(const QString& message);
  const char* what() const noexcept override { return utf8_.constData(); }

 private:
  QString message_;
  QByteArray utf8_;
};

// A text or value that does not convert (string to number or date, bad date parts).
class EConvertError : public Exception {
 public:
  using Exception::Exception;
};

// Variant conversions and comparisons that the variant rules refuse (wrong type,
// null to a number, overflow).
class EVariantError : public Exception {
 public:
  using Exception::Exception;
};

// Database and dataset errors: connection, statements, closed datasets, unknown fields.
class EDatabaseError : public Exception {
 public:
  using Exception::Exception;
};

// Files: creation, writing, locking.
class EInOutError : public Exception {
 public:
  using Exception::Exception;
};

// Arithmetic errors.
class EMathError : public Exception {
 public:
  using Exception::Exception;
};

class EZeroDivide : public EMathError {
 public:
  using EMathError::EMathError;
};

// A whole number that does not fit the width of its result ("Error de verificación de rango").
class ERangeError : public Exception {
 public:
  using Exception::Exception;
};

// Index out of range of a list or collection.
class EListError : public Exception {
 public:
  using Exception::Exception;
};

// Floating-point division that raises on a zero divisor instead of yielding an infinity,
// as the platform's floating-point unit did.
double Divide(double dividend, double divisor);
long double Divide(long double dividend, long double divisor);

}  // namespace rtl
