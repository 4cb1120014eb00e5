#pragma once
// The private messages a window receives, listed in one place per receiver (beside its class, or
// for the framework's base receivers in framework/ControlNotices.h), each list including what the
// classes it derives from receive. A number has one
// meaning for each receiver, but different receivers may give one number different meanings (the
// sign-in list starts a learner on 0x9389, where a lesson screen hears a recognition's end), so
// numbers are checked per receiver, where they are listed:
//
//   inline constexpr std::array kMyWindowMessages = platform::ui::joinMessages(kBaseMessages,
//       std::array{PARLAVO_RECEIVED(MSG_ONE), PARLAVO_RECEIVED(MSG_TWO)});
//   static_assert(platform::ui::firstRepeatedNumber(kMyWindowMessages) == nullptr);

#include <array>
#include <cstddef>
#include <span>
#include <string_view>

namespace platform::ui {

struct ReceivedMessage {
    unsigned number = 0;
    std::string_view name;
};

#define PARLAVO_RECEIVED(message) ::platform::ui::ReceivedMessage{(message), #message}

// A receiver's list: what its base receives, then its own.
template <std::size_t N, std::size_t M>
constexpr std::array<ReceivedMessage, N + M> joinMessages(const std::array<ReceivedMessage, N>& base,
                                                          const std::array<ReceivedMessage, M>& own) {
    std::array<ReceivedMessage, N + M> all{};
    for (std::size_t i = 0; i < N; ++i) all[i] = base[i];
    for (std::size_t i = 0; i < M; ++i) all[N + i] = own[i];
    return all;
}

// The later of the first two entries of `list` that share a number under different names; null
// when every number has one meaning. (One message listed twice by the same name is one meaning.)
constexpr const ReceivedMessage* firstRepeatedNumber(std::span<const ReceivedMessage> list) {
    for (std::size_t i = 0; i < list.size(); ++i) {
        for (std::size_t j = 0; j < i; ++j) {
            if (list[i].number == list[j].number && list[i].name != list[j].name) return &list[i];
        }
    }
    return nullptr;
}

} // namespace platform::ui
