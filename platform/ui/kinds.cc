/*
 * Builds the table that says, for a XAML element name, which object to make, what content it may
 * hold, which attributes it accepts and which event names it knows. An attribute is a stored
 * function that parses the text, then either applies it to the element and returns true, or fills
 * `why` and returns false with the element unchanged. Values go one of two ways: through a typed
 * setter or field of the element, or as a "look", checked here but kept as text under its name for
 * layout and drawing to read later. The table is built once on first use and is constant
 * afterwards; building it touches no element, since locks are taken inside the stored functions
 * when an attribute is applied.
 */
#include "platform/ui/kinds.h"

#include <algorithm>
#include <type_traits>

#include "platform/core/text.h"
#include "platform/ui/internal.h"
#include "platform/ui/loader.h"
#include "platform/ui/parsers.h"

namespace platform::ui::xaml {

namespace {

// How a look's text is checked before it is stored. Text accepts anything; Number, Thickness and
// Enum are checked and the parsed result is dropped; Brush also keeps the resolved object. Number
// has no range check, so a look that needs one must get its own function in `props` instead.
enum class LookType { Text, Number, Thickness, Brush, Enum };
struct LookDef {
  LookType type;
  // Compared exactly, case included, with the trimmed attribute value; left empty for the other
  // types.
  std::vector<std::string> values;  // for Enum
};

// The attached properties of a grid's and a canvas's children.
void AddAttached(KindInfo& k) {
  auto& p = k.props;
  // Makes the function for one integer field. `field` and `min` are captured by value because the
  // returned function stays in the table long after this call ends.
  auto intProp = [](int& (*field)(Element&), int min) {
    return [field, min](Loader&, Element& e, const std::string& v, std::string& why) {
      int i;
      // `i` is read only after a successful parse, thanks to the short circuit. The comma
      // expression fills `why` and then yields false, the refusal pattern used throughout these
      // functions.
      if (!ParseInt(v, &i) || i < min) return why = "invalid number '" + v + "'", false;
      UiGuard g(UiLock());
      field(e) = i;
      return true;
    };
  };
  p["Grid.Row"] = intProp(&Internal::Row, 0);
  p["Grid.Column"] = intProp(&Internal::Column, 0);
  // A span counts the cells covered, so it starts at 1, while row and column indexes start at 0:
  // "0" is accepted for Grid.Row and refused for Grid.RowSpan.
  p["Grid.RowSpan"] = intProp(&Internal::RowSpan, 1);
  p["Grid.ColumnSpan"] = intProp(&Internal::ColumnSpan, 1);
  // No lower limit here, unlike the grid properties: "-10" is a valid position and places the
  // child left of or above the canvas origin.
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
}

// Common properties of every element.
void AddCommon(KindInfo& k) {
  // Called for each kind before its own properties are added, so a kind that assigns the same name
  // again replaces the common version.
  auto& p = k.props;
  p["Visibility"] = [](Loader&, Element& e, const std::string& v, std::string& why) {
    Visibility x;
    if (!ParseEnum(kVisibility, v, &x)) return why = "unknown Visibility '" + v + "'", false;
    e.SetVisibility(x);
    return true;
  };
  // Takes a pointer to the setter, so both flags share one parser and one error text.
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
  // Width and Height go through ParseLength, whereas the minimum sizes below are plain numbers
  // that may not be negative: "0" passes, "-1" is refused.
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
    // The field is written directly through Internal, whose functions expect the runtime lock to
    // be held. Parsing is done before the lock is taken.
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
  // Free text, so nothing can be refused and `why` is left unnamed. XAML text arrives as UTF-8 and
  // is converted before the element gets it, as for Text and Content further down.
  p["Tag"] = [](Loader&, Element& e, const std::string& v, std::string&) {
    e.SetTag(Utf8ToWide(v));
    return true;
  };
  AddAttached(k);
  // Just the event names accepted as attributes; no handler is connected here. Kinds with more
  // events, such as Click or SelectionChanged, add them to this set.
  k.events.insert("MouseLeftButtonDown");
  k.events.insert("MouseLeftButtonUp");
}

// Registers a property that is stored as text in the element's looks instead of going through a
// setter. The function keeps its own copy of `name` and `def`, and `name` is also the key under
// which the value is stored, so code reading the look must use exactly the same spelling.
void AddLook(KindInfo& k, const std::string& name, LookDef def) {
  k.props[name] = [name, def](Loader& l, Element& e, const std::string& v, std::string& why) {
    // Stays empty for the types other than Brush, which is how the end of the function knows
    // whether there is an object to store as well.
    Ref<SolidColorBrush> brush;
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
        // Resolved now, while the loader is at hand to look the value up; drawing then finds a
        // ready brush. On failure the loader's reason in `why` is passed on.
        brush = l.BrushValue(v, why);
        if (!brush) return false;
        break;
      case LookType::Enum:
        // Surrounding blanks do not matter: " True " matches "True" and is stored as "True".
        // "true" matches nothing and is refused.
        if (std::find(def.values.begin(), def.values.end(), Trim(v)) == def.values.end()) {
          return why = "unknown " + name + " value '" + v + "'", false;
        }
        break;
    }
    // Taken after all checks, so a refused value neither alters the element nor counts a change.
    // ChangeGuard rather than PaintGuard, because looks such as Padding or BorderThickness move
    // things and the kept layout must be redone.
    ChangeGuard g;
    // Assignment, not insertion: a name applied twice keeps the last value.
    Internal::Looks(e)[name] = Trim(v);
    if (brush) Internal::LookBrushes(e)[name] = std::move(brush);
    return true;
  };
}

// Looks added to every kind. Canvas.ZIndex is among them because it is stored as a look and read
// when the drawing order is worked out, unlike Canvas.Left and Canvas.Top, which are fields.
void AddOpacity(KindInfo& k) {
  AddLook(k, "Opacity", {LookType::Number, {}});
  AddLook(k, "Canvas.ZIndex", {LookType::Number, {}});
}

// Font size is left out on purpose of this group: text blocks, text boxes and buttons set it
// through FontSizeProp, while lists, list rows and user controls store it as a look. A kind that
// calls this must add its own FontSize.
void AddFontLooks(KindInfo& k) {
  AddLook(k, "FontFamily", {LookType::Text, {}});
  AddLook(k, "FontWeight", {LookType::Enum, kFontWeight});
  AddLook(k, "FontStyle", {LookType::Enum, kFontStyle});
}

// `T` must be the class, or a base of the class, that the kind's `make` creates: the cast is
// unchecked, so registering this under another kind would be undefined behaviour. The same holds
// for ForegroundProp and TextProp.
template <class T>
Apply FontSizeProp() {
  return [](Loader&, Element& e, const std::string& v, std::string& why) {
    double d;
    if (!ParseDouble(v, &d) || d <= 0) return why = "invalid font size '" + v + "'", false;
    static_cast<T&>(e).SetFontSize(d);
    // A text box also records the size given in the XAML, separately from its current font size.
    // The branch is compiled for TextBox alone, since for another `T` the cast inside would treat
    // the object as something it is not.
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

}  // namespace

// The first call builds the map; C++ makes other threads wait until that is done, and later calls
// return the same constant object. The `std::less<>` ordering lets callers look up a name without
// first making a std::string.
const std::map<std::string, KindInfo, std::less<>>& Registry() {
  static const std::map<std::string, KindInfo, std::less<>> registry = [] {
    std::map<std::string, KindInfo, std::less<>> r;
    // Returns a reference into `r` for the caller to extend. It stays valid while further kinds
    // are added, because a std::map does not move its entries. Using a name twice would reopen the
    // same entry rather than make a second one.
    auto add = [&](const char* name, Kind kind, std::function<Ref<Element>()> make, ContentModel content) -> KindInfo& {
      KindInfo& k = r[name];
      k.kind = kind;
      k.make = std::move(make);
      k.content = content;
      AddCommon(k);
      AddOpacity(k);
      return k;
    };
    // The kinds that take a list of children share this; it adds the Background look to what `add`
    // supplies.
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
      // Four corners are written in the same form as four sides, so the thickness check serves for
      // both.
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
      // Fill goes through a setter with the brush object, while Stroke and the radii are looks.
      // Code that reads them must look in the matching place.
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
      // Stored as a look, so it needs the exact words "True" or "False", and the reader compares
      // text; IsEnabled, in contrast, is parsed to a bool at once.
      AddLook(k, "IsReadOnly", {LookType::Enum, {"True", "False"}});
    }
    // Shared by Button and RadioButton. Its functions cast to ButtonBase, so a further kind may
    // use it only if its class derives from that. Content and Text are separate properties that
    // call separate setters.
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
      // Extends the entry `button` returned, so a radio button has Click in addition to Checked
      // and Unchecked.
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
        // Integer resource ids on Windows are 16 bits wide and zero is not a valid one: 1 to 65535
        // pass, 65536 is refused here rather than being cut down to another id later.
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
      // Checks only that the text is a number. The setters return nothing, so how a value relates
      // to the range cannot be reported through `why`.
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
        // -1, the XAML value for no selection, is the lowest index accepted. There is no upper
        // check here against the number of rows.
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
      // Stored under the full dotted name, so it is a different key from the plain
      // VerticalScrollBarVisibility of the ScrollViewer kind.
      AddLook(k, "ScrollViewer.VerticalScrollBarVisibility", {LookType::Enum, kScrollBar});
      AddLook(k, "ScrollViewer.HorizontalScrollBarVisibility", {LookType::Enum, kScrollBar});
      // The loader turns the style named by the value into a prototype row, and the list keeps
      // that prototype for rows added later. It is obtained before the guard is taken, so a failed
      // lookup leaves the list's present prototype in place.
      k.props["ItemContainerStyle"] = [](Loader& l, Element& e, const std::string& v, std::string& why) {
        Ref<ListBoxItem> container = l.ItemContainer(Trim(v), why);
        if (!container) return false;
        ChangeGuard g;
        Internal::SetItemContainer(static_cast<ListBox&>(e), std::move(container));
        return true;
      };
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

// Kept apart from Registry because no `make` is set: calling it would throw
// std::bad_function_call, so the control must be created by other means before these properties
// are applied to it.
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

// Does for a Run what the `props` table does for elements, with the same contract: true when
// accepted, false with `why` filled. A Run is not an Element, so the functions in the table cannot
// take one.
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
  // Accepted so that markup using them still loads; the value is neither checked nor stored, and
  // the run is unchanged.
  if (name == "FontFamily" || name == "FontWeight" || name == "FontStyle") return true;
  why = "unknown property";
  return false;
}

bool IsPresentation(const std::string& ns) {
  for (auto* p : kPresentationNs) {
    // Compares the text, not the pointers, and needs an exact match with either address. An empty
    // namespace matches neither and gives false.
    if (ns == p) return true;
  }
  return false;
}

}  // namespace platform::ui::xaml
