#pragma once
// The records, result codes and messages that the simulations' manager, state engine, queue and
// screens pass between them. Results are 32-bit HRESULT-style codes: negative values are failures.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "sims/SimsMessages.h"
#include "speech/KWSpeechClient.h"

class CDATACSimAOSRC;
class CDATACSimUTTER;
class CDATACSimSTATE;
class CDATACSimTRANS;
class CDATACSimAOACT;
class TSound;

using HRESULT = std::int32_t;

inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT SIMS_S_STOP = 0x40201;
inline constexpr HRESULT SIMS_S_NEXT = 0x40202;
inline constexpr HRESULT SIMS_S_RETRY = 0x40203;
inline constexpr HRESULT SIMS_S_REPEATSTATE = 0x40204;
inline constexpr HRESULT SIMS_E_NOTFOUND = static_cast<HRESULT>(0x80040201u);
inline constexpr HRESULT SIMS_E_NOAPP = static_cast<HRESULT>(0x80040202u);
inline constexpr HRESULT SIMS_E_NOTINIT = static_cast<HRESULT>(0x80040203u);
inline constexpr HRESULT SIMS_E_BADCOMMAND = static_cast<HRESULT>(0x80040204u);
inline constexpr HRESULT SIMS_E_PAUSED = static_cast<HRESULT>(0x80040207u);
inline constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
inline constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);

inline bool Failed(HRESULT code) { return code < 0; }

// The simulations' exception: a message and the result code the failing operation returns.
class CSimsException {
public:
    CSimsException(std::string message, HRESULT code) : m_strMessage(std::move(message)), m_hResult(code) {}
    const std::string& GetMessage() const { return m_strMessage; }
    HRESULT GetCode() const { return m_hResult; }

private:
    std::string m_strMessage;
    HRESULT m_hResult;
};

// The two variants: the basic simulation of the simulations menu and the conversation of a chapter.
enum class SimsVariant { Basic, Conversation };

inline constexpr int SIM_EVENT_SR = 600;
inline constexpr int SIM_EVENT_SOUND = 601;
inline constexpr int SIM_EVENT_MOVIE = 602;

// The data of one simulation state: borrowed records of the chapter's lists (AO source i belongs to
// AO action i). Empty collections are empty vectors.
struct SimsAllStruct {
    std::vector<CDATACSimAOSRC*> m_aAOSrc;
    std::vector<CDATACSimUTTER*> m_aUtter;
    std::vector<CDATACSimSTATE*> m_aState;
    std::vector<CDATACSimTRANS*> m_aTrans;
    std::vector<CDATACSimAOACT*> m_aAOAct;

    CDATACSimSTATE* State() const { return m_aState.empty() ? nullptr : m_aState.front(); }
    CDATACSimUTTER* FirstUtter() const { return m_aUtter.empty() ? nullptr : m_aUtter.front(); }
    CDATACSimTRANS* FirstTrans() const { return m_aTrans.empty() ? nullptr : m_aTrans.front(); }
    void Clear() {
        m_aState.clear();
        m_aTrans.clear();
        m_aAOAct.clear();
        m_aAOSrc.clear();
        m_aUtter.clear();
    }
};

// What FindSimsData is asked: kind 0 copies the current data, 1 finds a state, 2 to 5 only check.
struct FindDataStruct {
    std::int32_t m_eKind = 1;
    std::int32_t m_nState = 0; // below 0: the state labelled with the absolute value (basic)
    const char* m_pszText = "";
};

// A recognition result as the engine takes it.
struct SRCodeStruct {
    std::int32_t m_eType = 0; // 0 conversation context, 1 "Command" context
    std::uint16_t m_wScore = 0;
    char m_szResult[256] = {};
    char m_szAction[256] = {};
};

// The next state and the score of the answer (-1: none).
struct StateResStruct {
    std::int32_t m_nState = 0;
    std::int32_t m_nScore = 0;
};

enum SimsChangeCommand : std::int32_t {
    SIMCS_REPEATSTATE = 1,
    SIMCS_NEWSTATE = 2,
    SIMCS_RETRYSTATE = 3,
    SIMCS_RETURNSTATE = 4,
};

struct SimsChangeState {
    std::int32_t m_nState = 0;
    std::int32_t m_eCommand = 0;
};

enum SimsSegmentNotify : std::int32_t { SIMNTF_MOVIEFINISHED = 0, SIMNTF_SOUNDFINISHED = 1 };

struct SimsInitEngine {
    std::int32_t m_eCommand = 0; // 0 reset only, 1 reset and enter state 1
};

// The engine's insides as the debug panel reads them (GetCurrentData).
struct SimsEngineData {
    SimsChangeState* m_pChangeState = nullptr;
    CDATACSimSTATE* m_pCurrentState = nullptr;
    CDATACSimSTATE* m_pPrevState = nullptr;
    std::int32_t* m_pKeys = nullptr;
    int m_nKeyCount = 0;
    std::int32_t* m_pLoop = nullptr;
};

// The manager's argument records.
struct SimsInitStruct {
    std::int32_t m_nValue1 = 0;
    std::int32_t m_nSimNumber = 0;
    std::int32_t m_nValue3 = 1;
};
struct CommandStruct {
    std::int32_t m_eCommand = 0; // 0 restart, 1 start, 2 reset, 3 pause, 4 resume
};
struct SRStruct {
    std::int32_t m_eCommand = 1;
    std::int32_t m_nLevel = 0;
    const char* m_pszText = ""; // the conversation's hint request answers here
};
struct MediaStruct {
    std::int32_t m_eCommand = 0; // 0 the state's movie, 2 replay the answer, 1 and 3 nothing
    std::int32_t m_nParam = 0;
};

// MSG_SIM_EVENT 600: a recognition result, or none after a time-out.
struct SimsSREvent {
    std::int32_t m_eContext = 0; // 0 conversation context, 1 command context
    std::unique_ptr<SRResultRecord> m_pResult;
};

// MSG_SIM_EVENT 601: the sound's event record as the sound gave it.
struct SimsSoundEvent {
    TSound* m_pSound = nullptr;
    int m_nCode = 0;
    int m_nUserCode = 0;
    int m_nUserToken = 0; // which queued sound it was (the answer it carries is claimed by the queue)
    std::string m_strUserText;
    bool m_bFlag = false;
    // The answer the sound of an end code 1201 carries (its "user pointer").
    std::unique_ptr<SimsSREvent> m_pAnswer;
};

// MSG_SIM_EVENT 602: the movie's status (null when it timed out or none played) and its time.
struct SimsMovieStatus {
    std::uint32_t m_nWords[3] = {};
};
struct SimsMovieEvent {
    std::unique_ptr<SimsMovieStatus> m_pStatus;
    long m_nMovieTime = 0;
};

// End codes of queued sounds.
inline constexpr int SIMS_SOUND_ANSWER = 1201;
inline constexpr int SIMS_SOUND_OTHER = 1200;
// Source kinds of queued sounds.
inline constexpr int SIMS_SOURCE_FILE = 100;
inline constexpr int SIMS_SOURCE_RESOURCE = 101;
