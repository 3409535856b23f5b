// The XAML loader: builds a user control's tree, or a resource dictionary,
// from its XAML through the kind registry (kinds.h). Anything the registry
// does not know is a load error that names the file, the line, the element
// and the property, never a silent default. Internal to platform/ui.
#pragma once

#include <memory>
#include <pugixml.hpp>
#include <string>
#include <string_view>

#include "platform/ui/internal.h"
#include "platform/ui/kinds.h"
#include "platform/ui/parsers.h"

namespace platform::ui::xaml {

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

  // A list item carrying the values of the ListBoxItem style named by value
  // ("{StaticResource Key}"); null with why set when there is none.
  Ref<ListBoxItem> ItemContainer(const std::string& value, std::string& why);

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
  // The x:Key of a resource (empty when none).
  bool ResourceKey(const pugi::xml_node& r, const Prefixes& prefixes, std::string* key);
  bool LoadStyle(const pugi::xml_node& r, const std::string& key, ResourceMap& into);
  // <Owner.Property> inside an element: resources, grid definitions, content.
  bool PropertyElement(const pugi::xml_node& child, const std::string& tag, const Prefixes& prefixes,
                       const KindInfo& info, const Ref<Element>& e);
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


}  // namespace platform::ui::xaml
