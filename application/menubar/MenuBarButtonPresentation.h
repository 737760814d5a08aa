#pragma once

#include "application/menubar/TrioIconRenderKey.h"
#include "core/menubar/MenuBarDisplaySettings.h"

#include <QColor>
#include <QImage>
#include <optional>
#include <string>

namespace ventoral {

// What the tray item shows; the item is touched only when this changes.
struct MenuBarButtonPresentationState {
    bool showIcon = true;
    MenuBarIconStyle iconStyle = MenuBarIconStyle::trioRing;
    std::optional<TrioIconRenderKey> trioKey; // only for a shown Trio ring
    std::string labelText;
    std::string labelGuide;
    int classicFanDegreesPerSecond = 0; // only for a shown classic fan
    friend bool operator==(const MenuBarButtonPresentationState&,
                           const MenuBarButtonPresentationState&) = default;
};

// The engine's readings a state is built from.
struct MenuBarButtonInputs {
    MenuBarDisplaySettings settings;
    std::string labelText;
    std::string labelGuide; // the widest label the settings can show
    float averageRPM = 0;
    float averageMinRPM = 0;
    float averageMaxRPM = 0;
    int averageFanPercentage = 0;
    BatteryStateSnapshot battery{false, 0,     false,        false,
                                 false, false, std::nullopt, BatteryChargeTimeState::unavailable()};
    PowerTelemetrySnapshot power;
    bool isManualOverride = false;
};

// The item's icon and title for a state.
struct MenuBarButtonContent {
    enum class Icon { none, classicFan, trio };
    Icon icon = Icon::none;
    std::string title;
    // For a tray host that lays out its label beside the icon itself: the title without the
    // space that sets it off, and the widest the label can get.
    std::string label;
    std::string labelGuide;
    friend bool operator==(const MenuBarButtonContent&, const MenuBarButtonContent&) = default;
};

namespace MenuBarButtonPresentation {
inline constexpr double trioPointSize = 22;
inline constexpr const char* hiddenIconTitle = "Fan";

MenuBarButtonPresentationState build(const MenuBarButtonInputs& inputs);
MenuBarButtonContent content(const MenuBarButtonPresentationState& state);
// The colour of a drawing on the panel: white on a dark one, black on a light one.
QColor panelForeground(bool panelIsDark);
// The icon as the tray shows it on a still frame, `pixels` square, for the panel behind it;
// none where the state shows no icon.
std::optional<QImage> iconImage(const MenuBarButtonPresentationState& state, bool panelIsDark,
                                int pixels);
} // namespace MenuBarButtonPresentation

// The classic fan's frame timer: how fast the glyph turns, at which interval the timer runs,
// and which of the 36 frames (10° apart) is shown. Times are seconds of a monotonic clock.
class FanSpinAnimator {
public:
    static constexpr double slowInterval = 0.08333333333333333; // 1/12 s
    static constexpr double fastInterval = 0.05555555555555555; // 1/18 s
    static constexpr double fastFrom = 160;                     // degrees per second
    static constexpr double longestStep = 0.25;                 // seconds
    static constexpr int frames = 36;

    // What the timer must do after a change of speed.
    struct TimerCommand {
        enum class Action { keep, start, stop };
        Action action = Action::keep;
        double interval = 0;
        friend bool operator==(const TimerCommand&, const TimerCommand&) = default;
    };

    TimerCommand setSpeed(double degreesPerSecond, double now);
    // The timer stopped: the angle and frame stay, so the glyph resumes from them.
    void stop();
    // A timer tick: the new frame when it changed.
    std::optional<int> step(double now);

    bool isRunning() const { return interval_ > 0; }
    double interval() const { return interval_; }
    double degreesPerSecond() const { return degreesPerSecond_; }
    double angle() const { return angle_; }
    int bucket() const { return bucket_; }

private:
    double interval_ = 0;
    double degreesPerSecond_ = 0;
    double angle_ = 0;
    double lastTick_ = 0;
    int bucket_ = 0;
};

} // namespace ventoral
