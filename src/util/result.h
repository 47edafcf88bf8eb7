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
// A statement expression (GCC and Clang): the only form that can both
// return from the caller and yield a value.
#pragma once

#include <expected>
#include <utility>

#define TRY(...)                                                              \
  ({                                                                          \
    auto&& try_result_ = (__VA_ARGS__);                                       \
    if (!try_result_) return std::unexpected(std::move(try_result_).error()); \
    *std::move(try_result_);                                                  \
  })
