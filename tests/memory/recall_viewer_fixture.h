// The stored-measurement viewer's test fixture: a recall customer, stored
// rows written straight into the database, and readers of what the viewer
// shows (data rows with their runs, texts, tabs, the verdict icon's images,
// the main result).
#pragma once

#include <string>
#include <vector>

#include "platform/core/text.h"
#include "shell/status_icon.h"
#include "store/database.h"
#include "store/levels.h"
#include "store/program_state.h"
#include "tests/memory/recall_fixture.h"
#include "tests/support/store_support.h"

namespace memory_test {

using platform::ui::TextBlock;

// One data row as the viewer shows it: the label's runs with their sizes and
// the value.
struct DataRow {
  std::vector<std::string> name;
  std::string value;
  friend bool operator==(const DataRow&, const DataRow&) = default;
};
inline void PrintTo(const DataRow& r, std::ostream* os) {
  *os << "{";
  for (const auto& n : r.name) *os << "[" << n << "]";
  *os << " = " << r.value << "}";
}

// The columns of an RPE result row a case sets; the rest keep these.
struct RpeRow {
  std::string result = "0.09";
  double limit = 0.30;
  std::string limitText = "0.30 \u03A9";
  int current = 1;
  std::string currentText = "25 A";
  double currentIm = 24.9;
  std::string currentImText = "24.9 A";
  int compensation = 1;
  std::string compensationText = "0.02 \u03A9";
  int mode = 0;
  int timer = 0;
  int limitType = 2;
};

class RecallViewerTest : public RecallTest {
 protected:
  void SetUp() override {
    RecallTest::SetUp();
    if (HasFatalFailure()) return;
    customer_ = AddRecallCustomer(u"ACME");
  }

  int StoreRpe(int type, const RpeRow& r, StoredMeasurement m = {}) {
    m.customerId = customer_;
    m.type = type;
    m.lastRecall = 1;
    ExecNarrowSql("UPDATE Measurement SET last_recall = 0");
    const int id = InsertMeasurement(m);
    Columns columns = {{"Measurement_ID", id},
                       {"Result_TEXT", r.result},
                       {"Limit_ID", r.limit},
                       {"Limit_TEXT", r.limitText},
                       {"CurrentIM", r.currentIm},
                       {"CurrentIM_TEXT", r.currentImText},
                       {"MODE", r.mode},
                       {"TIMER_VALUE", r.timer},
                       {"Limit_Type", r.limitType},
                       {"Limit_Z_Text", "0.50 \u03A9"},
                       {"Fuse_Type_TEXT", "gG"},
                       {"Fuse_IN_Text", "16 A"},
                       {"Length_Text", "20 m"},
                       {"Section_TEXT", "1.5 mm2"},
                       {"Material_TEXT", "Cu"}};
    if (type == 1) {
      columns.insert(columns.end(), {{"Current", r.current},
                                     {"Current_TEXT", r.currentText},
                                     {"Compensation", r.compensation},
                                     {"CompensationValue_TEXT", r.compensationText}});
    }
    InsertRow(type == 1 ? "RPE2WIREResults" : "RPE4WIREResults", columns);
    return id;
  }

  // A Measurement row of the type, recalled, and its result row with these
  // columns (its Measurement_ID added); returns the Measurement_ID.
  int StoreResult(int type, const std::string& table, Columns columns, StoredMeasurement m = {}) {
    m.customerId = customer_;
    m.type = type;
    m.lastRecall = 1;
    ExecNarrowSql("UPDATE Measurement SET last_recall = 0");
    const int id = InsertMeasurement(m);
    columns.insert(columns.begin(), {"Measurement_ID", id});
    InsertRow(table, columns);
    return id;
  }

  // The verdict icon's images shown, as "OK", "OKS", "NOTOK" joined by '+'
  // ("" when none).
  std::string Icons() const {
    std::string shown;
    for (const char16_t* image : {u"OK", u"OKS", u"NOTOK", u"NOTOKS"}) {
      if (!IconShown(image)) continue;
      shown += (shown.empty() ? "" : "+") + Utf8(image);
    }
    return shown;
  }

