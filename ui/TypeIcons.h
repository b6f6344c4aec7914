#pragma once

#include <QImage>

// The file-type pictures of the file lists, drawn at start-up: five 16x16 icons in the order the lists
// index them, a 32x32 texture icon and the neutral picture a thumbnail gets for an entry that is no image.
namespace TypeIcons {

enum TSmallIcon { Dds16 = 0, Tga16 = 1, Jpg16 = 2, Bmp16 = 3, Nif16 = 4, SmallIconCount = 5 };

QImage Small(TSmallIcon icon);
QImage Dds32();
// A grey sheet with a folded corner, size x size pixels, on a transparent background.
QImage Placeholder(int size);

} // namespace TypeIcons
