#pragma once

#include "application/tray/TrayDBusTypes.h"
#include "application/ui/StatusMenuPresenter.h"

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <vector>

namespace ventoral {

// The tray item's menu as com.canonical.dbusmenu, for hosts that draw the menu themselves.
// Items come from the status menu model; a click on one is `itemClicked`.
class DBusMenuExporter : public QObject {
    Q_OBJECT
public:
    static constexpr const char* path = "/MenuBar";
    static constexpr const char* interface = "com.canonical.dbusmenu";

    explicit DBusMenuExporter(QDBusConnection bus, QObject* parent = nullptr);
    ~DBusMenuExporter() override;

    bool publish();
    void withdraw();

    // New items: the layout's revision grows when anything changed, and hosts are told.
    void setItems(std::vector<StatusMenuItem> items);
    const std::vector<StatusMenuItem>& items() const { return items_; }
    uint revision() const { return revision_; }

    // The protocol's calls, answered for the adaptor.
    DBusMenuLayoutItem layout(int parentId, int depth, const QStringList& names) const;
    QVariantMap properties(int id, const QStringList& names) const;
    bool contains(int id) const;
    void event(int id, const QString& eventId);

signals:
    void itemClicked(int id);
    // Before a host shows the menu.
    void aboutToShow();
    void LayoutUpdated(uint revision, int parent);
    void ItemsPropertiesUpdated(const ventoral::DBusMenuItemPropertiesList& updated,
                                const ventoral::DBusMenuItemKeysList& removed);

private:
    QDBusConnection bus_;
    std::vector<StatusMenuItem> items_;
    uint revision_ = 1;
    bool published_ = false;
};

} // namespace ventoral
