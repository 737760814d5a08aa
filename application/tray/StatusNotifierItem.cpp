/*
 * Publishes one tray item on a D-Bus connection under the StatusNotifierItem protocol and keeps
 * its registration with the watcher current. StatusNotifierItem holds the state (icon pixmaps,
 * label, tool tip description, menu path) and emits the protocol's change signals.
 * StatusNotifierItemAdaptor, a child of the item, exports that state as read-only properties and
 * turns the host's method calls into calls on the item, which emits them as Qt signals. publish
 * must run before the host can see anything: it takes the object path and a per-process bus name,
 * then registers asynchronously with the watcher and registers again whenever the watcher's owner
 * changes. withdraw undoes those steps, and the destructor calls it.
 */
#include "application/tray/StatusNotifierItem.h"

#include <QCryptographicHash>
#include <QDBusAbstractAdaptor>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <unistd.h>

namespace ventoral {
namespace {

// Counts the items created in this process so that each gets its own bus name; the constructor
// pre-increments it, so the first item gets suffix 1.
int nextInstance = 0;

} // namespace

// The org.kde.StatusNotifierItem interface of the item's object.
class StatusNotifierItemAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierItem")
    Q_CLASSINFO("D-Bus Introspection",
                "<interface name=\"org.kde.StatusNotifierItem\">"
                "<property name=\"Category\" type=\"s\" access=\"read\"/>"
                "<property name=\"Id\" type=\"s\" access=\"read\"/>"
                "<property name=\"Title\" type=\"s\" access=\"read\"/>"
                "<property name=\"Status\" type=\"s\" access=\"read\"/>"
                "<property name=\"WindowId\" type=\"i\" access=\"read\"/>"
                "<property name=\"IconName\" type=\"s\" access=\"read\"/>"
                "<property name=\"IconThemePath\" type=\"s\" access=\"read\"/>"
                "<property name=\"IconPixmap\" type=\"a(iiay)\" access=\"read\">"
                "<annotation name=\"org.qtproject.QtDBus.QtTypeName\" "
                "value=\"ventoral::SniPixmapList\"/></property>"
                "<property name=\"OverlayIconName\" type=\"s\" access=\"read\"/>"
                "<property name=\"OverlayIconPixmap\" type=\"a(iiay)\" access=\"read\">"
                "<annotation name=\"org.qtproject.QtDBus.QtTypeName\" "
                "value=\"ventoral::SniPixmapList\"/></property>"
                "<property name=\"AttentionIconName\" type=\"s\" access=\"read\"/>"
                "<property name=\"AttentionIconPixmap\" type=\"a(iiay)\" access=\"read\">"
                "<annotation name=\"org.qtproject.QtDBus.QtTypeName\" "
                "value=\"ventoral::SniPixmapList\"/></property>"
                "<property name=\"AttentionMovieName\" type=\"s\" access=\"read\"/>"
                "<property name=\"ToolTip\" type=\"(sa(iiay)ss)\" access=\"read\">"
                "<annotation name=\"org.qtproject.QtDBus.QtTypeName\" "
                "value=\"ventoral::SniToolTip\"/></property>"
                "<property name=\"ItemIsMenu\" type=\"b\" access=\"read\"/>"
                "<property name=\"Menu\" type=\"o\" access=\"read\"/>"
                "<property name=\"XAyatanaLabel\" type=\"s\" access=\"read\"/>"
                "<property name=\"XAyatanaLabelGuide\" type=\"s\" access=\"read\"/>"
                "<method name=\"ContextMenu\"><arg name=\"x\" type=\"i\" direction=\"in\"/>"
                "<arg name=\"y\" type=\"i\" direction=\"in\"/></method>"
                "<method name=\"Activate\"><arg name=\"x\" type=\"i\" direction=\"in\"/>"
                "<arg name=\"y\" type=\"i\" direction=\"in\"/></method>"
                "<method name=\"SecondaryActivate\"><arg name=\"x\" type=\"i\" direction=\"in\"/>"
                "<arg name=\"y\" type=\"i\" direction=\"in\"/></method>"
                "<method name=\"Scroll\"><arg name=\"delta\" type=\"i\" direction=\"in\"/>"
                "<arg name=\"orientation\" type=\"s\" direction=\"in\"/></method>"
                "<method name=\"ProvideXdgActivationToken\">"
                "<arg name=\"token\" type=\"s\" direction=\"in\"/></method>"
                "<signal name=\"NewTitle\"/><signal name=\"NewIcon\"/>"
                "<signal name=\"NewAttentionIcon\"/><signal name=\"NewOverlayIcon\"/>"
                "<signal name=\"NewToolTip\"/>"
                "<signal name=\"NewStatus\"><arg name=\"status\" type=\"s\"/></signal>"
                "<signal name=\"XAyatanaNewLabel\"><arg name=\"label\" type=\"s\"/>"
                "<arg name=\"guide\" type=\"s\"/></signal>"
                "</interface>")
    Q_PROPERTY(QString Category READ category)
    Q_PROPERTY(QString Id READ id)
    Q_PROPERTY(QString Title READ title)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(int WindowId READ windowId)
    Q_PROPERTY(QString IconName READ emptyText)
    Q_PROPERTY(QString IconThemePath READ emptyText)
    Q_PROPERTY(ventoral::SniPixmapList IconPixmap READ iconPixmap)
    Q_PROPERTY(QString OverlayIconName READ emptyText)
    Q_PROPERTY(ventoral::SniPixmapList OverlayIconPixmap READ noPixmaps)
    Q_PROPERTY(QString AttentionIconName READ emptyText)
    Q_PROPERTY(ventoral::SniPixmapList AttentionIconPixmap READ noPixmaps)
    Q_PROPERTY(QString AttentionMovieName READ emptyText)
    Q_PROPERTY(ventoral::SniToolTip ToolTip READ toolTip)
    Q_PROPERTY(bool ItemIsMenu READ itemIsMenu)
    Q_PROPERTY(QDBusObjectPath Menu READ menu)
    Q_PROPERTY(QString XAyatanaLabel READ label)
    Q_PROPERTY(QString XAyatanaLabelGuide READ labelGuide)

public:
    // Created by the item's constructor with the item as QObject parent, so the item owns it and
    // registerObject with ExportAdaptors finds it.
    explicit StatusNotifierItemAdaptor(StatusNotifierItem* item)
        : QDBusAbstractAdaptor(item), item_(item) {
        // Relays each item signal whose signature matches a signal declared below onto the bus
        // from the item's object path; item signals with no counterpart here, such as activated,
        // stay local.
        setAutoRelaySignals(true);
    }
    QString category() const { return QString::fromLatin1(StatusNotifierItem::category); }
    QString id() const { return QString::fromLatin1(StatusNotifierItem::id); }
    QString title() const { return QString::fromLatin1(StatusNotifierItem::title); }
    QString status() const { return QStringLiteral("Active"); }
    int windowId() const { return 0; }
    // Serves every name property (icon, theme path, overlay, attention, movie) as empty text, so
    // the icon reaches the host only through IconPixmap.
    QString emptyText() const { return {}; }
    // Returns the pixmaps last accepted by setIcon; they are marshalled under the
    // ventoral::SniPixmapList alias that registerTrayDBusTypes registers and the introspection
    // annotation names.
    SniPixmapList iconPixmap() const { return item_->icon(); }
    // Overlay and attention pixmaps are always empty lists.
    SniPixmapList noPixmaps() const { return {}; }
    SniToolTip toolTip() const { return item_->toolTip(); }
    // False tells the host that a left click is an activation, sent as Activate, rather than a
    // request to open the menu.
    bool itemIsMenu() const { return false; }
    // The host reads the dbusmenu layout from this path, which is fixed at construction.
    QDBusObjectPath menu() const { return item_->menu(); }
    QString label() const { return item_->label(); }
    QString labelGuide() const { return item_->labelGuide(); }

public slots:
    // Host clicks arrive with screen coordinates, which the item emits unchanged as a QPoint.
    void ContextMenu(int x, int y) { item_->contextMenu(x, y); }
    void Activate(int x, int y) { item_->activate(x, y); }
    void SecondaryActivate(int x, int y) { item_->secondaryActivate(x, y); }
    void Scroll(int, const QString&) {}
    void ProvideXdgActivationToken(const QString& token) {
        // Wayland compositors want it for the window this activation opens.
        qputenv("XDG_ACTIVATION_TOKEN", token.toUtf8());
    }

signals:
    void NewTitle();
    void NewIcon();
    void NewToolTip();
    void NewStatus(const QString& status);
    void XAyatanaNewLabel(const QString& label, const QString& guide);

private:
    // Non-owning: the item is this adaptor's parent and outlives it.
    StatusNotifierItem* item_;
};

