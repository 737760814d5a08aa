#pragma once

#include <QColor>
#include <QImage>
#include <QQuickPaintedItem>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <functional>
#include <optional>
#include <string>

namespace ventoral {

// A symbol by its name, drawn from the icon font or the project's own drawings, centred in the
// item. An unknown name draws nothing and says so once in the log.
class SymbolIcon : public QQuickPaintedItem {
    Q_OBJECT
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY changed)
    Q_PROPERTY(double pointSize READ pointSize WRITE setPointSize NOTIFY changed)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY changed)
public:
    explicit SymbolIcon(QQuickItem* parent = nullptr);
    void paint(QPainter* painter) override;
    QString name() const { return name_; }
    void setName(const QString& name);
    double pointSize() const { return pointSize_; }
    void setPointSize(double size);
    QColor color() const { return color_; }
    void setColor(const QColor& color);
    // How many pixels a symbol of `pointSize` takes, for layouts.
    static double sideFor(double pointSize) { return pointSize * 1.25; }
signals:
    void changed();

private:
    QString name_;
    double pointSize_ = 13;
    QColor color_ = Qt::black;
};

// The thermal gauge's dial: the track and the value arc with its angular gradient.
class GaugeDial : public QQuickPaintedItem {
    Q_OBJECT
    Q_PROPERTY(double temperature MEMBER temperature_ NOTIFY changed)
    Q_PROPERTY(double fraction MEMBER fraction_ NOTIFY changed)
    Q_PROPERTY(bool dark MEMBER dark_ NOTIFY changed)
public:
    explicit GaugeDial(QQuickItem* parent = nullptr);
    void paint(QPainter* painter) override;
signals:
    void changed();

private:
    double temperature_ = 0;
    double fraction_ = 0;
    bool dark_ = false;
};

// The flow diagram's ribbons, cut out under the cards.
class FlowRibbons : public QQuickPaintedItem {
    Q_OBJECT
    Q_PROPERTY(QVariantMap state MEMBER state_ NOTIFY changed)
    Q_PROPERTY(double sourceCardWidth MEMBER sourceCardWidth_ NOTIFY changed)
    Q_PROPERTY(double branchCardWidth MEMBER branchCardWidth_ NOTIFY changed)
    Q_PROPERTY(double topPadding MEMBER topPadding_ NOTIFY changed)
    Q_PROPERTY(bool dark MEMBER dark_ NOTIFY changed)
public:
    explicit FlowRibbons(QQuickItem* parent = nullptr);
    void paint(QPainter* painter) override;
signals:
    void changed();

private:
    QVariantMap state_;
    double sourceCardWidth_ = 64;
    double branchCardWidth_ = 98;
    double topPadding_ = 2;
    bool dark_ = false;
};

// The history chart's plot: background, grid, and the two series.
class HistoryPlot : public QQuickPaintedItem {
    Q_OBJECT
    Q_PROPERTY(QVariantList points MEMBER points_ NOTIFY changed)
    Q_PROPERTY(bool dark MEMBER dark_ NOTIFY changed)
public:
    explicit HistoryPlot(QQuickItem* parent = nullptr);
    void paint(QPainter* painter) override;
signals:
    void changed();

private:
    QVariantList points_;
    bool dark_ = false;
};

// A soft round shadow, as a blur would draw it, for the slider's knob.
class SoftShadow : public QQuickPaintedItem {
    Q_OBJECT
    Q_PROPERTY(double radius MEMBER radius_ NOTIFY changed)
    Q_PROPERTY(QColor color MEMBER color_ NOTIFY changed)
public:
    explicit SoftShadow(QQuickItem* parent = nullptr);
    void paint(QPainter* painter) override;
signals:
    void changed();

private:
    double radius_ = 3;
    QColor color_ = QColor(0, 0, 0, 56);
};

// The curve editor's plot: plate, grid, the area under the curve, the curve and the current
// reading, in the item's own coordinates (the handles are items above it).
class CurvePlot : public QQuickPaintedItem {
    Q_OBJECT
    Q_PROPERTY(QVariantList curve MEMBER curve_ NOTIFY changed)
    Q_PROPERTY(double readingX MEMBER readingX_ NOTIFY changed)
    Q_PROPERTY(double readingY MEMBER readingY_ NOTIFY changed)
    Q_PROPERTY(bool showsReading MEMBER showsReading_ NOTIFY changed)
    Q_PROPERTY(bool dark MEMBER dark_ NOTIFY changed)
    // How far the item reaches beyond the plot on each side.
    Q_PROPERTY(double margin MEMBER margin_ NOTIFY changed)
public:
    explicit CurvePlot(QQuickItem* parent = nullptr);
    void paint(QPainter* painter) override;
signals:
    void changed();

private:
    QVariantList curve_;
    double readingX_ = 0;
    double readingY_ = 0;
    bool showsReading_ = true;
    bool dark_ = false;
    double margin_ = 0;
};

// A rounded plate filled with a gradient from its top-leading to its bottom-trailing corner (or
// top to bottom), with an inner border.
class GradientPlate : public QQuickPaintedItem {
    Q_OBJECT
    Q_PROPERTY(double radius MEMBER radius_ NOTIFY changed)
    Q_PROPERTY(QColor startColor MEMBER startColor_ NOTIFY changed)
    Q_PROPERTY(QColor endColor MEMBER endColor_ NOTIFY changed)
    Q_PROPERTY(bool diagonal MEMBER diagonal_ NOTIFY changed)
    Q_PROPERTY(QColor borderColor MEMBER borderColor_ NOTIFY changed)
    Q_PROPERTY(double borderWidth MEMBER borderWidth_ NOTIFY changed)
public:
    explicit GradientPlate(QQuickItem* parent = nullptr);
    void paint(QPainter* painter) override;
signals:
    void changed();

private:
    double radius_ = 0;
    QColor startColor_;
    QColor endColor_;
    bool diagonal_ = true;
    QColor borderColor_ = Qt::transparent;
    double borderWidth_ = 0;
};

// An image drawn scaled with high-quality interpolation (the Trio icon).
class ImageItem : public QQuickPaintedItem {
    Q_OBJECT
    Q_PROPERTY(QImage image MEMBER image_ NOTIFY changed)
    Q_PROPERTY(bool hasImage READ hasImage NOTIFY changed)
public:
    explicit ImageItem(QQuickItem* parent = nullptr);
    void paint(QPainter* painter) override;
    bool hasImage() const { return !image_.isNull(); }
signals:
    void changed();

private:
    QImage image_;
};

// An application's icon: its desktop entry's Icon from the icon theme (or an image file), a
// generic application icon when it has none.
class AppIcon : public QQuickPaintedItem {
    Q_OBJECT
    Q_PROPERTY(QString bundlePath MEMBER bundlePath_ NOTIFY changed)
    Q_PROPERTY(QColor fallbackColor MEMBER fallbackColor_ NOTIFY changed)
public:
    // Finds the Icon of the desktop entry of an application's bundle.
    using Lookup = std::function<std::optional<std::string>(const std::string& bundle)>;
    static void setLookup(Lookup lookup);

    explicit AppIcon(QQuickItem* parent = nullptr);
    void paint(QPainter* painter) override;
signals:
    void changed();

private:
    void resolve();
    QString bundlePath_;
    QColor fallbackColor_ = QColor(128, 128, 128);
    QImage image_; // none: the generic glyph
};

} // namespace ventoral
