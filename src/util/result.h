// Passing an error up.
//
// TRY(expr) evaluates `expr`, a std::expected. On an error it returns that
// error, unchanged, from the enclosing function (whose result must be a
// std::expected with the same error type); otherwise it is the value, or
// nothing for std::expected<void, E>:
//
//   const paths::AppPaths paths = TRY(ctx.app_paths.resolve());
//   TRY(paths.ensure_all());
//
// Where the caller adds context to the error it still says so itself:
// `if (!r) return std::unexpected("prefix: " + r.error());`.
//
// error_of(r) is the error of a failed `r` for a result of another value
// type, where it cannot be returned: the one caller that answers a callback
// (a host answering a call, a read handing its end to whoever waits) hands
// it on so, `answer(error_of(std::move(started)))`. Everything that can
// return its result returns it, with TRY, to that caller.
//
// A statement expression (GCC and Clang): the only form that can both
// return from the caller and yield a value.
#pragma once

#include <expected>
#include <utility>

template <class T, class E>
[[nodiscard]] std::unexpected<E> error_of(std::expected<T, E> result) {
  return std::unexpected(std::move(result).error());
}

#define TRY(...)                                                              \
  ({                                                                          \
    auto&& try_result_ = (__VA_ARGS__);                                       \
    if (!try_result_) return std::unexpected(std::move(try_result_).error()); \
    *std::move(try_result_);                                                  \
  })
