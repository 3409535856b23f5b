// Elements of the UI runtime: the objects a page's XAML builds and its class
// drives (grids, text blocks, text boxes, buttons, radio buttons, list boxes,
// progress bars, images, rectangles, user controls), solid colour brushes and
// text runs.
//
// Threads: every operation here is synchronous and safe from any thread. All
// element state is guarded by one runtime-wide recursive lock, so a value set
// on one thread is readable at once on every other. Events raised by an
// operation (IsChecked, SelectedIndex) run on the calling thread, before the
// operation returns; events of user input run on the UI thread. Handlers are
// always called with the runtime lock released: a handler may sleep, switch
// pages or wait for another thread.
//
// References are counted (Ref<T> = std::shared_ptr<T>): an element stays alive
// while any thread holds a reference, also after it left its tree.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/result.h"

namespace platform::ui {

template <class T>
using Ref = std::shared_ptr<T>;

enum class Kind {
  Grid, StackPanel, Canvas, Border, Rectangle, ScrollViewer, TextBlock, TextBox, Button,
  RadioButton, Image, ListBox, ListBoxItem, ProgressBar, UserControl, Run, SolidColorBrush,
};

// The XAML name of a kind ("Grid", "RadioButton", ...).
const char* KindName(Kind kind);

enum class Visibility { Visible, Collapsed };
enum class HorizontalAlignment { Left, Center, Right, Stretch };
enum class VerticalAlignment { Top, Center, Bottom, Stretch };
enum class Orientation { Vertical, Horizontal };

struct Thickness {
  float left = 0, top = 0, right = 0, bottom = 0;
  bool operator==(const Thickness&) const = default;
};

struct Rect {
  double x = 0, y = 0, width = 0, height = 0;
  bool Contains(double px, double py) const {
    return px >= x && py >= y && px < x + width && py < y + height;
  }
};

// "Not set": a width or height that the layout decides, a font size that the
// XAML gave.
inline constexpr double kAuto = std::numeric_limits<double>::quiet_NaN();

class Object : public std::enable_shared_from_this<Object> {
 public:
  explicit Object(Kind kind) : kind_(kind) {}
  virtual ~Object() = default;
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  Kind GetKind() const { return kind_; }

 private:
  const Kind kind_;
};

class Element;

// Event arguments: the touch position in screen pixels for pointer events;
// zero for the others.
struct EventArgs {
  int x = 0;
  int y = 0;
};

using Handler = std::function<HResult(Element* sender, const EventArgs& args)>;

// A handler with an identity, so that it can be detached again. Two delegates
// bound to the same object and member function are the same delegate.
class Delegate {
 public:
  Delegate() = default;

  template <class T>
  static Delegate Bind(T* object, HResult (T::*method)(Element*, const EventArgs&)) {
    Delegate d;
    d.object_ = object;
    static_assert(sizeof(method) <= sizeof(d.method_));
    std::memcpy(d.method_.data(), &method, sizeof(method));
    d.fn_ = [object, method](Element* s, const EventArgs& a) { return (object->*method)(s, a); };
    return d;
  }
  // A free handler; `key` is its identity (two delegates with the same key are
  // the same delegate).
  static Delegate Make(const void* key, Handler fn) {
    Delegate d;
    d.object_ = key;
    d.fn_ = std::move(fn);
    return d;
  }

  bool operator==(const Delegate& o) const { return object_ == o.object_ && method_ == o.method_; }
  explicit operator bool() const { return static_cast<bool>(fn_); }
  HResult operator()(Element* sender, const EventArgs& args) const {
    return fn_ ? fn_(sender, args) : S_OK;
  }

 private:
  const void* object_ = nullptr;
  std::array<unsigned char, 2 * sizeof(void*)> method_{};
  Handler fn_;
};

// One event of one element: several handlers, attached and detached at run
// time. Raising runs over a snapshot taken under the runtime lock, so a
// handler detached while the event is being raised still runs that time, and
// one attached then runs from the next time on.
class EventSource {
 public:
  void Add(const Delegate& handler);
  // Detaches the most recent attachment of `handler`; no effect when absent.
  void Remove(const Delegate& handler);
  std::size_t Count() const;
  // Calls every handler on the calling thread, with the runtime lock released.
  // An exception escaping a handler is written to the debug output and stops
  // there.
  void Raise(Element* sender, const EventArgs& args) const;

 private:
  std::vector<Delegate> handlers_;  // guarded by the runtime lock
};

class SolidColorBrush : public Object {
 public:
  explicit SolidColorBrush(std::uint32_t argb = 0xFF000000u) : Object(Kind::SolidColorBrush), argb_(argb) {}
  std::uint32_t Color() const;
  void SetColor(std::uint32_t argb);

