#pragma once
// Other accents' pronunciations of a word, made by rule from its US-English one: the recognizer's
// dictionary holds General American pronunciations, and a learner who speaks British or Caribbean
// English says many words with other vowels or without the r after a vowel. The decoder offers the
// variants beside every grammar word, at a cost (PhraseDecoder.cpp).

#include <string>
#include <vector>

namespace platform::speech {

// The variants of `phones` (the decoder's phone names separated by spaces), those equal to it or
// to each other left out, in a fixed order:
//  1. without the r after a vowel: ER becomes AH, an R not followed by a vowel is dropped (after
//     IH, EH, UH, IY, EY, AY or AW it leaves an AH: "near", "where");
//  2. that with the open vowels of those accents: AE as AA ("thank", "glass"), AA as AO ("not");
//  3. that with TH and DH stopped to T and D.
// Only words of one vowel get variants: the dictionary marks no stress, so in a longer word the
// rules would also change its unstressed vowels, and such variants fitted other words' speech
// ("understand" heard in "I have two sisters").
std::vector<std::string> accentVariants(const std::string& phones);

} // namespace platform::speech
