/*
 * Converts images to StatusNotifierItem pixmaps and streams each tray and dbusmenu structure into
 * and out of QDBusArgument, field by field in the order of its D-Bus signature, so the writer and
 * reader of each type must keep the same order. registerTrayDBusTypes installs these operators
 * with QtDBus once per process and must run before any of the types is exported, sent or read.
 */
#include "application/tray/TrayDBusTypes.h"

#include <QDBusMetaType>
#include <QtEndian>

namespace ventoral {

SniPixmap SniPixmap::fromImage(const QImage& image) {
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    SniPixmap pixmap{argb.width(), argb.height(), {}};
    // Four bytes per pixel; the cast to qsizetype keeps width times height from overflowing int. A
    // 22 by 22 image gives 1936 bytes; a null image gives none.
    pixmap.pixels.resize(static_cast<qsizetype>(argb.width()) * argb.height() * 4);
    auto* out = reinterpret_cast<uchar*>(pixmap.pixels.data());
    for (int y = 0; y < argb.height(); ++y) {
        const auto* row = reinterpret_cast<const quint32*>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x) {
            // ARGB32 holds each pixel as a native-endian 0xAARRGGBB word; writing it big-endian
            // lays out the bytes A, R, G, B in order, so 0xFF102030 becomes FF 10 20 30 on any
            // host.
            qToBigEndian<quint32>(row[x], out);
            out += 4;
        }
    }
    return pixmap;
}

QDBusArgument& operator<<(QDBusArgument& out, const SniPixmap& pixmap) {
    out.beginStructure();
    // Matches the (iiay) signature.
    out << pixmap.width << pixmap.height << pixmap.pixels;
    out.endStructure();
    return out;
}

const QDBusArgument& operator>>(const QDBusArgument& in, SniPixmap& pixmap) {
    in.beginStructure();
    in >> pixmap.width >> pixmap.height >> pixmap.pixels;
    in.endStructure();
    return in;
}

QDBusArgument& operator<<(QDBusArgument& out, const SniToolTip& tip) {
    out.beginStructure();
    // Matches (sa(iiay)ss); the pixmap list goes through the SniPixmap operator above.
    out << tip.iconName << tip.pixmaps << tip.title << tip.description;
    out.endStructure();
    return out;
}

const QDBusArgument& operator>>(const QDBusArgument& in, SniToolTip& tip) {
    in.beginStructure();
    in >> tip.iconName >> tip.pixmaps >> tip.title >> tip.description;
    in.endStructure();
    return in;
}

QDBusArgument& operator<<(QDBusArgument& out, const DBusMenuLayoutItem& item) {
    out.beginStructure();
    out << item.id << item.properties;
    // Children are written as av, each wrapped in a variant marshalled by this same operator, so a
    // tree of any depth recurses one level per child.
    out.beginArray(qMetaTypeId<QDBusVariant>());
    for (const DBusMenuLayoutItem& child : item.children) {
        out << QDBusVariant(QVariant::fromValue(child));
    }
    out.endArray();
    out.endStructure();
    return out;
}

const QDBusArgument& operator>>(const QDBusArgument& in, DBusMenuLayoutItem& item) {
    in.beginStructure();
    in >> item.id >> item.properties;
    // Cleared first so that reading into a reused item does not append to its old children.
    item.children.clear();
    in.beginArray();
    while (!in.atEnd()) {
        QDBusVariant wrapped;
        in >> wrapped;
        DBusMenuLayoutItem child;
        // On reading, a variant holding a structure comes back as a QDBusArgument, which is
        // streamed into the child with this operator.
        qvariant_cast<QDBusArgument>(wrapped.variant()) >> child;
        item.children.push_back(child);
    }
    in.endArray();
    in.endStructure();
    return in;
}

QDBusArgument& operator<<(QDBusArgument& out, const DBusMenuItemProperties& item) {
    out.beginStructure();
    out << item.id << item.properties;
    out.endStructure();
    return out;
}

const QDBusArgument& operator>>(const QDBusArgument& in, DBusMenuItemProperties& item) {
    in.beginStructure();
    in >> item.id >> item.properties;
    in.endStructure();
    return in;
}

QDBusArgument& operator<<(QDBusArgument& out, const DBusMenuItemKeys& item) {
    out.beginStructure();
    out << item.id << item.names;
    out.endStructure();
    return out;
}

const QDBusArgument& operator>>(const QDBusArgument& in, DBusMenuItemKeys& item) {
    in.beginStructure();
    in >> item.id >> item.names;
    in.endStructure();
    return in;
}

QDBusArgument& operator<<(QDBusArgument& out, const DBusMenuEvent& event) {
    out.beginStructure();
    // Matches (isvu): id, event name, data variant and timestamp.
    out << event.id << event.eventId << event.data << event.timestamp;
    out.endStructure();
    return out;
}

const QDBusArgument& operator>>(const QDBusArgument& in, DBusMenuEvent& event) {
    in.beginStructure();
    in >> event.id >> event.eventId >> event.data >> event.timestamp;
    in.endStructure();
    return in;
}

void registerTrayDBusTypes() {
    // The static's initializer runs only once, even when called from several threads, so repeated
    // calls register nothing again.
    static const bool registered = [] {
        qDBusRegisterMetaType<SniPixmap>();
        qDBusRegisterMetaType<SniPixmapList>();
        qDBusRegisterMetaType<SniToolTip>();
        qDBusRegisterMetaType<DBusMenuLayoutItem>();
        qDBusRegisterMetaType<DBusMenuItemProperties>();
        qDBusRegisterMetaType<DBusMenuItemPropertiesList>();
        qDBusRegisterMetaType<DBusMenuItemKeys>();
        qDBusRegisterMetaType<DBusMenuItemKeysList>();
        qDBusRegisterMetaType<DBusMenuEvent>();
        qDBusRegisterMetaType<DBusMenuEventList>();
        qDBusRegisterMetaType<QList<QStringList>>();
        // Signals and properties name the lists by their aliases.
        qRegisterMetaType<SniPixmapList>("ventoral::SniPixmapList");
        qRegisterMetaType<DBusMenuItemPropertiesList>("ventoral::DBusMenuItemPropertiesList");
        qRegisterMetaType<DBusMenuItemKeysList>("ventoral::DBusMenuItemKeysList");
        qRegisterMetaType<DBusMenuEventList>("ventoral::DBusMenuEventList");
        return true;
    }();
    (void)registered;
}

} // namespace ventoral
