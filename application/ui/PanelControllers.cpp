/*
 * QObject wrappers that give the QML views state of their own. SpinPhase accumulates a glyph's
 * rotation angle and signals only when it moves. CopiedRows forwards clicks to a CopiedRowTracker,
 * puts the tracker's text on the clipboard, and hands the tracker a Qt single-shot timer for its
 * delayed actions so the "Copied" state can change later.
 */
#include "application/ui/PanelControllers.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <cmath>

namespace ventoral {

double SpinPhase::advance(double seconds, double degreesPerSecond) {
    const double before = phase_.angleDegrees;
    phase_.advance(seconds, degreesPerSecond);
    // Emits only when the angle actually moved, so calls that leave it unchanged cause no
    // rebinding in the view.
    if (phase_.angleDegrees != before) {
        emit angleChanged();
    }
    return phase_.angleDegrees;
}

CopiedRows::CopiedRows(QObject* parent)
    : QObject(parent), tracker_([this](double seconds, std::function<void()> action) {
          // The tracker schedules its delayed action through this callback; seconds are rounded to
          // whole milliseconds, e.g. 1.5 becomes 1500, and the timer is bound to this object so it
          // is dropped with it.
          QTimer::singleShot(static_cast<int>(std::lround(seconds * 1000)), this,
                             [this, action = std::move(action)] {
                                 action();
                                 // Signals after the tracker's action so views re-read copiedId
                                 // once it has run.
                                 emit copiedIdChanged();
                             });
      }) {}

QVariant CopiedRows::copiedId() const {
    const auto& id = tracker_.copiedId();
    return id ? QVariant(QString::fromStdString(*id)) : QVariant();
}

void CopiedRows::click(const QVariantMap& row) {
    const auto text = [&row](const char* key) {
        return row.value(QString::fromLatin1(key)).toString().toStdString();
    };
    // An unknown or empty valueTint falls back to primary, as PanelRules::detailRow does for the
    // same map.
    const BatteryTintRole tint =
        batteryTintRoleFromRaw(text("valueTint")).value_or(BatteryTintRole::primary);
    const std::string copied = tracker_.click({text("id"), text("label"), text("value"), tint});
    if (QClipboard* clipboard = QGuiApplication::clipboard()) {
        const QString content = QString::fromStdString(copied);
        clipboard->clear();
        clipboard->setText(content, QClipboard::Clipboard);
        // Only platforms with a primary selection also get it set; elsewhere just the regular
        // clipboard holds the text.
        if (clipboard->supportsSelection()) {
            clipboard->setText(content, QClipboard::Selection);
        }
    }
    // Emitted after every click so the clicked row can show its copied state at once.
    emit copiedIdChanged();
}

} // namespace ventoral
