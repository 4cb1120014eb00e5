#pragma once
// The simulation records' fields under the names the simulations use, read at their stored places.
#include <cstdint>
#include <string>

#include "data/SimulationRecords.h"

namespace sims {

// A state's key setting n (1 to 10; 0 leaves the key alone).
inline std::int32_t StateKey(const CDATACSimSTATE& s, int n) {
    switch (n) {
    case 1: return s.m_nValue1;
    case 2: return s.m_nValue3;
    case 3: return s.m_nValue4;
    case 4: return s.m_nValue5;
    case 5: return s.m_nValue6;
    case 6: return s.m_nValue7;
    case 7: return s.m_nValue8;
    case 8: return s.m_nValue9;
    case 9: return s.m_nValue10;
    case 10: return s.m_nValue11;
    default: return 0;
    }
}
inline void SetStateKey(CDATACSimSTATE& s, int n, std::int32_t v) {
    std::int32_t* keys[] = {&s.m_nValue1, &s.m_nValue3, &s.m_nValue4, &s.m_nValue5, &s.m_nValue6,
                            &s.m_nValue7, &s.m_nValue8, &s.m_nValue9, &s.m_nValue10, &s.m_nValue11};
    if (n >= 1 && n <= 10) *keys[n - 1] = v;
}

// An utterance's texts by their meaning.
inline const std::string& UtterText(const CDATACSimUTTER& u) { return u.m_strLine; }
inline const std::string& UtterTrans(const CDATACSimUTTER& u) { return u.m_strTranslation; }
inline const std::string& UtterActions(const CDATACSimUTTER& u) { return u.m_strText4; }
inline std::int32_t UtterMovieX(const CDATACSimUTTER& u) { return u.m_nMovieValue1; }
inline std::int32_t UtterMovieY(const CDATACSimUTTER& u) { return u.m_nMovieValue2; }
// Candidate response k (1 to 6).
inline const std::string& UtterResponse(const CDATACSimUTTER& u, int k) {
    switch (k) {
    case 1: return u.m_strResponse1;
    case 2: return u.m_strResponse2;
    case 3: return u.m_strResponse3;
    case 4: return u.m_strResponse4;
    case 5: return u.m_strResponse5;
    default: return u.m_strText2;
    }
}

// The bit of key 9 that a value names: the value modulo 32, taken into 0..31 also for negative
// values and values of 32 or more.
inline std::int32_t Key9Bit(std::int32_t v) {
    const std::int32_t b = ((v % 32) + 32) % 32;
    return static_cast<std::int32_t>(1u << b);
}

} // namespace sims
