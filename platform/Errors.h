#pragma once
// Exception types of the program. Failures inside the program are exceptions carrying the
// native message (SQLite's, the platform's); the Qt boundaries (event handlers, the script
// bridge, the worker thread) catch them and show or report them.

#include <QString>
#include <stdexcept>

// Base of every exception the program raises on purpose.
class EMervoliteError : public std::runtime_error {
 public:
  explicit EMervoliteError(const QString& AMessage)
      : std::runtime_error(AMessage.toStdString()), FMessage(AMessage) {}
  const QString& Message() const noexcept { return FMessage; }

 private:
  QString FMessage;
};

// A database failure; the message is SQLite's, the code SQLite's result code (0 for a
// conversion error while reading a row).
class EDatabaseError : public EMervoliteError {
 public:
  EDatabaseError(const QString& AMessage, int ACode) : EMervoliteError(AMessage), FCode(ACode) {}
  int Code() const noexcept { return FCode; }

 private:
  int FCode;
};

// A value that could not be converted (for example a stroke count that is not a number).
class EConvertError : public EMervoliteError {
 public:
  using EMervoliteError::EMervoliteError;
};
