// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's remembered placement: a 44-byte record of little-endian
// 32-bit words (length, flags, show command, minimised x/y, maximised x/y,
// normal left/top/right/bottom), stored as profile entry "WP". Positions are
// those of the window's outer frame, title bar included.
#pragma once

#include <QByteArray>
#include <QRect>

#include <cstdint>

class QWidget;

inline constexpr int kPlacementLength = 44;

struct WindowPlacement {
    std::int32_t length = kPlacementLength;
    std::int32_t flags = 0;
    std::int32_t showCmd = 1;
    QPoint minPosition{-1, -1};
    QPoint maxPosition{-1, -1};
    QRect normalPosition;  // stored as left, top, right, bottom (right and bottom exclusive)
};

inline constexpr int kShowNormal = 1;
inline constexpr int kShowMinimized = 2;
inline constexpr int kShowMaximized = 3;

QByteArray EncodePlacement(const WindowPlacement& placement);
// False for a value of any other size, or whose own length word is not 44.
bool DecodePlacement(const QByteArray& bytes, WindowPlacement& placement);

bool ReadPlacement(WindowPlacement& placement);
void WritePlacement(const WindowPlacement& placement);

// Whether the window system tells a program where its windows are and lets
// it place them; Wayland does neither.
bool WindowPositionsKnown();

WindowPlacement CapturePlacement(const QWidget* window);
// Stores the placement of a window that ends. Where positions are not known
// the stored position is kept and only the window's size is taken; with
// nothing stored there is no position to keep, and nothing is written.
void StorePlacement(const QWidget* window);
// Moves the window to the stored normal position (the show command is forced
// to normal). A position whose title bar is on no screen any more (a monitor
// since removed) is not applied, so the window cannot open out of reach, and
// nor is any where positions are not known. True when the window was moved.
bool ApplyPlacement(QWidget* window, WindowPlacement placement);
