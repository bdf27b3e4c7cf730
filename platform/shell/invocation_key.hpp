#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vexo::platform {

// ZeroMQ base-85 (Z85): 4 bytes to 5 characters. Encoding needs a length divisible by 4,
// decoding one divisible by 5; anything else (or a foreign character) gives nothing.
std::optional<std::string> z85_encode(std::span<const std::uint8_t> bytes);
std::optional<std::vector<std::uint8_t>> z85_decode(std::string_view text);

// 16 bytes from the operating system's cryptographic source, as 20 Z85 characters.
std::string new_invocation_key();

// Compares in time independent of where the texts differ.
bool key_equals(std::string_view expected, std::string_view given);

}  // namespace vexo::platform
