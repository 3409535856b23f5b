// The XAML loader: a registry of element kinds, each with its properties; the
// properties every element has are in one common table. Anything the
// registry does not know is a load error that names the file, the line, the
// element and the property, never a silent default.
#include <algorithm>
#include <charconv>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <pugixml.hpp>
#include <set>
#include <string>

#include "platform/core/text.h"
#include "platform/ui/application.h"
#include "platform/ui/internal.h"

namespace platform::ui {

namespace {

constexpr const char* kPresentationNs[] = {
    "http://schemas.microsoft.com/winfx/2006/xaml/presentation",
    "http://schemas.microsoft.com/client/2007",
};
constexpr const char* kXamlNs = "http://schemas.microsoft.com/winfx/2006/xaml";
constexpr const char* kDesignerNs = "http://schemas.microsoft.com/expression/blend/2008";
constexpr const char* kCompatNs = "http://schemas.openxmlformats.org/markup-compatibility/2006";

// ---- value parsers (locale-independent)

std::string Trim(std::string_view s) {
  std::size_t a = 0, b = s.size();
  while (a < b && (s[a] == ' ' || s[a] == '\t' || s[a] == '\r' || s[a] == '\n')) ++a;
  while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t' || s[b - 1] == '\r' || s[b - 1] == '\n')) --b;
  return std::string(s.substr(a, b - a));
}

bool ParseDouble(std::string_view text, double* out) {
  std::string t = Trim(text);
  if (t.empty()) return false;
  const char* b = t.data();
  const char* e = t.data() + t.size();
  if (*b == '+') ++b;
  auto [p, ec] = std::from_chars(b, e, *out);
  return ec == std::errc() && p == e && std::isfinite(*out);
}

bool ParseInt(std::string_view text, int* out) {
  std::string t = Trim(text);
  auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), *out);
  return !t.empty() && ec == std::errc() && p == t.data() + t.size();
}

bool ParseBool(std::string_view text, bool* out) {
  std::string t = Trim(text);
  if (NarrowCompareNoCase(t, "True") == 0) {
    *out = true;
    return true;
  }
  if (NarrowCompareNoCase(t, "False") == 0) {
    *out = false;
    return true;
  }
  return false;
}

std::vector<std::string> SplitList(std::string_view text) {
  std::vector<std::string> parts;
  std::string cur;
  for (char c : text) {
    if (c == ',' || c == ' ') {
      if (!cur.empty()) parts.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) parts.push_back(cur);
  return parts;
}

bool ParseThickness(std::string_view text, Thickness* out) {
  auto parts = SplitList(text);
  double v[4];
  if (parts.size() != 1 && parts.size() != 2 && parts.size() != 4) return false;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (!ParseDouble(parts[i], &v[i])) return false;
  }
  if (parts.size() == 1) *out = {float(v[0]), float(v[0]), float(v[0]), float(v[0])};
  if (parts.size() == 2) *out = {float(v[0]), float(v[1]), float(v[0]), float(v[1])};
  if (parts.size() == 4) *out = {float(v[0]), float(v[1]), float(v[2]), float(v[3])};
  return true;
}

bool ParseLength(std::string_view text, double* out) {  // a size, or Auto
  if (NarrowCompareNoCase(Trim(text), "Auto") == 0) {
    *out = kAuto;
    return true;
  }
  return ParseDouble(text, out) && *out >= 0;
}

bool ParseGridLength(std::string_view text, GridLength* out) {
  std::string t = Trim(text);
  if (NarrowCompareNoCase(t, "Auto") == 0) {
    *out = {GridLength::Unit::Auto, 0};
    return true;
  }
  if (!t.empty() && t.back() == '*') {
    t.pop_back();
    double v = 1;
    if (!t.empty() && (!ParseDouble(t, &v) || v < 0)) return false;
    *out = {GridLength::Unit::Star, v};
    return true;
  }
  double v;
  if (!ParseDouble(t, &v) || v < 0) return false;
  *out = {GridLength::Unit::Pixel, v};
  return true;
}

const std::map<std::string, std::uint32_t, std::less<>>& NamedColours() {
  static const std::map<std::string, std::uint32_t, std::less<>> m = {
      {"Transparent", 0x00FFFFFF}, {"Black", 0xFF000000}, {"White", 0xFFFFFFFF},
      {"Red", 0xFFFF0000},         {"Green", 0xFF008000}, {"Lime", 0xFF00FF00},
      {"Blue", 0xFF0000FF},        {"Yellow", 0xFFFFFF00}, {"Gray", 0xFF808080},
      {"Orange", 0xFFFFA500},      {"DarkGray", 0xFFA9A9A9}, {"LightGray", 0xFFD3D3D3},
  };
  return m;
}

bool ParseColour(std::string_view text, std::uint32_t* out) {
  std::string t = Trim(text);
  if (!t.empty() && t[0] == '#' && (t.size() == 9 || t.size() == 7)) {
    std::uint32_t v = 0;
    auto [p, ec] = std::from_chars(t.data() + 1, t.data() + t.size(), v, 16);
    if (ec != std::errc() || p != t.data() + t.size()) return false;
    *out = t.size() == 7 ? (0xFF000000u | v) : v;
    return true;
  }
  auto it = NamedColours().find(t);
  if (it == NamedColours().end()) return false;
  *out = it->second;
  return true;
}

// "{StaticResource Key}" -> Key
std::optional<std::string> StaticResourceKey(std::string_view text) {
  std::string t = Trim(text);
  const std::string head = "{StaticResource ";
  if (t.size() <= head.size() + 1 || t.compare(0, head.size(), head) != 0 || t.back() != '}') return std::nullopt;
  std::string key = Trim(std::string_view(t).substr(head.size(), t.size() - head.size() - 1));
  if (key.empty()) return std::nullopt;
  return key;
}

template <class E>
using EnumTable = std::vector<std::pair<const char*, E>>;

template <class E>
bool ParseEnum(const EnumTable<E>& table, std::string_view text, E* out) {
  std::string t = Trim(text);
  for (auto& [name, v] : table) {
    if (t == name) {
      *out = v;
      return true;
    }
  }
  return false;
}

const EnumTable<Visibility> kVisibility = {{"Visible", Visibility::Visible}, {"Collapsed", Visibility::Collapsed}};
const EnumTable<HorizontalAlignment> kHAlign = {{"Left", HorizontalAlignment::Left},
                                                {"Center", HorizontalAlignment::Center},
                                                {"Right", HorizontalAlignment::Right},
                                                {"Stretch", HorizontalAlignment::Stretch}};
