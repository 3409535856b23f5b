#include "memory/recall_containers.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "shell/program_flags.h"
#include "platform/core/text.h"
#include "platform/draw/canvas.h"
#include "store/language.h"

using platform::HResult;
using platform::ui::Ref;
using platform::ui::Run;
using platform::ui::TextBlock;
using platform::ui::Visibility;

namespace {

// The rows that must be there for the container to load.
constexpr int kRequiredRows = 6;

std::u16string Number(int n) { return platform::FormatW(u"%d", n); }

// The height of a data row, in which a value's line stands.
constexpr double kRowHeight = 24;

// The least share of its size a value is drawn at in its row: smaller, a
// stored text goes on in a second line.
constexpr double kReadableShare = 0.8;

// One measuring canvas per thread: text layout keeps its fonts per thread.
platform::draw::Canvas& MeasuringCanvas() {
  thread_local platform::draw::Canvas canvas(1, 1);
  return canvas;
}

double TextWidth(const std::u16string& text, double size) {
  platform::draw::TextStyle style;
  style.size = size;
  return MeasuringCanvas().MeasureText(platform::WideToUtf8(text), style).width;
}

// Where a text too long for one line of `width` at `size` breaks into two:
// at the last space that leaves the first line within the width (the space
// goes to the second line: a line ending in one is laid out wider than its
// letters), else after the last letter that does (a name of one long word);
// npos when the rest does not fit a second line either.
std::size_t SecondLineStart(const std::u16string& text, double size, double width) {
  std::size_t fits = 0;
  while (fits < text.size() && TextWidth(text.substr(0, fits + 1), size) <= width) ++fits;
  if (fits == 0 || fits >= text.size()) return std::u16string::npos;
  std::size_t at = fits;
  const std::size_t space = text.rfind(u' ', fits);
  if (space != std::u16string::npos && space > 0) at = space;
  if (TextWidth(text.substr(at), size) <= width) return at;
  if (at != fits && TextWidth(text.substr(fits), size) <= width) return fits;
  return std::u16string::npos;
}

// Sets the value's one run to `size`, kept on the baseline its label stands
// on at the row's size.
void SetValueSize(const Ref<TextBlock>& block, double size, double rowSize) {
  platform::ui::Thickness margin = block->Margin();
  margin.top = 0;
  if (block->InlineCount() == 1 && block->InlineAt(0)) block->InlineAt(0)->SetFontSize(size);
  if (size < rowSize) {
    platform::draw::TextStyle style;
    const std::string text = platform::WideToUtf8(block->InlineAt(0)->Text());
    const platform::draw::Box box{0, 0, block->Width(), kRowHeight};
    style.size = rowSize;
    const double baseline = MeasuringCanvas().FitText(box, text, style).baseline;
    style.size = size;
    margin.top = std::max(0.0, std::round(baseline - MeasuringCanvas().FitText(box, text, style).baseline));
  }
  block->SetMargin(margin);
}

// A value of one run wider than its box (a customer's, location's or
// operator's name, a comment: stored texts of up to 30 letters) is drawn
// smaller, at the size at which the whole of it fits, rather than cut to
// "…": nowhere else on the device can the whole stored text be read. It
// keeps to the baseline of its label. One that needs less than four fifths
// of its size goes on in a second line instead (WriteSecondLine); only where
// no row is left for one is it shrunk further, down to half its size, and
// then ends in "…".
void FitValueToItsBox(const Ref<TextBlock>& block, double size) {
  platform::ui::Thickness margin = block->Margin();
  margin.top = 0;
  block->SetMargin(margin);
  if (block->InlineCount() != 1 || !block->InlineAt(0)) return;
  const double width = block->Width();
  if (!(width > 0)) return;  // no width of its own (kAuto)
  const std::string text = platform::WideToUtf8(block->InlineAt(0)->Text());
  // Text layout keeps its fonts per thread: one measuring canvas each.
  thread_local platform::draw::Canvas canvas(1, 1);
  platform::draw::TextStyle style;
  style.size = size;
  if (canvas.MeasureText(text, style).width <= width) return;
  const double smallest = std::ceil(size / 2);
  const platform::draw::Box box{0, 0, width, kRowHeight};
  const double baseline = canvas.FitText(box, text, style).baseline;
  double fitted = size;
  do {
    fitted -= 1;
    style.size = fitted;
  } while (fitted > smallest && canvas.MeasureText(text, style).width > width);
  block->InlineAt(0)->SetFontSize(fitted);
  margin.top = std::max(0.0, std::round(baseline - canvas.FitText(box, text, style).baseline));
  block->SetMargin(margin);
}

}  // namespace

