/*
 * Turns a XAML resource into a control's element tree, or into a map of styles and brushes.
 * LoadXamlInto and LoadDictionary get a parsed document from ParseSource and hand its root to a
 * Loader. For a control, Build makes an element, applies its attributes and calls Content, which
 * calls Build again for child elements. Resources go into one map as they are met, so what refers
 * to them must come later in the document. The first failure is noted through Fail and passed up
 * as false or null until the entry point publishes the message. The UI lock is taken for the short
 * steps that touch the tree, not for the whole load.
 */
#include "platform/ui/loader.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>

#include "platform/core/text.h"
#include "platform/ui/application.h"
#include "platform/ui/parsers.h"

namespace platform::ui {

namespace xaml {

// ---- Loader

bool Loader::ReadPrefixes(const pugi::xml_node& node, Prefixes& prefixes) {
  // Adds the node's own declarations to the map it is given. Callers pass a copy of the parent's
  // map, so an inner declaration hides an outer one for this subtree alone. The default namespace
  // is kept under the empty prefix; "xmlns:" is six characters, so "xmlns:x" is kept under "x".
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

// Splits a name at its first colon and looks the prefix up: "x:Key" gives the namespace bound to
// "x" and the local name "Key". A name without a colon takes the default namespace, and fails when
// none is declared. On failure ns is left unset although local is already written.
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

// Enters the element in the name scope of the control being loaded, which must exist, and gives
// the element the same name. An empty name or one already taken in this control fails the load. An
// embedded control's inner names do not clash with these, as the scope belongs to control_.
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

// Applies the base style first, by recursion, and then this style's setters in their order, so a
// derived style has the last word. Properties are looked up in the element's own kind, not the
// style's target. A failing setter stops the work with the earlier ones already applied.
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

// Makes a fresh ListBoxItem carrying the style the value names. There is no document node to
// report against, so failures go into why: the comma expressions below set the text and then
// return null.
Ref<ListBoxItem> Loader::ItemContainer(const std::string& value, std::string& why) {
  auto key = StaticResourceKey(value);
  if (!key) return why = "want {StaticResource key}, got '" + value + "'", nullptr;
  auto style = FindStyle(*key);
  if (!style) return why = "unknown style key '" + *key + "'", nullptr;
  // Stricter than ApplyStyle, which lets a style serve a related kind.
  if (style->target != Kind::ListBoxItem) return why = "style '" + *key + "' is not for ListBoxItem", nullptr;
  std::vector<const Style*> chain;
  // Each style is put in front of the one based on it, so for C based on B based on A the chain is
  // A, B, C and C's setters are applied last.
  for (const Style* s = style.get(); s; s = s->basedOn.get()) chain.insert(chain.begin(), s);
  const KindInfo& info = Registry().at("ListBoxItem");
  auto item = std::make_shared<ListBoxItem>();
  for (const Style* s : chain) {
    for (auto& [prop, setterValue] : s->setters) {
      auto it = info.props.find(prop);
      if (it == info.props.end()) return why = "style setter '" + prop + "' unknown for ListBoxItem", nullptr;
      std::string setterWhy;
      if (!it->second(*this, *item, setterValue, setterWhy)) {
        return why = "style setter '" + prop + "': " + setterWhy, nullptr;
      }
    }
  }
  return item;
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

// Applies the style, then the attributes in document order; the first one that is unknown or has a
// bad value ends the load. Names are passed over here, because Build records them once the element
// is complete. isRoot lets x:Class through on the control's root.
bool Loader::ApplyAttributes(const pugi::xml_node& node, const Prefixes& prefixes, const KindInfo& info,
                             Element& e, bool isRoot) {
  // The style first, so that the element's own attributes win.
  if (auto st = node.attribute("Style")) {
    if (!ApplyStyle(node, info, e, st.value())) return false;
  }
  // Every page's every element passes here at start-up: the plain
  // attributes, nearly all of them, are looked up as they stand in the
  // document, without copies.
  std::string v;
  for (auto a : node.attributes()) {
    const std::string_view plain = a.name();
    // The view points into the document's own text and spares a string per attribute. Names with a
    // colon, and the three that need special treatment, go on to the slower path below.
    if (plain.find(':') == std::string_view::npos && plain != "xmlns" && plain != "Style" && plain != "Name") {
      auto prop = info.props.find(plain);
      if (prop != info.props.end()) {
        v.assign(a.value());
        std::string why;
        if (!prop->second(*this, e, v, why)) return Fail(node, a.name(), why);
        continue;
      }
      // An event name is known but not settled here: it falls through to the handler lookup
      // further down.
      if (!info.events.count(plain)) return Fail(node, a.name(), "unknown property");
    }
    std::string n = a.name();
    v.assign(a.value());
    if (n == "xmlns" || n.rfind("xmlns:", 0) == 0 || n == "Style") continue;
    auto colon = n.find(':');
    if (colon != std::string::npos) {
      std::string ns, local;
      // The attribute is judged by the namespace its prefix is bound to, so an undeclared prefix
      // fails even on an attribute that would otherwise be ignored.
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
      // The handler is looked up on the control being loaded, so an event set on an embedded
      // control's tag reaches the control that contains it. The casts below check nothing: they
      // rely on info.events listing an event just for kinds that have it. An event added to those
      // tables needs its own branch here to be connected.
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

// Finds the x:Key and leaves key untouched when there is none; the caller passes an empty string
// and refuses it if it is still empty. Attributes without a prefix are left to the code that reads
// the particular kind of resource.
bool Loader::ResourceKey(const pugi::xml_node& r, const Prefixes& prefixes, std::string* key) {
  for (auto a : r.attributes()) {
    std::string n = a.name();
    if (n.rfind("xmlns", 0) == 0) continue;
    std::string ans, local;
    if (n.find(':') != std::string::npos) {
      if (!Resolve(r, prefixes, n, &ans, &local)) return false;
      if (ans == kXamlNs && local == "Key") {
        *key = a.value();
        continue;
      }
      if (ans == kDesignerNs) continue;
      return Fail(r, n, "unknown attribute");
    }
  }
  return true;
}

// Reads the styles and brushes under holder into the map one by one, so each can be referred to by
// those after it. Styles and brushes share one set of keys within the map: a brush and a style of
// the same key are a duplicate.
bool Loader::LoadResources(const pugi::xml_node& holder, const Prefixes& inherited, ResourceMap& into) {
  for (auto r : holder.children()) {
    // Blank text can turn up here because the parser keeps whitespace that is a node's sole child,
    // as in a resources element holding just a line break.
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
    if (!ResourceKey(r, prefixes, &key)) return false;
    if (key.empty()) return Fail(r, "x:Key", "resource without x:Key");
    if (into.styles.count(key) || into.brushes.count(key)) return Fail(r, "x:Key", "duplicate key '" + key + "'");
    if (IsPresentation(ns) && tag == "SolidColorBrush") {
      // A brush with no Color attribute keeps this 0.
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
    if (!LoadStyle(r, key, into)) return false;
  }
  return true;
}

// Reads one style and stores it under its key once all of it has passed. The target kind decides
// which setters are allowed.
bool Loader::LoadStyle(const pugi::xml_node& r, const std::string& key, ResourceMap& into) {
  auto style = std::make_shared<Style>();
  std::string target = r.attribute("TargetType").value();
  const KindInfo* info = nullptr;
  // UserControl has its own KindInfo outside the registry, so it is picked out before the lookup.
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
        // The map being filled is searched first, so a base in the same file must stand above the
        // styles built on it. A style enters the map when finished and can thus not be its own
        // base; the walks along basedOn rely on the chain ending.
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
    // A missing Value is refused, while Value="" counts as given and is left to the property's own
    // check.
    if (!s.attribute("Value")) return Fail(s, "Value", "setter without a value");
    auto it = info->props.find(prop);
    if (it == info->props.end()) return Fail(s, "Property", "unknown property '" + prop + "' for " + target);
    // Validate the value now on a scratch element, so a bad style fails
    // the file that defines it.
    Ref<Element> scratch = info->make ? info->make() : std::make_shared<UserControl>();
    std::string why;
    if (!it->second(*this, *scratch, value, why)) return Fail(s, prop, why);
    // The setter is kept as text and parsed again for each element the style is applied to. When a
    // property is set twice, the later value is applied last.
    style->setters.emplace_back(prop, value);
  }
  into.styles[key] = std::move(style);
  return true;
}

// Attaches a finished child in the way the parent's content model asks for. The child's own
// attributes and content are already in place by then, so the tree is joined from the leaves
// upwards.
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
      // Attributes are applied before child elements, so a button that already shows a text from
      // its attributes is refused a child element, just as one that already has a child is.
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

// Handles elements such as <Grid.RowDefinitions>, split at the dot into the owner "Grid" and the
// property "RowDefinitions". The caller has made sure that there is a dot. Prefixes are cut from
// the owner and the tag before the two are compared.
bool Loader::PropertyElement(const pugi::xml_node& child, const std::string& tag, const Prefixes& prefixes,
                             const KindInfo& info, const Ref<Element>& e) {
  const std::string cname = child.name();
  const auto dot = cname.find('.');
  std::string owner = cname.substr(0, dot);
  std::string prop = cname.substr(dot + 1);
  std::string ownerLocal = owner.substr(owner.find(':') == std::string::npos ? 0 : owner.find(':') + 1);
  std::string tagLocal = tag.substr(tag.find(':') == std::string::npos ? 0 : tag.find(':') + 1);
  if (prop == "Resources") {
    if (!local_) return Fail(child, cname, "resources not allowed here");
    // Resources of any element in the document go into the same map, so their keys must differ
    // across the whole control, and they stay usable after the element that holds them has ended.
    if (!LoadResources(child, prefixes, *local_)) return false;
    return true;
  }
  if (ownerLocal != tagLocal) return Fail(child, cname, "property element of another kind");
  if (info.kind == Kind::Grid && (prop == "RowDefinitions" || prop == "ColumnDefinitions")) {
    // The definitions are gathered first and set together, so the grid is not touched when one of
    // them is bad. One without a Height or Width keeps GridLength's default value.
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
    return true;
  }
  if (prop == "Content" && (info.content == ContentModel::Button || info.content == ContentModel::Item)) {
    for (auto c : child.children()) {
      if (c.type() != pugi::node_element) continue;
      auto built = Build(c, prefixes);
      if (!built) return false;
      // A second element in here is refused by AddContentChild, since the first has filled the
      // content.
      if (!AddContentChild(c, info, e, built)) return false;
    }
    return true;
  }
  if (prop == "Inlines" && info.content == ContentModel::Inlines) {
    // The property element itself is passed as the node, so its runs are read as if they stood
    // directly in the text block.
    if (!Content(child, prefixes, info, e)) return false;
    return true;
  }
  return Fail(child, cname, "unknown property element");
}

// Works through a node's children in document order: text goes to kinds that can show it, dotted
// names to PropertyElement, runs into a text block, and other elements through Build and
// AddContentChild. Blank text between tags is skipped, so indenting a file changes nothing.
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
    if (cname.find('.') != std::string::npos) {
      if (!PropertyElement(child, tag, prefixes, info, e)) return false;
      continue;
    }
    if (info.content == ContentModel::Inlines) {
      if (cname != "Run") return Fail(child, "", "a text block holds Run elements only");
      auto run = std::make_shared<Run>();
      for (auto a : child.attributes()) {
        std::string why;
        if (!ApplyRunAttribute(*this, *run, a.name(), a.value(), why)) return Fail(child, a.name(), why);
      }
      // The text between the tags is set after the run's attributes; when it is blank, what they
      // set is left alone.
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

// Makes a user control of a registered class in place of a registry element. Its attributes are
// applied after it has been created, so what the tag says is set over what the control set up for
// itself. Its owner becomes the control being loaded.
Ref<Element> Loader::BuildEmbedded(const pugi::xml_node& node, const Prefixes& prefixes, const std::string& ns,
                                   const std::string& cls) {
  ClassEntry entry;
  if (!FindClass(Utf8ToWide(ns), Utf8ToWide(cls), &entry)) {
    Fail(node, "", "unknown user control class '" + cls + "' in " + ns);
    return nullptr;
  }
  // Checked before the class is created, so no instance is made for a tag that is refused anyway.
  // Blank text and comments are allowed.
  for (auto c : node.children()) {
    if (c.type() == pugi::node_element || (c.type() == pugi::node_pcdata && !Trim(c.value()).empty())) {
      Fail(c, "", "an embedded user control takes no content");
      return nullptr;
    }
  }
  Ref<UserControl> made;
  HResult hr = CreateFromEntry(entry, &made);
  if (Failed(hr)) {
    // "0x" with eight digits and the closing zero takes 11 characters: E_FAIL reads 0x80004005.
    char code[16];
    std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(hr));
    std::string inner = LastLoadError();
    Fail(node, "", "embedded " + cls + " could not be created (" + code + ")" +
                       (inner.empty() ? std::string() : ": " + inner));
    // Keeps the embedded control's own error code as this load's result, in place of the general
    // load error.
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

namespace {

// Matches both "xmlns" and "xmlns:x", so that Build copies the prefix map just for nodes that add
// to it.
bool DeclaresPrefixes(const pugi::xml_node& node) {
  for (auto a : node.attributes()) {
    if (std::string_view(a.name()).substr(0, 5) == "xmlns") return true;
  }
  return false;
}

}  // namespace

// Builds one element with everything below it and returns it unattached; the caller joins it to
// its parent. Null means that the failure has been noted and the whole load must stop. The name is
// recorded last, so children's names enter the scope before their parent's.
Ref<Element> Loader::Build(const pugi::xml_node& node, const Prefixes& inherited) {
  // Most elements declare no namespace of their own and share their parent's.
  Prefixes own;
  const bool declares = DeclaresPrefixes(node);
  if (declares) {
    own = inherited;
    ReadPrefixes(node, own);
  }
  // Both sides are existing maps, so this binds to one of them without a copy.
  const Prefixes& prefixes = declares ? own : inherited;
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
      // The owner is set before attributes and children are handled, so it is in place when their
      // code runs. Radio buttons are listed as they are made, which is document order;
      // LoadXamlInto empties the list if the load fails.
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
  // Asks whether the attribute is there, not whether the name has text, so that Name="" reaches
  // Record and is refused.
  if (node.attribute("x:Name") || node.attribute("Name")) {
    if (!Record(node, name, e)) return nullptr;
  }
  return e;
}

// Loads a whole document into control_. The control must already be held by a shared pointer, or
// shared_from_this throws. The reference is taken first because Build sets it as the owner of each
// element.
bool Loader::LoadControl(const pugi::xml_node& root) {
  controlRef_ = std::static_pointer_cast<UserControl>(control_->shared_from_this());
  Prefixes prefixes;
  ReadPrefixes(root, prefixes);
  std::string ns, tag;
  if (!Resolve(root, prefixes, root.name(), &ns, &tag)) return false;
  if (!IsPresentation(ns) || tag != "UserControl") return Fail(root, "", "the root must be a UserControl");
  // The root's attributes are applied before its content, and so before the document's own
  // resources have been read.
  if (!ApplyAttributes(root, prefixes, UserControlInfo(), *control_, true)) return false;
  if (root.attribute("x:Name") || root.attribute("Name")) return Fail(root, "x:Name", "the root takes no name");
  KindInfo info = UserControlInfo();
  return Content(root, prefixes, info, controlRef_);
}

// Reads a document that holds resources alone. No elements are built for a tree, so this path
// works without a control; the root may carry namespace declarations and nothing else.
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

// A document together with the bytes it was parsed from and the name used for it in messages. It
// is filled inside ParseSource and shared as const from then on, so a load holding one keeps it
// alive even after the cache has replaced it.
struct Parsed {
  ResourceData data;
  std::string file;
  pugi::xml_document doc;
};

// Parses the source's document, or finds it parsed before: a control class
// made many times (the limit control on most pages, the keyboard) is parsed
// once. One document is kept per resource id, with the bytes it was parsed
// from: while it is kept no other bytes can have their address, so a
// resource replaced under the id is parsed anew and takes its place.
// Documents are only read once parsed, so threads share them.
std::shared_ptr<const Parsed> ParseSource(const XamlSource& source, HResult* hr) {
  char id[64];
  std::snprintf(id, sizeof id, "XAML resource %u", static_cast<unsigned>(source.id));
  std::string file = id;
  *hr = S_OK;
  if (source.kind != 2 || source.resourceType != u"SLWE_XAML") {
    SetLoadError(file + ": unsupported source kind or resource type");
    *hr = E_INVALIDARG;
    return nullptr;
  }
  if (!IsResourceModule(source.module)) {
    SetLoadError(file + ": the module is not a resource module of the application");
    *hr = E_FAIL;
    return nullptr;
  }
  // Looked up even when the document is cached, because the address and size of the bytes tell
  // whether the cached one still fits.
  std::optional<ResourceData> data = FindResource(source.module, ResourceType::Xaml, source.id);
  if (!data) {
    SetLoadError(file + ": no such resource");
    *hr = E_FAIL;
    return nullptr;
  }

  static std::mutex mutex;
  static std::map<std::uint16_t, std::shared_ptr<const Parsed>> parsed;
  {
    // The lock covers the lookup but not the parsing, so a long document does not hold up other
    // threads. Two threads may then parse the same resource at once; the later one takes the place
    // in the map, and the earlier one lives on with its user.
    std::lock_guard<std::mutex> g(mutex);
    auto it = parsed.find(source.id);
    if (it != parsed.end() && it->second->data.bytes.data() == data->bytes.data() &&
        it->second->data.bytes.size() == data->bytes.size()) {
      return it->second;
    }
  }

  auto p = std::make_shared<Parsed>();
  p->data = std::move(*data);
  p->file = p->data.fileName.empty() ? file : p->data.fileName + " (" + file + ")";
  const std::string_view bytes = p->data.bytes;
  // Whitespace is kept where it is a node's sole child, and dropped between elements. The encoding
  // is fixed as UTF-8 rather than detected.
  auto res = p->doc.load_buffer(bytes.data(), bytes.size(), pugi::parse_default | pugi::parse_ws_pcdata_single,
                                pugi::encoding_utf8);
  if (!res) {
    std::size_t line = 1;
    for (std::ptrdiff_t i = 0; i < res.offset && i < static_cast<std::ptrdiff_t>(bytes.size()); ++i) {
      if (bytes[static_cast<std::size_t>(i)] == '\n') ++line;
    }
    SetLoadError(p->file + ", line " + std::to_string(line) + ": malformed XML: " + res.description());
    *hr = E_XAML_LOAD;
    return nullptr;
  }
  std::lock_guard<std::mutex> g(mutex);
  parsed[source.id] = p;
  return p;
}

}  // namespace xaml

using xaml::Loader;
using xaml::Parsed;
using xaml::ParseSource;

// Fills an attached, still empty control from a XAML resource. The control must be empty because a
// failed load clears the whole tree, and that must not take away anything that was there before.
// The message of an earlier load is cleared first, so an empty message afterwards belongs to this
// one.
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
  HResult hr = S_OK;
  const std::shared_ptr<const Parsed> p = ParseSource(source, &hr);
  if (!p) return hr;
  // The control's own resources last for this call: the loader uses them while building, and the
  // map goes away on return.
  ResourceMap local;
  Loader loader(p->file, p->data.bytes, &control, &local, AppDictionary());
  if (loader.LoadControl(p->doc.document_element())) return S_OK;
  // The loader keeps its own message, since loading an embedded control in between may reset the
  // shared one. It is published after the clearing below, so nothing that runs there can replace
  // it.
  std::string error = loader.Error();
  {
    UiGuard g(UiLock());
    // A child may still be referenced from elsewhere, so its parent link is cut before the list is
    // emptied. Tree, names and radio buttons go together, which leaves the control passing the
    // emptiness check for another attempt.
    for (auto& c : Internal::Children(control)) Internal::Parent(*c).reset();
    Internal::Children(control).clear();
    Internal::Scope(control).clear();
    Internal::Radios(control).clear();
  }
  SetLoadError(error);
  return loader.Result();
}

// Reads a resource dictionary into a new map. The loader gets neither a control nor an application
// dictionary. The caller's pointer is written on success alone, so a failed load leaves the
// dictionary it held before.
HResult LoadDictionary(const XamlSource& source, std::shared_ptr<const ResourceMap>* out) {
  SetLoadError("");
  HResult hr = S_OK;
  const std::shared_ptr<const Parsed> p = ParseSource(source, &hr);
  if (!p) return hr;
  auto map = std::make_shared<ResourceMap>();
  Loader loader(p->file, p->data.bytes, nullptr, map.get(), nullptr);
  if (!loader.LoadDictionary(p->doc.document_element())) {
    SetLoadError(loader.Error());
    return E_XAML_LOAD;
  }
  *out = std::move(map);
  return S_OK;
}

}  // namespace platform::ui
