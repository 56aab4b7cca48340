// How a function that can fail says so, everywhere in the program: a Status (done, or an
// error text) or a Result<T> (a value, or an error text). Both must be looked at.
// std::optional stays for "a value or nothing", where nothing is no failure.
#pragma once
#include <optional>
#include <string>
#include <utility>

class [[nodiscard]] Status {
 public:
  static Status done() { return Status(); }
  static Status failed(std::string error) { return Status(std::move(error)); }

  bool ok() const { return !failed_; }
  // The error text; empty when ok.
  const std::string& error() const { return error_; }

 private:
  Status() = default;
  explicit Status(std::string error) : failed_(true), error_(std::move(error)) {}
  bool failed_ = false;
  std::string error_;
};

template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : value_(std::move(value)) {}  // NOLINT: a value converts to its result
  static Result failed(std::string error) {
    Result r;
    r.error_ = std::move(error);
    return r;
  }
  // The failure of a Status as a result.
  static Result failed(const Status& status) { return failed(status.error()); }

  bool ok() const { return value_.has_value(); }
  // The value; only when ok.
  const T& value() const { return *value_; }
  T& value() { return *value_; }
  // The error text; empty when ok.
  const std::string& error() const { return error_; }

 private:
  Result() = default;
  std::optional<T> value_;
  std::string error_;
};
