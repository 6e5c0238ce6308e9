#pragma once

#include <algorithm>
#include <limits>

namespace OrletCore {

// A rectangle in points. (x, y) is the corner with the smallest coordinates; y grows downwards.
struct TreemapRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    friend bool operator==(const TreemapRect&, const TreemapRect&) = default;

    double area() const { return width * height; }

    // The larger of width/height and height/width; infinite for a rectangle without area.
    double aspectRatio() const
    {
        if (!(width > 0) || !(height > 0)) return std::numeric_limits<double>::infinity();
        return std::max(width / height, height / width);
    }

    // The left and top edges belong to the rectangle, the right and bottom edges do not, so a point
    // on the edge between two neighbours lies in exactly one of them.
    bool contains(double px, double py) const
    {
        return x <= px && px < x + width && y <= py && py < y + height;
    }

    // Moved in by dx on the left and right and by dy at the top and bottom; a side that would come
    // out at 0 or below is 0.
    TreemapRect insetBy(double dx, double dy) const
    {
        const double w = width - 2 * dx;
        const double h = height - 2 * dy;
        return {x + dx, y + dy, w > 0 ? w : 0.0, h > 0 ? h : 0.0};
    }
};

} // namespace OrletCore