// The bus name joins the process id and the instance count, e.g. process 4321's second item gets
// org.kde.StatusNotifierItem-4321-2, so two items in one process never ask for the same name.
StatusNotifierItem::StatusNotifierItem(QDBusConnection bus, QString menuPath, QObject* parent)
    : QObject(parent), bus_(std::move(bus)), menuPath_(std::move(menuPath)),
      service_(
          QStringLiteral("org.kde.StatusNotifierItem-%1-%2").arg(::getpid()).arg(++nextInstance)) {
    // The pixmap and tool tip types must be known to QtDBus before the adaptor's properties are
    // exported or read.
    registerTrayDBusTypes();
    // Not stored: owned through QObject parenting.
    new StatusNotifierItemAdaptor(this);
}

StatusNotifierItem::~StatusNotifierItem() {
    withdraw();
}

// Idempotent: a second call returns true without registering again.
bool StatusNotifierItem::publish() {
    if (published_) {
        return true;
    }
    // The object goes on the bus before the name, so the path answers as soon as the name appears.
    // On a disconnected bus nothing is registered and false comes back.
    if (!bus_.isConnected() || !bus_.registerObject(QString::fromLatin1(itemPath), this,
                                                    QDBusConnection::ExportAdaptors)) {
        return false;
    }
    if (!bus_.registerService(service_)) {
        // Undoes the object registration so a failed publish leaves nothing behind and can be
        // retried.
        bus_.unregisterObject(QString::fromLatin1(itemPath));
        return false;
    }
    // Set before registerWithWatcher, whose reply handler counts a success only while the item is
    // published.
    published_ = true;
    // Created only once published, and reset by withdraw, so owner changes are watched only while
    // the item is on the bus.
    watcher_ = std::make_unique<QDBusServiceWatcher>(
        QString::fromLatin1(watcherService), bus_, QDBusServiceWatcher::WatchForOwnerChange, this);
    // A watcher that restarts forgets its items: register again with the new one.
    connect(watcher_.get(), &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString&, const QString& newOwner) {
                // The old registration went with the old owner, so registered_ drops first; an
                // empty newOwner means the watcher left, and there is nothing to register with
                // until a new owner appears.
                if (registered_) {
                    registered_ = false;
                    emit registrationChanged(false);
                }
                if (!newOwner.isEmpty()) {
                    registerWithWatcher();
                }
            });
    // Connects the watcher's StatusNotifierHostRegistered broadcast to watcherSignalledHost, which
    // emits it again as hostAppeared.
    bus_.connect(QString::fromLatin1(watcherService), QString::fromLatin1(watcherPath),
                 QString::fromLatin1(watcherInterface),
                 QStringLiteral("StatusNotifierHostRegistered"), this,
                 SLOT(watcherSignalledHost()));
    // Attempted even without a watcher; the call then fails and registered_ stays false until a
    // watcher takes the name.
    registerWithWatcher();
    return true;
}

