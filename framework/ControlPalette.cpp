/*
 * Gives a control its own copy of the active palette and puts a palette into use on a device
 * context.
 */
#include "framework/ControlPalette.h"

#include "framework/FrameworkApp.h"
#include "platform/ui/DeviceContext.h"
#include "platform/ui/Palette.h"

namespace framework {

std::shared_ptr<const platform::ui::Palette> CopyActivePalette() {
    const platform::ui::Palette* active = GetActivePalette();
    return active ? std::make_shared<const platform::ui::Palette>(*active) : nullptr;
}

std::shared_ptr<const platform::ui::Palette> SelectPalette(platform::ui::DeviceContext& dc,
                                                           std::shared_ptr<const platform::ui::Palette> palette) {
    if (!palette) return nullptr;
    auto previous = dc.selectPalette(std::move(palette));
    // Realising acts on the palette currently selected, so it must follow the selection.
    dc.realizePalette();
    return previous;
}

} // namespace framework
