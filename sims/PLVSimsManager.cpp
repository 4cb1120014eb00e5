// The basic simulation's manager: help texts and responses, the movie and the listening of each
// state, replayed and clicked answers, the matching of spoken answers and the playback history.
#include <cstdlib>
#include <cctype>
#include <cstring>

#include "framework/FrameworkApp.h"
#include "framework/Wnd.h"
#include "platform/core/Clock.h"
#include "platform/core/OemText.h"
#include "platform/core/TextCase.h"
#include "platform/ui/WindowSystem.h"
#include "sims/SimsManager.h"
#include "sims/SimsRecords.h"

namespace ui = platform::ui;
using sims::Format;

namespace {

constexpr ui::UINT_PTR kAnswerTimerId = 1;
// The time the learner may stay silent after listening starts before OnTimerMsg changes the
// indicator.
constexpr ui::UINT kAnswerTimeMs = 5000;
constexpr std::uint32_t kMissPauseMs = 500;
constexpr int kSimChapter = 51;
constexpr std::uint16_t kReplayScore = 8000;

// Control texts take a single ampersand as the mark of a shortcut key and a double one as the
// character itself, so "R&B" becomes "R&&B". MatchesResponse is not disturbed, as its second
// comparison leaves ampersands out.
std::string DoubleAmpersands(const std::string& text) {
    std::string out;
    for (char c : text) {
        out += c;
        if (c == '&') out += '&';
    }
    return out;
}

// The letters and parentheses of a text.
std::string LettersAndParentheses(const std::string& text) {
    std::string out;
    for (char c : text) {
        // Only the plain letters A to Z count; digits, blanks, punctuation and accented letters
        // drop out.
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        if (letter || c == '(' || c == ')') out += c;
    }
    return out;
}

// Cuts after 255 characters, so the terminating zero always fits.
void CopyCut(char (&target)[256], const std::string& text) {
    const std::size_t n = std::min<std::size_t>(text.size(), 255);
    std::memcpy(target, text.data(), n);
    target[n] = '\0';
}

} // namespace

bool CPLVSimsManager::MatchesResponse(const std::string& response, const std::string& spoken) {
    std::string phrase = spoken;
    while (!phrase.empty() && phrase.back() == ' ') phrase.pop_back();
    if (response == phrase) return true;
    const std::string h = LettersAndParentheses(phrase);
    std::string g = LettersAndParentheses(response);
    std::size_t t = std::string::npos;
    while (true) {
        const std::size_t open = g.find('(');
        if (open == std::string::npos) break;
        const std::size_t close = g.find(')', open);
        if (close == std::string::npos) break;
        // Remembers where the first parenthesis with at least three characters inside stood,
        // unless it opens the text. Earlier groups are already erased by then, so the position
        // stays valid in the shortened text.
        if (close - open >= 4 && open != 0 && t == std::string::npos) t = open;
        g.erase(open, close - open + 1);
    }
    if (platform::cp1252::equalNoCase(g, h)) return true;
    // The shortened form needs at least two letters before the parenthesis.
    return t != std::string::npos && t > 1 && platform::cp1252::equalNoCase(g.substr(0, t), h);
}

HRESULT CPLVSimsManager::InitEngine(std::int32_t command) {
    if (!m_data.m_piStateEngine) return SIMS_E_NOTINIT;
    SimsInitEngine init;
    init.m_eCommand = command;
    return m_data.m_piStateEngine->InitStateEngine(&init, m_data.m_eGender, m_data.m_iAge);
}

void CPLVSimsManager::ClearTexts() {
    m_data.m_strText.clear();
    m_data.m_strTrans.clear();
    for (auto& r : m_data.m_astrResponse) r.clear();
}

