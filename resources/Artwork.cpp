// SPDX-License-Identifier: GPL-3.0-or-later
#include "Artwork.h"

#include <QFile>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

#include <algorithm>
#include <memory>

namespace artwork {

namespace {

// A button face's lettering in the SVG is one outlined path filled with
// currentColor, which only spells the English text.
QByteArray WithoutLettering(QByteArray svg)
{
    const qsizetype fill = svg.indexOf("fill=\"currentColor\"");
    const qsizetype start = fill < 0 ? -1 : svg.lastIndexOf("<path", fill);
    const qsizetype end = start < 0 ? -1 : svg.indexOf("/>", fill);
    if (end >= 0)
        svg.remove(start, end + 2 - start);
    return svg;
}

enum class SvgLettering { Kept, Removed };

QByteArray ReadSvg(const QString& resource, const QColor& textColor, SvgLettering lettering = SvgLettering::Kept)
{
    QFile file(resource);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray svg = file.readAll();
    if (lettering == SvgLettering::Removed)
        svg = WithoutLettering(std::move(svg));
    // The theme's text colour keeps the lettering readable on dark button faces.
    svg.replace("currentColor", textColor.name(QColor::HexRgb).toLatin1());
    return svg;
}

// Where the faces' lettering goes, in the SVG's units: right of the picture.
constexpr qreal kLetteringLeft = 40;
constexpr qreal kLetteringRight = 227;
constexpr qreal kLetteringPixels = 14;  // at the face's own height

class SvgIconEngine : public QIconEngine {
public:
    explicit SvgIconEngine(const QByteArray& svg, QString lettering = {}, QColor textColor = {})
        : m_renderer(std::make_shared<QSvgRenderer>(svg)), m_lettering(std::move(lettering)),
          m_textColor(std::move(textColor))
    {
    }

    bool IsValid() const { return m_renderer->isValid(); }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override
    {
        QSize fitted = m_renderer->defaultSize().scaled(rect.size(), Qt::KeepAspectRatio);
        QRectF target(rect.x() + (rect.width() - fitted.width()) / 2.0,
            rect.y() + (rect.height() - fitted.height()) / 2.0, fitted.width(), fitted.height());
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        if (mode == QIcon::Disabled)
            painter->setOpacity(0.45);
        m_renderer->render(painter, target);
        if (!m_lettering.isEmpty())
            PaintLettering(painter, target);
        painter->restore();
    }

    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override
    {
        return m_renderer->defaultSize().scaled(size, Qt::KeepAspectRatio);
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return Render(size, mode, state, 1.0);
    }

    // size is in device pixels here: drawing straight at it is what keeps the
    // picture sharp instead of scaling up a small rendering.
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        return Render(size, mode, state, scale);
    }

    QString key() const override { return QStringLiteral("StavemereSvg"); }

    // The icon framework owns what clone() returns.
    QIconEngine* clone() const override { return new SvgIconEngine(*this); }

    bool isNull() override { return !IsValid(); }

private:
    // Drawn in the application's bold font, as large as the English lettering
    // and smaller where a longer text needs it.
    void PaintLettering(QPainter* painter, const QRectF& target) const
    {
        const QSizeF units = m_renderer->defaultSize();
        if (units.isEmpty())
            return;
        const qreal scale = target.width() / units.width();
        const QRectF area(target.x() + kLetteringLeft * scale, target.y(),
            (std::min(kLetteringRight, units.width()) - kLetteringLeft) * scale, target.height());
        QFont font = QGuiApplication::font();
        font.setBold(true);
        qreal pixels = kLetteringPixels * scale;
        font.setPixelSize(std::max(1, qRound(pixels)));
        while (pixels > 6 * scale && QFontMetricsF(font).horizontalAdvance(m_lettering) > area.width()) {
            pixels -= 0.5 * scale;
            font.setPixelSize(std::max(1, qRound(pixels)));
        }
        painter->setFont(font);
        painter->setPen(m_textColor);
        const QString shown = QFontMetricsF(font).elidedText(m_lettering, Qt::ElideRight, area.width());
        painter->drawText(area, Qt::AlignLeft | Qt::AlignVCenter, shown);
    }

    QPixmap Render(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale)
    {
        QSize pixels = m_renderer->defaultSize().scaled(size, Qt::KeepAspectRatio);
        if (pixels.isEmpty())
            return {};
        QPixmap pixmap(pixels);
        pixmap.fill(Qt::transparent);
        {
            QPainter painter(&pixmap);
            paint(&painter, QRect(QPoint(0, 0), pixels), mode, state);
        }
        pixmap.setDevicePixelRatio(scale > 0 ? scale : 1.0);
        return pixmap;
    }

    // Shared between clones: rendering does not change it.
    std::shared_ptr<QSvgRenderer> m_renderer;
    QString m_lettering;
    QColor m_textColor;
};

}  // namespace

QIcon SvgIcon(const QString& resource, const QColor& textColor)
{
    auto engine = std::make_unique<SvgIconEngine>(ReadSvg(resource, textColor));
    if (!engine->IsValid())
        return {};
    // QIcon takes ownership of its engine.
    return QIcon(engine.release());
}

QIcon ButtonFace(const QString& resource, const QColor& textColor, const QString& lettering)
{
    if (lettering.isEmpty())
        return SvgIcon(resource, textColor);
    auto engine =
        std::make_unique<SvgIconEngine>(ReadSvg(resource, textColor, SvgLettering::Removed), lettering, textColor);
    if (!engine->IsValid())
        return {};
    return QIcon(engine.release());
}

QSize SvgDefaultSize(const QString& resource)
{
    QSvgRenderer renderer(ReadSvg(resource, QColor(Qt::black)));
    return renderer.isValid() ? renderer.defaultSize() : QSize();
}

}  // namespace artwork
