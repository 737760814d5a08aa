#pragma once

#include "application/ui/Palette.h"

#include <QColor>
#include <QObject>
#include <QPainter>
#include <QPointF>
#include <QString>

// What the panels' painted items share.
namespace ventoral::PanelItemSupport {

inline ColorScheme schemeOf(bool dark) {
    return dark ? ColorScheme::dark : ColorScheme::light;
}

// Each item repaints on any change of its properties.
template <typename Item> void repaintOnChange(Item* item) {
    QObject::connect(item, &Item::changed, item, [item] { item->update(); });
}

// A symbol by its name, `pointSize` tall, centred on `centre`: from the icon font's own file,
// or the project's drawings.
void drawSymbolNamed(QPainter& painter, const QString& name, double pointSize, QPointF centre,
                     const QColor& color);

} // namespace ventoral::PanelItemSupport
