#pragma once

#include <QIcon>
#include <QImage>
#include <QPixmap>

#include <vector>

// A list of square-or-not pictures of one size, addressed by index, as the file lists show them: the
// small type icons and the thumbnails of the icons page.
class TImageList {
public:
    TImageList(int width, int height) : width_(width), height_(height) {}

    int Width() const { return width_; }
    int Height() const { return height_; }
    // Empties the list and sets the size of the pictures it takes from now on.
    void Clear();
    void SetSize(int width, int height);

    // Appends picture (scaled to the list's size if it differs) and answers its index.
    int Add(const QImage& picture);
    int Count() const { return static_cast<int>(icons_.size()); }
    // The picture at index, or a null image outside the list.
    QImage Image(int index) const;
    // The icon for a list item; an empty icon outside the list.
    QIcon Icon(int index) const;

private:
    int width_;
    int height_;
    std::vector<QPixmap> pixmaps_;
    std::vector<QIcon> icons_;
};