  // A shown result line: "[run:size]... number|unit", or "<hidden>".
  std::string Line(int line) const {
    const std::u16string n = platform::FormatW(u"%d", line);
    auto label = viewer_->FindName<TextBlock>(u"RecallResult" + n + u"Text");
    auto value = viewer_->FindName<TextBlock>(u"RecallResult" + n + u"Value");
    auto unit = viewer_->FindName<TextBlock>(u"RecallResult" + n + u"Unit");
    if (!label || !label->IsVisible()) return "<hidden>";
    std::string out;
    if (label->InlineCount() == 0) out = "[" + Utf8(label->Text()) + "]";
    for (std::size_t i = 0; i < label->InlineCount(); ++i) {
      // A run written as plain text carries no size of its own.
      const double size = label->InlineAt(i)->FontSize();
      out += "[" + Utf8(label->InlineAt(i)->Text()) + ":" +
             (size > 0 && size < 1000 ? std::to_string(static_cast<int>(size)) : std::string()) + "]";
    }
    out += " " + (value->IsVisible() ? Utf8(value->Text()) : "<hidden>");
    out += "|" + (unit->IsVisible() ? Utf8(unit->Text()) : "<hidden>");
    return out;
  }

  // The margins and sizes of a line's three elements:
  // "l,t,r,b wxh; ...; ...".
  std::string Place(int line) const {
    const std::u16string n = platform::FormatW(u"%d", line);
    std::string out;
    for (const char16_t* part : {u"Text", u"Value", u"Unit"}) {
      auto e = viewer_->FindElement(u"RecallResult" + n + part);
      const platform::ui::Thickness m = e->Margin();
      if (!out.empty()) out += "; ";
      out += platform::Format("%g,%g,%g,%g %gx%g", static_cast<double>(m.left), static_cast<double>(m.top),
                              static_cast<double>(m.right), static_cast<double>(m.bottom),
                              static_cast<double>(e->Width()), static_cast<double>(e->Height()));
    }
    return out;
  }

  void Open() {
    viewer_->SetViewMode(0);
    viewer_->SetAutoTestInstance(-1);
    viewer_->LoadAndShow(std::shared_ptr<Customer>(LoadLastRecalledCustomer()));
  }

  std::vector<DataRow> Rows() const {
    std::vector<DataRow> rows;
    auto data = viewer_->MeasurementData();
    for (std::size_t i = 0; i < 18; ++i) {
      if (!data->Row(i)->IsVisible()) break;
      rows.push_back({Runs(*data->Label(i)), Utf8(data->Value(i)->Text())});
    }
    return rows;
  }
  std::string Text(std::u16string_view name) const {
    auto e = viewer_->FindName<TextBlock>(name);
    return e ? Utf8(e->Text()) : "<missing>";
  }
  bool Shown(std::u16string_view name) const {
    auto e = viewer_->FindElement(name);
    return e && e->IsVisible();
  }
  bool IconShown(std::u16string_view image) const {
    auto icon = viewer_->FindName<StatusIcon>(u"statusicon");
    auto e = icon ? icon->FindElement(image) : nullptr;
    return e && e->IsVisible();
  }
  std::string Tab(std::u16string_view name) const {
    auto tab = viewer_->FindName<platform::ui::RadioButton>(name);
    if (!tab) return "<missing>";
    if (!tab->IsVisible()) return "<hidden>";
    return Utf8(tab->Text()) + "|" + Utf8(tab->Content());
  }
  std::string MainResult() const {
    auto box = viewer_->FindName<UserControl>(u"rezultat");
    auto text = box ? box->FindName<TextBlock>(u"textBlock") : nullptr;
    auto good = box ? box->FindElement(u"GoodResult") : nullptr;
    if (!text || !good) return "<missing>";
    return Utf8(text->Text()) + (good->IsVisible() ? " pass" : " fail");
  }

  int customer_ = 0;
};

// The footer rows of the fixture's customer and stored defaults, from row n.
inline std::vector<DataRow> Footer() {
  return {{{Utf8(LevelCaption(1))}, "ACME"}, {{Utf8(LevelCaption(2))}, "HALL"}, {{Utf8(LevelCaption(3))}, "PUMP"},
          {{"COMMENT"}, "NOTE"},            {{"OPERATOR"}, "ANNA"},           {{"DATE"}, "07.03.2024 / 09:05:02"}};
}

inline std::vector<DataRow> Join(std::vector<DataRow> a, const std::vector<DataRow>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

}  // namespace memory_test
