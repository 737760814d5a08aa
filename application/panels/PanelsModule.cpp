// The panels as a module the program loads when one is first opened.
#include "application/panels/PanelsModule.h"

#include "application/panels/QuickPanelWindows.h"

extern "C" __attribute__((visibility("default"))) ventoral::PanelWindows*
ventoralMakePanelWindows(ventoral::FanViewModel* engine,
                         ventoral::PanelWindows::Settings* settings) {
    return new ventoral::QuickPanelWindows(*engine, std::move(*settings));
}

extern "C" __attribute__((visibility("default"))) const char* ventoralPanelsVersion() {
    return VENTORAL_VERSION;
}
