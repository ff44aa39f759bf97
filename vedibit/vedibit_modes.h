// vedibit's modes, started one way by the terminal's main and by the page's entry point.
#pragma once

// The modes in the order of the options' list: the viewer at its screen, --bytes.
enum class VedibitMode { view = -1, bytes = 0 };

// The mode to its end; --bytes has left the screen alone already (leavePlainly).
[[noreturn]] void startVedibit(VedibitMode mode);
