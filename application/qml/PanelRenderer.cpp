/*
 * Builds a view from a resource address or from QML text with the engine given at construction,
 * then draws it once in a window of its own and grabs that window as an image. render and
 * renderText only make the component, and draw does the rest: it waits for the component to load,
 * creates the item, picks its size, shows the window, lets it swap two frames and grabs the
 * result. Failures come back as a null image with the reason in the error string.
 */
#include "application/qml/PanelRenderer.h"

#include <QEventLoop>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <cmath>
#include <memory>

namespace ventoral {

QImage PanelRenderer::render(const QUrl& source, QSizeF size, const QColor& background,
                             QString& error, const QVariantMap& properties) {
    QQmlComponent component(&engine_, source);
    return draw(component, size, background, error, properties);
}

QImage PanelRenderer::renderText(const QByteArray& qml, QSizeF size, const QColor& background,
                                 QString& error) {
    // The component gets no address here; setData below supplies both the text and the address
    // that its relative names resolve from.
    QQmlComponent component(&engine_);
    // Placed among the views, so that the text can name them.
    component.setData(qml, QUrl(QStringLiteral("qrc:/ventoral/views/Rendered.qml")));
    return draw(component, size, background, error);
}

QImage PanelRenderer::draw(QQmlComponent& component, QSizeF size, const QColor& background,
                           QString& error, const QVariantMap& properties) {
    // A source that loads asynchronously leaves the component Loading; the local loop runs until
    // statusChanged, after which it is Ready or Error.
    if (component.isLoading()) {
        QEventLoop wait;
        QObject::connect(&component, &QQmlComponent::statusChanged, &wait, &QEventLoop::quit);
        wait.exec();
    }
    // The unique_ptr owns the created object, so the object is deleted on every return path; the
    // initial properties are set before the object completes.
    std::unique_ptr<QObject> object(
        component.isReady() ? component.createWithInitialProperties(properties) : nullptr);
    auto* item = qobject_cast<QQuickItem*>(object.get());
    // A failed component reports its own error string; a component that creates a non-item root
    // object gets the fixed message.
    if (!item) {
        error = component.isError() ? component.errorString()
                                    : QStringLiteral("the view is not an item");
        return {};
    }
    // For example, size (0, 0) with an implicit size of 120 by 40 draws at 120 by 40.
    if (size.isEmpty()) {
        size = QSizeF(item->implicitWidth(), item->implicitHeight());
    }
    // The negated test also rejects NaN, since every comparison with NaN is false; an implicit
    // width of 0.5 fails too.
    if (!(size.width() >= 1 && size.height() >= 1)) {
        error = QStringLiteral("the view has no size");
        return {};
    }
    QQuickWindow window;
    window.setColor(background);
    item->setParentItem(window.contentItem());
    item->setSize(size);
    // The window size rounds up, so 120.3 becomes 121 and the item fits wholly inside it.
    window.resize(static_cast<int>(std::ceil(size.width())),
                  static_cast<int>(std::ceil(size.height())));
    window.show();
    // Two frames: the first settles layouts that depend on sizes.
    QEventLoop loop;
    int frames = 0;
    QObject::connect(&window, &QQuickWindow::frameSwapped, &loop, [&] {
        if (++frames >= 2) {
            loop.quit();
        } else {
            window.update();
        }
    });
    // If no frame is ever swapped, this ten-second timer still ends the loop and the grab is tried
    // anyway.
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    window.update();
    loop.exec();
    QImage image = window.grabWindow();
    // The window is declared after object and so is destroyed first; the item is taken off its
    // content item before that happens.
    item->setParentItem(nullptr);
    if (image.isNull()) {
        error = QStringLiteral("nothing was drawn");
    }
    return image;
}

} // namespace ventoral
