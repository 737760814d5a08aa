/*
 * Publishes a flat menu over the com.canonical.dbusmenu protocol. DBusMenuExporter keeps the
 * items, a revision counter and whether its object is registered. The DBusMenuAdaptor made in its
 * constructor answers bus calls by asking the exporter, and it relays the exporter's LayoutUpdated
 * and ItemsPropertiesUpdated signals to the bus. Id 0 is the root, and every item is its direct
 * child. setItems is the only way the items change: it chooses between telling hosts which items'
 * properties changed and telling them to fetch the whole layout again. publish must succeed before
 * hosts can reach the menu; withdraw, which also runs on destruction, takes it off the bus.
 */
#include "application/tray/DBusMenuExporter.h"

#include <QDBusAbstractAdaptor>
#include <QDBusMessage>
#include <algorithm>

namespace ventoral {
namespace {

// Builds every property an item has; narrowing down to the names a host asked for happens
// afterwards.
QVariantMap allProperties(const StatusMenuItem& item) {
    QVariantMap p;
    // A separator carries only its type, with no label or state.
    if (item.separator) {
        p.insert(QStringLiteral("type"), QStringLiteral("separator"));
        return p;
    }
    p.insert(QStringLiteral("label"),
             QString::fromStdString(StatusMenu::dbusMenuLabel(item.label)));
    if (item.checkable) {
        // Exclusive checkable items are radio buttons and the rest are checkmarks. The state is
        // sent as 1 or 0, the integer the protocol uses.
        p.insert(QStringLiteral("toggle-type"),
                 item.exclusive ? QStringLiteral("radio") : QStringLiteral("checkmark"));
        p.insert(QStringLiteral("toggle-state"), item.checked ? 1 : 0);
    }
    // Always said: a host merges updates, and would keep a false it was told once.
    p.insert(QStringLiteral("enabled"), item.enabled);
    if (!item.shortcutKey.empty()) {
        // The shortcut is a list of key combinations, each a list of key names, so key "Q" becomes
        // [["Control", "Q"]].
        const QList<QStringList> shortcut{
            {QStringLiteral("Control"), QString::fromStdString(item.shortcutKey)}};
        p.insert(QStringLiteral("shortcut"), QVariant::fromValue(shortcut));
    }
    return p;
}

QVariantMap filtered(const QVariantMap& all, const QStringList& names) {
    // An empty name list asks for all properties, as the protocol defines.
    if (names.isEmpty()) {
        return all;
    }
    QVariantMap some;
    // Names the item lacks are left out rather than sent empty, so asking a separator for "label"
    // gives an empty map.
    for (const QString& name : names) {
        if (all.contains(name)) {
            some.insert(name, all.value(name));
        }
    }
    return some;
}

} // namespace

// The com.canonical.dbusmenu interface of the menu's object.
class DBusMenuAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.canonical.dbusmenu")
    Q_CLASSINFO("D-Bus Introspection",
                "<interface name=\"com.canonical.dbusmenu\">"
                "<property name=\"Version\" type=\"u\" access=\"read\"/>"
                "<property name=\"TextDirection\" type=\"s\" access=\"read\"/>"
                "<property name=\"Status\" type=\"s\" access=\"read\"/>"
                "<property name=\"IconThemePath\" type=\"as\" access=\"read\"/>"
                "<method name=\"GetLayout\">"
                "<arg name=\"parentId\" type=\"i\" direction=\"in\"/>"
                "<arg name=\"recursionDepth\" type=\"i\" direction=\"in\"/>"
                "<arg name=\"propertyNames\" type=\"as\" direction=\"in\"/>"
                "<arg name=\"revision\" type=\"u\" direction=\"out\"/>"
                "<arg name=\"layout\" type=\"(ia{sv}av)\" direction=\"out\"/>"
                "<annotation name=\"org.qtproject.QtDBus.QtTypeName.Out1\" "
                "value=\"ventoral::DBusMenuLayoutItem\"/></method>"
                "<method name=\"GetGroupProperties\">"
                "<arg name=\"ids\" type=\"ai\" direction=\"in\"/>"
                "<annotation name=\"org.qtproject.QtDBus.QtTypeName.In0\" "
                "value=\"QList&lt;int&gt;\"/>"
                "<arg name=\"propertyNames\" type=\"as\" direction=\"in\"/>"
                "<arg name=\"properties\" type=\"a(ia{sv})\" direction=\"out\"/>"
                "<annotation name=\"org.qtproject.QtDBus.QtTypeName.Out0\" "
                "value=\"ventoral::DBusMenuItemPropertiesList\"/></method>"
                "<method name=\"GetProperty\"><arg name=\"id\" type=\"i\" direction=\"in\"/>"
                "<arg name=\"name\" type=\"s\" direction=\"in\"/>"
                "<arg name=\"value\" type=\"v\" direction=\"out\"/></method>"
                "<method name=\"Event\"><arg name=\"id\" type=\"i\" direction=\"in\"/>"
                "<arg name=\"eventId\" type=\"s\" direction=\"in\"/>"
                "<arg name=\"data\" type=\"v\" direction=\"in\"/>"
                "<arg name=\"timestamp\" type=\"u\" direction=\"in\"/></method>"
                "<method name=\"EventGroup\">"
                "<arg name=\"events\" type=\"a(isvu)\" direction=\"in\"/>"
                "<annotation name=\"org.qtproject.QtDBus.QtTypeName.In0\" "
                "value=\"ventoral::DBusMenuEventList\"/>"
                "<arg name=\"idErrors\" type=\"ai\" direction=\"out\"/>"
                "<annotation name=\"org.qtproject.QtDBus.QtTypeName.Out0\" "
                "value=\"QList&lt;int&gt;\"/></method>"
                "<method name=\"AboutToShow\"><arg name=\"id\" type=\"i\" direction=\"in\"/>"
                "<arg name=\"needUpdate\" type=\"b\" direction=\"out\"/></method>"
                "<method name=\"AboutToShowGroup\">"
                "<arg name=\"ids\" type=\"ai\" direction=\"in\"/>"
                "<annotation name=\"org.qtproject.QtDBus.QtTypeName.In0\" "
                "value=\"QList&lt;int&gt;\"/>"
                "<arg name=\"updatesNeeded\" type=\"ai\" direction=\"out\"/>"
                "<annotation name=\"org.qtproject.QtDBus.QtTypeName.Out0\" "
                "value=\"QList&lt;int&gt;\"/>"
                "<arg name=\"idErrors\" type=\"ai\" direction=\"out\"/>"
                "<annotation name=\"org.qtproject.QtDBus.QtTypeName.Out1\" "
                "value=\"QList&lt;int&gt;\"/></method>"
                "<signal name=\"ItemsPropertiesUpdated\">"
                "<arg name=\"updatedProps\" type=\"a(ia{sv})\"/>"
                "<annotation name=\"org.qtproject.QtDBus.QtTypeName.Out0\" "
                "value=\"ventoral::DBusMenuItemPropertiesList\"/>"
                "<arg name=\"removedProps\" type=\"a(ias)\"/>"
                "<annotation name=\"org.qtproject.QtDBus.QtTypeName.Out1\" "
                "value=\"ventoral::DBusMenuItemKeysList\"/></signal>"
                "<signal name=\"LayoutUpdated\"><arg name=\"revision\" type=\"u\"/>"
                "<arg name=\"parent\" type=\"i\"/></signal>"
                "<signal name=\"ItemActivationRequested\"><arg name=\"id\" type=\"i\"/>"
                "<arg name=\"timestamp\" type=\"u\"/></signal>"
                "</interface>")
    Q_PROPERTY(uint Version READ version)
    Q_PROPERTY(QString TextDirection READ textDirection)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(QStringList IconThemePath READ iconThemePath)

public:
    // The adaptor is a child of the exporter, which deletes it. Auto-relay forwards the exporter's
    // signals whose names and arguments match the adaptor's declared signals onto the bus.
    explicit DBusMenuAdaptor(DBusMenuExporter* menu) : QDBusAbstractAdaptor(menu), menu_(menu) {
        setAutoRelaySignals(true);
    }
    // The protocol version this menu speaks.
    uint version() const { return 3; }
    QString textDirection() const { return QStringLiteral("ltr"); }
    QString status() const { return QStringLiteral("normal"); }
    QStringList iconThemePath() const { return {}; }

public slots:
    // QtDBus sends the return value as the first out argument and the reference parameter as the
    // second. This matches the revision-then-layout order in the introspection.
    uint GetLayout(int parentId, int recursionDepth, const QStringList& propertyNames,
                   ventoral::DBusMenuLayoutItem& layout) {
        layout = menu_->layout(parentId, recursionDepth, propertyNames);
        return menu_->revision();
    }
    ventoral::DBusMenuItemPropertiesList GetGroupProperties(const QList<int>& ids,
                                                            const QStringList& propertyNames) {
        DBusMenuItemPropertiesList list;
        // Ids that are not in the menu are silently dropped from the reply.
        for (int id : ids) {
            if (menu_->contains(id)) {
                list.push_back({id, menu_->properties(id, propertyNames)});
            }
        }
        return list;
    }
    QDBusVariant GetProperty(int id, const QString& name) {
        return QDBusVariant(menu_->properties(id, {name}).value(name));
    }
    // The event's data and timestamp are not used.
    void Event(int id, const QString& eventId, const QDBusVariant&, uint) {
        menu_->event(id, eventId);
    }
    // Known ids are dispatched in order; the unknown ones come back as the error list.
    QList<int> EventGroup(const ventoral::DBusMenuEventList& events) {
        QList<int> unknown;
        for (const DBusMenuEvent& e : events) {
            if (menu_->contains(e.id)) {
                menu_->event(e.id, e.eventId);
            } else {
                unknown.push_back(e.id);
            }
        }
        return unknown;
    }
    bool AboutToShow(int) {
        emit menu_->aboutToShow();
        // False tells the host it need not refetch. Any change a listener makes through setItems
        // reaches the host through that method's own signals.
        return false;
    }
    QList<int> AboutToShowGroup(const QList<int>& ids, QList<int>& idErrors) {
        emit menu_->aboutToShow();
        // No update is ever reported as needed; only ids that are not in the menu go back, as
        // errors.
        for (int id : ids) {
            if (!menu_->contains(id)) {
                idErrors.push_back(id);
            }
        }
        return {};
    }

signals:
    void LayoutUpdated(uint revision, int parent);
    void ItemsPropertiesUpdated(const ventoral::DBusMenuItemPropertiesList& updated,
                                const ventoral::DBusMenuItemKeysList& removed);
    void ItemActivationRequested(int id, uint timestamp);

private:
    DBusMenuExporter* menu_;
};

