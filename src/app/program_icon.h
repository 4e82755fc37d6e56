// The program's own picture (a notebook with a quill), drawn from the SVG in
// the program's resources: the window icon and the about box's picture.
#pragma once

#include <QIcon>
#include <QPixmap>

namespace qb::app {

// The picture's own size in the about box, in pixels (it is square).
constexpr int kProgramPictureSize = 64;

// The picture drawn at `size` x `size` device-independent pixels for the
// given device pixel ratio.
QPixmap ProgramPixmap(int size = kProgramPictureSize, qreal devicePixelRatio = 1.0);

// The window icon, in the usual sizes.
QIcon ProgramIcon();

} // namespace qb::app
