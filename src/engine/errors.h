// Errors raised by the engine. Every failure is an EngineError with a code the
// caller can tell apart and a one-line message fit to show a user.
#pragma once

#include <stdexcept>
#include <string>

namespace qb::engine {

enum class ErrorCode {
    Io,              // a read, write, open or rename failed (errno text in the message)
    NotFound,        // a file, tag or field that does not exist
    Corrupt,         // a damaged or unsupported file
    RecordLocked,    // the record is locked by another cursor or process
    TableInUse,      // exclusive use refused: someone else has the table open
    ReadOnly,        // a write on a table opened read-only
    Expression,      // a key expression that does not parse or does not fit the table
    Encoding,        // text the table's code page cannot hold
    InvalidArgument, // a value that does not fit its field, a bad descriptor, ...
    State,           // an operation not allowed in the cursor's current state
};

class EngineError : public std::runtime_error {
public:
    EngineError(ErrorCode code, const std::string &message)
        : std::runtime_error(message), code_(code) {}
    ErrorCode code() const { return code_; }

private:
    ErrorCode code_;
};

} // namespace qb::engine