DBusMenuExporter::DBusMenuExporter(QDBusConnection bus, QObject* parent)
    : QObject(parent), bus_(std::move(bus)) {
    registerTrayDBusTypes();
    // The adaptor is owned by this object as its Qt parent; no pointer to it is kept here.
    new DBusMenuAdaptor(this);
}

DBusMenuExporter::~DBusMenuExporter() {
    // Unregistered before destruction, so the bus path does not point at a deleted object.
    withdraw();
}

bool DBusMenuExporter::publish() {
    // Registration is attempted only while it has not yet succeeded. A failed attempt, from a
    // disconnected bus or a path already taken, is retried on the next call.
    if (!published_) {
        published_ = bus_.isConnected() && bus_.registerObject(QString::fromLatin1(path), this,
                                                               QDBusConnection::ExportAdaptors);
    }
    return published_;
}

void DBusMenuExporter::withdraw() {
    // Does nothing when the object is not registered.
    if (published_) {
        bus_.unregisterObject(QString::fromLatin1(path));
        published_ = false;
    }
}

void DBusMenuExporter::setItems(std::vector<StatusMenuItem> items) {
    // Identical items change nothing: there is no revision bump and no signal.
    if (items == items_) {
        return;
    }
    // Same shape means the same count and, at each position, the same id and separator flag;
    // labels, checks and enabled states may still differ.
    const bool sameShape = items.size() == items_.size() &&
                           std::equal(items.begin(), items.end(), items_.begin(),
                                      [](const StatusMenuItem& a, const StatusMenuItem& b) {
                                          return a.id == b.id && a.separator == b.separator;
                                      });
    DBusMenuItemPropertiesList changed;
    if (sameShape) {
        for (std::size_t i = 0; i < items.size(); ++i) {
            // Compared against the old items before they are replaced. Moving a radio choice
            // changes two items, so two full property sets are sent.
            if (!(items[i] == items_[i])) {
                changed.push_back({items[i].id, allProperties(items[i])});
            }
        }
    }
    // The new items are stored before either signal is emitted, so any slot the signal runs reads
    // the new menu.
    items_ = std::move(items);
    // The revision rises on every real change, including changes to properties only.
    ++revision_;
    if (sameShape) {
        // A tick moved: the hosts update the items in place.
        emit ItemsPropertiesUpdated(changed, {});
    } else {
        // A changed shape makes hosts fetch the whole layout again from the root (parent 0).
        emit LayoutUpdated(revision_, 0);
    }
}

