#pragma once

#include "application/engine/FanViewModel.h"
#include "application/ui/PanelTheme.h"

#include <QColor>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <functional>

namespace ventoral {

// What the dashboard shows, computed from the engine and the theme; `changed` follows any change
// of their state. It also keeps the few values the dashboard's views own (the sensor filter and
// the preview's background), which a new dashboard starts without.
class DashboardModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariantMap texts READ texts CONSTANT)
    Q_PROPERTY(QString identitySubtitle READ identitySubtitle NOTIFY changed)
    Q_PROPERTY(QVariantList sidebarRows READ sidebarRows NOTIFY changed)
    Q_PROPERTY(QVariantMap hardwareFooter READ hardwareFooter NOTIFY changed)
    Q_PROPERTY(QString coolingSubtitle READ coolingSubtitle NOTIFY changed)
    Q_PROPERTY(QVariant linkedButton READ linkedButton NOTIFY changed)
    Q_PROPERTY(bool showsAuthorizationBanner READ showsAuthorizationBanner NOTIFY changed)
    Q_PROPERTY(QVariant errorText READ errorText NOTIFY changed)
    Q_PROPERTY(QVariantList presetPills READ presetPills NOTIFY changed)
    Q_PROPERTY(QVariantList fanCards READ fanCards NOTIFY changed)
    Q_PROPERTY(QVariantMap systemDefault READ systemDefault NOTIFY changed)
    Q_PROPERTY(QVariantList gauges READ gauges NOTIFY changed)
    Q_PROPERTY(
        QString sensorSearchText READ sensorSearchText WRITE setSensorSearchText NOTIFY changed)
    // A category's raw name, or empty for all.
    Q_PROPERTY(QString selectedSensorCategory READ selectedSensorCategory WRITE
                   setSelectedSensorCategory NOTIFY changed)
    Q_PROPERTY(QVariantMap sensorsPage READ sensorsPage NOTIFY changed)
    // Why there is no tray item, until the user closes it or an item appears; empty for none.
    Q_PROPERTY(QString trayNotice READ trayNotice NOTIFY changed)
    // Null follows the colour scheme.
    Q_PROPERTY(QVariant previewOverrideIsDark READ previewOverrideIsDark WRITE
                   setPreviewOverrideIsDark NOTIFY changed)

public:
    DashboardModel(FanViewModel& engine, PanelTheme& theme, QObject* parent = nullptr);

    QVariantMap texts() const;
    QString identitySubtitle() const;
    QVariantList sidebarRows() const;
    QVariantMap hardwareFooter() const;
    QString coolingSubtitle() const;
    QVariant linkedButton() const;
    bool showsAuthorizationBanner() const;
    QVariant errorText() const;
    QVariantList presetPills() const;
    QVariantList fanCards() const;
    QVariantMap systemDefault() const;
    QVariantList gauges() const;
    QString sensorSearchText() const { return sensorSearchText_; }
    void setSensorSearchText(const QString& text);
    QString selectedSensorCategory() const;
    void setSelectedSensorCategory(const QString& category);
    QVariantMap sensorsPage() const;
    QVariant previewOverrideIsDark() const { return previewOverrideIsDark_; }
    void setPreviewOverrideIsDark(const QVariant& dark);

    QString trayNotice() const { return trayNotice_; }
    void setTrayNotice(const QString& notice);
    Q_INVOKABLE void dismissTrayNotice() { setTrayNotice({}); }

    // A new dashboard's view-local values: the given filter and category (none: all), and no
    // preview override.
    Q_INVOKABLE void resetViewState(const QString& searchText = {}, const QString& category = {});

    // The selected sidebar row's fill; the inactive window's is a quiet grey.
    Q_INVOKABLE QColor selectionFill(bool windowActive) const;
    // The fan cards' columns and width in `width` points.
    Q_INVOKABLE QVariantMap fanCardGrid(double width) const;
    // Whether the focus moved just now by Tab or Backtab, so that a page scrolls to it; focus
    // given by a click or restored with the window moves nothing.
    Q_INVOKABLE bool focusMovedByKeyboard() const;
    // A sideways strip's offsets: to show an item, and after a wheel turn.
    Q_INVOKABLE double revealOffset(double offset, double viewport, double content,
                                    double itemStart, double itemLength, double margin) const;
    Q_INVOKABLE double wheelOffset(double offset, double viewport, double content, double dx,
                                   double dy) const;
    Q_INVOKABLE QString sectionTitle(const QString& section) const;
    Q_INVOKABLE void selectSection(const QString& section);
    // Runs the preset pill at `index` of `presetPills`.
    Q_INVOKABLE void selectPill(int index);
    Q_INVOKABLE void deletePill(int index);
    // Auto for every fan; for a fan with a preset of its own, for that fan alone.
    Q_INVOKABLE void restoreAuto(qint64 fanIndex = -1);
    // Fan `fanIndex` follows its card's choice `choice`.
    Q_INVOKABLE void setFanFollows(qint64 fanIndex, int choice);
    Q_INVOKABLE void calibrate(qint64 fanIndex);
    // A temperature alert on a sensor from the editor's fields: empty, or why it was not set.
    Q_INVOKABLE QString setSensorAlert(const QString& sensor, const QString& above,
                                       const QString& clearBelow);
    Q_INVOKABLE void removeSensorAlert(const QString& sensor);

signals:
    void changed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QElapsedTimer sinceTab_;
    ColorScheme scheme() const { return theme_.scheme(); }
    FanViewModel& engine_;
    PanelTheme& theme_;
    QString sensorSearchText_;
    std::optional<SensorCategory> selectedSensorCategory_;
    QVariant previewOverrideIsDark_;
    QString trayNotice_;
};

} // namespace ventoral