HResult RecallDataContainer::OnLoaded() {
  platform::ui::Binder bind(*this);
  bind.Required(layoutRoot_, u"LayoutRoot");
  for (int r = 1; r <= kRows; ++r) {
    const std::u16string n = Number(r);
    const std::size_t i = static_cast<std::size_t>(r - 1);
    if (r <= kRequiredRows) {
      bind.Required(rows_[i], u"Data" + n).Required(names_[i], u"DataName" + n).Required(values_[i], u"DataValue" + n);
    } else {
      bind.Optional(rows_[i], u"Data" + n).Optional(names_[i], u"DataName" + n).Optional(values_[i], u"DataValue" + n);
    }
  }
  bind.Optional(page1_, u"Page1").Optional(page2_, u"Page2");
  return bind.Result();
}

void RecallDataContainer::Clear() {
  for (const auto& row : rows_) platform::ui::ShowElement(row, false);
  splitRows_.clear();
  continuation_.fill(false);
  // A second line's row hid its colon.
  for (const auto& row : rows_) {
    for (std::size_t k = 0; row && k < row->VisualChildCount(); ++k) {
      if (auto text = std::dynamic_pointer_cast<TextBlock>(row->VisualChild(k))) platform::ui::ShowElement(text, true);
    }
  }
  platform::ui::ShowElement(page2_, false);
  std::lock_guard<std::mutex> lock(keptMutex_);
  kept_.clear();
  lastRow_ = 0;
}

void RecallDataContainer::NoteRow(int row) {
  std::lock_guard<std::mutex> lock(keptMutex_);
  if (row > lastRow_) lastRow_ = row;
}

void RecallDataContainer::Keep(int row, const RunTexts& runs, bool label) {
  std::vector<std::u16string> texts;
  for (const auto& run : runs) {
    if (run) texts.emplace_back(*run);
  }
  std::lock_guard<std::mutex> lock(keptMutex_);
  KeptRow& kept = kept_[row];
  (label ? kept.label : kept.value) = std::move(texts);
  if (row > lastRow_) lastRow_ = row;
}

int RecallDataContainer::LastRowWritten() const {
  std::lock_guard<std::mutex> lock(keptMutex_);
  return lastRow_;
}

std::vector<std::u16string> RecallDataContainer::KeptLabelRuns(int row) const {
  std::lock_guard<std::mutex> lock(keptMutex_);
  auto it = kept_.find(row);
  return it == kept_.end() ? std::vector<std::u16string>{} : it->second.label;
}

std::vector<std::u16string> RecallDataContainer::KeptValueRuns(int row) const {
  std::lock_guard<std::mutex> lock(keptMutex_);
  auto it = kept_.find(row);
  return it == kept_.end() ? std::vector<std::u16string>{} : it->second.value;
}

void RecallDataContainer::WriteRuns(const Ref<TextBlock>& block, const RunTexts& runs, int row) {
  if (block) {
    block->ClearInlines();
    for (std::size_t k = 0; k < runs.size(); ++k) {
      if (!runs[k]) continue;
      auto run = std::make_shared<Run>();
      run->SetText(*runs[k]);
      run->SetFontSize(k % 2 == 0 ? kLargeRun : kSmallRun);
      block->AddInline(run);
    }
  }
  platform::ui::ShowElement(rows_[static_cast<std::size_t>(row - 1)], true);
}

void RecallDataContainer::SetDataName(const RunTexts& runs, int row) {
  if (row < 1) return;
  row = ShownRow(row);
  if (row > kRows) return Keep(row, runs, true);
  RecallScreenCount = row < 10 ? 2 : 3;
  NoteRow(row);
  WriteRuns(names_[static_cast<std::size_t>(row - 1)], runs, row);
}

void RecallDataContainer::SetDataValue(const RunTexts& runs, int row) {
  if (row < 1) return;
  GiveUpSecondLine(row);
  const int logical = row;
  row = ShownRow(row);
  if (row > kRows) return Keep(row, runs, false);
  NoteRow(row);
  const Ref<TextBlock>& value = values_[static_cast<std::size_t>(row - 1)];
  WriteRuns(value, runs, row);
  if (value && !WriteSecondLine(row, logical)) FitValueToItsBox(value, kLargeRun);
}

int RecallDataContainer::ShownRow(int row) const {
  return row + static_cast<int>(std::count_if(splitRows_.begin(), splitRows_.end(), [row](int s) { return s < row; }));
}

void RecallDataContainer::GiveUpSecondLine(int row) {
  const auto at = std::find(splitRows_.begin(), splitRows_.end(), row);
  if (at == splitRows_.end()) return;
  splitRows_.erase(at);
  const std::size_t next = static_cast<std::size_t>(ShownRow(row));  // the second line's index
  if (next >= kRows) return;
  continuation_[next] = false;
  platform::ui::ShowElement(rows_[next], false);
  for (std::size_t k = 0; rows_[next] && k < rows_[next]->VisualChildCount(); ++k) {
    if (auto text = std::dynamic_pointer_cast<TextBlock>(rows_[next]->VisualChild(k))) platform::ui::ShowElement(text, true);
  }
}

