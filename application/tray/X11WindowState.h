#pragma once

class QWindow;

namespace ventoral {

// Asks the window manager to keep a shown `window` off the taskbar and the pager, as a popup
// is (EWMH's _NET_WM_STATE); nothing off X11.
void keepOffTaskbarAndPager(QWindow& window);

// Whether a compositing manager runs (EWMH's _NET_WM_CM_S<screen> has an owner), so that a
// window's transparent corners show the desktop; always so on Wayland.
bool compositorIsRunning();

} // namespace ventoral
