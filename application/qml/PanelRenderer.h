#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QSizeF>
#include <QString>
#include <QUrl>
#include <QVariantMap>

class QQmlComponent;
class QQmlEngine;

namespace ventoral {

// Draws a view once to an image in a window of its own, offscreen where the platform is. Views
// load from their resource address, or from QML text that may use the views by name.
class PanelRenderer {
public:
    explicit PanelRenderer(QQmlEngine& engine) : engine_(engine) {}

    // `size` empty: the view's own implicit size. A null image when it cannot be drawn, with
    // the reason in `error`. `properties` are the view's initial values.
    QImage render(const QUrl& source, QSizeF size, const QColor& background, QString& error,
                  const QVariantMap& properties = {});
    QImage renderText(const QByteArray& qml, QSizeF size, const QColor& background, QString& error);

private:
    QImage draw(QQmlComponent& component, QSizeF size, const QColor& background, QString& error,
                const QVariantMap& properties = {});
    QQmlEngine& engine_;
};

} // namespace ventoral
