#pragma once
// Private messages of the lesson screens, by receiver, and each screen's whole list of what it
// receives (platform/ui/ReceivedMessages.h).

#include "framework/ControlNotices.h"
#include "speech/SpeechRec.h"

// The vocabulary lesson screen (CCanvasVocabulary).
// Posted by the word timer's callback on the timer thread: play the pending word sound; wParam and
// lParam 0.
inline constexpr unsigned MSG_VOCAB_WORD_TIMER = 0x938D;

// The pronunciation screen (CPronCanvas).
// Posted by a pronunciation list when its selection changed: wParam the list's window handle, lParam 0.
inline constexpr unsigned MSG_PRONLIST_SELECT = 0x802A;
// Posted from the sound thread when the prompt of a column being played through has ended: wParam
// the play-through's sequence number, so an end that comes late for an earlier entry is ignored.
inline constexpr unsigned MSG_PRON_PROMPT_ENDED = 0x802B;

// The story and action screen (CCanvasStory).
// Posted by the screen to itself when a model wait ended because the screen was left: the recording
// the record control starts on its return is stopped again; wParam and lParam 0.
inline constexpr unsigned MSG_STORY_STOP_LEFT_RECORDING = 0x80C0;

inline constexpr std::array kCanvasVocabularyMessages = platform::ui::joinMessages(
    kCanvasMessages, std::array{PARLAVO_RECEIVED(MSG_RECOBJ_PLAY_MODEL), PARLAVO_RECEIVED(MSG_RECOBJ_SCORE),
                                PARLAVO_RECEIVED(MSG_VOCAB_WORD_TIMER)});
static_assert(platform::ui::firstRepeatedNumber(kCanvasVocabularyMessages) == nullptr);

inline constexpr std::array kPronCanvasMessages = platform::ui::joinMessages(
    kCanvasMessages, std::array{PARLAVO_RECEIVED(MSG_RECOBJ_PLAY_MODEL), PARLAVO_RECEIVED(MSG_PRONLIST_SELECT),
                                PARLAVO_RECEIVED(MSG_PRON_PROMPT_ENDED)});
static_assert(platform::ui::firstRepeatedNumber(kPronCanvasMessages) == nullptr);

inline constexpr std::array kCanvasStoryMessages = platform::ui::joinMessages(
    kCanvasMessages, std::array{PARLAVO_RECEIVED(MSG_RECOBJ_PLAY_MODEL), PARLAVO_RECEIVED(MSG_RECORDCONTROL_COMMAND),
                                PARLAVO_RECEIVED(MSG_STORY_STOP_LEFT_RECORDING)});
static_assert(platform::ui::firstRepeatedNumber(kCanvasStoryMessages) == nullptr);
