// SPDX-License-Identifier: GPL-3.0-or-later
#include "IconLabel.h"

#include <QPainter>

IconLabel::IconLabel(QWidget* parent) : QLabel(parent)
{
}

void IconLabel::SetIcon(const QIcon& icon, const QSize& size)
{
    m_icon = icon;
    m_iconSize = size;
    // A picture keeps its own size, as an icon control does.
    resize(size);
    update();
}

void IconLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    m_icon.paint(&painter, rect(), Qt::AlignCenter, isEnabled() ? QIcon::Normal : QIcon::Disabled);
}
