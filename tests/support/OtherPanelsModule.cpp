// A panels module of another version, as an upgrade leaves on disk under a running program.
extern "C" __attribute__((visibility("default"))) const char* ventoralPanelsVersion() {
    return "0.0.0-other";
}

extern "C" __attribute__((visibility("default"))) void* ventoralMakePanelWindows(void*, void*) {
    return nullptr;
}
