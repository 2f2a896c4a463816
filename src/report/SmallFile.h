#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <variant>

// Small files that must never be seen half written, such as a resume record.

// Replaces the file at `path` by `text` so that a reader, even after a crash or power loss, finds
// either the old file or the new one whole: the text goes to `path` + ".tmp" in the same
// directory, which is synced, renamed over `path`, and the directory synced. Returns an empty
// string, or the reason of the failure (the old file is then left as it was).
std::string WriteFileAtomically(const std::string& path, std::string_view text);

// The contents of the regular file at `path`, or the reason it cannot be read: missing, not a
// regular file, or longer than `maxBytes` (never read beyond that).
std::variant<std::string, std::string> ReadSmallFile(const std::string& path, size_t maxBytes);
