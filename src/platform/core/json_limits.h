#pragma once
// Caps on JSON text read from files, shared by every reader (the preference store here, the
// storage module's records): what is larger or nests deeper is refused before it is parsed, so a
// hostile file can exhaust neither memory nor the stack. Every file the game writes is far inside.

#include <cstddef>
#include <string>
#include <string_view>

namespace JsonLimits {
inline constexpr std::size_t kMaxBytes = 16u << 20;
inline constexpr int kMaxDepth = 512;
// Whether text is within kMaxBytes and kMaxDepth; when not, *error says which.
bool WithinLimits(std::string_view text, std::string* error = nullptr);
}  // namespace JsonLimits
