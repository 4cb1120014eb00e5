#pragma once
// The engines' "get info" answers: `bytes` copied into the caller's buffer, whose size says how
// much room it has; a null buffer asks for the size only.

#include "platform/speech/AsrTypes.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace platform::speech {

inline std::int32_t giveBytes(const void* bytes, std::size_t length, void* buffer, std::uint32_t* size) {
    if (size == nullptr) {
        return kAsrInvalidArgument;
    }
    const auto needed = static_cast<std::uint32_t>(length);
    if (buffer != nullptr) {
        if (*size < needed) {
            *size = needed;
            return kAsrBufferTooSmall;
        }
        std::memcpy(buffer, bytes, length);
    }
    *size = needed;
    return kAsrOk;
}

} // namespace platform::speech