bool RecallDataContainer::WriteSecondLine(int row, int logical) {
  const std::size_t i = static_cast<std::size_t>(row - 1);
  const Ref<TextBlock>& value = values_[i];
  if (row >= kRows || !values_[i + 1] || !names_[i + 1] || !rows_[i + 1]) return false;
  if (value->InlineCount() != 1 || !value->InlineAt(0)) return false;
  const double width = value->Width();
  if (!(width > 0)) return false;
  const std::u16string text = value->InlineAt(0)->Text();
  // Whole on one line at a readable size: drawn smaller there.
  if (TextWidth(text, kLargeRun * kReadableShare) <= width) return false;
  // Both lines at one size, the largest at which the rest fits the second.
  const double smallest = std::ceil(kLargeRun * kReadableShare);
  std::size_t at = std::u16string::npos;
  double size = kLargeRun;
  for (; size >= smallest; size -= 1) {
    at = SecondLineStart(text, size, width);
    if (at != std::u16string::npos) break;
  }
  if (at == std::u16string::npos) return false;
  value->InlineAt(0)->SetText(text.substr(0, at));
  SetValueSize(value, size, kLargeRun);
  // The second line: a row of its own under the value, without a label or
  // colon of its own.
  names_[i + 1]->ClearInlines();
  names_[i + 1]->SetText(u"");
  WriteRuns(values_[i + 1], RunTexts{std::u16string_view(text).substr(at)}, row + 1);
  SetValueSize(values_[i + 1], size, kLargeRun);
  for (std::size_t k = 0; k < rows_[i + 1]->VisualChildCount(); ++k) {
    auto colon = std::dynamic_pointer_cast<TextBlock>(rows_[i + 1]->VisualChild(k));
    if (colon && colon != names_[i + 1] && colon != values_[i + 1]) platform::ui::ShowElement(colon, false);
  }
  continuation_[i + 1] = true;
  splitRows_.push_back(logical);
  if (row + 1 >= 10) RecallScreenCount = 3;
  NoteRow(row + 1);
  return true;
}

bool RecallDataContainer::IsContinuation(std::size_t index) const {
  return index < continuation_.size() && continuation_[index];
}

void RecallDataContainer::SetDataNameFromText(int row, int textId) {
  constexpr std::size_t kBuffer = kTextColumnMax + 1;
  std::array<std::array<char16_t, kBuffer>, 6> columns{};
  LoadTextRow(textId, columns[0].data(), columns[1].data(), columns[2].data(), columns[3].data(),
              columns[4].data(), columns[5].data(), kBuffer);
  // Columns 1 to 4 are the four runs, empty ones included: a language row
  // gives the pieces of a label in fixed places.
  std::array<std::u16string, 4> texts;
  RunTexts runs;
  for (std::size_t k = 0; k < texts.size(); ++k) {
    texts[k] = std::u16string(columns[k].data());
    runs[k] = texts[k];
  }
  SetDataName(runs, row);
}

void RecallDataContainer::ShowRowsPage1() {
  platform::ui::ShowElement(page1_, true);
  platform::ui::ShowElement(page2_, false);
}

void RecallDataContainer::ShowRowsPage2() {
  platform::ui::ShowElement(page1_, false);
  platform::ui::ShowElement(page2_, true);
}

Ref<TextBlock> RecallDataContainer::Label(std::size_t index) const {
  return index < names_.size() ? names_[index] : nullptr;
}
Ref<TextBlock> RecallDataContainer::Value(std::size_t index) const {
  return index < values_.size() ? values_[index] : nullptr;
}
Ref<platform::ui::Grid> RecallDataContainer::Row(std::size_t index) const {
  return index < rows_.size() ? rows_[index] : nullptr;
}

HResult ParametersContainer::OnLoaded() {
  platform::ui::Binder bind(*this);
  bind.Required(layoutRoot_, u"LayoutRoot");
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    const std::u16string n = Number(static_cast<int>(i + 1));
    bind.Required(rows_[i], u"Param" + n)
        .Required(names_[i], u"Param" + n + u"Name")
        .Required(values_[i], u"Param" + n + u"Value");
  }
  for (const auto& row : rows_) platform::ui::ShowElement(row, true);
  return bind.Result();
}

HResult ResultsContainer::OnLoaded() {
  platform::ui::Binder bind(*this);
  bind.Required(layoutRoot_, u"LayoutRoot");
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    const std::u16string n = Number(static_cast<int>(i + 1));
    bind.Required(rows_[i], u"Res" + n)
        .Optional(names_[i], u"ResultName" + n)
        .Optional(values_[i], u"ResultValue" + n)
        .Optional(limits_[i], u"ResultLimit" + n);
  }
  return bind.Result();
}
