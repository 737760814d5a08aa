#pragma once

#include "application/engine/FanViewModel.h"
#include "application/ui/PanelTheme.h"

#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace ventoral {

// What the popover panel shows, computed from the engine and the theme; `changed` follows any
// change of their state. Its actions are the panel's own: opening the dashboard at a section,
// the desktop's power settings, quitting.
class PopoverModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariantMap texts READ texts CONSTANT)
    Q_PROPERTY(QString versionText READ versionText CONSTANT)
    Q_PROPERTY(QColor batteryAccent READ batteryAccent NOTIFY changed)
    Q_PROPERTY(QVariant healthCapsule READ healthCapsule NOTIFY changed)
    Q_PROPERTY(QVariantMap cooling READ cooling NOTIFY changed)
    Q_PROPERTY(bool showsAuthorizationPill READ showsAuthorizationPill NOTIFY changed)
    Q_PROPERTY(QString safetyText READ safetyText NOTIFY changed)
    Q_PROPERTY(QString systemDefaultText READ systemDefaultText NOTIFY changed)
    Q_PROPERTY(QString healthAlertText READ healthAlertText NOTIFY changed)
    Q_PROPERTY(QVariantList builtinPills READ builtinPills NOTIFY changed)
    Q_PROPERTY(QVariantList customPills READ customPills NOTIFY changed)
    Q_PROPERTY(QVariant manualSlider READ manualSlider NOTIFY changed)
    Q_PROPERTY(QVariantMap lowPowerButton READ lowPowerButton NOTIFY changed)
    Q_PROPERTY(QVariantList footerMenu READ footerMenu NOTIFY changed)
    Q_PROPERTY(QVariantList detailRows READ detailRows NOTIFY changed)
    Q_PROPERTY(bool hasBatterySettings READ hasBatterySettings CONSTANT)

public:
    struct Actions {
        std::function<void()> dismissPopover;
        std::function<void()> openDashboard;
        std::function<void()> quit;
        // The desktop's power settings program and its arguments; none hides the item.
        std::optional<std::vector<std::string>> batterySettingsCommand;
        std::function<void(const std::vector<std::string>&)> startDetached;
    };

    PopoverModel(FanViewModel& engine, PanelTheme& theme, Actions actions,
                 std::string applicationId, std::optional<std::string> version,
                 QObject* parent = nullptr);

    QVariantMap texts() const;
    QString versionText() const;
    QColor batteryAccent() const;
    QVariant healthCapsule() const;
    QVariantMap cooling() const;
    bool showsAuthorizationPill() const;
    QString safetyText() const;
    QString systemDefaultText() const;
    QString healthAlertText() const;
    QVariantList builtinPills() const;
    QVariantList customPills() const;
    QVariant manualSlider() const;
    QVariantMap lowPowerButton() const;
    QVariantList footerMenu() const;
    QVariantList detailRows() const;
    bool hasBatterySettings() const { return actions_.batterySettingsCommand.has_value(); }

    // The cooling header's circle while hovered or not.
    Q_INVOKABLE double coolingCircleOpacity(bool hovered) const;
    // Opens the dashboard at `section` (a section's id): the section is set, the popover
    // dismissed, then the dashboard opened, in that order.
    Q_INVOKABLE void openDashboard(const QString& section);
    // Runs the footer menu item at `index` of `footerMenu`.
    Q_INVOKABLE void runMenuItem(int index);
    Q_INVOKABLE void openBatterySettings();
    Q_INVOKABLE void selectBuiltin(int index);
    Q_INVOKABLE void selectCustom(int index);
    Q_INVOKABLE void deleteCustom(int index);
    Q_INVOKABLE void restoreAuto();
    Q_INVOKABLE void toggleLowPowerMode();
    // The details route shown or left.
    Q_INVOKABLE void showDetails(bool shown);

signals:
    void changed();

private:
    ColorScheme scheme() const { return theme_.scheme(); }
    FanViewModel& engine_;
    PanelTheme& theme_;
    Actions actions_;
    std::string applicationId_;
    std::optional<std::string> version_;
};

} // namespace ventoral
