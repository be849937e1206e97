// SPDX-License-Identifier: GPL-3.0-or-later
#include "DialogLayout.h"

#include <QFontMetricsF>
#include <QWidget>

namespace platform {

DialogUnits::DialogUnits(const QWidget* dialog)
{
    QFontMetricsF metrics(dialog->font());
    // Average width of the Latin letters, as dialog templates measure it.
    const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    m_baseX = metrics.horizontalAdvance(letters) / static_cast<qreal>(letters.size());
    m_baseY = metrics.height();
}

int DialogUnits::X(int units) const
{
    return static_cast<int>(units * m_baseX / 4.0 + 0.5);
}

int DialogUnits::Y(int units) const
{
    return static_cast<int>(units * m_baseY / 8.0 + 0.5);
}

QRect DialogUnits::Rect(int x, int y, int width, int height) const
{
    return QRect(X(x), Y(y), X(width), Y(height));
}

void SetDialogClientSize(QWidget* dialog, int widthUnits, int heightUnits)
{
    DialogUnits du(dialog);
    dialog->setFixedSize(du.X(widthUnits), du.Y(heightUnits));
}

}  // namespace platform
