#include <maya/MColor.h>

#include <algorithm>
#include <cmath>
#include <ostream>

MColor::MColor(MColorType colorModel, float c1, float c2, float c3, float alpha) {
  set(colorModel, c1, c2, c3, alpha);
}

MColor::MColor(MColorType colorModel, double c1, double c2, double c3, double alpha) {
  set(colorModel, static_cast<float>(c1), static_cast<float>(c2), static_cast<float>(c3),
      static_cast<float>(alpha));
}

MColor::MColor(MColorType colorModel, unsigned char c1, unsigned char c2, unsigned char c3, unsigned char alpha) {
  const float full = 255.0f;
  // Hue stays in degrees whatever the channel type.
  const float first = colorModel == kHSV ? c1 * 360.0f / full : c1 / full;
  set(colorModel, first, c2 / full, c3 / full, alpha / full);
}

MColor::MColor(MColorType colorModel, unsigned short c1, unsigned short c2, unsigned short c3,
               unsigned short alpha) {
  const float full = 65535.0f;
  const float first = colorModel == kHSV ? c1 * 360.0f / full : c1 / full;
  set(colorModel, first, c2 / full, c3 / full, alpha / full);
}

bool MColor::set(MColorType colorModel, float c1, float c2, float c3, float alpha) {
  a = alpha;
  switch (colorModel) {
    case kRGB:
      r = c1, g = c2, b = c3;
      return true;
    case kCMY:
    case kCMYK:
      r = 1.0f - c1, g = 1.0f - c2, b = 1.0f - c3;
      return true;
    case kHSV: {
      const float v = c3;
      if (c2 <= 0.0f) {
        r = g = b = v;
        return true;
      }
      float h = std::fmod(c1, 360.0f);
      if (h < 0.0f) h += 360.0f;
      h /= 60.0f;
      const int sector = std::min(5, static_cast<int>(h));
      const float f = h - sector;
      const float p = v * (1.0f - c2), q = v * (1.0f - c2 * f), t = v * (1.0f - c2 * (1.0f - f));
      const float rgb[6][3] = {{v, t, p}, {q, v, p}, {p, v, t}, {p, q, v}, {t, p, v}, {v, p, q}};
      r = rgb[sector][0], g = rgb[sector][1], b = rgb[sector][2];
      return true;
    }
  }
  return false;
}

bool MColor::get(MColorType colorModel, float& c1, float& c2, float& c3) const {
  switch (colorModel) {
    case kRGB:
      c1 = r, c2 = g, c3 = b;
      return true;
    case kCMY:
    case kCMYK:
      c1 = 1.0f - r, c2 = 1.0f - g, c3 = 1.0f - b;
      return true;
    case kHSV: {
      const float high = std::max({r, g, b}), low = std::min({r, g, b});
      const float span = high - low;
      c3 = high;
      c2 = high > 0.0f ? span / high : 0.0f;
      if (span <= 0.0f) {
        c1 = 0.0f;
        return true;
      }
      float h = high == r ? (g - b) / span : high == g ? 2.0f + (b - r) / span : 4.0f + (r - g) / span;
      h *= 60.0f;
      if (h < 0.0f) h += 360.0f;
      c1 = h;
      return true;
    }
  }
  return false;
}

bool MColor::get(MColorType colorModel, float& c1, float& c2, float& c3, float& alpha) const {
  alpha = a;
  return get(colorModel, c1, c2, c3);
}

std::ostream& operator<<(std::ostream& os, const MColor& color) {
  return os << "[" << color.r << ", " << color.g << ", " << color.b << ", " << color.a << "]";
}
