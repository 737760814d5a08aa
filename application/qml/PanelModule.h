#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

class QQmlEngine;

namespace ventoral {

class EngineAdapter;
class PanelTheme;
class PanelRules;

// Makes the panels' types and the engine, theme and rules singletons known to QML (import
// "Ventoral 1.0") and loads the symbol font. Call once, before the first view is loaded.
void registerPanelModule(EngineAdapter& engine, PanelTheme& theme, PanelRules& rules);

namespace PanelViews {
// The views that can be loaded by name: the snapshot tool's list.
QStringList names();
// The address of a named view, or an empty address for a name it does not know.
QUrl url(const QString& name);
} // namespace PanelViews

} // namespace ventoral
