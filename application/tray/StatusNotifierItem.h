#pragma once

#include "application/tray/TrayDBusTypes.h"
#include "core/common/ApplicationId.h"

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QObject>
#include <QPoint>
#include <QString>
#include <memory>

class QDBusServiceWatcher;

namespace ventoral {

// The tray item as a StatusNotifierItem on the session bus: its icon, label and tool tip, its
// menu's object path, and the clicks the host passes on. It registers with the watcher, again
// whenever the watcher's owner changes, and signals a change only when something changed.
class StatusNotifierItem : public QObject {
    Q_OBJECT
public:
    static constexpr const char* watcherService = "org.kde.StatusNotifierWatcher";
    static constexpr const char* watcherPath = "/StatusNotifierWatcher";
    static constexpr const char* watcherInterface = "org.kde.StatusNotifierWatcher";
    static constexpr const char* itemPath = "/StatusNotifierItem";
    static constexpr const char* itemInterface = "org.kde.StatusNotifierItem";
    static constexpr const char* id = ApplicationId::name;
    static constexpr const char* title = "Ventoral Controller";
    static constexpr const char* category = "Hardware";

    // `menuPath` is where the item's menu is exported on the same connection.
    StatusNotifierItem(QDBusConnection bus, QString menuPath, QObject* parent = nullptr);
    ~StatusNotifierItem() override;

    // Takes the item's bus name and object, and registers with the watcher when there is one.
    bool publish();
    // Leaves the bus: the host drops the item.
    void withdraw();
    const QString& serviceName() const { return service_; }
    bool isRegistered() const { return registered_; }

    // Whether a watcher with a host (a tray that shows items) is on `bus` now.
    static bool hostAvailable(QDBusConnection bus);

    void setIcon(const SniPixmapList& pixmaps);
    // The text beside the icon, and the widest it gets, from which hosts keep room for it.
    void setLabel(const QString& label, const QString& guide);
    void setToolTipDescription(const QString& description);

    // What the host reads.
    SniPixmapList icon() const { return icon_; }
    QString label() const { return label_; }
    QString labelGuide() const { return guide_; }
    SniToolTip toolTip() const;
    QDBusObjectPath menu() const { return QDBusObjectPath(menuPath_); }

    // Called by the host through the bus.
    void activate(int x, int y) { emit activated(QPoint(x, y)); }
    void secondaryActivate(int x, int y) { emit secondaryActivated(QPoint(x, y)); }
    void contextMenu(int x, int y) { emit contextMenuRequested(QPoint(x, y)); }

public slots:
    // The watcher's StatusNotifierHostRegistered; QtDBus connects only to public slots.
    void watcherSignalledHost();

signals:
    void activated(QPoint nativePoint);
    void secondaryActivated(QPoint nativePoint);
    void contextMenuRequested(QPoint nativePoint);
    // Registered with a watcher (again), or the watcher went away.
    void registrationChanged(bool registered);
    // A host appeared on the watcher.
    void hostAppeared();
    // The protocol's change signals, relayed to the bus.
    void NewTitle();
    void NewIcon();
    void NewToolTip();
    void NewStatus(const QString& status);
    void XAyatanaNewLabel(const QString& label, const QString& guide);

private:
    void registerWithWatcher();

    QDBusConnection bus_;
    QString menuPath_;
    QString service_;
    bool published_ = false;
    bool registered_ = false;
    SniPixmapList icon_;
    QByteArray iconDigest_;
    QString label_;
    QString guide_;
    QString description_;
    std::unique_ptr<QDBusServiceWatcher> watcher_;
};

} // namespace ventoral