// Fills the texts, the responses and their sound names for the current state. Everything is
// cleared before the checks, so a throw leaves no text of the former state behind.
void CPLVSimsManager::SetHelpForCurrentState() {
    sims::TimingLog(100);
    LogInfo("BSIMS : SetHelpForCurrentState");
    SimsScreenData& d = m_data;
    d.m_strText.clear();
    d.m_strTrans.clear();
    for (auto& r : d.m_astrResponse) r.clear();
    for (auto& r : d.m_astrResponseSound) r.clear();
    if (!d.m_bInitialized) throw CSimsException("SetHintForCurrentState: Not initialized", SIMS_E_NOTINIT);
    if (d.m_bPaused) throw CSimsException("SetHintForCurrentState: Sims Manager Paused", SIMS_E_PAUSED);
    const CDATACSimSTATE* state = CurrentState();
    if (state == nullptr) throw CSimsException("SetHintForCurrentState: NULL pointer for current state", E_POINTER);
    LogInfo("SetHelpForCurrentState 1");
    LogInfo("SetHelpForCurrentState 2");
    const CDATACSimUTTER* utter = CurrentUtterance();
    if (utter == nullptr) {
        d.m_nResponseCount = 0;
        LogInfo("SetHelpForCurrentState 30");
        return;
    }
    d.m_strText = sims::UtterText(*utter);
    d.m_strTrans = sims::UtterTrans(*utter);
    LogInfo("SetHelpForCurrentState 3");

    // The candidate each response came from, numbered from 1 for its sound name.
    std::array<int, 3> numbers{};
    d.m_nResponseCount = 0;
    // With fields 2 to 5 empty, the first field may hold several responses in one string.
    const bool packed = utter->m_strResponse2.empty() && utter->m_strResponse3.empty() && utter->m_strResponse4.empty() &&
                        utter->m_strResponse5.empty();
    if (packed) {
        LogInfo("SetHelpForCurrentState 4");
        std::string rest = DoubleAmpersands(utter->m_strResponse1);
        if (!rest.empty()) {
            while (d.m_nResponseCount < 2) {
                // The separator is a backslash followed by the letter n, two characters, not a
                // line break. At most two cuts are made, so A\nB\nC\nD gives A, B and the rest
                // C\nD as the third response.
                const std::size_t separator = rest.find("\\n");
                if (separator == std::string::npos) break;
                d.m_astrResponse[static_cast<std::size_t>(d.m_nResponseCount++)] = rest.substr(0, separator);
                rest.erase(0, separator + 2);
            }
            d.m_astrResponse[static_cast<std::size_t>(d.m_nResponseCount++)] = rest;
        }
        for (int i = 0; i < d.m_nResponseCount; ++i) {
            d.m_abResponseSlot[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
            numbers[static_cast<std::size_t>(i)] = i + 1;
        }
    } else {
        LogInfo("SetHelpForCurrentState 5");
        // The ninth key is a bit set of candidates that are not to be offered. Without an engine
        // nothing is held back.
        std::int32_t* key9 = d.m_piStateEngine ? &d.m_piStateEngine->Keys()[8] : nullptr;
        // Goes through six candidates and stops at three responses. If candidates 1, 3 and 4 are
        // filled and the bit of 3 is set, the screen shows 1 and 4, with slots 0 and 3 and numbers
        // 1 and 4.
        for (int k = 1; k <= 6 && d.m_nResponseCount < 3; ++k) {
            const std::string& candidate = sims::UtterResponse(*utter, k);
            const std::int32_t bit = sims::Key9Bit(k);
            if (candidate.empty()) {
                // An empty candidate is marked as used up, so the key covers it like one that is
                // no longer offered.
                if (key9 != nullptr) *key9 |= bit;
                continue;
            }
            if (key9 != nullptr && (*key9 & bit) != 0) continue;
            const auto n = static_cast<std::size_t>(d.m_nResponseCount++);
            d.m_astrResponse[n] = DoubleAmpersands(candidate);
            d.m_abResponseSlot[n] = static_cast<std::uint8_t>(k - 1);
            numbers[n] = k;
        }
    }
    LogInfo("SetHelpForCurrentState 6");
    for (int i = 0; i < d.m_nResponseCount; ++i) {
        const auto n = static_cast<std::size_t>(i);
        std::string& response = d.m_astrResponse[n];
        // Text after the marks names the sound and is not shown: "Yes##A12" is displayed as "Yes"
        // and its sound name is made from "A12".
        const std::size_t marks = response.find("##");
        if (marks != std::string::npos) {
            sims::TimingLog(101);
            d.m_astrResponseSound[n] = GetResID(1, d.m_nSimNumber, response.substr(marks + 2));
            response.erase(marks);
        } else {
            // Without marks the name comes from the state's label and the candidate number, padded
            // with blanks: label "12" and number 3 give " 12_ 3". The candidate number is used,
            // not the place on the screen, so skipped candidates do not shift the sounds.
            d.m_astrResponseSound[n] =
                GetResID(1, d.m_nSimNumber, Format("%3s_%2d", state->m_strLabel.c_str(), numbers[n]));
        }
    }
    // The conversion waits until the sound names have been cut out, so those are made from the
    // unconverted text.
    d.m_strText = platform::cp1252::fromOem(d.m_strText);
    d.m_strTrans = platform::cp1252::fromOem(d.m_strTrans);
    for (int i = 0; i < d.m_nResponseCount; ++i) {
        std::string& response = d.m_astrResponse[static_cast<std::size_t>(i)];
        // Leading white space is removed; the cast keeps isspace defined for characters above 127.
        std::size_t first = 0;
        while (first < response.size() && std::isspace(static_cast<unsigned char>(response[first])) != 0) ++first;
        response = platform::cp1252::fromOem(response.substr(first));
    }
    LogInfo("SetHelpForCurrentState 31");
}

// Writes all three places, so that those without a response are blanked.
void CPLVSimsManager::ShowResponses() {
    for (int i = 0; i < 3; ++i) m_host.SetResponseText(i, m_data.m_astrResponse[static_cast<std::size_t>(i)]);
}

HRESULT CPLVSimsManager::HandleSR(SRStruct* request) {
    LogInfo("CBSIMS: HandleSR");
    try {
        CheckSRRequest(request, false);
        const CDATACSimSTATE* state = &ListeningState();
        ShowResponses();
        SimsStateList& history = m_data.m_pSimsStateList;
        // In mode 900 the learner speaks and a listening item is queued. In the other modes
        // nothing is queued; the screen is only put into the waiting status.
        if (m_data.m_nAnswerMode == 900) {
            // The name is formed from the play index before EndPlayBackAtEnd may end the playback,
            // while the playback mode is read after it.
            const std::string wave = SimsStateList::FormatWaveName(history.GetPlayIndex());
            history.EndPlayBackAtEnd();
            LogInfo("BQUE: ExternalStartSR");
            Queue(m_data.m_queue.MakeListenItem(state->m_strContext, wave, history.GetPlayBackMode()), "listening");
        } else {
            m_data.m_nPlayState = 600;
            m_data.m_nButtonStatus = 2;
            m_host.SetStateButtons();
        }
        return S_OK;
    } catch (const CSimsException& e) {
        return Report(e);
    }
}

void CPLVSimsManager::ExternalStartSound(const std::string& name, int source, int endCode,
                                         std::unique_ptr<SimsSREvent> answer, const std::string& text) {
    LogInfo("BQUE: ExternalStartSound %s", name.c_str());
    // HandleMedia counts an answer sound before it is queued. If the queue refuses it, its end
    // will never come, so the count is taken back here; otherwise SoundSegmentDone would wait for
    // it and not tell the engine.
    if (!Queue(m_data.m_queue.MakeSoundItem(name, text, source, endCode, std::move(answer)), "sound") &&
        endCode == SIMS_SOUND_ANSWER && m_data.m_nPendingSounds > 0)
        --m_data.m_nPendingSounds;
}

// Command 0 plays the state's movie, and command 2 plays a recorded answer and feeds it back in as
// if it had just been given. Other commands succeed without doing anything.
HRESULT CPLVSimsManager::HandleMedia(const MediaStruct* media) {
    LogInfo("BSIMS : HandleMedia");
    try {
        CheckMediaRequest(media);
        if (media->m_eCommand == 0) {
            // A changed background is drawn only when a movie is to follow; before the first movie
            // it is drawn in any case.
            if ((m_data.m_bBackgroundChanged && m_data.m_nMovieLength != 0) || !m_data.m_bMovieShown) {
                m_host.ShowBackgroundPicture();
                m_host.RedrawNow();
                m_data.m_bBackgroundChanged = false;
            }
            if (m_data.m_nMovieLength == 0) {
                // No movie: its end comes as a posted event, so that the state change under way
                // finishes before the next one begins.
                auto record = std::make_shared<SimsMovieEvent>();
                // The shared pointer travels with the message, because the address in LPARAM alone
                // would not keep the record alive until it is handled.
                if (TWnd* wnd = m_host.GetSimsWnd(); wnd != nullptr && wnd->HasWindow())
                    ui::postMessage(wnd->GetSafeHwnd(), MSG_SIM_EVENT, SIM_EVENT_MOVIE,
                                    reinterpret_cast<ui::LPARAM>(record.get()), record);
                return S_OK;
            }
            m_data.m_bMovieShown = true;
            const std::string prefix = GetAppString("LanguagePrefix");
            // Only the first letter of the prefix is used: prefix "EN" and movie "A01" give
            // "E51A01", and an empty prefix gives "51A01".
            const std::string file = (prefix.empty() ? std::string() : prefix.substr(0, 1)) + std::to_string(kSimChapter) +
                                     m_data.m_strMovie;
            // The movie's x picks the layout: below 150 it is 500, from 150 on 501. The panels are
            // set up again only when that differs from the present layout.
            if (m_data.m_nLayout == 501 && m_data.m_nMovieX < 150)
                m_host.SetupPanels(500, true);
            else if (m_data.m_nLayout == 500 && m_data.m_nMovieX >= 150)
                m_host.SetupPanels(501, true);
            SetBackground();
            LogInfo("BQUE: ExternalStart");
            Queue(m_data.m_queue.MakeMovieItem(file, m_data.m_nMovieStart, m_data.m_nMovieLength, m_data.m_nMovieX,
                                               m_data.m_nMovieY),
                  "movie");
        } else if (media->m_eCommand == 2) {
            SimsStateList& history = m_data.m_pSimsStateList;
            // A replay has no recogniser, so a made-up result with a fixed score rides along with
            // the sound and comes back through SoundSegmentDone.
            auto answer = std::make_unique<SimsSREvent>();
            answer->m_pResult = std::make_unique<SRResultRecord>();
            answer->m_pResult->phrase = "Fake Result";
            answer->m_pResult->action = "Fake Action";
            answer->m_pResult->score = kReplayScore;
            const int index = history.GetPlayIndex();
            // An index outside the history counts as spoken, which also keeps GetAt from being
            // called with it.
            const bool spoken = index < 0 || index >= history.GetSize() || history.GetAt(index).m_nAnswerMode == 900;
            ++m_data.m_nPendingSounds;
            if (spoken) {
                const std::string wave = SimsStateList::FormatWaveName(index);
                if (sims::WaveFileExists(wave)) {
                    ExternalStartSound(wave, SIMS_SOURCE_FILE, SIMS_SOUND_ANSWER, std::move(answer), {});
                } else {
                    // Without the recording there is no sound to wait for, so its end is reported
                    // directly. SoundSegmentDone then takes back the count added above and goes on
                    // with the answer.
                    SimsSoundEvent record;
                    record.m_nUserCode = SIMS_SOUND_ANSWER;
                    record.m_pAnswer = std::move(answer);
                    SoundSegmentDone(&record);
                }
            } else {
                // A clicked answer has no recording, so the response's own sound is played
                // instead. A slot outside 0 to 2 gives an empty name.
                const int slot = history.GetCurrentAnswer();
                const std::string name =
                    slot >= 0 && slot < 3 ? m_data.m_astrResponseSound[static_cast<std::size_t>(slot)] : std::string();
                ExternalStartSound(name, SIMS_SOURCE_RESOURCE, SIMS_SOUND_ANSWER, std::move(answer), {});
            }
        }
        return S_OK;
    } catch (const CSimsException& e) {
        return Report(e);
    }
}

void CPLVSimsManager::OnStartMovie() {
    LogInfo("BSIMS : OnStartMovie");
    m_data.m_nPlayState = 602;
    if (m_data.m_nTextMode == 301)
        m_host.SetTextButtonText(m_data.m_strText);
    else if (m_data.m_nTextMode == 302)
        m_host.SetTextButtonText(m_data.m_strTrans);
    m_data.m_pSimsStateList.SetLastTexts(m_data.m_strText, m_data.m_strTrans);
    // A movie without a text gets status 3 in place of 1.
    m_data.m_nButtonStatus = m_data.m_strText.empty() ? 3 : 1;
    m_host.SetStateButtons();
}

void CPLVSimsManager::OnStartSound() {
    LogInfo("BSIMS : OnStartSound");
    m_data.m_nPlayState = 601;
    m_data.m_nButtonStatus = 0;
    m_host.SetStateButtons();
}

// The id is forgotten even when the window is gone, so a second call does nothing.
void CPLVSimsManager::KillAnswerTimer() {
    if (m_data.m_nAnswerTimer == 0) return;
    if (TWnd* wnd = m_host.GetSimsWnd(); wnd != nullptr && wnd->HasWindow()) ui::killTimer(wnd->GetSafeHwnd(), kAnswerTimerId);
    m_data.m_nAnswerTimer = 0;
}

void CPLVSimsManager::OnStartSR() {
    LogInfo("BSIMS : OnStartSR");
    m_data.m_nPlayState = 600;
    m_data.m_nButtonStatus = 2;
    m_host.SetStateButtons();
    // Starts each turn as silent; OnEngineState sets the flag when speech arrives.
    m_data.m_bSpeechHeard = false;
    KillAnswerTimer();
    m_data.m_pSimsStateList.EndPlayBackAtEnd();
    // EndPlayBackAtEnd has just run, so a playback that has reached its end already counts as live
    // and gets the timer. A running replay gets none.
    if (!m_data.m_pSimsStateList.GetPlayBackMode()) {
        if (TWnd* wnd = m_host.GetSimsWnd(); wnd != nullptr && wnd->HasWindow())
            m_data.m_nAnswerTimer = ui::setTimer(wnd->GetSafeHwnd(), kAnswerTimerId, kAnswerTimeMs);
    }
}

int CPLVSimsManager::OnTimerMsg() {
    LogInfo("CBSIMS: OnTimerMsg");
    // Window timers repeat, so this one is removed at its first tick to act once per turn.
    KillAnswerTimer();
    if (!m_data.m_bSpeechHeard) {
        m_data.m_nIndicator = 802;
        m_host.SetStateButtons();
    }
    return 0;
}

void CPLVSimsManager::OnEngineState(int state) {
    if (state == 6) {
        m_data.m_nButtonStatus = 4;
        m_data.m_nIndicator = 800;
        // State 6 stops the silence warning in OnTimerMsg and makes a later miss count as a
        // misheard answer rather than as silence.
        m_data.m_bSpeechHeard = true;
    } else {
        m_data.m_nButtonStatus = 2;
    }
    m_host.SetStateButtons();
}

// Needs an engine, which the caller has already checked. The slot is passed through a local and
// copied back, so the match follows what the history step leaves in it.
void CPLVSimsManager::RecordOrReplay(SRCodeStruct& code) {
    int slot = m_data.m_nMatched;
    m_data.m_pSimsStateList.RecordStep(m_data.m_piStateEngine->Keys(), code, m_data.m_nAnswerMode, slot,
                                       m_data.m_nTotalAnswers, m_data.m_wScore);
    m_data.m_nMatched = slot;
}

// Matches the spoken phrase to the shown responses, records the step or treats it as a miss, and
// lets the engine choose the next state. An empty action marks a miss all the way through, and
// that is also what the engine gets.
HRESULT CPLVSimsManager::HandleSROutputInternal(SimsSREvent* event) {
    LogInfo("CBSIMS: HandleSROutputInternal");
    SimsScreenData& d = m_data;
    d.m_nButtonStatus = 3;
    m_host.SetStateButtons();
    KillAnswerTimer();
    d.m_nIndicator = 800;
    LogInfo("BSIMS : HandleSROutputInternal");
    d.m_nPlayState = 603;
    try {
        if (event == nullptr)
            throw CSimsException("HandleSROutputInternal: NULL pointer is passed for structure", E_POINTER);
        CSimsStateEngine* engine = d.m_piStateEngine.get();
        if (engine == nullptr) throw CSimsException("HandleSROutputInternal: StateEngine pointer is NULL", SIMS_E_NOTINIT);
        SRCodeStruct code;
        FillSRCode(*event, code);
        SimsStateList& history = d.m_pSimsStateList;
        if (code.m_szAction[0] != '\0') {
            const std::string phrase = event->m_pResult ? event->m_pResult->phrase : std::string();
            d.m_nMatched = -1;
            for (int o = 0; o < d.m_nResponseCount; ++o) {
                if (MatchesResponse(d.m_astrResponse[static_cast<std::size_t>(o)], phrase)) {
                    d.m_nMatched = o;
                    break;
                }
            }
            m_host.SetStateButtons();
            const bool matched = d.m_nMatched >= 0 && d.m_nMatched < d.m_nResponseCount;
            if (!matched) history.EndPlayBackAtEnd();
            // In a replay the phrase need not match, since the recorded step decides. Live, an
            // unmatched phrase loses its action and so becomes a miss in the next block.
            if (!matched && !history.GetPlayBackMode()) {
                CopyCut(code.m_szResult, "Repeat. ");
                code.m_szAction[0] = '\0';
            } else {
                RecordOrReplay(code);
            }
        }
        // Tested again rather than joined by an else, because the block above may just have
        // cleared the action.
        if (code.m_szAction[0] == '\0') {
            // A miss keeps no recording for this step.
            sims::DeleteWaveFile(SimsStateList::FormatWaveName(history.GetPlayIndex()));
            platform::sleepMs(kMissPauseMs);
            // Speech that was not understood brings a beep and, unless a text is already set, the
            // request to repeat. Plain silence brings neither; on the engine's loop 1 it sets the
            // response display value to 5.
            if (d.m_bSpeechHeard) {
                d.m_nIndicator = 801;
                m_host.Beep();
                if (code.m_szResult[0] == '\0') CopyCut(code.m_szResult, "Repeat. ");
            } else if (engine->GetLoop() == 1) {
                d.m_nResponsesShow = 5;
            }
        }
        // Kept only for comparison, to find out whether ProcessRec moved to another state.
        const CDATACSimSTATE* before = engine->GetCurrentState();
        StateResStruct next;
        const HRESULT result = engine->ProcessRec(&code, &next);
        sims::ThrowIfFailed(result, "m_piStateEngine->ProcessRec(&stSRCodeStruct,&stStateRes)");
        if (d.m_piStateEngine.get() != engine) return result; // the simulation was shut down meanwhile
        if (engine->GetCurrentState() != before) {
            // The engine can move on even after a miss. The move is then recorded as a jump, "J7"
            // for state 7, with the engine's score, so that the history holds a step for it too.
            if (code.m_szAction[0] == '\0') {
                CopyCut(code.m_szAction, Format("J%d", next.m_nState));
                code.m_wScore = static_cast<std::uint16_t>(next.m_nScore);
                RecordOrReplay(code);
            }
            d.m_nIndicator = 800;
            m_host.SetTextButtonText({});
        }
        m_host.SetStateButtons();
        CountAndGoOn(result, next);
        return result;
    } catch (const CSimsException& e) {
        return Report(e);
    }
}

// Handles the end of two kinds of sound: an answer sound is passed on as a recognised answer, and
// any other tells the engine that the segment is over, but only once no counted sound is
// outstanding. With a count of 2, the first end leaves 1 and the engine hears nothing yet.
HRESULT CPLVSimsManager::SoundSegmentDone(SimsSoundEvent* event) {
    LogInfo("BSIMS : SoundSegmentDone");
    m_data.m_nPlayState = 603;
    if (m_data.m_nPendingSounds > 0) --m_data.m_nPendingSounds;
    try {
        if (event == nullptr) throw CSimsException("SoundSegmentDone: NULL pointer is passed for structure", E_POINTER);
        bool told = false;
        HRESULT code = S_OK;
        if (event->m_nUserCode == SIMS_SOUND_ANSWER) {
            // Goes through the same steps as a live turn. OnStartSR may set the answer timer, and
            // HandleSROutputInternal removes it at once.
            OnStartSR();
            HandleSROutputInternal(event->m_pAnswer.get());
        } else if (m_data.m_nPendingSounds == 0) {
            if (!m_data.m_piStateEngine) throw CSimsException("SoundSegmentDone: StateEngine pointer is NULL", SIMS_E_NOTINIT);
            code = m_data.m_piStateEngine->SegmentDone(SIMNTF_SOUNDFINISHED, 0);
            sims::ThrowIfFailed(code, "m_piStateEngine->SegmentDone(SIMNTF_SOUNDFINISHED)");
            told = true;
        }
        // A pause asked for during the sound is carried out here, after the engine's step and
        // before its next event.
        if (m_data.m_bPausePending) m_host.PauseSims();
        if (told && code == SIMS_S_STOP)
            EndSimulation("SimsManager, SoundSegmentDone: SegmentDone returned Stop");
        else
            SetEngineEvent();
        return code;
    } catch (const CSimsException& e) {
        return Report(e);
    }
}

// Also reached without a movie, through the event that HandleMedia posts for length 0. The old
// match is dropped and the responses are shown before the checks, so they appear even if the
// engine then fails.
HRESULT CPLVSimsManager::MovieSegmentDone(SimsMovieEvent* event) {
    LogInfo("BSIMS : MovieSegmentDone");
    m_data.m_nPlayState = 603;
    m_data.m_nMatched = -1;
    m_host.SetStateButtons();
    ShowResponses();
    try {
        if (event == nullptr) throw CSimsException("MovieSegmentDone: NULL pointer is passed for structure", E_POINTER);
        if (!m_data.m_piStateEngine) throw CSimsException("MovieSegmentDone: StateEngine pointer is NULL", SIMS_E_NOTINIT);
        SimsStateList& history = m_data.m_pSimsStateList;
        // Must come before the mode is read, so that the engine is not told of a playback that has
        // just run out.
        history.EndPlayBackAtEnd();
        const HRESULT code = m_data.m_piStateEngine->SegmentDone(SIMNTF_MOVIEFINISHED, history.GetPlayBackMode() ? 1 : 0);
        sims::ThrowIfFailed(code, "m_piStateEngine->SegmentDone(SIMNTF_MOVIEFINISHED, "
                                  "m_pSimsStateList.GetPlayBackMode())");
        if (code == SIMS_S_STOP)
            EndSimulation("SimsManager, MovieSegmentDone: SegmentDone returned Stop");
        else
            SetEngineEvent();
        return code;
    } catch (const CSimsException& e) {
        return Report(e);
    }
}

// Takes the engine's step without the matching, the miss handling and the recording of
// HandleSROutputInternal, so it writes no history step itself.
HRESULT CPLVSimsManager::JumpToState(const SRCodeStruct& result) {
    try {
        CSimsStateEngine* engine = m_data.m_piStateEngine.get();
        if (engine == nullptr)
            throw CSimsException("HandleSROutputInternal: StateEngine pointer is NULL", SIMS_E_NOTINIT);
        // A recorded step is an answer the engine takes again (its jump and keys), and counts again.
        StateResStruct next;
        const HRESULT code = engine->ProcessRec(&result, &next);
        sims::ThrowIfFailed(code, "m_piStateEngine->ProcessRec(&stSRCodeStruct,&stStateRes)");
        CountAndGoOn(code, next);
        return code;
    } catch (const CSimsException& e) {
        return Report(e);
    }
}