const EnumTable<VerticalAlignment> kVAlign = {{"Top", VerticalAlignment::Top},
                                              {"Center", VerticalAlignment::Center},
                                              {"Bottom", VerticalAlignment::Bottom},
                                              {"Stretch", VerticalAlignment::Stretch}};
const EnumTable<Orientation> kOrientation = {{"Vertical", Orientation::Vertical},
                                             {"Horizontal", Orientation::Horizontal}};

// Looks-only value types, validated and kept as text.
enum class LookType { Text, Number, Thickness, Brush, Enum };
struct LookDef {
  LookType type;
  std::vector<std::string> values;  // for Enum
};

const std::vector<std::string> kTextAlignment = {"Left", "Center", "Right", "Justify"};
const std::vector<std::string> kFontWeight = {"Thin", "ExtraLight", "Light", "Normal", "Medium",
                                              "SemiBold", "Bold", "ExtraBold", "Black"};
const std::vector<std::string> kFontStyle = {"Normal", "Italic", "Oblique"};
const std::vector<std::string> kWrapping = {"NoWrap", "Wrap", "WrapWholeWords"};
const std::vector<std::string> kStretch = {"None", "Fill", "Uniform", "UniformToFill"};
const std::vector<std::string> kScrollBar = {"Disabled", "Auto", "Hidden", "Visible"};
const std::vector<std::string> kTrimming = {"None", "WordEllipsis"};

// ---- the kind registry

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

class Loader {
 public:
  Loader(std::string file, std::string_view bytes, UserControl* control, ResourceMap* local,
         std::shared_ptr<const ResourceMap> app)
      : file_(std::move(file)), bytes_(bytes), control_(control), local_(local), app_(std::move(app)) {}

  bool Fail(const pugi::xml_node& node, const std::string& attr, const std::string& why) {
    if (!error_.empty()) return false;
    std::size_t line = 1;
    auto off = static_cast<std::size_t>(std::max<std::ptrdiff_t>(node.offset_debug(), 0));
    for (std::size_t i = 0; i < off && i < bytes_.size(); ++i) {
      if (bytes_[i] == '\n') ++line;
    }
    error_ = file_ + ", line " + std::to_string(line) + ": element <" + node.name() + ">";
    if (auto n = node.attribute("x:Name")) error_ += std::string(" '") + n.value() + "'";
    if (!attr.empty()) error_ += ", property '" + attr + "'";
    error_ += ": " + why;
    return false;
  }
  const std::string& Error() const { return error_; }
  HResult Result() const { return result_; }

  Ref<SolidColorBrush> BrushValue(const std::string& value, std::string& why) {
    if (auto key = StaticResourceKey(value)) {
      if (auto b = FindBrush(*key)) return b;
      why = "unknown brush key '" + *key + "'";
      return nullptr;
    }
    std::uint32_t argb;
    if (!ParseColour(value, &argb)) {
      why = "invalid colour '" + value + "' (want #AARRGGBB)";
      return nullptr;
    }
    return std::make_shared<SolidColorBrush>(argb);
  }
  std::shared_ptr<const Style> FindStyle(const std::string& key) const {
    if (local_) {
      auto it = local_->styles.find(key);
      if (it != local_->styles.end()) return it->second;
    }
    if (app_) {
      auto it = app_->styles.find(key);
      if (it != app_->styles.end()) return it->second;
    }
    return nullptr;
  }
  Ref<SolidColorBrush> FindBrush(const std::string& key) const {
    if (local_) {
      auto it = local_->brushes.find(key);
      if (it != local_->brushes.end()) return it->second;
    }
    if (app_) {
      auto it = app_->brushes.find(key);
      if (it != app_->brushes.end()) return it->second;
    }
    return nullptr;
  }

  // Loads the root <UserControl> into control_.
  bool LoadControl(const pugi::xml_node& root);
  // Loads <ResourceDictionary>.
  bool LoadDictionary(const pugi::xml_node& root);

 private:
  using Prefixes = std::map<std::string, std::string>;
  bool ReadPrefixes(const pugi::xml_node& node, Prefixes& prefixes);
  // Splits "p:Name" and resolves p; returns the namespace URI.
  bool Resolve(const pugi::xml_node& node, const Prefixes& prefixes, const std::string& qname,
               std::string* ns, std::string* local);
  Ref<Element> Build(const pugi::xml_node& node, const Prefixes& inherited);
  Ref<Element> BuildEmbedded(const pugi::xml_node& node, const Prefixes& prefixes,
                             const std::string& ns, const std::string& cls);
  bool ApplyAttributes(const pugi::xml_node& node, const Prefixes& prefixes, const KindInfo& info,
                       Element& e, bool isRoot);
  bool ApplyStyle(const pugi::xml_node& node, const KindInfo& info, Element& e, const std::string& value);
  bool ApplyStyleSetters(const pugi::xml_node& node, const KindInfo& info, Element& e, const Style& s);
  bool Record(const pugi::xml_node& node, const std::string& name, const Ref<Element>& e);
  bool LoadResources(const pugi::xml_node& node, const Prefixes& prefixes, ResourceMap& into);
  bool Content(const pugi::xml_node& node, const Prefixes& prefixes, const KindInfo& info, const Ref<Element>& e);
  bool AddContentChild(const pugi::xml_node& child, const KindInfo& info, const Ref<Element>& e,
                       const Ref<Element>& c);

  std::string file_;
  std::string_view bytes_;
  UserControl* control_;
  ResourceMap* local_;
  std::shared_ptr<const ResourceMap> app_;
  std::string error_;
  HResult result_ = E_XAML_LOAD;
  Ref<UserControl> controlRef_;
};

