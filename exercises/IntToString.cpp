/*
 * Delegates to std::to_string, so negatives keep their minus and nothing is padded.
 */
#include "exercises/IntToString.h"

std::string IntToString(int value) { return std::to_string(value); }
