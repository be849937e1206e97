// SPDX-License-Identifier: GPL-3.0-or-later
// Lays controls out from dialog-template units, converted with the dialog
// font's metrics so the window keeps its designed proportions at any scale.
#pragma once

#include <QRect>

class QWidget;

namespace platform {

class DialogUnits {
public:
    explicit DialogUnits(const QWidget* dialog);
    int X(int units) const;
    int Y(int units) const;
    QRect Rect(int x, int y, int width, int height) const;

private:
    double m_baseX;
    double m_baseY;
};

// Sizes the dialog's client area and fixes it, as a dialog template does.
void SetDialogClientSize(QWidget* dialog, int widthUnits, int heightUnits);

}  // namespace platform
