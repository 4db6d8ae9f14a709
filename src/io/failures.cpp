/*
 * Turns file and arithmetic failures into exceptions, and a file failure into the text that
 * reports it. failFile and failArithmetic only throw, moving their strings into the exception;
 * failureDiagnostic joins the operation's number and name with the file name and the reason. The
 * switches have no default, so a value outside their cases gives an empty text or the number 1000.
 */
#include "cellan/failure.hpp"
#include "cellan/numeric.hpp"

namespace cellan {

const char* fileOperationName(FileOperation operation) {
  switch (operation) {
    case FileOperation::Open:
      return "OPEN";
    case FileOperation::Read:
      return "READ";
    case FileOperation::Write:
      return "WRITE";
  }
  return "";
}

namespace {

int errorNumber(FileOperation operation) {
  switch (operation) {
    case FileOperation::Open:
      return 1001;
    case FileOperation::Read:
      return 1002;
    case FileOperation::Write:
      return 1003;
  }
  return 1000;
}

}  // namespace

// A failed Open of X with reason Y gives an empty line, "run-time error 1001: OPEN(X)" and "- Y".
std::string failureDiagnostic(const FileFailure& f) {
  return "\nrun-time error " + std::to_string(errorNumber(f.operation)) + ": " + fileOperationName(f.operation) +
         "(" + f.fileName + ")\n- " + f.reason + "\n";
}

void failFile(FileOperation operation, std::string fileName, std::string reason) {
  throw FileFailure(operation, std::move(fileName), std::move(reason));
}

const char* arithmeticKindText(ArithmeticKind kind) {
  switch (kind) {
    case ArithmeticKind::DomainError:
      return "domain error";
    case ArithmeticKind::DivisionByZero:
      return "division by zero";
    case ArithmeticKind::InvalidOperation:
      return "invalid operation";
    case ArithmeticKind::Overflow:
      return "overflow";
  }
  return "";
}

void failArithmetic(ArithmeticKind kind, std::string function, std::string detail) {
  throw ArithmeticFailure(kind, std::move(function), std::move(detail));
}

}  // namespace cellan