// Common properties of every element.
void AddCommon(KindInfo& k) {
  auto& p = k.props;
  p["Visibility"] = [](Loader&, Element& e, const std::string& v, std::string& why) {
    Visibility x;
    if (!ParseEnum(kVisibility, v, &x)) return why = "unknown Visibility '" + v + "'", false;
    e.SetVisibility(x);
    return true;
  };
  auto boolProp = [](void (Element::*set)(bool)) {
    return [set](Loader&, Element& e, const std::string& v, std::string& why) {
      bool b;
      if (!ParseBool(v, &b)) return why = "want True or False, got '" + v + "'", false;
      (e.*set)(b);
      return true;
    };
  };
  p["IsEnabled"] = boolProp(&Element::SetIsEnabled);
  p["IsHitTestVisible"] = boolProp(&Element::SetIsHitTestVisible);
  p["Margin"] = [](Loader&, Element& e, const std::string& v, std::string& why) {
    Thickness t;
    if (!ParseThickness(v, &t)) return why = "invalid thickness '" + v + "'", false;
    e.SetMargin(t);
    return true;
  };
  auto lengthProp = [](void (Element::*set)(double)) {
    return [set](Loader&, Element& e, const std::string& v, std::string& why) {
      double d;
      if (!ParseLength(v, &d)) return why = "invalid length '" + v + "'", false;
      (e.*set)(d);
      return true;
    };
  };
  p["Width"] = lengthProp(&Element::SetWidth);
  p["Height"] = lengthProp(&Element::SetHeight);
  p["MinWidth"] = [](Loader&, Element& e, const std::string& v, std::string& why) {
    double d;
    if (!ParseDouble(v, &d) || d < 0) return why = "invalid length '" + v + "'", false;
    UiGuard g(UiLock());
    Internal::MinWidth(e) = d;
    return true;
  };
  p["MinHeight"] = [](Loader&, Element& e, const std::string& v, std::string& why) {
    double d;
    if (!ParseDouble(v, &d) || d < 0) return why = "invalid length '" + v + "'", false;
    UiGuard g(UiLock());
    Internal::MinHeight(e) = d;
    return true;
  };
  p["HorizontalAlignment"] = [](Loader&, Element& e, const std::string& v, std::string& why) {
    HorizontalAlignment a;
    if (!ParseEnum(kHAlign, v, &a)) return why = "unknown HorizontalAlignment '" + v + "'", false;
    e.SetHorizontalAlignment(a);
    return true;
  };
  p["VerticalAlignment"] = [](Loader&, Element& e, const std::string& v, std::string& why) {
    VerticalAlignment a;
    if (!ParseEnum(kVAlign, v, &a)) return why = "unknown VerticalAlignment '" + v + "'", false;
    e.SetVerticalAlignment(a);
    return true;
  };
  p["Tag"] = [](Loader&, Element& e, const std::string& v, std::string&) {
    e.SetTag(Utf8ToWide(v));
    return true;
  };
  auto intProp = [](int& (*field)(Element&), int min) {
    return [field, min](Loader&, Element& e, const std::string& v, std::string& why) {
      int i;
      if (!ParseInt(v, &i) || i < min) return why = "invalid number '" + v + "'", false;
      UiGuard g(UiLock());
      field(e) = i;
      return true;
    };
  };
  p["Grid.Row"] = intProp(&Internal::Row, 0);
  p["Grid.Column"] = intProp(&Internal::Column, 0);
  p["Grid.RowSpan"] = intProp(&Internal::RowSpan, 1);
  p["Grid.ColumnSpan"] = intProp(&Internal::ColumnSpan, 1);
  auto canvasProp = [](double& (*field)(Element&)) {
    return [field](Loader&, Element& e, const std::string& v, std::string& why) {
      double d;
      if (!ParseDouble(v, &d)) return why = "invalid number '" + v + "'", false;
      UiGuard g(UiLock());
      field(e) = d;
      return true;
    };
  };
  p["Canvas.Left"] = canvasProp(&Internal::CanvasLeft);
  p["Canvas.Top"] = canvasProp(&Internal::CanvasTop);
  k.events.insert("MouseLeftButtonDown");
  k.events.insert("MouseLeftButtonUp");
}

void AddLook(KindInfo& k, const std::string& name, LookDef def) {
  k.props[name] = [name, def](Loader& l, Element& e, const std::string& v, std::string& why) {
    switch (def.type) {
      case LookType::Text: break;
      case LookType::Number: {
        double d;
        if (!ParseDouble(v, &d)) return why = "invalid number '" + v + "'", false;
        break;
      }
      case LookType::Thickness: {
        Thickness t;
        if (!ParseThickness(v, &t)) return why = "invalid thickness '" + v + "'", false;
        break;
      }
      case LookType::Brush:
        if (!l.BrushValue(v, why)) return false;
        break;
      case LookType::Enum:
        if (std::find(def.values.begin(), def.values.end(), Trim(v)) == def.values.end()) {
          return why = "unknown " + name + " value '" + v + "'", false;
        }
        break;
    }
    UiGuard g(UiLock());
    Internal::Looks(e)[name] = Trim(v);
    return true;
  };
}

void AddOpacity(KindInfo& k) {
  AddLook(k, "Opacity", {LookType::Number, {}});
  AddLook(k, "Canvas.ZIndex", {LookType::Number, {}});
}

void AddFontLooks(KindInfo& k) {
  AddLook(k, "FontFamily", {LookType::Text, {}});
  AddLook(k, "FontWeight", {LookType::Enum, kFontWeight});
  AddLook(k, "FontStyle", {LookType::Enum, kFontStyle});
}

template <class T>
Apply FontSizeProp() {
  return [](Loader&, Element& e, const std::string& v, std::string& why) {
    double d;
    if (!ParseDouble(v, &d) || d <= 0) return why = "invalid font size '" + v + "'", false;
    static_cast<T&>(e).SetFontSize(d);
    if constexpr (std::is_same_v<T, TextBox>) {
      UiGuard g(UiLock());
      Internal::XamlFontSize(static_cast<TextBox&>(e)) = d;
    }
    return true;
  };
}

template <class T>
Apply ForegroundProp() {
  return [](Loader& l, Element& e, const std::string& v, std::string& why) {
    auto b = l.BrushValue(v, why);
    if (!b) return false;
    static_cast<T&>(e).SetForeground(b);
    return true;
  };
}

template <class T>
Apply TextProp() {
  return [](Loader&, Element& e, const std::string& v, std::string&) {
    static_cast<T&>(e).SetText(Utf8ToWide(v));
    return true;
  };
}

