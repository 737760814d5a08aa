#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

namespace ventoral {

// Light or dark as the desktop prefers it: the XDG desktop portal's
// org.freedesktop.appearance color-scheme (1 dark, 2 light), followed through SettingChanged;
// without a preference or a portal, the lightness of the desktop's own window colour.
class DesktopColorScheme : public QObject {
    Q_OBJECT
public:
    static constexpr const char* portalService = "org.freedesktop.portal.Desktop";
    static constexpr const char* portalPath = "/org/freedesktop/portal/desktop";
    static constexpr const char* settingsInterface = "org.freedesktop.portal.Settings";
    static constexpr const char* appearanceNamespace = "org.freedesktop.appearance";
    static constexpr const char* colorSchemeKey = "color-scheme";

    // `paletteIsDark` answers for a desktop without a preference.
    DesktopColorScheme(QDBusConnection bus, std::function<bool()> paletteIsDark,
                       QObject* parent = nullptr);
    bool isDark() const { return dark_; }
    // The desktop's stated preference; none where it states none.
    std::optional<bool> preference() const;
    static std::optional<bool> preferenceOf(std::optional<uint> portalValue);
    // Whether the portal has answered (with a preference or without one).
    bool hasAsked() const { return asked_; }

    // The scheme for a portal value: none or 0 (no preference) leaves it to the palette.
    static bool darkFor(std::optional<uint> portalValue, bool paletteIsDark);

signals:
    void changed(bool dark);
    // The stated preference changed, whether or not the scheme did.
    void preferenceChanged();

public slots:
    // The portal's SettingChanged(s namespace, s key, v value); QtDBus calls only public slots.
    void settingChanged(const QDBusMessage& signal);

protected:
    // The desktop's palette changed: without a portal preference, that decides.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ask(const char* method);
    void apply(std::optional<uint> portalValue);

    QDBusConnection bus_;
    std::function<bool()> paletteIsDark_;
    bool dark_ = false;
    bool asked_ = false;
    bool signalled_ = false; // a change came before the answer to the first question
    std::optional<uint> portalValue_;
};

} // namespace ventoral
