#pragma once
// The platform tooltip ("tooltips_class32") with a text buffer of its own, from which the owner
// answers the tooltip's request for a tool's text (TTN_NEEDTEXT).
#include <array>
#include <cstdint>
#include <string_view>

#include "framework/Wnd.h"

class TToolTip : public TWnd {
public:
    static constexpr std::size_t kTextBufferSize = 528;

    // Two settings the owner keeps with its tooltip.
    TToolTip(std::int32_t settingA, std::int32_t settingB);
    ~TToolTip() override;

    // Creates the platform tooltip owned by `owner` and subclasses it.
    bool Create(TWnd* owner);

    // The text in the tooltip's buffer, cut to what the buffer holds (527 bytes and the end).
    const char* FormatText(std::string_view text);
    // Deactivates and activates the tooltip, so that the next tool shows at once.
    void Reset();

    // The platform tooltip's own operations.
    void Activate(bool active);
    // A tool that is a window; its text is asked of `owner` (TTN_NEEDTEXT).
    bool AddTool(TWnd* tool, TWnd* owner);
    void RelayEvent(const platform::ui::MSG& message);
    void SetDelayTime(WPARAM which, int milliseconds);
    void SetMaxTipWidth(int width);

    std::int32_t GetSettingA() const { return m_nSettingA; }
    std::int32_t GetSettingB() const { return m_nSettingB; }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    std::int32_t m_nSettingA;
    std::int32_t m_nSettingB;
    std::array<char, kTextBufferSize> m_szText{};
};
