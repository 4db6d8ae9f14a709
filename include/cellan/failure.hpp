// File failures: a deck or report that cannot be opened, read or written.
// Thrown anywhere, caught once by the program's entry, which reports it and
// ends the run with exit status 1 after closing both files.
#pragma once

#include <exception>
#include <string>

namespace cellan {

enum class FileOperation { Open, Read, Write };

struct FileFailure : std::exception {
  FileFailure(FileOperation operation, std::string fileName, std::string reason)
      : operation(operation), fileName(std::move(fileName)), reason(std::move(reason)) {}
  const char* what() const noexcept override { return reason.c_str(); }

  FileOperation operation;
  std::string fileName;
  std::string reason;
  const char* phase = "";  // the phase of the run it ended, once the run has named it
};

// "OPEN", "READ" or "WRITE", as the diagnostic and the summary name it.
const char* fileOperationName(FileOperation operation);

// The diagnostic of a file failure, from its empty first line to its last
// line end: "run-time error 1001: OPEN(name)" and the reason.
std::string failureDiagnostic(const FileFailure& failure);

[[noreturn]] void failFile(FileOperation operation, std::string fileName, std::string reason);

}  // namespace cellan