 private:
  std::uint32_t argb_;
};

class TextBlock;

// An inline run of a text block. A run removed from its block (the block's
// Text set, its inlines cleared) is detached: it keeps its values and changes
// nothing on screen.
class Run : public Object {
 public:
  Run() : Object(Kind::Run) {}
  std::u16string Text() const;
  void SetText(std::u16string_view text);
  double FontSize() const;  // kAuto: the block's
  void SetFontSize(double size);
  Ref<SolidColorBrush> Foreground() const;  // empty: the block's
  void SetForeground(Ref<SolidColorBrush> brush);

 private:
  friend class TextBlock;
  std::u16string text_;
  double fontSize_ = kAuto;
  Ref<SolidColorBrush> foreground_;
  std::weak_ptr<TextBlock> block_;
};

class UserControl;

// Members every element has.
class Element : public Object {
 public:
  explicit Element(Kind kind) : Object(kind) {}

  std::u16string Name() const;
  void SetName(std::u16string_view name);
  Visibility GetVisibility() const;
  void SetVisibility(Visibility v);
  // Own flag only; see IsShown for the ancestors.
  bool IsVisible() const { return GetVisibility() == Visibility::Visible; }
  // Visible itself and every ancestor visible.
  bool IsShown() const;
  bool IsEnabled() const;
  void SetIsEnabled(bool enabled);
  // Enabled itself and every ancestor enabled (a disabled user control
  // disables what it holds).
  bool IsEffectivelyEnabled() const;
  bool IsHitTestVisible() const;
  void SetIsHitTestVisible(bool v);
  Thickness Margin() const;
  void SetMargin(const Thickness& m);
  double Width() const;  // kAuto when the layout decides
  void SetWidth(double w);
  double Height() const;
  void SetHeight(double h);
  std::u16string Tag() const;
  void SetTag(std::u16string_view tag);
  HorizontalAlignment GetHorizontalAlignment() const;
  void SetHorizontalAlignment(HorizontalAlignment a);
  VerticalAlignment GetVerticalAlignment() const;
  void SetVerticalAlignment(VerticalAlignment a);

  // The screen rectangle (480 x 272) of the last layout; the host lays its
  // tree out again whenever a touch needs it.
  Rect Bounds() const;
  // Lays the host's tree out again (nothing else depends on it).
  void UpdateLayout();

  Ref<Element> Parent() const;
  // The user control whose XAML created this element (empty for elements
  // created in code).
  Ref<UserControl> Owner() const;
  std::size_t VisualChildCount() const;
  Ref<Element> VisualChild(std::size_t i) const;

  // Pointer events: pressed and released inside the element; handlers of
  // both run even when the element takes the click.
  EventSource& PointerPressed() { return pointerPressed_; }
  EventSource& PointerReleased() { return pointerReleased_; }

  // Properties kept only for the looks (FontFamily, Background, ...), by XAML
  // name; the loader validated their values.
  std::string Look(const std::string& property) const;

 protected:
  friend struct Internal;
  // Adds under the runtime lock; E_FAIL when the child already has a parent
  // or is an ancestor of this element, E_INVALIDARG for null.
  HResult AttachChild(const Ref<Element>& child, std::size_t index);
  void DetachChild(std::size_t index);
  void DetachAllChildren();

  // All guarded by the runtime lock.
  std::u16string name_;
  Visibility visibility_ = Visibility::Visible;
  bool enabled_ = true;
  bool hitTest_ = true;
  Thickness margin_;
  double width_ = kAuto, height_ = kAuto;
  double minWidth_ = 0, minHeight_ = 0;
  HorizontalAlignment hAlign_ = HorizontalAlignment::Stretch;
  VerticalAlignment vAlign_ = VerticalAlignment::Stretch;
  int row_ = 0, column_ = 0, rowSpan_ = 1, columnSpan_ = 1;
  double canvasLeft_ = 0, canvasTop_ = 0;
  std::u16string tag_;
  std::weak_ptr<Element> parent_;
  std::weak_ptr<UserControl> owner_;
  std::vector<Ref<Element>> children_;
  std::map<std::string, std::string> looks_;
  std::map<std::string, Ref<SolidColorBrush>> lookBrushes_;  // the brushes of the looks that are brushes
  Rect bounds_;
  EventSource pointerPressed_, pointerReleased_;
};

// Visible when shown, else Collapsed. A null element (a name the layout
// does not have) is left alone. Safe from any thread.
inline void ShowElement(const Ref<Element>& e, bool shown) {
  if (e) e->SetVisibility(shown ? Visibility::Visible : Visibility::Collapsed);
}
// Enables or disables the element; a null element is left alone. Safe from
// any thread.
inline void EnableElement(const Ref<Element>& e, bool enabled) {
  if (e) e->SetIsEnabled(enabled);
}

// Grid, StackPanel and Canvas: any number of children, drawn in order (the
// last on top).
class Panel : public Element {
 public:
  using Element::Element;
  HResult AddChild(const Ref<Element>& child);
  HResult InsertChild(std::size_t index, const Ref<Element>& child);
  HResult RemoveChild(const Ref<Element>& child);
  void ClearChildren();
  std::size_t ChildCount() const;
  Ref<Element> ChildAt(std::size_t index) const;
};

struct GridLength {
  enum class Unit { Pixel, Star, Auto } unit = Unit::Star;
  double value = 1;
};

class Grid : public Panel {
 public:
  Grid() : Panel(Kind::Grid) {}
  std::vector<GridLength> RowDefinitions() const;
  std::vector<GridLength> ColumnDefinitions() const;
  void SetRowDefinitions(std::vector<GridLength> rows);
  void SetColumnDefinitions(std::vector<GridLength> columns);

