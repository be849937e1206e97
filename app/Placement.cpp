// SPDX-License-Identifier: GPL-3.0-or-later
#include "Placement.h"

#include "Profile.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace {
void PutWord(QByteArray& out, std::int32_t v)
{
    auto u = static_cast<std::uint32_t>(v);
    for (int i = 0; i < 4; ++i)
        out.append(static_cast<char>((u >> (8 * i)) & 0xFF));
}

std::int32_t GetWord(const QByteArray& in, int index)
{
    std::uint32_t u = 0;
    for (int i = 0; i < 4; ++i)
        u |= static_cast<std::uint32_t>(static_cast<unsigned char>(in[index * 4 + i])) << (8 * i);
    return static_cast<std::int32_t>(u);
}
}  // namespace

QByteArray EncodePlacement(const WindowPlacement& p)
{
    QByteArray out;
    PutWord(out, p.length);
    PutWord(out, p.flags);
    PutWord(out, p.showCmd);
    PutWord(out, p.minPosition.x());
    PutWord(out, p.minPosition.y());
    PutWord(out, p.maxPosition.x());
    PutWord(out, p.maxPosition.y());
    PutWord(out, p.normalPosition.left());
    PutWord(out, p.normalPosition.top());
    PutWord(out, p.normalPosition.left() + p.normalPosition.width());
    PutWord(out, p.normalPosition.top() + p.normalPosition.height());
    return out;
}

bool DecodePlacement(const QByteArray& bytes, WindowPlacement& p)
{
    if (bytes.size() != kPlacementLength || GetWord(bytes, 0) != kPlacementLength)
        return false;
    p.length = GetWord(bytes, 0);
    p.flags = GetWord(bytes, 1);
    p.showCmd = GetWord(bytes, 2);
    p.minPosition = QPoint(GetWord(bytes, 3), GetWord(bytes, 4));
    p.maxPosition = QPoint(GetWord(bytes, 5), GetWord(bytes, 6));
    // The profile is a file the user can edit: coordinates no screen could
    // have are refused rather than overflowing on the way to a rectangle.
    constexpr std::int64_t kFar = 1 << 24;
    std::int64_t left = GetWord(bytes, 7), top = GetWord(bytes, 8);
    std::int64_t right = GetWord(bytes, 9), bottom = GetWord(bytes, 10);
    for (std::int64_t v : {left, top, right, bottom}) {
        if (v < -kFar || v > kFar)
            return false;
    }
    p.normalPosition = QRect(static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left),
        static_cast<int>(bottom - top));
    return true;
}

bool ReadPlacement(WindowPlacement& placement)
{
    return DecodePlacement(platform::GetProfileBinary("Stavemere", "WP"), placement);
}

void WritePlacement(const WindowPlacement& placement)
{
    platform::WriteProfileBinary("Stavemere", "WP", EncodePlacement(placement));
}

bool WindowPositionsKnown()
{
    // "wayland", "wayland-egl" and the like.
    return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

WindowPlacement CapturePlacement(const QWidget* window)
{
    WindowPlacement p;
    if (window->isMinimized())
        p.showCmd = kShowMinimized;
    else if (window->isMaximized())
        p.showCmd = kShowMaximized;
    else
        p.showCmd = kShowNormal;
    QRect frame = window->frameGeometry();
    if (p.showCmd != kShowNormal && window->normalGeometry().isValid()) {
        // Minimised or maximised: the normal place is kept as the client area,
        // so the frame's margins are added back.
        QRect client = window->geometry();
        frame = window->normalGeometry().adjusted(frame.left() - client.left(), frame.top() - client.top(),
            frame.right() - client.right(), frame.bottom() - client.bottom());
    }
    p.normalPosition = frame;
    return p;
}

namespace {
bool TitleBarOnAScreen(const QRect& frame)
{
    constexpr int kGrip = 32;  // enough of the title bar to take hold of
    QRect titleBar(frame.left(), frame.top(), frame.width(), kGrip);
    for (const QScreen* screen : QGuiApplication::screens()) {
        QRect visible = titleBar.intersected(screen->availableGeometry());
        if (visible.width() >= kGrip && visible.height() > 0)
            return true;
    }
    return false;
}
}  // namespace

void StorePlacement(const QWidget* window)
{
    WindowPlacement placement = CapturePlacement(window);
    if (!WindowPositionsKnown()) {
        // A Wayland client is never told where its window is, and what it
        // reads is made up: storing it would lose where the window last was
        // in another session.
        WindowPlacement stored;
        if (!ReadPlacement(stored))
            return;
        stored.normalPosition.setSize(placement.normalPosition.size());
        placement = stored;
    }
    WritePlacement(placement);
}

bool ApplyPlacement(QWidget* window, WindowPlacement placement)
{
    placement.showCmd = kShowNormal;
    const QRect& normal = placement.normalPosition;
    if (!WindowPositionsKnown() || normal.width() <= 0 || normal.height() <= 0 || !TitleBarOnAScreen(normal))
        return false;
    // move() places the outer frame, which is what was stored.
    window->move(normal.topLeft());
    return true;
}
