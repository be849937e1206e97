// SPDX-License-Identifier: GPL-3.0-or-later
// A static picture drawn from an icon at paint time, so it is rendered for
// the pixel density of whichever screen the window is on.
#pragma once

#include <QIcon>
#include <QLabel>

class IconLabel : public QLabel {
    Q_OBJECT

public:
    explicit IconLabel(QWidget* parent);

    void SetIcon(const QIcon& icon, const QSize& size);
    const QIcon& Icon() const { return m_icon; }

    QSize sizeHint() const override { return m_iconSize; }
    QSize minimumSizeHint() const override { return m_iconSize; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QIcon m_icon;
    QSize m_iconSize;
};