// Reverses publish; does nothing when not published, so the destructor can call it after an
// explicit withdraw.
void StatusNotifierItem::withdraw() {
    if (!published_) {
        return;
    }
    published_ = false;
    // Dropping the service watcher first stops an owner change from starting a new registration
    // while the item leaves.
    watcher_.reset();
    bus_.disconnect(QString::fromLatin1(watcherService), QString::fromLatin1(watcherPath),
                    QString::fromLatin1(watcherInterface),
                    QStringLiteral("StatusNotifierHostRegistered"), this,
                    SLOT(watcherSignalledHost()));
    bus_.unregisterService(service_);
    bus_.unregisterObject(QString::fromLatin1(itemPath));
    // registrationChanged(false) is emitted only if a registration was in effect.
    if (registered_) {
        registered_ = false;
        emit registrationChanged(false);
    }
}

// Sends RegisterStatusNotifierItem with the item's bus name and does not wait; the outcome arrives
// in the lambda.
void StatusNotifierItem::registerWithWatcher() {
    QDBusMessage call = QDBusMessage::createMethodCall(
        QString::fromLatin1(watcherService), QString::fromLatin1(watcherPath),
        QString::fromLatin1(watcherInterface), QStringLiteral("RegisterStatusNotifierItem"));
    call << service_;
    auto* pending = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher* done) {
                // Deleted later rather than now because this watcher is still emitting finished.
                done->deleteLater();
                // A reply that arrives after withdraw counts as a failure, so a late success
                // cannot mark a withdrawn item registered.
                const bool ok = !done->isError() && published_;
                // Only a change is signalled: a failure while already unregistered, or a success
                // while already registered, emits nothing.
                if (ok != registered_) {
                    registered_ = ok;
                    emit registrationChanged(ok);
                }
            });
}

