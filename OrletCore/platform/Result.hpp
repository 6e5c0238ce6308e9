#pragma once

#include "OrletCore/support/Check.hpp"

#include <optional>
#include <system_error>
#include <utility>

namespace OrletCore::platform {

// What a platform call answers: its value, or the error that stopped it. A call that answers no
// value returns a plain std::error_code, empty on success:
//
//   if (const std::error_code failed = writeAll(fd, text)) return failed;
//   Result<FileDescriptor> opened = openFolder(path);
//   if (!opened) return opened.error();
template <class T>
class Result {
public:
    Result(T value) : value_(std::move(value)) {}
    Result(std::error_code error) : error_(error) { ORLET_CHECK(error, "a failed result carries its error"); }

    explicit operator bool() const { return value_.has_value(); }
    bool hasValue() const { return value_.has_value(); }
    // Empty when there is a value.
    std::error_code error() const { return error_; }

    T& value() &
    {
        ORLET_CHECK(value_, "a failed result has no value");
        return *value_;
    }
    const T& value() const&
    {
        ORLET_CHECK(value_, "a failed result has no value");
        return *value_;
    }
    T&& value() &&
    {
        ORLET_CHECK(value_, "a failed result has no value");
        return std::move(*value_);
    }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T&& operator*() && { return std::move(*this).value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

    // The value, or nothing for a failure whose error does not matter to the caller.
    std::optional<T> ok() && { return std::move(value_); }

private:
    std::optional<T> value_;
    std::error_code error_;
};

// The error of an error number.
inline std::error_code errorFrom(int errorNumber)
{
    return {errorNumber, std::system_category()};
}

// The calling thread's last error (errno).
std::error_code lastError();

} // namespace OrletCore::platform
