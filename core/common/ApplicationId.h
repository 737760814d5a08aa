#pragma once

namespace ventoral::ApplicationId {

// The reverse-domain name the desktop knows the application by: its session bus name, tray
// item id, desktop entry, icon, settings and runtime folders. The one place it is written.
#define VENTORAL_APPLICATION_ID "com.tesvane.VentoralController"
inline constexpr char name[] = VENTORAL_APPLICATION_ID;
inline constexpr char objectPath[] = "/com/tesvane/VentoralController";
inline constexpr char desktopEntryFile[] = VENTORAL_APPLICATION_ID ".desktop";
#undef VENTORAL_APPLICATION_ID

} // namespace ventoral::ApplicationId
