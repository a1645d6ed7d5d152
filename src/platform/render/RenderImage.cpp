/*
 * Holds a picture as one packed buffer of width x height x 4 bytes and exchanges it with image
 * files through stb. Resize and LoadPng set the size and the buffer together, and the offsets
 * worked out in At, Set and FlipRows rely on the two agreeing.
 */
#include "platform/render/RenderImage.h"

#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include <algorithm>
#include <cstring>

#include "platform/core/Log.h"

void RenderImage::Resize(int width, int height) {
    width_ = std::max(0, width);
    height_ = std::max(0, height);
    // Zeroes every byte, so the old picture is lost even when the size stays the same.
    rgba_.assign(size_t(width_) * size_t(height_) * 4, 0);
}

Rgba8 RenderImage::At(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return {};
    const uint8_t* p = &rgba_[(size_t(y) * width_ + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

void RenderImage::Set(int x, int y, Rgba8 c) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    uint8_t* p = &rgba_[(size_t(y) * width_ + x) * 4];
    p[0] = c.r;
    p[1] = c.g;
    p[2] = c.b;
    p[3] = c.a;
}

void RenderImage::FlipRows() {
    const size_t stride = size_t(width_) * 4;
    std::vector<uint8_t> row(stride);
    // Stops halfway, or each pair would be swapped back; with 5 rows, row 2 stays put.
    for (int y = 0; y < height_ / 2; ++y) {
        uint8_t* a = &rgba_[size_t(y) * stride];
        uint8_t* b = &rgba_[size_t(height_ - 1 - y) * stride];
        std::memcpy(row.data(), a, stride);
        std::memcpy(a, b, stride);
        std::memcpy(b, row.data(), stride);
    }
}

bool RenderImage::SavePng(const std::string& path) const {
    if (Empty()) {
        Log::Error("render: no picture to write to " + path);
        return false;
    }
    if (!stbi_write_png(path.c_str(), width_, height_, 4, rgba_.data(), width_ * 4)) {
        Log::Error("render: cannot write PNG " + path);
        return false;
    }
    return true;
}

bool RenderImage::LoadPng(const std::string& path) {
    int w = 0, h = 0, channels = 0;
    // The final 4 makes stb return four channels whatever the file holds. A failed load leaves the
    // current picture as it was.
    stbi_uc* data = stbi_load(path.c_str(), &w, &h, &channels, 4);
    if (!data) {
        Log::Error("render: cannot read image " + path + ": " + stbi_failure_reason());
        return false;
    }
    width_ = w;
    height_ = h;
    rgba_.assign(data, data + size_t(w) * size_t(h) * 4);
    stbi_image_free(data);
    return true;
}