bool DBusMenuExporter::contains(int id) const {
    // The root, id 0, is always present; other ids are searched linearly.
    return id == 0 || std::any_of(items_.begin(), items_.end(),
                                  [id](const StatusMenuItem& item) { return item.id == id; });
}

QVariantMap DBusMenuExporter::properties(int id, const QStringList& names) const {
    if (id == 0) {
        // The root's only property says that it opens its children as a submenu.
        return filtered({{QStringLiteral("children-display"), QStringLiteral("submenu")}}, names);
    }
    for (const StatusMenuItem& item : items_) {
        if (item.id == id) {
            return filtered(allProperties(item), names);
        }
    }
    // An unknown id gives an empty map.
    return {};
}

DBusMenuLayoutItem DBusMenuExporter::layout(int parentId, int depth,
                                            const QStringList& names) const {
    // Any id gets a node with its own properties; an unknown id gets an empty map and no children.
    DBusMenuLayoutItem node{parentId, properties(parentId, names), {}};
    // The menu is flat: only the root has children.
    if (parentId == 0 && depth != 0) {
        // Depth -1 (all levels) and any positive depth both list the items, and each child is
        // given an empty child list.
        for (const StatusMenuItem& item : items_) {
            node.children.push_back({item.id, filtered(allProperties(item), names), {}});
        }
    }
    return node;
}

void DBusMenuExporter::event(int id, const QString& eventId) {
    // Only "clicked" on an existing non-root item and "opened" on the root have any effect; every
    // other event, such as "hovered" or "closed", is ignored.
    if (eventId == QLatin1String("clicked") && id != 0 && contains(id)) {
        emit itemClicked(id);
    } else if (eventId == QLatin1String("opened") && id == 0) {
        emit aboutToShow();
    }
}

} // namespace ventoral

#include "DBusMenuExporter.moc"
