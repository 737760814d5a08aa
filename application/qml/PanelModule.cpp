#include "application/qml/PanelModule.h"

#include "application/qml/PanelItems.h"
#include "application/ui/EngineAdapter.h"
#include "application/ui/PanelControllers.h"
#include "application/ui/PanelRules.h"
#include "application/ui/PanelTheme.h"
#include "application/ui/SymbolTable.h"

#include <QFontDatabase>
#include <QQmlEngine>
#include <map>

namespace ventoral {
namespace {

// View name → its file among the panels' resources.
const std::map<QString, QString>& views() {
    static const std::map<QString, QString> table{
        {QStringLiteral("gallery"), QStringLiteral("GalleryView.qml")},
    };
    return table;
}

} // namespace

void registerPanelModule(EngineAdapter& engine, PanelTheme& theme, PanelRules& rules) {
    if (QFontDatabase::addApplicationFont(QString::fromLatin1(SymbolTable::iconFontPath)) < 0) {
        qWarning("the symbol font %s could not be loaded: symbols will be missing",
                 SymbolTable::iconFontPath);
    }
    const char* uri = "Ventoral";
    qmlRegisterSingletonInstance(uri, 1, 0, "Engine", &engine);
    qmlRegisterSingletonInstance(uri, 1, 0, "Theme", &theme);
    qmlRegisterSingletonInstance(uri, 1, 0, "Rules", &rules);
    qmlRegisterType<SymbolIcon>(uri, 1, 0, "SymbolIcon");
    qmlRegisterType<GaugeDial>(uri, 1, 0, "GaugeDial");
    qmlRegisterType<FlowRibbons>(uri, 1, 0, "FlowRibbons");
    qmlRegisterType<HistoryPlot>(uri, 1, 0, "HistoryPlot");
    qmlRegisterType<SoftShadow>(uri, 1, 0, "SoftShadow");
    qmlRegisterType<ImageItem>(uri, 1, 0, "ImageItem");
    qmlRegisterType<GradientPlate>(uri, 1, 0, "GradientPlate");
    qmlRegisterType<AppIcon>(uri, 1, 0, "AppIcon");
    qmlRegisterType<SpinPhase>(uri, 1, 0, "SpinPhase");
    qmlRegisterType<CopiedRows>(uri, 1, 0, "CopiedRows");
}

namespace PanelViews {

QStringList names() {
    QStringList list;
    for (const auto& [name, file] : views()) {
        list << name;
    }
    return list;
}

QUrl url(const QString& name) {
    auto it = views().find(name);
    return it == views().end() ? QUrl() : QUrl(QStringLiteral("qrc:/ventoral/views/") + it->second);
}

} // namespace PanelViews
} // namespace ventoral
