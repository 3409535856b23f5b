/*
 * Implements the element tree, its controls and their events on top of one recursive UI lock.
 * Getters copy a value out under the lock, and setters change fields under a guard. Parents own
 * their children through Ref while a child points back weakly, so AttachChild and the detach
 * methods must keep both directions in step. Methods that raise events first settle the state
 * under their guard, then release it and call the handlers, so a handler sees the finished state.
 */
#include "platform/ui/element.h"

#include <algorithm>
#include <atomic>
#include <exception>

#include "platform/core/debug.h"
#include "platform/ui/application.h"
#include "platform/ui/internal.h"

namespace platform::ui {

// Recursive because locked methods call others that lock: ButtonBase::Content holds it while
// DisplayText calls TextBlock::Text, which takes it again.
std::recursive_mutex& UiLock() {
  // Never destroyed, like the focus below: a thread that still sets an
  // element while the process exits (a cursor's blink, a timer's callback)
  // takes it after the static destructors have run.
  static auto* lock = new std::recursive_mutex;
  return *lock;
}

namespace {
// These counts only go up, so a reader that remembers the last value can tell without the UI lock
// whether a change was noted since.
std::atomic<std::uint64_t> gChanges{0};
std::atomic<std::uint64_t> gLayoutChanges{0};
}  // namespace

// The acquire pairs with the release in NoteScreenChange: whoever sees the new count also sees
// what was written before it was noted.
std::uint64_t ScreenChanges() { return gChanges.load(std::memory_order_acquire); }
void NoteScreenChange() { gChanges.fetch_add(1, std::memory_order_acq_rel); }
std::uint64_t LayoutChanges() { return gLayoutChanges.load(std::memory_order_acquire); }
void NoteLayoutChange() { gLayoutChanges.fetch_add(1, std::memory_order_acq_rel); }

const char* KindName(Kind kind) {
  // No default case, so a compiler with switch warnings on can point at a Kind that was added but
  // not named here.
  switch (kind) {
    case Kind::Grid: return "Grid";
    case Kind::StackPanel: return "StackPanel";
    case Kind::Canvas: return "Canvas";
    case Kind::Border: return "Border";
    case Kind::Rectangle: return "Rectangle";
    case Kind::ScrollViewer: return "ScrollViewer";
    case Kind::TextBlock: return "TextBlock";
    case Kind::TextBox: return "TextBox";
    case Kind::Button: return "Button";
    case Kind::RadioButton: return "RadioButton";
    case Kind::Image: return "Image";
    case Kind::ListBox: return "ListBox";
    case Kind::ListBoxItem: return "ListBoxItem";
    case Kind::ProgressBar: return "ProgressBar";
    case Kind::UserControl: return "UserControl";
    case Kind::Run: return "Run";
    case Kind::SolidColorBrush: return "SolidColorBrush";
  }
  return "?";
}

// ---- events

void EventSource::Add(const Delegate& handler) {
  // Empty delegates are not stored, since Raise calls each entry without testing it.
  if (!handler) return;
  UiGuard g(UiLock());
  handlers_.push_back(handler);
}

void EventSource::Remove(const Delegate& handler) {
  UiGuard g(UiLock());
  // Searches from the back, so of several equal handlers the one added last goes: with A, B, A,
  // removing A leaves A, B.
  for (auto it = handlers_.rbegin(); it != handlers_.rend(); ++it) {
    if (*it == handler) {
      // A reverse iterator's base() lies one past its element; stepping on first gives the forward
      // iterator of the match itself.
      handlers_.erase(std::next(it).base());
      return;
    }
  }
}

std::size_t EventSource::Count() const {
  UiGuard g(UiLock());
  return handlers_.size();
}

void EventSource::Raise(Element* sender, const EventArgs& args) const {
  // Handlers run from a copy and without this method's lock, so they may add or remove handlers
  // freely. Such changes count from the next Raise on: a handler removed by an earlier one still
  // runs this time.
  std::vector<Delegate> snapshot;
  {
    UiGuard g(UiLock());
    if (handlers_.empty()) return;
    snapshot = handlers_;
  }
  // Keeps the sender alive while its handlers run, even if one releases it.
  Ref<Object> keep = sender ? sender->shared_from_this() : nullptr;
  // Each call has its own try block, so a handler that throws is logged and the ones after it
  // still run.
  for (const Delegate& d : snapshot) {
    try {
      d(sender, args);
    } catch (const std::exception& e) {
      DebugOutA(std::string("event handler threw: ") + e.what() + "\n");
    } catch (...) {
      DebugOutA("event handler threw\n");
    }
  }
}

// ---- brushes and runs

std::uint32_t SolidColorBrush::Color() const {
  UiGuard g(UiLock());
  return argb_;
}
// Elements and runs hold a reference to the brush, not a copy of its colour, so this recolours
// everything that shares it.
void SolidColorBrush::SetColor(std::uint32_t argb) {
  ChangeGuard g;
  argb_ = argb;
}

std::u16string Run::Text() const {
  UiGuard g(UiLock());
  return text_;
}
void Run::SetText(std::u16string_view text) {
  ChangeGuard g;
  text_ = text;
}
double Run::FontSize() const {
  UiGuard g(UiLock());
  return fontSize_;
}
void Run::SetFontSize(double size) {
  ChangeGuard g;
  fontSize_ = size;
}
Ref<SolidColorBrush> Run::Foreground() const {
  UiGuard g(UiLock());
  return foreground_;
}
void Run::SetForeground(Ref<SolidColorBrush> brush) {
  ChangeGuard g;
  foreground_ = std::move(brush);
}

// ---- common members

#define GETTER(Type, Cls, Fn, field) \
  Type Cls::Fn() const {             \
    UiGuard g(UiLock());             \
    return field;                    \
  }
// Stores the value as given, with no range test and no side effect. A member that needs either,
// such as SetVisibility, is written out in full.
#define SETTER(Type, Cls, Fn, field) \
  void Cls::Fn(Type v) {             \
    ChangeGuard g;                   \
    field = v;                       \
  }

std::u16string Element::Name() const {
  UiGuard g(UiLock());
  return name_;
}
void Element::SetName(std::u16string_view name) {
  ChangeGuard g;
  name_ = name;
}
GETTER(Visibility, Element, GetVisibility, visibility_)
GETTER(bool, Element, IsEnabled, enabled_)
GETTER(bool, Element, IsHitTestVisible, hitTest_)
SETTER(bool, Element, SetIsHitTestVisible, hitTest_)
GETTER(Thickness, Element, Margin, margin_)
GETTER(double, Element, Width, width_)
SETTER(double, Element, SetWidth, width_)
GETTER(double, Element, Height, height_)
SETTER(double, Element, SetHeight, height_)
GETTER(HorizontalAlignment, Element, GetHorizontalAlignment, hAlign_)
SETTER(HorizontalAlignment, Element, SetHorizontalAlignment, hAlign_)
GETTER(VerticalAlignment, Element, GetVerticalAlignment, vAlign_)
SETTER(VerticalAlignment, Element, SetVerticalAlignment, vAlign_)
GETTER(Rect, Element, Bounds, bounds_)

void Element::SetMargin(const Thickness& m) {
  ChangeGuard g;
  margin_ = m;
}

static void DropFocusIfInside(Element* e);

void Element::SetVisibility(Visibility v) {
  ChangeGuard g;
  visibility_ = v;
  // The focus may sit on a descendant, so this looks beyond the element itself. Showing the
  // element again does not bring the focus back.
  if (v == Visibility::Collapsed) DropFocusIfInside(this);
}

void Element::SetIsEnabled(bool enabled) {
  ChangeGuard g;
  enabled_ = enabled;
  // A disabled container takes the focus from whatever inside it had it.
  if (!enabled) DropFocusIfInside(this);
}

// Climbs to the root: one ancestor that is not Visible hides the element whatever its own setting.
// Without a parent only the element itself counts, so a detached visible element is reported as
// shown.
bool Element::IsShown() const {
  UiGuard g(UiLock());
  for (const Element* e = this; e;) {
    if (e->visibility_ != Visibility::Visible) return false;
    auto p = e->parent_.lock();
    if (!p) break;
    e = p.get();
  }
  return true;
}

bool Element::IsEffectivelyEnabled() const {
  UiGuard g(UiLock());
  // Owns the ancestor being tested; the parent link is weak and would not keep it alive.
  Ref<const Element> hold;
  for (const Element* e = this; e;) {
    // A disabled ancestor outweighs the element's own flag.
    if (!e->enabled_) return false;
    hold = e->parent_.lock();
    e = hold.get();
  }
  return true;
}

std::u16string Element::Tag() const {
  UiGuard g(UiLock());
  return tag_;
}
void Element::SetTag(std::u16string_view tag) {
  ChangeGuard g;
  tag_ = tag;
}

void Element::UpdateLayout() {
  UiGuard g(UiLock());
  LayoutCurrentHost();
}

Ref<Element> Element::Parent() const {
  UiGuard g(UiLock());
  return parent_.lock();
}
Ref<UserControl> Element::Owner() const {
  UiGuard g(UiLock());
  return owner_.lock();
}
std::size_t Element::VisualChildCount() const {
  UiGuard g(UiLock());
  return children_.size();
}
Ref<Element> Element::VisualChild(std::size_t i) const {
  UiGuard g(UiLock());
  // An index past the end gives null, which the single-child containers rely on: VisualChild(0) is
  // their content or nothing.
  return i < children_.size() ? children_[i] : nullptr;
}

std::string Element::Look(const std::string& property) const {
  UiGuard g(UiLock());
  auto it = looks_.find(property);
  // A property that is not set and one set to an empty text look the same to the caller.
  return it == looks_.end() ? std::string() : it->second;
}

HResult Element::AttachChild(const Ref<Element>& child, std::size_t index) {
  if (!child) return E_INVALIDARG;
  ChangeGuard g;
  // An element has one parent at a time and must be detached before it moves. The link is weak, so
  // a child whose former parent is gone counts as free.
  if (!child->parent_.expired()) return E_FAIL;
  // Climbs from this element to the root. Meeting the child on the way means it is this element or
  // one of its ancestors, and attaching it would close a loop that the upward walks never leave.
  for (Element* e = this; e;) {
    if (e == child.get()) return E_FAIL;
    auto p = e->parent_.lock();
    e = p.get();
  }
  // An index too large appends: 9 with three children becomes 3.
  index = std::min(index, children_.size());
  children_.insert(children_.begin() + static_cast<std::ptrdiff_t>(index), child);
  // shared_from_this needs an element already owned by a Ref, so children cannot be attached from
  // a constructor.
  child->parent_ = std::static_pointer_cast<Element>(shared_from_this());
  return S_OK;
}

void Element::DetachChild(std::size_t index) {
  ChangeGuard g;
  if (index >= children_.size()) return;
  // Has to precede the erase, after which the index names the next child. With the link left in
  // place, a child still held elsewhere would be refused by AttachChild.
  children_[index]->parent_.reset();
  children_.erase(children_.begin() + static_cast<std::ptrdiff_t>(index));
}

void Element::DetachAllChildren() {
  ChangeGuard g;
  // Frees each child for a new parent, in case somebody still holds it.
  for (auto& c : children_) c->parent_.reset();
  children_.clear();
}

// ---- panels and single-child containers

HResult Panel::AddChild(const Ref<Element>& child) {
  ChangeGuard g;
  return AttachChild(child, children_.size());
}
HResult Panel::InsertChild(std::size_t index, const Ref<Element>& child) {
  ChangeGuard g;
  // Stricter than AttachChild, which would clamp: with three children, 3 appends and 4 is refused.
  if (index > children_.size()) return E_INVALIDARG;
  return AttachChild(child, index);
}
HResult Panel::RemoveChild(const Ref<Element>& child) {
  ChangeGuard g;
  // Only direct children are searched; an element deeper in the tree gives E_FAIL.
  auto it = std::find(children_.begin(), children_.end(), child);
  if (it == children_.end()) return E_FAIL;
  DetachChild(static_cast<std::size_t>(it - children_.begin()));
  return S_OK;
}
void Panel::ClearChildren() { DetachAllChildren(); }
std::size_t Panel::ChildCount() const { return VisualChildCount(); }
Ref<Element> Panel::ChildAt(std::size_t index) const { return VisualChild(index); }

std::vector<GridLength> Grid::RowDefinitions() const {
  UiGuard g(UiLock());
  return rows_;
}
std::vector<GridLength> Grid::ColumnDefinitions() const {
  UiGuard g(UiLock());
  return columns_;
}
void Grid::SetRowDefinitions(std::vector<GridLength> rows) {
  ChangeGuard g;
  rows_ = std::move(rows);
}
void Grid::SetColumnDefinitions(std::vector<GridLength> columns) {
  ChangeGuard g;
  columns_ = std::move(columns);
}
GETTER(Orientation, StackPanel, GetOrientation, orientation_)
SETTER(Orientation, StackPanel, SetOrientation, orientation_)

static HResult SetSingleChild(Element& self, std::vector<Ref<Element>>& children,
                              const Ref<Element>& child) {
  UiGuard g(UiLock());
  // Setting the present child again is a success that changes nothing. Without this test the next
  // one would refuse it, as it already has a parent.
  if (!children.empty() && children.front() == child) return S_OK;
  // Tested before the old child is let go, so a child that sits elsewhere is refused with the
  // present content intact.
  if (child && child->Parent()) return E_FAIL;
  for (auto& c : children) Internal::Parent(*c).reset();
  children.clear();
  if (!child) return S_OK;
  return Internal::AttachChild(self, child, 0);
}

Ref<Element> Border::Child() const { return VisualChild(0); }
HResult Border::SetChild(const Ref<Element>& child) { return SetSingleChild(*this, children_, child); }
Ref<Element> ScrollViewer::Content() const { return VisualChild(0); }
HResult ScrollViewer::SetContent(const Ref<Element>& c) { return SetSingleChild(*this, children_, c); }

Ref<SolidColorBrush> Rectangle::Fill() const {
  UiGuard g(UiLock());
  return fill_;
}
void Rectangle::SetFill(Ref<SolidColorBrush> brush) {
  ChangeGuard g;
  fill_ = std::move(brush);
}

// ---- text block

std::u16string TextBlock::Text() const {
  UiGuard g(UiLock());
  std::u16string out;
  // Joined without separators: runs "ab" and "cd" give "abcd".
  for (auto& r : runs_) out += r->text_;
  return out;
}

// Replaces all runs by one new run, so the font sizes and brushes of the former runs go too. An
// empty text still leaves one empty run, whereas ClearInlines leaves none.
void TextBlock::SetText(std::u16string_view text) {
  auto run = std::make_shared<Run>();
  ChangeGuard g;
  // Runs the caller still holds are released here and can then be added to another block.
  for (auto& r : runs_) r->block_.reset();
  runs_.clear();
  run->text_ = text;
  run->block_ = std::static_pointer_cast<TextBlock>(shared_from_this());
  runs_.push_back(std::move(run));
}

Ref<SolidColorBrush> TextBlock::Foreground() const {
  UiGuard g(UiLock());
  return foreground_;
}
void TextBlock::SetForeground(Ref<SolidColorBrush> brush) {
  ChangeGuard g;
  foreground_ = std::move(brush);
}
GETTER(double, TextBlock, FontSize, fontSize_)
SETTER(double, TextBlock, SetFontSize, fontSize_)

std::size_t TextBlock::InlineCount() const {
  UiGuard g(UiLock());
  return runs_.size();
}
Ref<Run> TextBlock::InlineAt(std::size_t index) const {
  UiGuard g(UiLock());
  return index < runs_.size() ? runs_[index] : nullptr;
}
void TextBlock::ClearInlines() {
  ChangeGuard g;
  for (auto& r : runs_) r->block_.reset();
  runs_.clear();
}
HResult TextBlock::AddInline(const Ref<Run>& run) {
  if (!run) return E_INVALIDARG;
  ChangeGuard g;
  // A run belongs to one block at a time; the weak link frees it when that block is destroyed.
  if (!run->block_.expired()) return E_FAIL;
  run->block_ = std::static_pointer_cast<TextBlock>(shared_from_this());
  runs_.push_back(run);
  return S_OK;
}

// ---- focus

namespace {
std::weak_ptr<Element>& FocusSlot() {
  // Never destroyed: collapsing or disabling an element looks here, and a
  // thread may do so while the process exits. A destroyed slot would have
  // let go of the focused element's last weak reference, and such a look
  // would read its freed count.
  static auto* focused = new std::weak_ptr<Element>;  // guarded by the runtime lock
  return *focused;
}
// The kinds that can take the focus; Focus returns false for the rest.
bool Focusable(Kind k) {
  return k == Kind::TextBox || k == Kind::Button || k == Kind::RadioButton || k == Kind::ListBox;
}
}  // namespace

// Climbs from the focused element towards the root and clears the focus on meeting `e`: collapsing
// a Grid thus takes the focus from a TextBox inside it. Called with the lock held.
static void DropFocusIfInside(Element* e) {
  auto f = FocusSlot().lock();
  for (Element* p = f.get(); p;) {
    if (p == e) {
      FocusSlot().reset();
      return;
    }
    auto up = Internal::Parent(*p).lock();
    p = up.get();
  }
}

bool Focus(const Ref<Element>& element) {
  if (!element || !Focusable(element->GetKind())) return false;
  ChangeGuard g;
  // A refusal leaves the focus where it was.
  if (!element->IsShown() || !element->IsEffectivelyEnabled()) return false;
  // Held weakly, so the focus does not keep an element alive; the slot reads as empty once the
  // last Ref is gone.
  FocusSlot() = element;
  return true;
}

Ref<Element> FocusedElement() {
  UiGuard g(UiLock());
  return FocusSlot().lock();
}

// ---- text box

std::u16string TextBox::Text() const {
  UiGuard g(UiLock());
  return text_;
}
void TextBox::SetText(std::u16string_view text) {
  ChangeGuard g;
  text_ = text;
  // The old selection could lie past the end of the new text, where the replace in TypeCharacter
  // would throw. The caret goes back to the start.
  selStart_ = 0;
  selLength_ = 0;
}
GETTER(double, TextBox, FontSize, fontSize_)
void TextBox::SetFontSize(double size) {
  ChangeGuard g;
  // NaN stands for "no size of its own" and restores the size kept in xamlFontSize_.
  fontSize_ = std::isnan(size) ? xamlFontSize_ : size;
}
Ref<SolidColorBrush> TextBox::Foreground() const {
  UiGuard g(UiLock());
  return foreground_;
}
void TextBox::SetForeground(Ref<SolidColorBrush> brush) {
  ChangeGuard g;
  foreground_ = std::move(brush);
}
bool TextBox::Focus() { return ui::Focus(std::static_pointer_cast<Element>(shared_from_this())); }
bool TextBox::HasFocus() const {
  UiGuard g(UiLock());
  return FocusSlot().lock().get() == this;
}
void TextBox::Select(int start, int length) {
  ChangeGuard g;
  const int n = static_cast<int>(text_.size());
  // The length is limited by the start already clamped, so the selection always ends inside the
  // text. With five characters, Select(3, 10) gives start 3 and length 2, and Select(-2, 3) gives
  // start 0 and length 3.
  start = std::clamp(start, 0, n);
  length = std::clamp(length, 0, n - start);
  selStart_ = start;
  selLength_ = length;
}
void TextBox::SelectAll() {
  ChangeGuard g;
  selStart_ = 0;
  selLength_ = static_cast<int>(text_.size());
}
GETTER(int, TextBox, SelectionStart, selStart_)
GETTER(int, TextBox, SelectionLength, selLength_)

void TextBox::TypeCharacter(char16_t c) {
  ChangeGuard g;
  // One call covers both cases: with no selection it inserts at the caret, otherwise it replaces
  // the selection. Typing "a" over the "ell" of "hello" gives "hao", with the caret at 2.
  text_.replace(static_cast<std::size_t>(selStart_), static_cast<std::size_t>(selLength_), 1, c);
  selStart_ += 1;
  selLength_ = 0;
}
void TextBox::Backspace() {
  ChangeGuard g;
  // With a selection only the selected text goes and the caret stays at its start; otherwise the
  // character before the caret goes, and at position 0 nothing does.
  if (selLength_ > 0) {
    text_.erase(static_cast<std::size_t>(selStart_), static_cast<std::size_t>(selLength_));
  } else if (selStart_ > 0) {
    text_.erase(static_cast<std::size_t>(selStart_ - 1), 1);
    selStart_ -= 1;
  }
  selLength_ = 0;
}
void TextBox::MoveLeft() {
  ChangeGuard g;
  // A selection is only collapsed to its start, without a further step: start 2, length 3 leaves
  // the caret at 2.
  if (selLength_ == 0 && selStart_ > 0) selStart_ -= 1;
  selLength_ = 0;
}
void TextBox::MoveRight() {
  ChangeGuard g;
  if (selLength_ > 0) {
    // Collapses the selection to its end: start 2, length 3 puts the caret at 5.
    selStart_ += selLength_;
  } else if (selStart_ < static_cast<int>(text_.size())) {
    selStart_ += 1;
  }
  selLength_ = 0;
}

// ---- buttons

std::u16string DisplayText(const Element& e) {
  switch (e.GetKind()) {
    case Kind::TextBlock: return static_cast<const TextBlock&>(e).Text();
    case Kind::TextBox: return static_cast<const TextBox&>(e).Text();
    case Kind::Button:
    case Kind::RadioButton: return static_cast<const ButtonBase&>(e).Content();
    case Kind::ListBoxItem: return static_cast<const ListBoxItem&>(e).ContentText();
    default: break;
  }
  // A container showing one text: the first text block inside it.
  for (auto& c : Internal::Children(const_cast<Element&>(e))) {
    // Text inside an embedded user control is not taken for the container's own.
    if (c->GetKind() == Kind::UserControl) continue;
    std::u16string t = DisplayText(*c);
    // An empty text does not end the search: a Grid with an empty TextBlock followed by a Button
    // "OK" gives "OK".
    if (!t.empty()) return t;
  }
  return {};
}

std::u16string ButtonBase::Content() const {
  UiGuard g(UiLock());
  // A content element wins over the plain text. SetContent removes the element and
  // SetContentElement clears the text, so the two forms do not mix.
  if (!children_.empty()) return DisplayText(*children_.front());
  return content_;
}
void ButtonBase::SetContent(std::u16string_view text) {
  ChangeGuard g;
  DetachAllChildren();
  content_ = text;
}
Ref<Element> ButtonBase::ContentElement() const { return VisualChild(0); }
HResult ButtonBase::SetContentElement(const Ref<Element>& element) {
  ChangeGuard g;
  content_.clear();
  return SetSingleChild(*this, children_, element);
}
// A value separate from Content: setting either one leaves the other as it was.
std::u16string ButtonBase::Text() const {
  UiGuard g(UiLock());
  return text_;
}
void ButtonBase::SetText(std::u16string_view text) {
  ChangeGuard g;
  text_ = text;
}
Ref<SolidColorBrush> ButtonBase::Foreground() const {
  UiGuard g(UiLock());
  return foreground_;
}
void ButtonBase::SetForeground(Ref<SolidColorBrush> brush) {
  ChangeGuard g;
  foreground_ = std::move(brush);
}
GETTER(double, ButtonBase, FontSize, fontSize_)
SETTER(double, ButtonBase, SetFontSize, fontSize_)
GETTER(bool, ButtonBase, IsPressed, pressed_)
bool ButtonBase::Focus() { return ui::Focus(std::static_pointer_cast<Element>(shared_from_this())); }

// ---- radio buttons

GETTER(bool, RadioButton, IsChecked, isChecked_)
std::u16string RadioButton::GroupName() const {
  UiGuard g(UiLock());
  return group_;
}
void RadioButton::SetGroupName(std::u16string_view group) {
  ChangeGuard g;
  // Joining a group unchecks nobody; the rule of one checked button is applied when a button
  // becomes checked.
  group_ = group;
}

namespace {
// The other buttons of r's group. Lock held.
std::vector<Ref<RadioButton>> GroupPeers(RadioButton& r, const std::u16string& group) {
  std::vector<Ref<RadioButton>> peers;
  // A named group spans the owning user control, wherever its buttons sit in the tree. Buttons
  // without a name form a group with their unnamed siblings under the same parent.
  if (!group.empty()) {
    auto owner = Internal::Owner(r).lock();
    // Without an owner or a parent there are no peers, so the button acts alone.
    if (!owner) return peers;
    for (auto& w : Internal::Radios(*owner)) {
      auto p = w.lock();
      if (p && p.get() != &r && p->GroupName() == group) peers.push_back(p);
    }
  } else {
    auto parent = Internal::Parent(r).lock();
    if (!parent) return peers;
    for (auto& c : Internal::Children(*parent)) {
      if (c.get() == &r || c->GetKind() != Kind::RadioButton) continue;
      auto p = std::static_pointer_cast<RadioButton>(c);
      // Siblings that have a group name belong to that group and are left out here.
      if (p->GroupName().empty()) peers.push_back(p);
    }
  }
  return peers;
}
}  // namespace

void RadioButton::SetIsChecked(bool checked) {
  std::vector<Ref<RadioButton>> unchecked;
  // Keeps this button alive while the handlers run, as one of them may drop the last Ref to it.
  auto self = std::static_pointer_cast<RadioButton>(shared_from_this());
  {
    ChangeGuard g;
    // Setting the state it already has raises no event.
    if (isChecked_ == checked) return;
    isChecked_ = checked;
    if (checked) {
      for (auto& p : GroupPeers(*this, group_)) {
        if (p->isChecked_) {
          // Set directly, not through SetIsChecked, so that the peer's Unchecked event waits until
          // the guard is released and the whole group is settled.
          p->isChecked_ = false;
          unchecked.push_back(p);
        }
      }
    }
  }
  // Old button's Unchecked first, then the new one's Checked.
  for (auto& p : unchecked) p->unchecked_.Raise(p.get(), {});
  if (checked) {
    checked_.Raise(this, {});
  } else {
    unchecked_.Raise(this, {});
  }
}

void Internal::UserClickRadio(RadioButton& r) {
  // A click can check a radio button but never uncheck it. Click is raised each time, after any
  // Checked event, even if the button was checked before.
  r.SetIsChecked(true);
  r.click_.Raise(&r, {});
}

// ---- image, progress bar

GETTER(int, Image, SourceId, source_)
SETTER(int, Image, SetSourceId, source_)

GETTER(double, ProgressBar, Value, value_)
GETTER(double, ProgressBar, Minimum, min_)
GETTER(double, ProgressBar, Maximum, max_)
void ProgressBar::SetValue(double v) {
  ChangeGuard g;
  // std::clamp requires an upper bound not below the lower one; the inner max ensures it.
  value_ = std::clamp(v, min_, std::max(min_, max_));
}
void ProgressBar::SetMinimum(double v) {
  ChangeGuard g;
  min_ = v;
  // The minimum pushes the maximum up: with range 0 to 100 and value 50, SetMinimum(120) makes all
  // three 120.
  if (max_ < min_) max_ = min_;
  value_ = std::clamp(value_, min_, max_);
}
void ProgressBar::SetMaximum(double v) {
  ChangeGuard g;
  // The maximum gives way instead of pushing the minimum down: with minimum 10, SetMaximum(5)
  // stores 10 and the value becomes 10.
  max_ = std::max(v, min_);
  value_ = std::clamp(value_, min_, max_);
}

// ---- list box

std::u16string ListBoxItem::ContentText() const {
  UiGuard g(UiLock());
  if (!children_.empty()) return DisplayText(*children_.front());
  return content_;
}
void ListBoxItem::SetContent(std::u16string_view text) {
  ChangeGuard g;
  DetachAllChildren();
  content_ = text;
}
Ref<Element> ListBoxItem::ContentElement() const { return VisualChild(0); }
HResult ListBoxItem::SetContentElement(const Ref<Element>& element) {
  ChangeGuard g;
  content_.clear();
  return SetSingleChild(*this, children_, element);
}
bool ListBoxItem::IsSelected() const {
  UiGuard g(UiLock());
  // An item keeps no selected flag; it asks the list that holds it, so outside a list box it is
  // never selected.
  auto list = std::dynamic_pointer_cast<ListBox>(parent_.lock());
  return list && list->SelectedItem().get() == this;
}

std::size_t ListBox::ItemCount() const { return VisualChildCount(); }
Ref<ListBoxItem> ListBox::ItemAt(std::size_t index) const {
  // The cast rests on a list box having only ListBoxItem children; InsertItem takes no other type.
  return std::static_pointer_cast<ListBoxItem>(VisualChild(index));
}
HResult ListBox::InsertItem(std::size_t index, const Ref<ListBoxItem>& item) {
  if (!item) return E_INVALIDARG;
  ChangeGuard g;
  if (index > children_.size()) return E_INVALIDARG;
  HResult hr = AttachChild(item, index);
  if (Succeeded(hr) && itemContainer_) Internal::TakeStyleValues(*item, *itemContainer_);
  // The selection stays with its item, so no event is raised. With item 2 selected, inserting at 1
  // or 2 makes it 3, and inserting at 3 leaves it. No selection is -1, which is below every index.
  if (Succeeded(hr) && selected_ >= static_cast<int>(index)) selected_ += 1;
  return hr;
}
HResult ListBox::AddItem(const Ref<ListBoxItem>& item) {
  // Taken here so that the count read below still holds when InsertItem uses it.
  ChangeGuard g;
  return InsertItem(children_.size(), item);
}
void ListBox::ClearItems() {
  bool changed;
  {
    ChangeGuard g;
    DetachAllChildren();
    // Clearing a list without a selection raises no event.
    changed = selected_ != -1;
    selected_ = -1;
    firstVisible_ = 0;
    scrollTarget_ = -1;
  }
  if (changed) selectionChanged_.Raise(this, {});
}
GETTER(int, ListBox, SelectedIndex, selected_)
void ListBox::SetSelectedIndex(int index) {
  {
    // The selection lights a row and moves none.
    PaintGuard g;
    // An index out of range means no selection. If there was none, the next test returns without
    // an event.
    if (index < 0 || index >= static_cast<int>(children_.size())) index = -1;
    if (index == selected_) return;
    selected_ = index;
  }
  selectionChanged_.Raise(this, {});
}
Ref<ListBoxItem> ListBox::SelectedItem() const {
  UiGuard g(UiLock());
  // Indexing needs no range test because selected_ is kept at -1 or at a present row by each
  // method that changes it or the rows.
  return selected_ < 0 ? nullptr : std::static_pointer_cast<ListBoxItem>(children_[static_cast<std::size_t>(selected_)]);
}
void ListBox::ScrollIntoView(const Ref<ListBoxItem>& item) {
  ChangeGuard g;
  auto it = std::find(children_.begin(), children_.end(), std::static_pointer_cast<Element>(item));
  // An item that is null or not in this list is ignored.
  if (it == children_.end()) return;
  scrollTarget_ = static_cast<int>(it - children_.begin());
  // How far to scroll depends on the rows' heights and the list's: the
  // layout settles it now, so that the next touch finds the rows in place.
  LayoutCurrentHost();
}
GETTER(int, ListBox, FirstVisibleIndex, firstVisible_)

void Internal::SelectByTouch(ListBox& list, const Ref<ListBoxItem>& item) {
  int index = -1;
  {
    // Held for the search only; SetSelectedIndex raises its event after this guard has gone. An
    // item no longer in the list leaves the selection alone.
    UiGuard g(UiLock());
    auto& ch = list.children_;
    auto it = std::find(ch.begin(), ch.end(), std::static_pointer_cast<Element>(item));
    if (it != ch.end()) index = static_cast<int>(it - ch.begin());
  }
  if (index >= 0) list.SetSelectedIndex(index);
}

// ---- user control

HResult UserControl::Attach(const Ref<ControlBase>& base) {
  if (!base) return E_INVALIDARG;
  UiGuard g(UiLock());
  // A base is attached once and stays, so the class name does not change afterwards.
  if (base_) return E_FAIL;
  base_ = base;
  return S_OK;
}
bool UserControl::IsAttached() const {
  UiGuard g(UiLock());
  return static_cast<bool>(base_);
}
std::u16string UserControl::ClassName() const {
  UiGuard g(UiLock());
  return base_ ? base_->ClassName() : std::u16string();
}
Ref<Element> UserControl::FindElement(std::u16string_view name) const {
  UiGuard g(UiLock());
  // The map is keyed by owned strings, so the view is copied for the lookup.
  auto it = scope_.find(std::u16string(name));
  return it == scope_.end() ? nullptr : it->second;
}
std::vector<std::u16string> UserControl::ScopeNames() const {
  UiGuard g(UiLock());
  std::vector<std::u16string> names;
  for (auto& [k, v] : scope_) names.push_back(k);
  // The map has no fixed order; sorting gives the same list each time.
  std::sort(names.begin(), names.end());
  return names;
}
Ref<Element> UserControl::Content() const { return VisualChild(0); }
Delegate UserControl::ResolveHandler(std::u16string_view) { return {}; }

}  // namespace platform::ui
