// The registry of XAML element kinds: for each kind, how it is made, what
// content it takes, its properties (each a function that checks and applies
// one attribute value) and its events. Internal to platform/ui.
#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>

#include "platform/ui/element.h"

namespace platform::ui::xaml {

constexpr const char* kPresentationNs[] = {
    "http://schemas.microsoft.com/winfx/2006/xaml/presentation",
    "http://schemas.microsoft.com/client/2007",
};
constexpr const char* kXamlNs = "http://schemas.microsoft.com/winfx/2006/xaml";
constexpr const char* kDesignerNs = "http://schemas.microsoft.com/expression/blend/2008";
constexpr const char* kCompatNs = "http://schemas.openxmlformats.org/markup-compatibility/2006";

class Loader;
using Apply = std::function<bool(Loader&, Element&, const std::string& value, std::string& why)>;

enum class ContentModel { None, Children, Single, Items, Inlines, Button, Item, Text };

struct KindInfo {
  Kind kind;
  std::function<Ref<Element>()> make;
  ContentModel content;
  std::map<std::string, Apply, std::less<>> props;
  std::set<std::string, std::less<>> events;
};

// The kinds by XAML name.
const std::map<std::string, KindInfo, std::less<>>& Registry();
// Properties of an embedded user control element and of a root UserControl.
const KindInfo& UserControlInfo();
// Run is not an element: its three properties are set here.
bool ApplyRunAttribute(Loader& l, Run& run, const std::string& name, const std::string& v, std::string& why);
bool IsPresentation(const std::string& ns);

}  // namespace platform::ui::xaml
