// Runtime internals shared by the files of platform/ui; not for callers.
#pragma once

#include <cmath>
#include <mutex>
#include <string>

#include "platform/draw/canvas.h"
#include "platform/ui/application.h"
#include "platform/ui/element.h"
#include "platform/ui/host.h"

namespace platform::ui {

// The runtime-wide recursive lock that guards all element state.
std::recursive_mutex& UiLock();
using UiGuard = std::lock_guard<std::recursive_mutex>;

// Every change that can alter the picture counts one; the renderer draws
// again when the count moved since its last picture. Any thread.
std::uint64_t ScreenChanges();
void NoteScreenChange();
// Every change that can move or resize an element counts one as well; the
// layout of an unchanged tree is kept while the count stays. Any thread.
std::uint64_t LayoutChanges();
void NoteLayoutChange();
// The runtime lock for an operation that changes what is shown.
struct ChangeGuard {
  ChangeGuard() : guard(UiLock()) {
    NoteScreenChange();
    NoteLayoutChange();
  }
  UiGuard guard;
};
// The same for a change of looks alone (a row's selection), which moves
// nothing: the layout is kept.
struct PaintGuard {
  PaintGuard() : guard(UiLock()) { NoteScreenChange(); }
  UiGuard guard;
};

// Access to the elements' guarded fields for the loader, layout and host.
// Every function expects the runtime lock held.
struct Internal {
  static Element& E(Element& e) { return e; }
  static std::vector<Ref<Element>>& Children(Element& e) { return e.children_; }
  static std::weak_ptr<Element>& Parent(Element& e) { return e.parent_; }
  static std::weak_ptr<UserControl>& Owner(Element& e) { return e.owner_; }
  static std::map<std::string, std::string>& Looks(Element& e) { return e.looks_; }
  static std::map<std::string, Ref<SolidColorBrush>>& LookBrushes(Element& e) { return e.lookBrushes_; }
  static Rect& Bounds(Element& e) { return e.bounds_; }
  static int& Row(Element& e) { return e.row_; }
  static int& Column(Element& e) { return e.column_; }
  static int& RowSpan(Element& e) { return e.rowSpan_; }
  static int& ColumnSpan(Element& e) { return e.columnSpan_; }
  static double& CanvasLeft(Element& e) { return e.canvasLeft_; }
  static double& CanvasTop(Element& e) { return e.canvasTop_; }
  static double& MinWidth(Element& e) { return e.minWidth_; }
  static double& MinHeight(Element& e) { return e.minHeight_; }
  static const Element& C(const Element& e) { return e; }
  static HResult AttachChild(Element& p, const Ref<Element>& c, std::size_t i) { return p.AttachChild(c, i); }
  static std::vector<GridLength>& Rows(Grid& g) { return g.rows_; }
  static std::vector<GridLength>& Columns(Grid& g) { return g.columns_; }
  static Orientation& StackOrientation(StackPanel& s) { return s.orientation_; }
  static double& XamlFontSize(TextBox& t) { return t.xamlFontSize_; }
  static bool& Pressed(ButtonBase& b) { return b.pressed_; }
  static std::unordered_map<std::u16string, Ref<Element>>& Scope(UserControl& u) { return u.scope_; }
  static std::vector<std::weak_ptr<RadioButton>>& Radios(UserControl& u) { return u.radios_; }
  static Visibility Vis(const Element& e) { return e.visibility_; }
  static bool Enabled(const Element& e) { return e.enabled_; }
  static bool HitTest(const Element& e) { return e.hitTest_; }
  static const Thickness& Margin(const Element& e) { return e.margin_; }
  static double W(const Element& e) { return e.width_; }
  static double H(const Element& e) { return e.height_; }
  static HorizontalAlignment HA(const Element& e) { return e.hAlign_; }
  static VerticalAlignment VA(const Element& e) { return e.vAlign_; }

