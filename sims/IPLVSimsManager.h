#pragma once
// The sims manager's interface: the eight operations the screen, the state engine and the debug
// panel call, in their declared order. Each catches its own failures and returns their code.
#include <cstdint>

#include "sims/SimsTypes.h"

class ISimsDebugPanel;

class IPLVSimsManager {
public:
    virtual HRESULT InitSimsManager(const SimsInitStruct* init) = 0;
    virtual HRESULT HandleCommand(const CommandStruct* command) = 0;
    virtual HRESULT HandleSR(SRStruct* request) = 0;
    virtual HRESULT HandleMedia(const MediaStruct* media) = 0;
    virtual HRESULT GetAvailableResponses(void* first, void* second) = 0;
    virtual HRESULT FindSimsData(const FindDataStruct* find, SimsAllStruct* target) = 0;
    virtual HRESULT InitForState(std::int32_t state) = 0;
    virtual HRESULT DoDebug() = 0;
    // A state change failed (code), other than for a pause: the simulation cannot go on.
    virtual void OnChangeFailed(HRESULT) {}

    // Where the engine's traces go besides the information log (null: no panel).
    virtual ISimsDebugPanel* GetDebugPanel() const = 0;

protected:
    ~IPLVSimsManager() = default;
};