void StatusNotifierItem::watcherSignalledHost() {
    emit hostAppeared();
}

// Blocks the caller for up to 2000 ms while reading the watcher's IsStatusNotifierHostRegistered
// property.
bool StatusNotifierItem::hostAvailable(QDBusConnection bus) {
    // Checking that the watcher name is owned first avoids the blocking call when there is no
    // watcher at all.
    if (!bus.isConnected() || !bus.interface() ||
        !bus.interface()->isServiceRegistered(QString::fromLatin1(watcherService))) {
        return false;
    }
    QDBusMessage get = QDBusMessage::createMethodCall(
        QString::fromLatin1(watcherService), QString::fromLatin1(watcherPath),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << QString::fromLatin1(watcherInterface)
        << QStringLiteral("IsStatusNotifierHostRegistered");
    const QDBusMessage reply = bus.call(get, QDBus::Block, 2000);
    // An error reply, a timeout or an empty reply counts as no host.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        return false;
    }
    // Properties.Get returns the value wrapped in a variant, which is unwrapped before converting
    // to bool.
    return qvariant_cast<QDBusVariant>(reply.arguments().front()).variant().toBool();
}

SniToolTip StatusNotifierItem::toolTip() const {
    // The tool tip carries no icon name or pixmaps; its title is the fixed title and its text the
    // description last set.
    return {QString(), {}, QString::fromLatin1(title), description_};
}

void StatusNotifierItem::setIcon(const SniPixmapList& pixmaps) {
    // Hashes each pixmap's dimensions and pixels, so an unchanged icon set is detected by
    // comparing one digest instead of all the pixel data.
    QCryptographicHash hash(QCryptographicHash::Sha1);
    for (const SniPixmap& p : pixmaps) {
        // The dimensions go into the hash so the same bytes at another shape differ, e.g. 64 bytes
        // read as 4x4 or as 2x8.
        hash.addData(QByteArray::number(p.width) + "x" + QByteArray::number(p.height));
        hash.addData(p.pixels);
    }
    const QByteArray digest = hash.result();
    // iconDigest_ starts empty and a SHA-1 digest never is, so the first call always emits
    // NewIcon, even with an empty list.
    if (digest == iconDigest_) {
        return;
    }
    iconDigest_ = digest;
    icon_ = pixmaps;
    emit NewIcon();
}

void StatusNotifierItem::setLabel(const QString& label, const QString& guide) {
    if (label == label_ && guide == guide_) {
        return;
    }
    label_ = label;
    guide_ = guide;
    // The adaptor relays this to the bus with the new label and guide.
    emit XAyatanaNewLabel(label_, guide_);
}

void StatusNotifierItem::setToolTipDescription(const QString& description) {
    if (description == description_) {
        return;
    }
    description_ = description;
    // NewToolTip carries no data; the host reads ToolTip again.
    emit NewToolTip();
}

} // namespace ventoral

#include "StatusNotifierItem.moc"
