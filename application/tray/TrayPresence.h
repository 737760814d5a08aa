#pragma once

#include "application/ui/StatusMenuPresenter.h"

#include <QImage>
#include <QObject>
#include <QPoint>
#include <QString>
#include <optional>
#include <vector>

namespace ventoral {

// Whatever shows the tray item: a StatusNotifierItem, or an XEmbed tray icon where there is no
// StatusNotifierItem host. The status bar controller drives it; it reports the user's clicks.
class TrayPresence : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The icon at the sizes the host may want (the same drawing, 22 and 44 pixels); empty for
    // no icon.
    virtual void setIcon(const std::vector<QImage>& sizes) = 0;
    // The text beside the icon ("" for none), and the widest it gets with the current settings.
    virtual void setLabel(const QString& label, const QString& guide) = 0;
    virtual void setToolTip(const QString& description) = 0;
    virtual void setMenuItems(const std::vector<StatusMenuItem>& items) = 0;
    // The item leaves the tray.
    virtual void remove() = 0;
    // Whether the host shows the label beside the icon (some show only the icon).
    virtual bool showsLabel() const = 0;

signals:
    // A left click: where, in native pixels, when the host said.
    void activated(std::optional<QPoint> nativePoint);
    void contextMenuRequested(QPoint nativePoint);
    // An item of a menu the host drew itself.
    void menuItemClicked(int id);
    // The host is about to show the menu it draws itself.
    void menuOpening();
};

} // namespace ventoral
