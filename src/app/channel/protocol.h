// What the two halves of the page channel agree on: the module in the web
// process (web_extension.cpp) and the program (page_channel.h, which tells
// the life of a call). Included by both, so nothing of WebKit's is here.
#pragma once

#include <cstddef>

namespace quillory::app {

// A call: the user message kCallMessage with the parameters
// (command name, arguments as JSON text, launch secret, wants a byte answer,
// the program holds that answer, each run's size, each run's held answer or
// 0) and the descriptors of the runs not held, in order, then the memory
// lent for a byte answer in the page.
inline constexpr const char* kCallMessage = "quillory.call";
inline constexpr const char* kCallParameters = "(sssbbatat)";
// Its reply: (succeeded, the value's JSON text or the error text, the byte
// answer's size, the number the program holds it under or 0).
inline constexpr const char* kReplyMessage = "quillory.reply";
inline constexpr const char* kReplyParameters = "(bstt)";

// Runs up to this size come in memory files the web process keeps and
// reuses, and the program copies them (or reads them in place); larger ones
// come sealed, and the program maps them. No memory file either side keeps
// for later calls is larger.
inline constexpr std::size_t kCopiedRunLimit = std::size_t{64} << 20;

}  // namespace quillory::app
