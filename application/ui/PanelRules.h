#pragma once

#include <QColor>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

namespace ventoral {

// The presenters as QML calls them: each answer is a map of what a view lays out or draws.
// Colours come resolved for the scheme passed in, so a binding that passes `Theme.dark`
// follows a change of scheme.
class PanelRules : public QObject {
    Q_OBJECT

public:
    explicit PanelRules(QObject* parent = nullptr) : QObject(parent) {}

    Q_INVOKABLE QVariantMap gauge(double temperature, double minTemp, double maxTemp, double size,
                                  bool dark) const;
    Q_INVOKABLE QVariantMap spin(double rpm, double minRPM, double maxRPM, bool windowActive) const;
    Q_INVOKABLE QVariantMap spinner(double rpm, double minRPM, double maxRPM, double size) const;
    Q_INVOKABLE QVariantMap slider(double value, double lower, double upper, double offeredWidth,
                                   bool dark) const;
    // How the knob follows a value changed from outside; the layout depends on the value, so
    // this stays apart from it.
    Q_INVOKABLE QVariantMap sliderSpring() const;
    Q_INVOKABLE double sliderValueAt(double pointerX, double offeredWidth, double lower,
                                     double upper) const;
    Q_INVOKABLE double knobScale(bool dragging, bool hovered) const;
    // A focused slider's value after `key`; undefined for a key that moves nothing.
    Q_INVOKABLE QVariant sliderKeyValue(double value, double lower, double upper, int key) const;
    Q_INVOKABLE QVariantList infoBarCards(const QVariantMap& state, bool dark) const;
    Q_INVOKABLE QVariantMap flow(const QVariantMap& state, double sourceCardWidth,
                                 double branchCardWidth, double offeredWidth, double topPadding,
                                 bool dark) const;
    Q_INVOKABLE QVariantMap chart(const QVariantList& points, double plotWidth, bool dark,
                                  bool measured = true) const;
    Q_INVOKABLE QVariantMap detailRows(bool showDividers) const;
    Q_INVOKABLE QVariantMap detailRow(const QVariantMap& row, const QVariant& copiedId,
                                      bool hovered, bool dark) const;
    Q_INVOKABLE QVariantMap preview(bool isDarkBackground) const;
    Q_INVOKABLE QVariantMap previewStatusItem(const QVariantMap& settings, bool hasTrioImage,
                                              const QString& labelText) const;
    Q_INVOKABLE QVariantMap appsList(bool compact) const;
    Q_INVOKABLE bool appsDividerFollows(int index, int count, bool compact) const;
    Q_INVOKABLE QVariantMap backRow(bool hovered, bool dark) const;
    Q_INVOKABLE QVariantMap actionGlyph(bool hovered, bool dark) const;
    Q_INVOKABLE bool isActivationKey(int key) const;
    // A menu's chrome, and one item's colours.
    Q_INVOKABLE QVariantMap menu(bool dark) const;
    Q_INVOKABLE QVariantMap menuItem(bool destructive, bool highlighted, bool enabled,
                                     bool dark) const;
    Q_INVOKABLE QVariantMap settingsIcon(double size) const;
    Q_INVOKABLE QVariantMap pictureCaption(bool selected, double previewWidth, bool dark) const;
    Q_INVOKABLE QVariantMap selectionRing(bool selected, double cornerRadius, bool dark) const;
    // The settings chrome's sizes and colours.
    Q_INVOKABLE QVariantMap settingsChrome(bool dark) const;
};

} // namespace ventoral
