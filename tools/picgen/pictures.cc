#include "pictures.h"

#include "shapes.h"

namespace picgen {
namespace {

const Colour kWhite = hex(0xFFFFFF);

// A round blue badge holding a question mark built from an arc, a neck and a
// dot. Hovering lightens it; pressing darkens it and sinks it by a pixel.
Canvas helpBadge(Colour top, Colour bottom, Colour rim, double sink, double shadowAlpha,
                 Colour glyph) {
  Canvas canvas(40, 40);
  const Point centre{20, 19.5 + sink};
  const double radius = 17;
  const Shape badge = circle(centre, radius);
  if (shadowAlpha > 0) canvas.shadow(badge, 0, 1.2, 1.4, hex(0x0B1F3F, shadowAlpha));

  canvas.fill(badge, solid(rim));
  canvas.fill(circle(centre, radius - 1),
              linear(0, centre.y - radius, top, 0, centre.y + radius, bottom));
  // Soft gloss over the upper half.
  const Shape gloss = subtract(circle({centre.x, centre.y - 3}, radius - 3),
                               circle({centre.x, centre.y + 9}, radius + 1));
  canvas.fill(gloss, linear(0, centre.y - radius, hex(0xFFFFFF, 0.30f), 0, centre.y,
                            hex(0xFFFFFF, 0.0f)));

  // The hook runs clockwise from left of its top round to 60 degrees below
  // the horizontal on the right, where the neck takes over.
  const double cx = centre.x, glyphTop = centre.y - 10, hookRadius = 5.6;
  const Point hookCentre{cx, glyphTop + hookRadius};
  const Shape hook = arc(hookCentre, hookRadius, 195, 420, 3.9);
  const Point hookEnd{cx + hookRadius * 0.5, hookCentre.y + hookRadius * 0.866};
  const Shape neck = unite(stroke(hookEnd, {cx, hookEnd.y + 2.4}, 3.9),
                           stroke({cx, hookEnd.y + 2.4}, {cx, glyphTop + 14.6}, 3.9));
  const Shape dot = circle({cx, glyphTop + 20.2}, 2.25);
  const Shape mark = unite(unite(hook, neck), dot);
  canvas.shadow(mark, 0, 0.8, 1.2, hex(0x0B2A5C, 0.35f));
  canvas.fill(mark, solid(glyph));
  return canvas;
}

}  // namespace

// A rounded track with a round knob; "on" slides the knob right over a green
// track with a light bar, "off" keeps it left over grey with a small ring.
Canvas drawSwitch(bool on) {
  Canvas canvas(60, 30);
  const Shape track = roundedRect(1.5, 2.5, 58.5, 27.5, 12.5);
  canvas.shadow(track, 0, 0.6, 1.0, hex(0x000000, 0.18f));
  const Colour edge = on ? hex(0x1E8E4E) : hex(0xA9B0BA);
  canvas.fill(track, solid(edge));
  const Shape inner = roundedRect(2.5, 3.5, 57.5, 26.5, 11.5);
  canvas.fill(inner, on ? linear(0, 3.5, hex(0x3CCB74), 0, 26.5, hex(0x25A95A))
                        : linear(0, 3.5, hex(0xC9CFD7), 0, 26.5, hex(0xDDE1E7)));
  // Inner shadow along the top edge of the track.
  const Mask innerMask = coverage(60, 30, inner);
  const Mask lowered = blurred(shifted(innerMask, 0, 2), 1.0);
  canvas.fill(multiplied(innerMask, inverted(lowered)), solid(hex(0x000000, on ? 0.22f : 0.16f)));

  if (on) {
    canvas.fill(roundedRect(16.0, 10.0, 18.4, 20.0, 1.2), solid(hex(0xFFFFFF, 0.92f)));
  } else {
    canvas.fill(arc({43, 15}, 4.2, 0, 359.9, 1.8), solid(hex(0x7D8591)));
  }

  const Point knob{on ? 44.5 : 15.5, 15};
  const double knobRadius = 10.5;
  canvas.shadow(circle(knob, knobRadius), 0, 1.0, 1.3, hex(0x000000, 0.35f));
  canvas.fill(circle(knob, knobRadius), solid(hex(0x000000, 0.10f)));
  canvas.fill(circle(knob, knobRadius - 0.6),
              linear(0, knob.y - knobRadius, kWhite, 0, knob.y + knobRadius, hex(0xE9ECF0)));
  return canvas;
}

Canvas drawHelpButton(HelpState state) {
  switch (state) {
    case HelpState::Rest:
      return helpBadge(hex(0x4F9DFF), hex(0x1E66D8), hex(0x1650AE), 0, 0.40f, kWhite);
    case HelpState::Hover:
      return helpBadge(hex(0x7AB8FF), hex(0x3B84EE), hex(0x2A66C4), 0, 0.50f, kWhite);
    case HelpState::Pressed:
      return helpBadge(hex(0x2A6FD6), hex(0x164FA8), hex(0x103E86), 1, 0.20f, hex(0xE6EEFF));
  }
  return Canvas(40, 40);
}

// A dark film frame with sprocket holes along both edges, a bright picture
// area and a white play mark.
Canvas drawAppIcon() {
  Canvas canvas(128, 128);
  const Shape tile = roundedRect(8, 8, 120, 120, 22);
  canvas.shadow(tile, 0, 3, 3.5, hex(0x000000, 0.40f));
  canvas.fill(tile, linear(0, 8, hex(0x323A4C), 0, 120, hex(0x181C26)));

  for (int i = 0; i < 6; ++i) {
    const double x = 19.5 + i * 16.0;
    canvas.fill(roundedRect(x, 14, x + 9, 21, 2.2), solid(hex(0xE8ECF2)));
    canvas.fill(roundedRect(x, 107, x + 9, 114, 2.2), solid(hex(0xE8ECF2)));
  }

  const Shape frame = roundedRect(15, 28, 113, 100, 8);
  canvas.fill(frame, linear(15, 28, hex(0x3E8BFF), 113, 100, hex(0x8A4DF2)));
  const Shape sheen = subtract(frame, moved(frame, 0, 30));
  canvas.fill(sheen, linear(0, 28, hex(0xFFFFFF, 0.22f), 0, 58, hex(0xFFFFFF, 0.0f)));

  const Shape play = polygon({{54, 45}, {85, 64}, {54, 83}}, 4.5);
  canvas.shadow(play, 0, 2, 2.5, hex(0x1A0B4A, 0.45f));
  canvas.fill(play, solid(kWhite));
  return canvas;
}

}  // namespace picgen
