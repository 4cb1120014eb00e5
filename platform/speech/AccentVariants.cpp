#include "platform/speech/AccentVariants.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <sstream>
#include <string_view>

namespace platform::speech {
namespace {

using Phones = std::vector<std::string>;

bool isVowel(const std::string& p) {
    static constexpr std::array<std::string_view, 15> vowels = {"AA", "AE", "AH", "AO", "AW", "AY", "EH", "ER",
                                                                "EY", "IH", "IY", "OW", "OY", "UH", "UW"};
    return std::find(vowels.begin(), vowels.end(), p) != vowels.end();
}

Phones nonRhotic(const Phones& in) {
    Phones out;
    for (std::size_t i = 0; i < in.size(); ++i) {
        const std::string& p = in[i];
        if (p == "ER") {
            out.push_back("AH");
        } else if (p == "R" && i > 0 && isVowel(in[i - 1]) && (i + 1 == in.size() || !isVowel(in[i + 1]))) {
            const std::string& before = in[i - 1];
            if (before != "AA" && before != "AO" && before != "AH" && before != "ER") {
                out.push_back("AH"); // the centring glide that replaces it
            }
        } else {
            out.push_back(p);
        }
    }
    return out;
}

// Each phone of `in` named first in a pair of `swaps` replaced by the second.
Phones substituted(Phones in, std::initializer_list<std::pair<std::string_view, std::string_view>> swaps) {
    for (auto& p : in) {
        for (const auto& [from, to] : swaps) {
            if (p == from) {
                p = to;
                break;
            }
        }
    }
    return in;
}

std::string joined(const Phones& phones) {
    std::string out;
    for (const auto& p : phones) {
        out += (out.empty() ? "" : " ") + p;
    }
    return out;
}

} // namespace

std::vector<std::string> accentVariants(const std::string& phones) {
    Phones in;
    std::istringstream words(phones);
    for (std::string p; words >> p;) {
        in.push_back(p);
    }
    if (std::count_if(in.begin(), in.end(), isVowel) != 1) {
        return {};
    }
    const Phones r = nonRhotic(in);
    const Phones o = substituted(r, {{"AE", "AA"}, {"AA", "AO"}}); // open vowels
    const Phones t = substituted(o, {{"TH", "T"}, {"DH", "D"}});   // stopped th
    std::vector<std::string> out;
    const std::string original = joined(in);
    for (const Phones* v : {&r, &o, &t}) {
        std::string s = joined(*v);
        if (!s.empty() && s != original && std::find(out.begin(), out.end(), s) == out.end()) {
            out.push_back(std::move(s));
        }
    }
    return out;
}

} // namespace platform::speech