const std::map<std::string, KindInfo, std::less<>>& Registry() {
  static const std::map<std::string, KindInfo, std::less<>> registry = [] {
    std::map<std::string, KindInfo, std::less<>> r;
    auto add = [&](const char* name, Kind kind, std::function<Ref<Element>()> make, ContentModel content) -> KindInfo& {
      KindInfo& k = r[name];
      k.kind = kind;
      k.make = std::move(make);
      k.content = content;
      AddCommon(k);
      AddOpacity(k);
      return k;
    };
    auto panel = [&](const char* name, Kind kind, std::function<Ref<Element>()> make) -> KindInfo& {
      KindInfo& k = add(name, kind, std::move(make), ContentModel::Children);
      AddLook(k, "Background", {LookType::Brush, {}});
      return k;
    };
    panel("Grid", Kind::Grid, [] { return std::make_shared<Grid>(); });
    panel("Canvas", Kind::Canvas, [] { return std::make_shared<Canvas>(); });
    panel("StackPanel", Kind::StackPanel, [] { return std::make_shared<StackPanel>(); })
        .props["Orientation"] = [](Loader&, Element& e, const std::string& v, std::string& why) {
      Orientation o;
      if (!ParseEnum(kOrientation, v, &o)) return why = "unknown Orientation '" + v + "'", false;
      static_cast<StackPanel&>(e).SetOrientation(o);
      return true;
    };
    {
      KindInfo& k = add("Border", Kind::Border, [] { return std::make_shared<Border>(); }, ContentModel::Single);
      AddLook(k, "Background", {LookType::Brush, {}});
      AddLook(k, "BorderBrush", {LookType::Brush, {}});
      AddLook(k, "BorderThickness", {LookType::Thickness, {}});
      AddLook(k, "CornerRadius", {LookType::Thickness, {}});
      AddLook(k, "Padding", {LookType::Thickness, {}});
    }
    {
      KindInfo& k = add("ScrollViewer", Kind::ScrollViewer, [] { return std::make_shared<ScrollViewer>(); },
                        ContentModel::Single);
      AddLook(k, "Background", {LookType::Brush, {}});
      AddLook(k, "BorderThickness", {LookType::Thickness, {}});
      AddLook(k, "Padding", {LookType::Thickness, {}});
      AddLook(k, "HorizontalScrollBarVisibility", {LookType::Enum, kScrollBar});
      AddLook(k, "VerticalScrollBarVisibility", {LookType::Enum, kScrollBar});
    }
    {
      KindInfo& k = add("Rectangle", Kind::Rectangle, [] { return std::make_shared<Rectangle>(); }, ContentModel::None);
      k.props["Fill"] = [](Loader& l, Element& e, const std::string& v, std::string& why) {
        auto b = l.BrushValue(v, why);
        if (!b) return false;
        static_cast<Rectangle&>(e).SetFill(b);
        return true;
      };
      AddLook(k, "Stroke", {LookType::Brush, {}});
      AddLook(k, "StrokeThickness", {LookType::Number, {}});
      AddLook(k, "RadiusX", {LookType::Number, {}});
      AddLook(k, "RadiusY", {LookType::Number, {}});
    }
    {
      KindInfo& k = add("TextBlock", Kind::TextBlock, [] { return std::make_shared<TextBlock>(); }, ContentModel::Inlines);
      k.props["Text"] = TextProp<TextBlock>();
      k.props["FontSize"] = FontSizeProp<TextBlock>();
      k.props["Foreground"] = ForegroundProp<TextBlock>();
      AddFontLooks(k);
      AddLook(k, "TextAlignment", {LookType::Enum, kTextAlignment});
      AddLook(k, "TextWrapping", {LookType::Enum, kWrapping});
      AddLook(k, "TextTrimming", {LookType::Enum, kTrimming});
      AddLook(k, "LineHeight", {LookType::Number, {}});
    }
    {
      KindInfo& k = add("TextBox", Kind::TextBox, [] { return std::make_shared<TextBox>(); }, ContentModel::None);
      k.props["Text"] = TextProp<TextBox>();
      k.props["FontSize"] = FontSizeProp<TextBox>();
      k.props["Foreground"] = ForegroundProp<TextBox>();
      AddFontLooks(k);
      AddLook(k, "Background", {LookType::Brush, {}});
      AddLook(k, "BorderBrush", {LookType::Brush, {}});
      AddLook(k, "BorderThickness", {LookType::Thickness, {}});
      AddLook(k, "Padding", {LookType::Thickness, {}});
      AddLook(k, "TextAlignment", {LookType::Enum, kTextAlignment});
      AddLook(k, "TextWrapping", {LookType::Enum, kWrapping});
      AddLook(k, "MaxLength", {LookType::Number, {}});
      AddLook(k, "IsReadOnly", {LookType::Enum, {"True", "False"}});
    }
    auto button = [&](const char* name, Kind kind, std::function<Ref<Element>()> make) -> KindInfo& {
      KindInfo& k = add(name, kind, std::move(make), ContentModel::Button);
      k.props["Content"] = [](Loader&, Element& e, const std::string& v, std::string&) {
        static_cast<ButtonBase&>(e).SetContent(Utf8ToWide(v));
        return true;
      };
      k.props["Text"] = TextProp<ButtonBase>();
      k.props["FontSize"] = FontSizeProp<ButtonBase>();
      k.props["Foreground"] = ForegroundProp<ButtonBase>();
      AddFontLooks(k);
      AddLook(k, "Background", {LookType::Brush, {}});
      AddLook(k, "BorderBrush", {LookType::Brush, {}});
      AddLook(k, "BorderThickness", {LookType::Thickness, {}});
      AddLook(k, "Padding", {LookType::Thickness, {}});
      AddLook(k, "HorizontalContentAlignment", {LookType::Enum, {"Left", "Center", "Right", "Stretch"}});
      AddLook(k, "VerticalContentAlignment", {LookType::Enum, {"Top", "Center", "Bottom", "Stretch"}});
      AddLook(k, "ClickMode", {LookType::Enum, {"Release", "Press", "Hover"}});
      k.events.insert("Click");
      return k;
    };
    button("Button", Kind::Button, [] { return std::make_shared<Button>(); });
    {
      KindInfo& k = button("RadioButton", Kind::RadioButton, [] { return std::make_shared<RadioButton>(); });
      k.props["IsChecked"] = [](Loader&, Element& e, const std::string& v, std::string& why) {
        bool b;
        if (!ParseBool(v, &b)) return why = "want True or False, got '" + v + "'", false;
        static_cast<RadioButton&>(e).SetIsChecked(b);
        return true;
      };
      k.props["GroupName"] = [](Loader&, Element& e, const std::string& v, std::string&) {
        static_cast<RadioButton&>(e).SetGroupName(Utf8ToWide(v));
        return true;
      };
      k.events.insert("Checked");
      k.events.insert("Unchecked");
    }
    {
      KindInfo& k = add("Image", Kind::Image, [] { return std::make_shared<Image>(); }, ContentModel::None);
      k.props["Source"] = [](Loader&, Element& e, const std::string& v, std::string& why) {
        int id;
        if (!ParseInt(v, &id) || id <= 0 || id > 0xFFFF) {
          return why = "want an image resource id, got '" + v + "'", false;
        }
        static_cast<Image&>(e).SetSourceId(id);
        return true;
      };
      AddLook(k, "Stretch", {LookType::Enum, kStretch});
    }
    {
      KindInfo& k = add("ProgressBar", Kind::ProgressBar, [] { return std::make_shared<ProgressBar>(); },
                        ContentModel::None);
      auto num = [](void (ProgressBar::*set)(double)) {
        return [set](Loader&, Element& e, const std::string& v, std::string& why) {
          double d;
          if (!ParseDouble(v, &d)) return why = "invalid number '" + v + "'", false;
          (static_cast<ProgressBar&>(e).*set)(d);
          return true;
        };
      };
      // Applied in the order written; Minimum and Maximum before Value.
      k.props["Minimum"] = num(&ProgressBar::SetMinimum);
      k.props["Maximum"] = num(&ProgressBar::SetMaximum);
      k.props["Value"] = num(&ProgressBar::SetValue);
      AddLook(k, "Foreground", {LookType::Brush, {}});
      AddLook(k, "Background", {LookType::Brush, {}});
      AddLook(k, "BorderBrush", {LookType::Brush, {}});
    }
    {
      KindInfo& k = add("ListBox", Kind::ListBox, [] { return std::make_shared<ListBox>(); }, ContentModel::Items);
      k.props["SelectedIndex"] = [](Loader&, Element& e, const std::string& v, std::string& why) {
        int i;
        if (!ParseInt(v, &i) || i < -1) return why = "invalid index '" + v + "'", false;
        static_cast<ListBox&>(e).SetSelectedIndex(i);
        return true;
      };
      AddFontLooks(k);
      AddLook(k, "FontSize", {LookType::Number, {}});
      AddLook(k, "Foreground", {LookType::Brush, {}});
      AddLook(k, "Background", {LookType::Brush, {}});
      AddLook(k, "BorderBrush", {LookType::Brush, {}});
      AddLook(k, "BorderThickness", {LookType::Thickness, {}});
      AddLook(k, "Padding", {LookType::Thickness, {}});
      AddLook(k, "ScrollViewer.VerticalScrollBarVisibility", {LookType::Enum, kScrollBar});
      AddLook(k, "ScrollViewer.HorizontalScrollBarVisibility", {LookType::Enum, kScrollBar});
      AddLook(k, "ItemContainerStyle", {LookType::Text, {}});
      k.events.insert("SelectionChanged");
    }
    {
      KindInfo& k = add("ListBoxItem", Kind::ListBoxItem, [] { return std::make_shared<ListBoxItem>(); },
                        ContentModel::Item);
      k.props["Content"] = [](Loader&, Element& e, const std::string& v, std::string&) {
        static_cast<ListBoxItem&>(e).SetContent(Utf8ToWide(v));
        return true;
      };
      AddFontLooks(k);
      AddLook(k, "FontSize", {LookType::Number, {}});
      AddLook(k, "Foreground", {LookType::Brush, {}});
      AddLook(k, "Background", {LookType::Brush, {}});
      AddLook(k, "Padding", {LookType::Thickness, {}});
    }
    return r;
  }();
  return registry;
}

