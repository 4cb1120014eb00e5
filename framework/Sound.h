#pragma once
// One sound resource played through its own sound buffer: loaded whole, or streamed through a
// two-second ring that the sound manager refills every 50 ms on the timer thread. Status changes
// become events for the listeners and, for a queued sound, for the media queue. Owners never delete
// a sound: they remove their listeners, Kill it and forget it; the manager deletes it when idle.
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "framework/Callback.h"
#include "framework/MediaItem.h"
#include "platform/audio/SoundBuffer.h"

class SoundManager;
class TResourceSound;

// Flags of the constructor's flag word.
inline constexpr std::uint32_t SOUND_LOOP = 0x01;
inline constexpr std::uint32_t SOUND_KEEP = 0x04;
inline constexpr std::uint32_t SOUND_STREAM = 0x10;
inline constexpr std::uint32_t SOUND_HOLD = 0x20;

// Statuses.
inline constexpr std::uint16_t SOUND_STATUS_PLAYING = 1;
inline constexpr std::uint16_t SOUND_STATUS_STOPPED = 4;
inline constexpr std::uint16_t SOUND_STATUS_PAUSED = 5;

// Event codes.
inline constexpr int E_SOUND_STARTPLAY = 5;
inline constexpr int E_SOUND_STOPPLAY = 6;
inline constexpr int E_SOUND_PAUSEPLAY = 7;

class TSound;

// What listeners receive: made on every status change, freed after delivery.
struct SoundEvent {
    TSound* sound = nullptr;
    int code = 0;
    int user1 = 0;
    int user2 = 0;
    std::string name;
    bool queued = false;
};

class TSound : public TMediaItem {
public:
    // Finds the sound by name (its own copy), or "SND_SOUNDMISSING" when there is none.
    TSound(const std::string& name, std::int32_t purgeClass, std::uint32_t flags);
    // Over a resource the caller holds; `ownsResource`: deleted by the sound, else released to the
    // resource manager. The hold flag is not taken here.
    TSound(SoundManager* soundManager, TResourceSound* resource, bool ownsResource, std::uint32_t flags);

    bool IsPlaying() override;
    // Run only by the sound manager.
    ~TSound() override;
    bool Play(int) override;
    bool Stop(int) override;
    bool Cancel(int) override;
    bool Pause() override;
    bool Resume() override;

    virtual bool Fill();
    virtual bool StartStream();
    virtual void DispatchEvents();
    virtual void OnIdle() {}

    void AddListener(const TCallback* callback);
    // Removes every listener whose target is `owner`.
    void RemoveListeners(const void* owner);
    void Kill();
    void SetUserData(int user1, int user2, const std::string& name);
    bool SetPan(std::int32_t pan);
    void StartUp();
    void ShutDown();

    std::uint16_t GetStatus() const { return m_wStatus.load(); }
    bool IsFinished() const { return m_bFinished.load(); }
    std::uint32_t GetFlags() const { return m_dwFlags; }
    std::uint32_t GetDuration() const { return m_dwDuration; }
    TResourceSound* GetResource() const { return m_pResource; }
    platform::audio::SoundBuffer* GetBuffer() const { return m_pBuffer.get(); }

private:
    friend class SoundManager;

    void Init(TResourceSound* resource, std::uint32_t flags);
    void CreateBuffer();
    bool MyStop();
    void SetStatus(std::uint16_t status);
    bool WriteWaveData(std::uint32_t bytes);
    bool WriteSilence(std::uint32_t bytes);
    std::uint32_t StartTimeFromNow() const;
    std::uint32_t Elapsed() const;
    void ReleaseResource();
    void ComputeDuration();
    // A sound whose device gave no buffer follows its clock silently and still stops.
    bool FillWithoutBuffer();

    TResourceSound* m_pResource = nullptr;
    bool m_bOwnsResource = false;
    SoundManager* m_pSoundManager = nullptr;
    std::unique_ptr<platform::audio::SoundBuffer> m_pBuffer;
    std::atomic<std::uint16_t> m_wStatus{SOUND_STATUS_STOPPED};
    std::atomic<bool> m_bFinished{false};
    std::uint32_t m_dwFlags = 0;
    std::uint32_t m_dwDataLength = 0;
    std::uint32_t m_dwBytesRead = 0;
    std::atomic<std::uint32_t> m_dwDuration{0}; // read by waiters on other threads
    std::uint32_t m_dwBufferSize = 0;
    std::uint32_t m_dwWritePos = 0;
    std::uint32_t m_dwStartTime = 0;
    std::uint32_t m_dwPausedAt = 0;
    std::uint16_t m_wBitsPerSample = 16;
    platform::audio::PcmFormat m_format;
    std::string m_strName;
    int m_nUser1 = 0;
    int m_nUser2 = 0;
    std::vector<std::unique_ptr<TCallback>> m_listeners;
    std::deque<std::unique_ptr<SoundEvent>> m_events;
    // Guards the buffer, positions, listeners and pending events; taken after SoundManager's
    // ListMutex, never before it (the lock rule is written at ListMutex).
    std::recursive_mutex m_mutex;
};
