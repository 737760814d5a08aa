#pragma once

#include "core/telemetry/DashboardSection.h"

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <functional>
#include <memory>
#include <optional>

class QQmlComponent;
class QQmlEngine;

namespace ventoral {

class FanViewModel;

// The dashboard's window: created on the first show and kept, its content built on each show
// after a close and released once it is closed, its visibility (shown, closed, minimized,
// restored) reported to the engine. Ctrl+Q quits, Ctrl+W closes, Ctrl+, shows it.
class DashboardWindow : public QObject {
    Q_OBJECT
public:
    static constexpr int width = 960;
    static constexpr int height = 740;
    static constexpr int minimumWidth = 880;
    static constexpr int minimumHeight = 650;

    DashboardWindow(QQmlEngine& qml, FanViewModel& engine, std::function<void()> quit,
                    QObject* parent = nullptr);
    ~DashboardWindow() override;

    // Shows it at `section`, or where it was.
    void show(std::optional<DashboardSection> section = std::nullopt);
    void close();
    bool isVisible() const;

    QQuickWindow* window() const { return window_.get(); }
    QQuickItem* content() const { return content_; }

signals:
    void contentReleased();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createWindow();
    bool createContent();
    void fitContent();
    void hidden();
    void releaseContentIfClosed();

    QQmlEngine& qml_;
    FanViewModel& engine_;
    std::function<void()> quit_;
    std::unique_ptr<QQuickWindow> window_;
    std::unique_ptr<QQmlComponent> component_;
    QPointer<QQuickItem> content_;
    bool minimized_ = false;
};

} // namespace ventoral