// Properties of an embedded user control element and of a root UserControl.
const KindInfo& UserControlInfo() {
  static const KindInfo info = [] {
    KindInfo k;
    k.kind = Kind::UserControl;
    k.content = ContentModel::Single;
    AddCommon(k);
    AddOpacity(k);
    AddLook(k, "Background", {LookType::Brush, {}});
    AddLook(k, "FontSize", {LookType::Number, {}});
    AddFontLooks(k);
    AddLook(k, "Foreground", {LookType::Brush, {}});
    return k;
  }();
  return info;
}

// Run is not an element: its three properties are set here.
bool ApplyRunAttribute(Loader& l, Run& run, const std::string& name, const std::string& v, std::string& why) {
  if (name == "Text") {
    run.SetText(Utf8ToWide(v));
    return true;
  }
  if (name == "FontSize") {
    double d;
    if (!ParseDouble(v, &d) || d <= 0) return why = "invalid font size '" + v + "'", false;
    run.SetFontSize(d);
    return true;
  }
  if (name == "Foreground") {
    auto b = l.BrushValue(v, why);
    if (!b) return false;
    run.SetForeground(b);
    return true;
  }
  if (name == "FontFamily" || name == "FontWeight" || name == "FontStyle") return true;
  why = "unknown property";
  return false;
}

bool IsPresentation(const std::string& ns) {
  for (auto* p : kPresentationNs) {
    if (ns == p) return true;
  }
  return false;
}

// ---- Loader

bool Loader::ReadPrefixes(const pugi::xml_node& node, Prefixes& prefixes) {
  for (auto a : node.attributes()) {
    std::string n = a.name();
    if (n == "xmlns") {
      prefixes[""] = a.value();
    } else if (n.rfind("xmlns:", 0) == 0) {
      prefixes[n.substr(6)] = a.value();
    }
  }
  return true;
}

bool Loader::Resolve(const pugi::xml_node& node, const Prefixes& prefixes, const std::string& qname,
                     std::string* ns, std::string* local) {
  auto colon = qname.find(':');
  std::string prefix = colon == std::string::npos ? "" : qname.substr(0, colon);
  *local = colon == std::string::npos ? qname : qname.substr(colon + 1);
  auto it = prefixes.find(prefix);
  if (it == prefixes.end()) {
    return Fail(node, prefix.empty() ? "" : qname, "undeclared namespace prefix '" + prefix + "'");
  }
  *ns = it->second;
  return true;
}

bool Loader::Record(const pugi::xml_node& node, const std::string& name, const Ref<Element>& e) {
  if (name.empty()) return Fail(node, "x:Name", "empty name");
  std::u16string wname = Utf8ToWide(name);
  UiGuard g(UiLock());
  auto& scope = Internal::Scope(*control_);
  if (scope.count(wname)) return Fail(node, "x:Name", "duplicate x:Name '" + name + "' in this control");
  scope[wname] = e;
  e->SetName(wname);
  return true;
}

bool Loader::ApplyStyleSetters(const pugi::xml_node& node, const KindInfo& info, Element& e, const Style& s) {
  if (s.basedOn && !ApplyStyleSetters(node, info, e, *s.basedOn)) return false;
  for (auto& [prop, value] : s.setters) {
    auto it = info.props.find(prop);
    std::string why;
    if (it == info.props.end()) return Fail(node, "Style", "style setter '" + prop + "' unknown for this kind");
    if (!it->second(*this, e, value, why)) return Fail(node, "Style", "style setter '" + prop + "': " + why);
  }
  return true;
}

