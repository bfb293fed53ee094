#pragma once
/// A colour: red, green, blue and alpha as floats (1 is full). Made from RGB, HSV (hue in
/// degrees 0-360, saturation and value 0-1) or CMY; integer channels are scaled from their
/// type's full range. A plain value.

#include <maya/MIOStream.h>

class MColor {
 public:
  enum MColorType { kRGB, kHSV, kCMY, kCMYK };

  MColor() = default;
  MColor(float red, float green, float blue = 0.0f, float alpha = 1.0f) : r(red), g(green), b(blue), a(alpha) {}
  explicit MColor(const float rgb[3]) : r(rgb[0]), g(rgb[1]), b(rgb[2]) {}
  MColor(MColorType colorModel, float c1, float c2, float c3, float alpha = 1.0f);
  MColor(MColorType colorModel, double c1, double c2, double c3, double alpha = 1.0);
  MColor(MColorType colorModel, unsigned char c1, unsigned char c2, unsigned char c3, unsigned char alpha = 255);
  MColor(MColorType colorModel, unsigned short c1, unsigned short c2, unsigned short c3,
         unsigned short alpha = 65535);

  /// Channel 0 to 3 (r, g, b, a).
  float operator()(unsigned int i) const { return (*this)[i]; }
  float operator[](unsigned int i) const { return i == 0 ? r : i == 1 ? g : i == 2 ? b : a; }
  float& operator[](unsigned int i) { return i == 0 ? r : i == 1 ? g : i == 2 ? b : a; }

  // Arithmetic is per channel, alpha included.
  MColor& operator+=(const MColor& o) {
    r += o.r, g += o.g, b += o.b, a += o.a;
    return *this;
  }
  MColor& operator-=(const MColor& o) {
    r -= o.r, g -= o.g, b -= o.b, a -= o.a;
    return *this;
  }
  MColor& operator*=(float s) {
    r *= s, g *= s, b *= s, a *= s;
    return *this;
  }
  MColor& operator*=(const MColor& o) {
    r *= o.r, g *= o.g, b *= o.b, a *= o.a;
    return *this;
  }
  MColor& operator/=(float s) { return *this *= 1.0f / s; }
  MColor operator+(const MColor& o) const { return MColor(*this) += o; }
  MColor operator-(const MColor& o) const { return MColor(*this) -= o; }
  MColor operator-() const { return MColor(-r, -g, -b, -a); }
  MColor operator*(float s) const { return MColor(*this) *= s; }
  MColor operator*(const MColor& o) const { return MColor(*this) *= o; }
  MColor operator/(float s) const { return MColor(*this) /= s; }
  friend MColor operator*(float s, const MColor& c) { return c * s; }
  bool operator==(const MColor& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
  bool operator!=(const MColor& o) const { return !(*this == o); }

  /// r, g, b, a into the array.
  bool get(float rgba[4]) const {
    rgba[0] = r, rgba[1] = g, rgba[2] = b, rgba[3] = a;
    return true;
  }
  /// The colour in a model's three channels.
  bool get(MColorType colorModel, float& c1, float& c2, float& c3) const;
  bool get(MColorType colorModel, float& c1, float& c2, float& c3, float& alpha) const;
  bool set(MColorType colorModel, float c1, float c2, float c3, float alpha = 1.0f);

  float r = 0.0f;
  float g = 0.0f;
  float b = 0.0f;
  float a = 1.0f;
};

std::ostream& operator<<(std::ostream& os, const MColor& color);
