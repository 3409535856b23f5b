// One row of a page's texts: the element by x:Name, the text id and how the
// text reaches the element. The page text table (page_texts.h) holds them,
// and a measurement function brings its own with its registration
// (measurement_functions.h).
#pragma once

// How a row's text reaches its element: L text-block lines (texts 1 to 6 of
// the id into the block's runs), BT/BC a button's text/content, RT/RC a radio
// button's text/content.
enum class TextSetter { L, BT, BC, RT, RC };

struct PageTextRow {
  const char16_t* element;
  int textId;
  TextSetter setter;
};
