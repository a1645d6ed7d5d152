#pragma once
// An RGBA8 picture: a screenshot read back from the renderer or a PNG from disk.
#include <cstdint>
#include <string>
#include <vector>

struct Rgba8 {
    uint8_t r = 0, g = 0, b = 0, a = 0;
    bool operator==(const Rgba8&) const = default;
};

class RenderImage {
public:
    RenderImage() = default;
    RenderImage(int width, int height) { Resize(width, height); }

    void Resize(int width, int height);
    int Width() const { return width_; }
    int Height() const { return height_; }
    bool Empty() const { return width_ == 0 || height_ == 0; }

    /// Pixel at column x, row y counted from the top (image order, as a PNG stores it).
    /// Out-of-range coordinates read as transparent black.
    Rgba8 At(int x, int y) const;
    void Set(int x, int y, Rgba8 c);
    /// The same pixel addressed like the UI: y counted from the bottom.
    Rgba8 AtFromBottom(int x, int y) const { return At(x, height_ - 1 - y); }

    /// Rows top to bottom, 4 bytes per pixel.
    std::vector<uint8_t>& Bytes() { return rgba_; }
    const std::vector<uint8_t>& Bytes() const { return rgba_; }
    /// Turns the picture upside down (GL reads rows from the bottom up).
    void FlipRows();

    /// Writes a PNG; logs the reason and returns false when it cannot.
    bool SavePng(const std::string& path) const;
    /// Reads a PNG (any channel count, converted to RGBA); logs and returns false on failure.
    bool LoadPng(const std::string& path);

private:
    int width_ = 0, height_ = 0;
    std::vector<uint8_t> rgba_;
};
