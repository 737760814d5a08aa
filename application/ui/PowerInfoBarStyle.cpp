/*
 * Maps each info-bar kind to its tint, symbol, symbol size and card surface, then builds the
 * drawable cards from the bar's items. Adapter kinds get the silver surface; the battery and
 * system kinds get the shared tint surface.
 */
#include "application/ui/PowerInfoBarStyle.h"

namespace ventoral {

PowerInfoBarStyle powerInfoBarStyle(PowerInfoBarKind kind) {
    using Role = PowerCardSilver::Role;
    // One tint surface, with 0.16 fill and 0.3 stroke opacity, is shared by every non-adapter
    // kind.
    const PowerCardSurface tinted = PowerCardSurface::tint(0.16, 0.3);
    switch (kind) {
    case PowerInfoBarKind::input:
        return {ColorRole::primary, PowerSymbols::plugFilled, 14,
                PowerCardSurface::silver(Role::connected)};
    case PowerInfoBarKind::inputDisconnected:
        return {ColorRole::secondary, PowerSymbols::plug, 14,
                PowerCardSurface::silver(Role::disconnected)};
    case PowerInfoBarKind::batteryCharging:
        return {ColorRole::green, PowerSymbols::batteryCharging, 12, tinted};
    case PowerInfoBarKind::batteryDischarging:
        return {ColorRole::orange, PowerSymbols::battery, 12, tinted};
    case PowerInfoBarKind::batteryIdle:
        return {ColorRole::secondary, PowerSymbols::battery, 12, tinted};
    case PowerInfoBarKind::system:
        return {ColorRole::blue, PowerSymbols::laptop, 13, tinted};
    }
    // Reached only for a value outside the listed enumerators; it gives the idle battery look.
    return {ColorRole::secondary, PowerSymbols::battery, 12, tinted};
}

namespace PowerInfoBar {

std::vector<PowerInfoBarCard> cards(const PowerInfoBarState& state) {
    std::vector<PowerInfoBarCard> result;
    result.reserve(state.items.size());
    for (const PowerInfoBarItem& item : state.items) {
        // Each item's title comes from its kind, and its help text becomes the tooltip.
        result.push_back({std::string(item.id()), std::string(title(item.kind)), item.value,
                          item.helpText, powerInfoBarStyle(item.kind)});
    }
    return result;
}

} // namespace PowerInfoBar
} // namespace ventoral