  // A user's click on a radio button: the check (with its events) then Click.
  static void UserClickRadio(RadioButton& r);
  // A touch selecting a list row.
  static void SelectByTouch(ListBox& list, const Ref<ListBoxItem>& item);
  // What a style gave `style` and `e` has not set itself (size, looks): a
  // style gives way to the element's own values, as in XAML. Runtime lock held.
  static void TakeStyleValues(Element& e, const Element& style) {
    if (std::isnan(e.width_)) e.width_ = style.width_;
    if (std::isnan(e.height_)) e.height_ = style.height_;
    for (const auto& [name, value] : style.looks_) {
      if (!e.looks_.emplace(name, value).second) continue;
      auto brush = style.lookBrushes_.find(name);
      if (brush != style.lookBrushes_.end()) e.lookBrushes_[name] = brush->second;
    }
  }
  // Under the runtime lock; later items take its values (see ListBox).
  static void SetItemContainer(ListBox& list, Ref<ListBoxItem> prototype) { list.itemContainer_ = std::move(prototype); }
  static int& FirstVisible(ListBox& list) { return list.firstVisible_; }
  static int& ScrollTarget(ListBox& list) { return list.scrollTarget_; }
  static std::size_t& SeenFrom(ListBox& list) { return list.seenFrom_; }
  static std::size_t& SeenTo(ListBox& list) { return list.seenTo_; }
  static std::size_t& SeenOf(ListBox& list) { return list.seenOf_; }
};

// Looks read for the layout and the drawing. Lock held.
Thickness LookThickness(Element& e, const char* name);
double LookNumber(Element& e, const char* name, double fallback);
bool IsBold(Element& e);  // FontWeight SemiBold and heavier
// Where an element's children go inside its rectangle: border and padding.
Thickness ContentInset(Element& e);
// Whether children are drawn clipped to the element (all but a canvas).
bool ClipsChildren(const Element& e);
// The children in drawing order, bottom first (Canvas.ZIndex, then order).
// Of a list box, only the rows its last layout put where its box shows
// them: the others can be neither seen nor touched.
std::vector<Ref<Element>> DrawOrder(Element& e);

// Where a list box's rows are shown and its scroll bar is, as the last
// layout placed them. Lock held.
struct ListScroll {
  Rect viewport;     // the rows' room (the list inside its border and padding)
  bool bar = false;  // the scroll bar is shown (its rows are narrower by its width)
  Rect track, thumb;
  int first = 0;     // the topmost row shown
  int maxFirst = 0;  // the topmost row when the list is scrolled to its end
  int shown = 0;     // rows shown whole from `first`
  bool scrolls = false;  // the rows are more than the list shows and it may scroll
};
// The scroll bar's width (a finger's, on the 480 x 272 touch screen).
inline constexpr double kScrollBarWidth = 24;
ListScroll ListScrollOf(ListBox& list);
// Scrolls the list to show `first` at the top, kept between 0 and the end
// the list can scroll to; true when the list moved. Lock held.
bool ScrollListTo(ListBox& list, int first);
// The list box whose shown rows do not include the point a touch on `e`
// lands on (its centre): empty when `e` is in no list or is in view. Lays
// the host out first. Lock held.
Ref<ListBox> ListHiding(const Ref<Element>& e);

// Lays out the tree of `root` on the screen rectangle. Lock held.
void LayoutTree(Element& root, const Rect& screen);
// The element a touch at (x, y) lands on: the topmost shown element that
// takes touches and contains the point. Lock held; call after LayoutTree.
Ref<Element> HitTest(const Ref<Element>& root, double x, double y);

// The live host (empty when none). Any thread.
Ref<VisualHost> CurrentHost();
// Layout of the live host's tree, if any. Lock held.
void LayoutCurrentHost();

// A button's caption line is drawn at this part of its font size.
inline constexpr double kCaptionScale = 0.75;
// The room a button's label keeps on each side between it and the frame.
inline constexpr double kLabelAir = 2;
// The height of a button's caption line (0: none). Lock held.
double CaptionHeight(Element& button);
// The height of the band at the top of a button's inner box (`width` x
// `height`) that its caption is centred in: the upper half, or less when
// the content under it needs more than the lower half (a wrapped label's
// lines), never less than the caption's line; 0 without a caption. The
// layout of a content element and the drawing of a value both use it. Lock
// held.
double CaptionBand(Element& button, double width, double height);

// The style texts are drawn in: the canvas's face at this size and weight.
draw::TextStyle TextStyleFor(double fontSize, bool bold);

// The width and height of a text on one line at one size and weight, as the
// layout measures a text block. Kept between layouts: a list's rows are
// measured when they are first laid out, and what reads them later finds
// them measured. Lock held.
void MeasuredLine(const std::u16string& text, double fontSize, bool bold, double* width, double* height);

// Sets the load error of this thread.
void SetLoadError(std::string text);

// Text of an element for display: content, text, or the text of a text
// block inside it. Lock held.
std::u16string DisplayText(const Element& e);

// Shared styles and brushes by key (a page's resources, resource 100).
struct Style {
  Kind target = Kind::Grid;
  std::vector<std::pair<std::string, std::string>> setters;  // XAML property, value
  std::shared_ptr<const Style> basedOn;
};
struct ResourceMap {
  std::map<std::string, std::shared_ptr<const Style>> styles;
  std::map<std::string, Ref<SolidColorBrush>> brushes;
};

struct ClassEntry {
  ClassId id;
  std::u16string name;
  std::u16string ns;
  CreateOperation create;
};

// Runtime state (application.cc). Any thread.
bool FindClass(std::u16string_view ns, std::u16string_view name, ClassEntry* out);
HResult CreateFromEntry(const ClassEntry& entry, Ref<UserControl>* out);
std::shared_ptr<const ResourceMap> AppDictionary();
bool IsResourceModule(ModuleHandle module);

// The loader (loader.cc).
HResult LoadXamlInto(const XamlSource& source, UserControl& control);
HResult LoadDictionary(const XamlSource& source, std::shared_ptr<const ResourceMap>* out);

}  // namespace platform::ui
