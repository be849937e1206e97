// SPDX-License-Identifier: GPL-3.0-or-later
#include "Artwork.h"

#include <QFile>
#include <QIconEngine>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

#include <memory>

namespace artwork {

namespace {

QByteArray ReadSvg(const QString& resource, const QColor& textColor)
{
    QFile file(resource);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray svg = file.readAll();
    // The theme's text colour keeps the lettering readable on dark button faces.
    svg.replace("currentColor", textColor.name(QColor::HexRgb).toLatin1());
    return svg;
}

class SvgIconEngine : public QIconEngine {
public:
    explicit SvgIconEngine(const QByteArray& svg) : m_renderer(std::make_shared<QSvgRenderer>(svg)) {}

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

QSize SvgDefaultSize(const QString& resource)
{
    QSvgRenderer renderer(ReadSvg(resource, QColor(Qt::black)));
    return renderer.isValid() ? renderer.defaultSize() : QSize();
}

}  // namespace artwork
