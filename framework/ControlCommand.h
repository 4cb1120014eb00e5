#pragma once
// What a control reports a command with to its owner or parent: wParam its id, lParam its window.
inline constexpr unsigned MSG_CONTROL_COMMAND = 0x803F;
