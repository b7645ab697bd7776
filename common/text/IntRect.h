#pragma once

// A rectangle as four integer edges, the form in which the system writes rectangles into texts.
struct IntRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    friend bool operator==(const IntRect&, const IntRect&) = default;
};
