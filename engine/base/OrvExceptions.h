#pragma once
// The engine's own exception classes. They carry nothing but their message text; the code
// that raises one supplies the text. Compound-file errors are a family of their own and are
// not engine exceptions: catching EOrvException does not catch them.
#include <stdexcept>

namespace orv {

class EOrvException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A bad argument of a session operation.
class EParameterError final : public EOrvException {
public:
    using EOrvException::EOrvException;
};

// Keystrokes that cannot be placed.
class EEntryError final : public EOrvException {
public:
    using EOrvException::EOrvException;
};

// An AID value the session does not know.
class EInvalidParameter final : public EOrvException {
public:
    using EOrvException::EOrvException;
};

class ECompDocError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class ECDStorageError final : public ECompDocError {
public:
    using ECompDocError::ECompDocError;
};

class ECDStreamError final : public ECompDocError {
public:
    using ECompDocError::ECompDocError;
};

}  // namespace orv