 private:
  friend struct Internal;
  std::vector<GridLength> rows_, columns_;
};

class StackPanel : public Panel {
 public:
  StackPanel() : Panel(Kind::StackPanel) {}
  Orientation GetOrientation() const;
  void SetOrientation(Orientation o);

 private:
  friend struct Internal;
  Orientation orientation_ = Orientation::Vertical;
};

class Canvas : public Panel {
 public:
  Canvas() : Panel(Kind::Canvas) {}
};

// Border and ScrollViewer hold at most one child.
class Border : public Element {
 public:
  Border() : Element(Kind::Border) {}
  Ref<Element> Child() const;
  HResult SetChild(const Ref<Element>& child);  // null removes
};

class ScrollViewer : public Element {
 public:
  ScrollViewer() : Element(Kind::ScrollViewer) {}
  Ref<Element> Content() const;
  HResult SetContent(const Ref<Element>& content);
};

class Rectangle : public Element {
 public:
  Rectangle() : Element(Kind::Rectangle) {}
  Ref<SolidColorBrush> Fill() const;
  void SetFill(Ref<SolidColorBrush> brush);

 private:
  Ref<SolidColorBrush> fill_;
};

class TextBlock : public Element {
 public:
  TextBlock() : Element(Kind::TextBlock) {}
  // The runs' texts joined.
  std::u16string Text() const;
  // Replaces every run with one run of this text.
  void SetText(std::u16string_view text);
  Ref<SolidColorBrush> Foreground() const;
  void SetForeground(Ref<SolidColorBrush> brush);
  double FontSize() const;
  void SetFontSize(double size);

  std::size_t InlineCount() const;
  Ref<Run> InlineAt(std::size_t index) const;
  void ClearInlines();
  // E_INVALIDARG for null; E_FAIL when the run belongs to a block already.
  HResult AddInline(const Ref<Run>& run);

 private:
  std::vector<Ref<Run>> runs_;
  Ref<SolidColorBrush> foreground_;
  double fontSize_ = 14.666;
};

// Elements that take the keyboard focus (text boxes, buttons, radio buttons).
// Focus() gives the focus when the element is shown and enabled.
bool Focus(const Ref<Element>& element);
// The focused element, or empty.
Ref<Element> FocusedElement();

class TextBox : public Element {
 public:
  TextBox() : Element(Kind::TextBox) {}
  std::u16string Text() const;
  // Sets the text; the caret goes to the start (selection 0, 0).
  void SetText(std::u16string_view text);
  double FontSize() const;
  // NaN: the size the XAML gave.
  void SetFontSize(double size);
  Ref<SolidColorBrush> Foreground() const;
  void SetForeground(Ref<SolidColorBrush> brush);
  bool Focus();
  bool HasFocus() const;
  // Clamped to the text: start to [0, length], length to what follows.
  void Select(int start, int length);
  void SelectAll();
  int SelectionStart() const;
  int SelectionLength() const;
  // Keyboard input, applied by the host to the focused box (also callable
  // directly): a character replaces the selection at the caret; Backspace
  // deletes the selection or the character before the caret; Left and Right
  // move the caret (collapsing a selection to its start or end).
  void TypeCharacter(char16_t c);
  void Backspace();
  void MoveLeft();
  void MoveRight();

 private:
  friend struct Internal;
  std::u16string text_;
  int selStart_ = 0, selLength_ = 0;
  double fontSize_ = 14.666;
  double xamlFontSize_ = 14.666;
  Ref<SolidColorBrush> foreground_;
};

// Button and RadioButton. Content is the value line, Text the caption line
// that the style shows as a second text; they are independent.
class ButtonBase : public Element {
 public:
  using Element::Element;
  std::u16string Content() const;  // text content (the content element's text when it holds one)
  void SetContent(std::u16string_view text);
  Ref<Element> ContentElement() const;
  HResult SetContentElement(const Ref<Element>& element);
  std::u16string Text() const;
  void SetText(std::u16string_view text);
  Ref<SolidColorBrush> Foreground() const;
  void SetForeground(Ref<SolidColorBrush> brush);
  double FontSize() const;
  void SetFontSize(double size);
  bool Focus();
  // Between a press and its release.
  bool IsPressed() const;
  EventSource& Click() { return click_; }

