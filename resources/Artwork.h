// SPDX-License-Identifier: GPL-3.0-or-later
// The program's pictures, drawn as SVG and compiled in, and the icons that
// draw them at whatever size and pixel density a screen asks for.
#pragma once

#include <QColor>
#include <QIcon>
#include <QString>

namespace artwork {

inline constexpr const char* kApplicationIcon = ":/icons/stavemere.svg";
// The tip's archive where the icon theme has no picture for archives of its own.
inline constexpr const char* kTipIcon = ":/icons/stavemere.svg";
inline constexpr const char* kUnpackButton = ":/icons/unpack-button.svg";
inline constexpr const char* kZipFileButton = ":/icons/zip-file-button.svg";
inline constexpr const char* kZipFolderButton = ":/icons/zip-folder-button.svg";

// An icon rendered from the SVG at exactly the pixel size it is drawn at, so
// it stays sharp on high-density screens. "currentColor" in the SVG (the
// buttons' lettering) is drawn in textColor. A null icon when the resource
// is missing or not a valid SVG.
QIcon SvgIcon(const QString& resource, const QColor& textColor = QColor(Qt::black));

// A button's face: its picture with the lettering drawn as text, for a
// lettering other than the one the SVG spells; empty lettering: the SVG as drawn.
QIcon ButtonFace(const QString& resource, const QColor& textColor, const QString& lettering);

// The SVG's own size in logical pixels; empty when it cannot be read.
QSize SvgDefaultSize(const QString& resource);

}  // namespace artwork
