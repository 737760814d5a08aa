#pragma once

class QWindow;

namespace ventoral {

// Asks the window manager to keep a shown `window` off the taskbar and the pager, as a popup
// is (EWMH's _NET_WM_STATE); nothing off X11.
void keepOffTaskbarAndPager(QWindow& window);

} // namespace ventoral