bool Loader::ApplyStyle(const pugi::xml_node& node, const KindInfo& info, Element& e, const std::string& value) {
  auto key = StaticResourceKey(value);
  if (!key) return Fail(node, "Style", "want {StaticResource key}, got '" + value + "'");
  auto style = FindStyle(*key);
  if (!style) return Fail(node, "Style", "unknown style key '" + *key + "'");
  // A style may serve a related kind (a Button style on a RadioButton) as
  // long as each of its setters is a property of this kind.
  return ApplyStyleSetters(node, info, e, *style);
}

bool Loader::ApplyAttributes(const pugi::xml_node& node, const Prefixes& prefixes, const KindInfo& info,
                             Element& e, bool isRoot) {
  // The style first, so that the element's own attributes win.
  if (auto st = node.attribute("Style")) {
    if (!ApplyStyle(node, info, e, st.value())) return false;
  }
  for (auto a : node.attributes()) {
    std::string n = a.name();
    std::string v = a.value();
    if (n == "xmlns" || n.rfind("xmlns:", 0) == 0 || n == "Style") continue;
    auto colon = n.find(':');
    if (colon != std::string::npos) {
      std::string ns, local;
      if (!Resolve(node, prefixes, n, &ns, &local)) return false;
      if (ns == kXamlNs) {
        if (local == "Name") continue;  // recorded by the caller
        if (local == "Class" && isRoot) continue;
        return Fail(node, n, "unknown x: attribute");
      }
      if (ns == kDesignerNs) continue;  // designer-only
      if (ns == kCompatNs && local == "Ignorable") continue;
      return Fail(node, n, "unknown attribute namespace");
    }
    if (n == "Name") continue;
    if (info.events.count(n)) {
      Delegate d = control_->ResolveHandler(Utf8ToWide(v));
      if (!d) return Fail(node, n, "unknown handler '" + v + "'");
      if (n == "Click") static_cast<ButtonBase&>(e).Click().Add(d);
      else if (n == "Checked") static_cast<RadioButton&>(e).Checked().Add(d);
      else if (n == "Unchecked") static_cast<RadioButton&>(e).Unchecked().Add(d);
      else if (n == "SelectionChanged") static_cast<ListBox&>(e).SelectionChanged().Add(d);
      else if (n == "MouseLeftButtonDown") e.PointerPressed().Add(d);
      else if (n == "MouseLeftButtonUp") e.PointerReleased().Add(d);
      continue;
    }
    auto it = info.props.find(n);
    if (it == info.props.end()) return Fail(node, n, "unknown property");
    std::string why;
    if (!it->second(*this, e, v, why)) return Fail(node, n, why);
  }
  return true;
}

bool Loader::LoadResources(const pugi::xml_node& holder, const Prefixes& inherited, ResourceMap& into) {
  for (auto r : holder.children()) {
    if (r.type() == pugi::node_pcdata) {
      if (!Trim(r.value()).empty()) return Fail(holder, "", "text inside resources");
      continue;
    }
    if (r.type() != pugi::node_element) continue;
    Prefixes prefixes = inherited;
    ReadPrefixes(r, prefixes);
    std::string ns, tag;
    if (!Resolve(r, prefixes, r.name(), &ns, &tag)) return false;
    std::string key;
    for (auto a : r.attributes()) {
      std::string n = a.name();
      if (n.rfind("xmlns", 0) == 0) continue;
      std::string ans, local;
      if (n.find(':') != std::string::npos) {
        if (!Resolve(r, prefixes, n, &ans, &local)) return false;
        if (ans == kXamlNs && local == "Key") {
          key = a.value();
          continue;
        }
        if (ans == kDesignerNs) continue;
        return Fail(r, n, "unknown attribute");
      }
    }
    if (key.empty()) return Fail(r, "x:Key", "resource without x:Key");
    if (into.styles.count(key) || into.brushes.count(key)) return Fail(r, "x:Key", "duplicate key '" + key + "'");
    if (IsPresentation(ns) && tag == "SolidColorBrush") {
      std::uint32_t argb = 0;
      for (auto a : r.attributes()) {
        std::string n = a.name();
        if (n.find(':') != std::string::npos || n.rfind("xmlns", 0) == 0) continue;
        if (n != "Color") return Fail(r, n, "unknown property");
        if (!ParseColour(a.value(), &argb)) return Fail(r, n, std::string("invalid colour '") + a.value() + "'");
      }
      into.brushes[key] = std::make_shared<SolidColorBrush>(argb);
      continue;
    }
    if (!IsPresentation(ns) || tag != "Style") return Fail(r, "", "unknown resource kind");
    auto style = std::make_shared<Style>();
    std::string target = r.attribute("TargetType").value();
    const KindInfo* info = nullptr;
    if (target == "UserControl") {
      info = &UserControlInfo();
    } else {
      auto it = Registry().find(target);
      if (it == Registry().end()) return Fail(r, "TargetType", "unknown TargetType '" + target + "'");
      info = &it->second;
    }
    style->target = info->kind;
    for (auto a : r.attributes()) {
      std::string n = a.name();
      if (n.find(':') != std::string::npos || n.rfind("xmlns", 0) == 0 || n == "TargetType") continue;
      if (n == "BasedOn") {
        auto bk = StaticResourceKey(a.value());
        std::shared_ptr<const Style> base;
        if (bk) {
          auto it = into.styles.find(*bk);
          base = it != into.styles.end() ? it->second : FindStyle(*bk);
        }
        if (!base) return Fail(r, n, std::string("unknown style key in '") + a.value() + "'");
        if (base->target != style->target) return Fail(r, n, "based on a style of another kind");
        style->basedOn = base;
        continue;
      }
      return Fail(r, n, "unknown property");
    }
    for (auto s : r.children()) {
      if (s.type() != pugi::node_element) continue;
      if (std::string(s.name()) != "Setter") return Fail(s, "", "unknown element in a style");
      std::string prop = s.attribute("Property").value();
      std::string value = s.attribute("Value").value();
      for (auto a : s.attributes()) {
        std::string n = a.name();
        if (n != "Property" && n != "Value") return Fail(s, n, "unknown property");
      }
      if (!s.attribute("Value")) return Fail(s, "Value", "setter without a value");
      auto it = info->props.find(prop);
      if (it == info->props.end()) return Fail(s, "Property", "unknown property '" + prop + "' for " + target);
      // Validate the value now on a scratch element, so a bad style fails
      // the file that defines it.
      Ref<Element> scratch = info->make ? info->make() : std::make_shared<UserControl>();
      std::string why;
      if (!it->second(*this, *scratch, value, why)) return Fail(s, prop, why);
      style->setters.emplace_back(prop, value);
    }
    into.styles[key] = std::move(style);
  }
  return true;
}

