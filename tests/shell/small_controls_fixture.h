// XAML of a control that holds only some of its elements, for the tests of
// which elements a class requires.
#pragma once

#include <string>

namespace overlays_test {

inline std::string ControlXaml(const std::string& body) {
  return "<UserControl xmlns=\"http://schemas.microsoft.com/winfx/2006/xaml/presentation\""
         " xmlns:x=\"http://schemas.microsoft.com/winfx/2006/xaml\">" +
         body + "</UserControl>";
}

}  // namespace overlays_test
