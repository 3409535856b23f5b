// The program's round verdict icons, read from the pictures compiled into it:
// what they show lies inside their ring.
#include <cmath>
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "platform/draw/canvas.h"
#include "platform/ui/resources.h"

namespace {

// The "S" of the stored limit's verdicts (299 failed, 301 passed) was drawn
// in the icon's corner, across the ring: half of it stood on the page
// around the icon. No pixel of a verdict icon lies outside its ring.
TEST(VerdictIcons, DrawNothingOutsideTheirRing) {
  for (int id : {299, 300, 301, 302}) {
    SCOPED_TRACE(id);
    auto data = platform::ui::FindResource(platform::ui::ProgramModule(), platform::ui::ResourceType::Image,
                                           static_cast<std::uint16_t>(id));
    ASSERT_TRUE(data) << "no picture for image " << id;
    auto picture = platform::draw::Picture::FromPng(data->bytes);
    ASSERT_TRUE(picture);
    // On a page of a colour no icon uses, whatever differs from it is drawn.
    const std::uint32_t page = 0x123456;
    platform::draw::Canvas canvas(picture->Width(), picture->Height());
    canvas.Clear(platform::draw::Colour::Argb(0xFF000000 | page));
    canvas.Image({0, 0, double(picture->Width()), double(picture->Height())}, *picture,
                 platform::draw::Stretch::None);
    // The ring lies within the circle that fills the square icon; a pixel
    // whose centre is beyond that circle gets none of the ring's smoothing.
    const double centre = picture->Width() / 2.0;
    const double outer = centre;
    int outside = 0;
    std::string first;
    for (int y = 0; y < picture->Height(); ++y) {
      for (int x = 0; x < picture->Width(); ++x) {
        if (std::hypot(x + 0.5 - centre, y + 0.5 - centre) <= outer) continue;
        if (canvas.Pixel(x, y) == page) continue;
        if (outside++ == 0) first = std::to_string(x) + "," + std::to_string(y);
      }
    }
    EXPECT_EQ(outside, 0) << "pixels drawn outside the ring, the first at " << first;
  }
}

}  // namespace