bool Loader::AddContentChild(const pugi::xml_node& child, const KindInfo& info, const Ref<Element>& e,
                             const Ref<Element>& c) {
  UiGuard g(UiLock());
  switch (info.content) {
    case ContentModel::Children:
      return Succeeded(static_cast<Panel&>(*e).AddChild(c)) || Fail(child, "", "cannot add this child");
    case ContentModel::Single:
      if (!Internal::Children(*e).empty()) return Fail(child, "", std::string(KindName(info.kind)) + " takes one child");
      return Succeeded(Internal::AttachChild(*e, c, 0)) || Fail(child, "", "cannot add this child");
    case ContentModel::Items:
      if (c->GetKind() != Kind::ListBoxItem) return Fail(child, "", "a list box holds ListBoxItem elements only");
      return Succeeded(static_cast<ListBox&>(*e).AddItem(std::static_pointer_cast<ListBoxItem>(c))) ||
             Fail(child, "", "cannot add this item");
    case ContentModel::Button:
    case ContentModel::Item:
      if (!Internal::Children(*e).empty() || !DisplayText(*e).empty()) {
        return Fail(child, "", "content given twice");
      }
      if (info.content == ContentModel::Button) {
        return Succeeded(static_cast<ButtonBase&>(*e).SetContentElement(c)) || Fail(child, "", "bad content");
      }
      return Succeeded(static_cast<ListBoxItem&>(*e).SetContentElement(c)) || Fail(child, "", "bad content");
    default:
      return Fail(child, "", std::string(KindName(info.kind)) + " takes no child elements");
  }
}

bool Loader::Content(const pugi::xml_node& node, const Prefixes& prefixes, const KindInfo& info,
                     const Ref<Element>& e) {
  const std::string tag = node.name();
  for (auto child : node.children()) {
    if (child.type() == pugi::node_comment) continue;
    if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) {
      std::string text = Trim(child.value());
      if (text.empty()) continue;
      if (info.content == ContentModel::Inlines) {
        static_cast<TextBlock&>(*e).SetText(Utf8ToWide(text));
      } else if (info.content == ContentModel::Button) {
        static_cast<ButtonBase&>(*e).SetContent(Utf8ToWide(text));
      } else if (info.content == ContentModel::Item) {
        static_cast<ListBoxItem&>(*e).SetContent(Utf8ToWide(text));
      } else {
        return Fail(node, "", "text is not allowed here");
      }
      continue;
    }
    if (child.type() != pugi::node_element) continue;
    std::string cname = child.name();
    // Property elements: <Owner.Property>.
    auto dot = cname.find('.');
    if (dot != std::string::npos) {
      std::string owner = cname.substr(0, dot);
      std::string prop = cname.substr(dot + 1);
      std::string ownerLocal = owner.substr(owner.find(':') == std::string::npos ? 0 : owner.find(':') + 1);
      std::string tagLocal = tag.substr(tag.find(':') == std::string::npos ? 0 : tag.find(':') + 1);
      if (prop == "Resources") {
        if (!local_) return Fail(child, cname, "resources not allowed here");
        if (!LoadResources(child, prefixes, *local_)) return false;
        continue;
      }
      if (ownerLocal != tagLocal) return Fail(child, cname, "property element of another kind");
      if (info.kind == Kind::Grid && (prop == "RowDefinitions" || prop == "ColumnDefinitions")) {
        std::vector<GridLength> defs;
        const std::string def = prop == "RowDefinitions" ? "RowDefinition" : "ColumnDefinition";
        const std::string attr = prop == "RowDefinitions" ? "Height" : "Width";
        for (auto d : child.children()) {
          if (d.type() != pugi::node_element) continue;
          if (def != d.name()) return Fail(d, "", "want " + def);
          GridLength len;
          for (auto a : d.attributes()) {
            std::string an = a.name();
            if (an != attr && an != "MinHeight" && an != "MinWidth" && an != "MaxHeight" && an != "MaxWidth") {
              return Fail(d, an, "unknown property");
            }
            if (an == attr && !ParseGridLength(a.value(), &len)) {
              return Fail(d, an, std::string("invalid grid length '") + a.value() + "'");
            }
          }
          defs.push_back(len);
        }
        auto& g = static_cast<Grid&>(*e);
        prop == "RowDefinitions" ? g.SetRowDefinitions(defs) : g.SetColumnDefinitions(defs);
        continue;
      }
      if (prop == "Content" && (info.content == ContentModel::Button || info.content == ContentModel::Item)) {
        for (auto c : child.children()) {
          if (c.type() != pugi::node_element) continue;
          auto built = Build(c, prefixes);
          if (!built) return false;
          if (!AddContentChild(c, info, e, built)) return false;
        }
        continue;
      }
      if (prop == "Inlines" && info.content == ContentModel::Inlines) {
        if (!Content(child, prefixes, info, e)) return false;
        continue;
      }
      return Fail(child, cname, "unknown property element");
    }
    if (info.content == ContentModel::Inlines) {
      if (cname != "Run") return Fail(child, "", "a text block holds Run elements only");
      auto run = std::make_shared<Run>();
      for (auto a : child.attributes()) {
        std::string why;
        if (!ApplyRunAttribute(*this, *run, a.name(), a.value(), why)) return Fail(child, a.name(), why);
      }
      std::string text = Trim(child.child_value());
      if (!text.empty()) run->SetText(Utf8ToWide(text));
      static_cast<TextBlock&>(*e).AddInline(run);
      continue;
    }
    auto built = Build(child, prefixes);
    if (!built) return false;
    if (!AddContentChild(child, info, e, built)) return false;
  }
  return true;
}

Ref<Element> Loader::BuildEmbedded(const pugi::xml_node& node, const Prefixes& prefixes, const std::string& ns,
                                   const std::string& cls) {
  ClassEntry entry;
  if (!FindClass(Utf8ToWide(ns), Utf8ToWide(cls), &entry)) {
    Fail(node, "", "unknown user control class '" + cls + "' in " + ns);
    return nullptr;
  }
  for (auto c : node.children()) {
    if (c.type() == pugi::node_element || (c.type() == pugi::node_pcdata && !Trim(c.value()).empty())) {
      Fail(c, "", "an embedded user control takes no content");
      return nullptr;
    }
  }
  Ref<UserControl> made;
  HResult hr = CreateFromEntry(entry, &made);
  if (Failed(hr)) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(hr));
    std::string inner = LastLoadError();
    Fail(node, "", "embedded " + cls + " could not be created (" + code + ")" +
                       (inner.empty() ? std::string() : ": " + inner));
    result_ = hr;
    return nullptr;
  }
  if (!ApplyAttributes(node, prefixes, UserControlInfo(), *made, false)) return nullptr;
  {
    UiGuard g(UiLock());
    Internal::Owner(*made) = controlRef_;
  }
  return made;
}

