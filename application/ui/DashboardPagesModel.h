#pragma once

#include "application/engine/FanViewModel.h"
#include "application/ui/DashboardModel.h"
#include "application/ui/PanelTheme.h"

#include <QImage>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <functional>
#include <optional>
#include <string>

namespace ventoral {

// What the battery and power page shows; `changed` follows the engine's battery and power
// state and the theme.
class BatteryPowerPageModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariantMap texts READ texts CONSTANT)
    Q_PROPERTY(QVariantMap lowPowerButton READ lowPowerButton NOTIFY changed)
    Q_PROPERTY(QVariantMap overview READ overview NOTIFY changed)
    Q_PROPERTY(QVariantList healthRows READ healthRows NOTIFY changed)
    Q_PROPERTY(QVariantList electricalRows READ electricalRows NOTIFY changed)
    Q_PROPERTY(bool historyMeasured READ historyMeasured NOTIFY changed)

public:
    BatteryPowerPageModel(FanViewModel& engine, PanelTheme& theme, QObject* parent = nullptr);

    QVariantMap texts() const;
    QVariantMap lowPowerButton() const;
    QVariantMap overview() const;
    QVariantList healthRows() const;
    QVariantList electricalRows() const;
    bool historyMeasured() const;

    // Low Power Mode switched to the other state.
    Q_INVOKABLE void toggleLowPowerMode();

signals:
    void changed();

private:
    FanViewModel& engine_;
    PanelTheme& theme_;
};

// What the menu-bar page shows and changes: its rows bound to the engine's menu-bar settings,
// the miniatures drawn through the icon renderer's cache for the preview's background, and
// starting at login.
class MenuBarPageModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariantMap texts READ texts CONSTANT)
    Q_PROPERTY(bool previewIsDark READ previewIsDark WRITE setPreviewIsDark NOTIFY changed)
    Q_PROPERTY(QVariantMap showIconRow READ showIconRow NOTIFY changed)
    Q_PROPERTY(QVariantMap iconStyleRow READ iconStyleRow NOTIFY changed)
    Q_PROPERTY(QVariantMap trayIconPanelRow READ trayIconPanelRow NOTIFY changed)
    Q_PROPERTY(QVariantList trioRows READ trioRows NOTIFY changed)
    Q_PROPERTY(bool showsTrioRows READ showsTrioRows NOTIFY changed)
    Q_PROPERTY(QVariantList readoutRows READ readoutRows NOTIFY changed)
    // Counts changes of the miniatures' inputs: the views draw them again on a change.
    Q_PROPERTY(int miniatureRevision READ miniatureRevision NOTIFY changed)
    Q_PROPERTY(QVariantMap fanMiniature READ fanMiniature NOTIFY changed)
    Q_PROPERTY(bool offersStartAtLogin READ offersStartAtLogin CONSTANT)
    Q_PROPERTY(bool startsAtLogin READ startsAtLogin NOTIFY changed)
    Q_PROPERTY(QString startAtLoginError READ startAtLoginError NOTIFY changed)

public:
    struct StartAtLogin {
        std::function<bool()> isEnabled;
        // Switches it; the reason when that failed.
        std::function<std::optional<std::string>(bool)> setEnabled;
    };

    MenuBarPageModel(FanViewModel& engine, PanelTheme& theme, DashboardModel& dashboard,
                     StartAtLogin startAtLogin = {}, QObject* parent = nullptr);

    QVariantMap texts() const;
    bool previewIsDark() const;
    // Sets the preview's own background, apart from the desktop's scheme.
    void setPreviewIsDark(bool dark);
    QVariantMap showIconRow() const;
    QVariantMap iconStyleRow() const;
    QVariantMap trayIconPanelRow() const;
    QVariantList trioRows() const;
    bool showsTrioRows() const;
    QVariantList readoutRows() const;
    int miniatureRevision() const { return revision_; }
    QVariantMap fanMiniature() const;
    bool offersStartAtLogin() const { return startAtLogin_.isEnabled != nullptr; }
    bool startsAtLogin() const;
    QString startAtLoginError() const { return startAtLoginError_; }

    // Writes one field of the engine's menu-bar settings: a boolean for a toggle row, an
    // option's raw value for a picture row.
    Q_INVOKABLE void setField(const QString& field, const QVariant& value);
    // The icon-style miniature of an option; a null image for the classic fan, which the view
    // draws spinning.
    Q_INVOKABLE QImage iconStyleMiniature(const QString& option) const;
    // A tray-panel option: whether its tile is dark, and the icon as drawn for that panel.
    Q_INVOKABLE bool panelTileIsDark(const QString& option) const;
    Q_INVOKABLE QImage panelMiniature(const QString& option) const;
    Q_INVOKABLE QColor panelFanColor(const QString& option) const;
    // The Trio variant miniature of `option` for the picture row of `field`.
    Q_INVOKABLE QImage variantMiniature(const QString& field, const QString& option) const;
    Q_INVOKABLE void setStartsAtLogin(bool enabled);

signals:
    void changed();

private:
    QVariantMap row(const struct MenuBarSettingRow& row) const;
    bool isManualOverride() const;

    FanViewModel& engine_;
    PanelTheme& theme_;
    DashboardModel& dashboard_;
    StartAtLogin startAtLogin_;
    QString startAtLoginError_;
    int revision_ = 0;
};

} // namespace ventoral
