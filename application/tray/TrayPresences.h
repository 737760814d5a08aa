#pragma once

#include "application/tray/DBusMenuExporter.h"
#include "application/tray/StatusNotifierItem.h"
#include "application/tray/TrayPresence.h"

#include <QDBusConnection>
#include <functional>
#include <memory>

class QMenu;
class QSystemTrayIcon;

namespace ventoral {

// The tray item as a StatusNotifierItem with its exported menu.
class SniTrayPresence : public TrayPresence {
    Q_OBJECT
public:
    // `showsLabel`: whether the desktop's host shows XAyatanaLabel (Plasma does not).
    SniTrayPresence(QDBusConnection bus, bool showsLabel, QObject* parent = nullptr);
    ~SniTrayPresence() override;

    // On the bus and registered with the watcher (when there is one).
    bool publish();
    StatusNotifierItem& item() { return item_; }
    DBusMenuExporter& menu() { return menu_; }

    void setIcon(const std::vector<QImage>& sizes) override;
    void setLabel(const QString& label, const QString& guide) override;
    void setToolTip(const QString& description) override;
    void setMenuItems(const std::vector<StatusMenuItem>& items) override;
    void remove() override;
    bool showsLabel() const override { return showsLabel_; }

private:
    DBusMenuExporter menu_;
    StatusNotifierItem item_;
    bool showsLabel_;
};

// The tray item in an XEmbed tray, where no StatusNotifierItem host exists. There is no label
// there: the readout goes to the tool tip.
class XEmbedTrayPresence : public TrayPresence {
    Q_OBJECT
public:
    explicit XEmbedTrayPresence(QObject* parent = nullptr);
    ~XEmbedTrayPresence() override;

    void setIcon(const std::vector<QImage>& sizes) override;
    void setLabel(const QString& label, const QString& guide) override;
    void setToolTip(const QString& description) override;
    void setMenuItems(const std::vector<StatusMenuItem>& items) override;
    void remove() override;
    bool showsLabel() const override { return false; }

private:
    void updateToolTip();
    std::unique_ptr<QSystemTrayIcon> icon_;
    bool removed_ = false;
    QString label_;
    QString description_;
};

// The pop-up menu of the tray item, built from the menu model each time it is shown.
class TrayMenu : public QObject {
    Q_OBJECT
public:
    explicit TrayMenu(std::function<void(int)> chosen, QObject* parent = nullptr);
    ~TrayMenu() override;
    void show(const std::vector<StatusMenuItem>& items, QPoint nativePoint);
    QMenu* menu() const { return menu_.get(); }

protected:
    // The shortcuts the menu shows work while it is open: a menu takes the keys itself.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void(int)> chosen_;
    std::unique_ptr<QMenu> menu_;
};

} // namespace ventoral
