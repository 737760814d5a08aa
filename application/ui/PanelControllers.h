#pragma once

#include "application/ui/DetailRowsPresenter.h"
#include "application/ui/SpinPresenter.h"

#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantMap>

namespace ventoral {

// One spinning glyph's phase, kept as the view's own state.
class SpinPhase : public QObject {
    Q_OBJECT
    Q_PROPERTY(double angleDegrees READ angleDegrees NOTIFY angleChanged)
public:
    explicit SpinPhase(QObject* parent = nullptr) : QObject(parent) {}
    double angleDegrees() const { return phase_.angleDegrees; }
    // Advances to `seconds` (any steady clock) at `degreesPerSecond`; 0 while paused.
    Q_INVOKABLE double advance(double seconds, double degreesPerSecond);
signals:
    void angleChanged();

private:
    SpinPhaseAccumulator phase_;
};

// The copy rows' "Copied" state: a click puts "label: value" on the clipboard (and, on X11, the
// selection) and shows "Copied" on that row for a moment.
class CopiedRows : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariant copiedId READ copiedId NOTIFY copiedIdChanged)
public:
    explicit CopiedRows(QObject* parent = nullptr);
    QVariant copiedId() const;
    // `row` as the views hold it: id, label, value, valueTint.
    Q_INVOKABLE void click(const QVariantMap& row);
signals:
    void copiedIdChanged();

private:
    CopiedRowTracker tracker_;
};

} // namespace ventoral
