/*
 * Makes a version 4 UUID from 16 random bytes, falling back to std::random_device when OpenSSL's
 * generator fails.
 */
#include "platform/text/uuid_text.hpp"

#include <array>
#include <cstdint>
#include <fmt/format.h>
#include <openssl/rand.h>
#include <random>

namespace sorvin::UuidText {

std::string random() {
    std::array<std::uint8_t, 16> bytes{};
    if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) {
        std::random_device device;
        for (auto& byte : bytes)
            byte = static_cast<std::uint8_t>(device());
    }
    // Sets the version nibble 4 in byte 6 and the variant bits 10 in byte 8, as RFC 4122
    // prescribes.
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);
    std::string text;
    text.reserve(36);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Dashes before bytes 4, 6, 8 and 10 give the 8-4-4-4-12 grouping: 32 hex digits plus 4
        // dashes make 36 characters.
        if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
        text += fmt::format("{:02X}", bytes[i]);
    }
    return text;
}

} // namespace sorvin::UuidText