 protected:
  friend struct Internal;
  std::u16string content_;
  std::u16string text_;
  Ref<SolidColorBrush> foreground_;
  double fontSize_ = 14.666;
  bool pressed_ = false;
  EventSource click_;
};

class Button : public ButtonBase {
 public:
  Button() : ButtonBase(Kind::Button) {}
};

// A radio button's group is its GroupName within its enclosing user control
// (two instances of one control never share a group); without a GroupName,
// the radio buttons without one that share its parent.
class RadioButton : public ButtonBase {
 public:
  RadioButton() : ButtonBase(Kind::RadioButton) {}
  bool IsChecked() const;
  // true: the previously checked button of the group is unchecked; its
  // Unchecked event runs, then this one's Checked, both before the call
  // returns. Setting the value it already has raises nothing. No Click.
  void SetIsChecked(bool checked);
  std::u16string GroupName() const;
  void SetGroupName(std::u16string_view group);
  EventSource& Checked() { return checked_; }
  EventSource& Unchecked() { return unchecked_; }

 private:
  friend struct Internal;
  bool isChecked_ = false;
  std::u16string group_;
  EventSource checked_, unchecked_;
};

class Image : public Element {
 public:
  Image() : Element(Kind::Image) {}
  // The image resource id the XAML named (0: none).
  int SourceId() const;
  void SetSourceId(int id);

 private:
  int source_ = 0;
};

class ProgressBar : public Element {
 public:
  ProgressBar() : Element(Kind::ProgressBar) {}
  // The value is kept between the minimum and the maximum.
  double Value() const;
  void SetValue(double v);
  double Minimum() const;
  void SetMinimum(double v);
  double Maximum() const;
  void SetMaximum(double v);

 private:
  double value_ = 0, min_ = 0, max_ = 100;
};

class ListBoxItem : public Element {
 public:
  ListBoxItem() : Element(Kind::ListBoxItem) {}
  // The content: a text, or an element (most often a text block).
  std::u16string ContentText() const;  // the text, or the content element's text
  void SetContent(std::u16string_view text);
  Ref<Element> ContentElement() const;
  HResult SetContentElement(const Ref<Element>& element);
  bool IsSelected() const;

 private:
  friend struct Internal;
  std::u16string content_;
};

// Items are ListBoxItems. A touch on an item raises the item's pointer-down
// handlers first, then moves the selection to it (SelectionChanged).
class ListBox : public Element {
 public:
  ListBox() : Element(Kind::ListBox) {}
  std::size_t ItemCount() const;
  Ref<ListBoxItem> ItemAt(std::size_t index) const;
  // E_INVALIDARG for null or an index beyond the end; E_FAIL for an item in
  // a list already. The selected item stays selected (its index moves).
  HResult InsertItem(std::size_t index, const Ref<ListBoxItem>& item);
  HResult AddItem(const Ref<ListBoxItem>& item);
  // Clearing a selection raises SelectionChanged.
  void ClearItems();
  int SelectedIndex() const;  // -1: none
  // Out of range selects nothing (-1). Raises SelectionChanged when it changes.
  void SetSelectedIndex(int index);
  Ref<ListBoxItem> SelectedItem() const;
  EventSource& SelectionChanged() { return selectionChanged_; }
  // Scrolls the list, as little as it takes, so that the item is shown
  // whole: an item above the shown rows comes to the top, one below them to
  // the bottom, one shown whole leaves the list where it is. The list
  // scrolls by whole rows, as a XAML list box's scroll viewer does.
  void ScrollIntoView(const Ref<ListBoxItem>& item);
  // Index of the topmost row shown (0 at first). The list lies where its
  // last layout put it: a request of ScrollIntoView, or a row index beyond
  // what the list can scroll to, is settled by the next layout.
  int FirstVisibleIndex() const;

 private:
  friend struct Internal;
  int selected_ = -1;
  int firstVisible_ = 0;
  int scrollTarget_ = -1;  // a row ScrollIntoView asked for, until a layout settles it
  // The rows the last layout put where the list's box shows some of them,
  // [seenFrom_, seenTo_), of seenOf_ rows then.
  std::size_t seenFrom_ = 0, seenTo_ = 0, seenOf_ = 0;
  EventSource selectionChanged_;
  // What the list's ItemContainerStyle gives every item: an item carrying
  // the style's values; an item added takes each of them it has not set.
  Ref<ListBoxItem> itemContainer_;
};

}  // namespace platform::ui
