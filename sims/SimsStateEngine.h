#pragma once
// The state engine: follows one simulation through the course data's graph of states. For every
// state it asks its sims manager for the data, the screen's preparation, the media or the listening,
// and it turns recognition results, segment ends and commands into the next state through ten keys
// and a retry counter. Runs on the user-interface thread; has no lock.
#include <array>
#include <cstdint>
#include <string>

#include "sims/SimsTypes.h"

class IPLVSimsManager;

class CSimsStateEngine {
public:
    // A chain of jump and branch states (types 4, 8, 9) longer than this in one change is taken for
    // a cycle in the course data.
    static constexpr int kMaxChainedStates = 1000;

    CSimsStateEngine(IPLVSimsManager* manager, SimsVariant variant);
    virtual ~CSimsStateEngine();
    CSimsStateEngine(const CSimsStateEngine&) = delete;
    CSimsStateEngine& operator=(const CSimsStateEngine&) = delete;

    // Basic: gender and age become K1 and K10; the conversation variant ignores them.
    virtual HRESULT InitStateEngine(const SimsInitEngine* init, std::int32_t gender = 0, std::int32_t age = 0);
    // Basic: `playback` replays the recorded answer instead of listening. Ignored by the conversation.
    virtual HRESULT SegmentDone(std::int32_t notification, std::int32_t playback = 0);
    virtual HRESULT ProcessRec(const SRCodeStruct* code, StateResStruct* result);
    virtual HRESULT GetNextState(const SRCodeStruct* code, StateResStruct* result);
    virtual HRESULT ChangeState(const SimsChangeState* change);
    virtual HRESULT GetCurrentData(int kind, SimsEngineData* data);

    // An answer's action: its keys are set and its target state returned (0 without a number).
    std::int32_t ApplyAction(const std::string& action);
    // A transition's target when one of its pairs holds, else 0.
    std::int32_t CheckKeys(const CDATACSimTRANS& transition);

    SimsVariant GetVariant() const { return m_eVariant; }
    std::int32_t GetKey(int n) const { return n >= 1 && n <= 10 ? m_aiKeys[static_cast<std::size_t>(n - 1)] : 0; }
    std::array<std::int32_t, 10>& Keys() { return m_aiKeys; }
    std::int32_t GetLoop() const { return m_nLoop; }
    CDATACSimSTATE* GetCurrentState() const { return m_pCurrentState; }
    CDATACSimSTATE* GetPrevState() const { return m_pPrevState; }

private:
    const char* Prefix() const;
    void Trace(const std::string& text);
    void TraceKeys();
    HRESULT ProcessUtterance(const SRCodeStruct& code, StateResStruct& result);
    HRESULT ProcessCommand(const SRCodeStruct& code, StateResStruct& result);
    HRESULT ExecuteCurrentState(const SimsAllStruct& data, std::int32_t& next, bool repeat);
    void SetKeysForCurrentState();
    HRESULT Listen();
    HRESULT PlayMedia(std::int32_t kind);
    void ParseActionKeys(std::string action, std::size_t from);

    std::array<std::int32_t, 10> m_aiKeys{};
    std::int32_t m_nLoop = 0;
    CDATACSimSTATE* m_pPrevState = nullptr;
    CDATACSimSTATE* m_pCurrentState = nullptr;
    IPLVSimsManager* m_piSimsManager;
    SimsChangeState m_stChangeState;
    SimsVariant m_eVariant;
};
