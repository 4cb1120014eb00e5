#pragma once
// The palette the controls draw with: a copy of the active palette (the current screen's), made when
// a control's window is created, selected and realised on each device context before drawing.
#include <memory>

namespace platform::ui {
class DeviceContext;
class Palette;
} // namespace platform::ui

namespace framework {

// A copy of the active palette, or null without a current screen.
std::shared_ptr<const platform::ui::Palette> CopyActivePalette();
// Selects `palette` into `dc` and realises it; nothing for null. Answers the palette selected before.
std::shared_ptr<const platform::ui::Palette> SelectPalette(platform::ui::DeviceContext& dc,
                                                           std::shared_ptr<const platform::ui::Palette> palette);

} // namespace framework
