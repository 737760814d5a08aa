/*
 * Tracks whether the desktop wants dark or light. It asks the portal's Settings interface
 * asynchronously, listens for SettingChanged and watches the application's palette changes. Every
 * answer goes through apply, which stores the raw portal value, works out the scheme again and
 * emits changed or preferenceChanged only when something actually moved. The first question uses
 * ReadOne and falls back to Read. A change signal that arrives before the answer takes precedence
 * over that answer. Without a bus, the palette alone decides.
 */
#include "application/shell/DesktopColorScheme.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QEvent>

namespace ventoral {
namespace {

// The portal wraps its answer once (ReadOne) or twice (the older Read).
std::optional<uint> unwrap(QVariant value) {
    // The answer is unwrapped at most three times. For example,
    // QVariant(QDBusVariant(QDBusVariant(1))) from Read gives 1.
    for (int depth = 0; depth < 3 && value.canConvert<QDBusVariant>(); ++depth) {
        value = value.value<QDBusVariant>().variant();
    }
    bool ok = false;
    // A value that does not convert, such as a string, gives nullopt, which counts the same as no
    // answer.
    const uint scheme = value.toUInt(&ok);
    return ok ? std::optional(scheme) : std::nullopt;
}

} // namespace

bool DesktopColorScheme::darkFor(std::optional<uint> portalValue, bool paletteIsDark) {
    // An empty optional compares unequal to 1u and 2u, so it falls through to the palette.
    if (portalValue == 1u) {
        return true;
    }
    if (portalValue == 2u) {
        return false;
    }
    return paletteIsDark;
}

std::optional<bool> DesktopColorScheme::preferenceOf(std::optional<uint> portalValue) {
    // 0 and any other number give no preference.
    if (portalValue == 1u || portalValue == 2u) {
        return portalValue == 1u;
    }
    return std::nullopt;
}

std::optional<bool> DesktopColorScheme::preference() const {
    return preferenceOf(portalValue_);
}

DesktopColorScheme::DesktopColorScheme(QDBusConnection bus, std::function<bool()> paletteIsDark,
                                       QObject* parent)
    : QObject(parent), bus_(std::move(bus)), paletteIsDark_(std::move(paletteIsDark)) {
    // An empty palette function counts as light.
    dark_ = paletteIsDark_ && paletteIsDark_();
    if (QCoreApplication::instance()) {
        QCoreApplication::instance()->installEventFilter(this);
    }
    // Without a bus no answer can come, so the portal is marked as asked at once and the palette's
    // answer stands.
    if (!bus_.isConnected()) {
        asked_ = true;
        return;
    }
    // The signal is connected before the question is asked, so a change made during the call is
    // not lost.
    bus_.connect(QString::fromLatin1(portalService), QString::fromLatin1(portalPath),
                 QString::fromLatin1(settingsInterface), QStringLiteral("SettingChanged"), this,
                 SLOT(settingChanged(QDBusMessage)));
    ask("ReadOne");
}

void DesktopColorScheme::ask(const char* method) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        QString::fromLatin1(portalService), QString::fromLatin1(portalPath),
        QString::fromLatin1(settingsInterface), QString::fromLatin1(method));
    call << QString::fromLatin1(appearanceNamespace) << QString::fromLatin1(colorSchemeKey);
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    // Only ReadOne may fall back, so a Read that fails ends with no preference instead of asking
    // again.
    const bool newest = qstrcmp(method, "ReadOne") == 0;
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, newest](QDBusPendingCallWatcher* w) {
                // The watcher is deleted later because this code runs inside its own finished
                // signal.
                w->deleteLater();
                if (signalled_) {
                    asked_ = true; // a change already told the newer value
                    return;
                }
                const QDBusPendingReply<QDBusVariant> reply = *w;
                if (reply.isError()) {
                    // Portals before ReadOne (version 2) know only Read.
                    if (newest && reply.error().type() == QDBusError::UnknownMethod) {
                        ask("Read");
                        return;
                    }
                    // Any other error means no preference, and the palette decides.
                    apply(std::nullopt);
                    return;
                }
                apply(unwrap(QVariant::fromValue(reply.value())));
            });
}

void DesktopColorScheme::settingChanged(const QDBusMessage& signal) {
    const QList<QVariant> arguments = signal.arguments();
    if (arguments.size() == 3 && arguments[0].toString() == QLatin1String(appearanceNamespace) &&
        arguments[1].toString() == QLatin1String(colorSchemeKey)) {
        signalled_ = true;
        apply(unwrap(arguments[2]));
    }
}

bool DesktopColorScheme::eventFilter(QObject* watched, QEvent* event) {
    if (watched == QCoreApplication::instance() &&
        event->type() == QEvent::ApplicationPaletteChange) {
        // The stored portal value is applied again, so a palette change matters only when there is
        // no preference, and preferenceChanged stays quiet.
        apply(portalValue_);
    }
    return QObject::eventFilter(watched, event);
}

void DesktopColorScheme::apply(std::optional<uint> portalValue) {
    asked_ = true;
    // Compared before portalValue_ is overwritten; the scheme and the preference are checked
    // separately, so either signal can fire alone.
    const bool preferenceMoved = preference() != DesktopColorScheme::preferenceOf(portalValue);
    portalValue_ = portalValue;
    const bool dark = darkFor(portalValue, paletteIsDark_ && paletteIsDark_());
    if (dark != dark_) {
        dark_ = dark;
        emit changed(dark_);
    }
    if (preferenceMoved) {
        emit preferenceChanged();
    }
}

} // namespace ventoral