Ref<Element> Loader::Build(const pugi::xml_node& node, const Prefixes& inherited) {
  Prefixes prefixes = inherited;
  ReadPrefixes(node, prefixes);
  std::string ns, tag;
  if (!Resolve(node, prefixes, node.name(), &ns, &tag)) return nullptr;
  Ref<Element> e;
  if (ns.rfind("clr-namespace:", 0) == 0) {
    e = BuildEmbedded(node, prefixes, ns, tag);
    if (!e) return nullptr;
  } else {
    if (!IsPresentation(ns)) {
      Fail(node, "", "unknown namespace '" + ns + "'");
      return nullptr;
    }
    auto it = Registry().find(tag);
    if (it == Registry().end()) {
      Fail(node, "", "unknown element kind '" + tag + "'");
      return nullptr;
    }
    const KindInfo& info = it->second;
    e = info.make();
    {
      UiGuard g(UiLock());
      Internal::Owner(*e) = controlRef_;
      if (info.kind == Kind::RadioButton) {
        Internal::Radios(*control_).push_back(std::static_pointer_cast<RadioButton>(e));
      }
    }
    if (!ApplyAttributes(node, prefixes, info, *e, false)) return nullptr;
    if (!Content(node, prefixes, info, e)) return nullptr;
  }
  std::string name;
  if (auto a = node.attribute("x:Name")) name = a.value();
  if (auto a = node.attribute("Name")) {
    if (!name.empty()) {
      Fail(node, "Name", "both Name and x:Name");
      return nullptr;
    }
    name = a.value();
  }
  if (node.attribute("x:Name") || node.attribute("Name")) {
    if (!Record(node, name, e)) return nullptr;
  }
  return e;
}

bool Loader::LoadControl(const pugi::xml_node& root) {
  controlRef_ = std::static_pointer_cast<UserControl>(control_->shared_from_this());
  Prefixes prefixes;
  ReadPrefixes(root, prefixes);
  std::string ns, tag;
  if (!Resolve(root, prefixes, root.name(), &ns, &tag)) return false;
  if (!IsPresentation(ns) || tag != "UserControl") return Fail(root, "", "the root must be a UserControl");
  if (!ApplyAttributes(root, prefixes, UserControlInfo(), *control_, true)) return false;
  if (root.attribute("x:Name") || root.attribute("Name")) return Fail(root, "x:Name", "the root takes no name");
  KindInfo info = UserControlInfo();
  return Content(root, prefixes, info, controlRef_);
}

bool Loader::LoadDictionary(const pugi::xml_node& root) {
  Prefixes prefixes;
  ReadPrefixes(root, prefixes);
  std::string ns, tag;
  if (!Resolve(root, prefixes, root.name(), &ns, &tag)) return false;
  if (!IsPresentation(ns) || tag != "ResourceDictionary") return Fail(root, "", "the root must be a ResourceDictionary");
  for (auto a : root.attributes()) {
    std::string n = a.name();
    if (n.rfind("xmlns", 0) != 0) return Fail(root, n, "unknown property");
  }
  return LoadResources(root, prefixes, *local_);
}

struct Parsed {
  std::optional<ResourceData> data;
  std::string file;
  pugi::xml_document doc;
};

HResult ParseSource(const XamlSource& source, Parsed& p) {
  char id[64];
  std::snprintf(id, sizeof id, "XAML resource %u", static_cast<unsigned>(source.id));
  p.file = id;
  if (source.kind != 2 || source.resourceType != u"SLWE_XAML") {
    SetLoadError(p.file + ": unsupported source kind or resource type");
    return E_INVALIDARG;
  }
  if (!IsResourceModule(source.module)) {
    SetLoadError(p.file + ": the module is not a resource module of the application");
    return E_FAIL;
  }
  p.data = FindResource(source.module, ResourceType::Xaml, source.id);
  if (!p.data) {
    SetLoadError(p.file + ": no such resource");
    return E_FAIL;
  }
  if (!p.data->fileName.empty()) p.file = p.data->fileName + " (" + p.file + ")";
  auto res = p.doc.load_buffer(p.data->bytes.data(), p.data->bytes.size(),
                               pugi::parse_default | pugi::parse_ws_pcdata_single, pugi::encoding_utf8);
  if (!res) {
    std::size_t line = 1;
    for (std::ptrdiff_t i = 0; i < res.offset && i < static_cast<std::ptrdiff_t>(p.data->bytes.size()); ++i) {
      if (p.data->bytes[static_cast<std::size_t>(i)] == '\n') ++line;
    }
    SetLoadError(p.file + ", line " + std::to_string(line) + ": malformed XML: " + res.description());
    return E_XAML_LOAD;
  }
  return S_OK;
}

}  // namespace

HResult LoadXamlInto(const XamlSource& source, UserControl& control) {
  SetLoadError("");
  {
    UiGuard g(UiLock());
    if (!control.IsAttached()) {
      SetLoadError("LoadXaml: the control has no base object attached");
      return E_FAIL;
    }
    if (!Internal::Children(control).empty() || !Internal::Scope(control).empty()) {
      SetLoadError("LoadXaml: the control holds a tree already");
      return E_FAIL;
    }
  }
  Parsed p;
  HResult hr = ParseSource(source, p);
  if (Failed(hr)) return hr;
  ResourceMap local;
  Loader loader(p.file, p.data->bytes, &control, &local, AppDictionary());
  if (loader.LoadControl(p.doc.document_element())) return S_OK;
  std::string error = loader.Error();
  {
    UiGuard g(UiLock());
    for (auto& c : Internal::Children(control)) Internal::Parent(*c).reset();
    Internal::Children(control).clear();
    Internal::Scope(control).clear();
    Internal::Radios(control).clear();
  }
  SetLoadError(error);
  return loader.Result();
}

HResult LoadDictionary(const XamlSource& source, std::shared_ptr<const ResourceMap>* out) {
  SetLoadError("");
  Parsed p;
  HResult hr = ParseSource(source, p);
  if (Failed(hr)) return hr;
  auto map = std::make_shared<ResourceMap>();
  Loader loader(p.file, p.data->bytes, nullptr, map.get(), nullptr);
  if (!loader.LoadDictionary(p.doc.document_element())) {
    SetLoadError(loader.Error());
    return E_XAML_LOAD;
  }
  *out = std::move(map);
  return S_OK;
}

}  // namespace platform::ui
