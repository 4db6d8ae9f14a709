// File failures: a deck or report that cannot be opened, read or written.
// Thrown anywhere, caught once by the program's entry, which reports it and
// ends the run with exit status 1 after closing both files.
#pragma once

#include <string>

namespace cellan {

enum class FileOperation { Open, Read, Write };

struct FileFailure {
  FileOperation operation;
  std::string fileName;
  std::string reason;
};

[[noreturn]] void failFile(FileOperation operation, std::string fileName, std::string reason);

}  // namespace cellan
