#pragma once
// The pictures of the live draw screen, painted in code: the background, the head-teacher
// icon of the grid and the ornament of the result bulletin's title.

#include <QPixmap>
#include <QSize>

// The background stretched over the whole screen.
QPixmap LiveBackground(QSize size);
// The icon drawn above a head teacher's cell, size x size pixels.
QPixmap TeacherIcon(int size);
// The ornament on either side of the result bulletin's title; mirrored for the right side.
QPixmap BulletinOrnament(QSize size, bool mirrored);
