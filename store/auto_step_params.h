// The stored parameters of an auto-test step, whichever function the step
// runs. Each function declares its own parameter struct in its folder, by the
// meaning each value has in the step's row of AUTOStep, with the codec that
// puts it into the row's slots and reads it back; the store keeps only the
// row's layout and the holder through which any function's parameters pass.
//
// A function's struct P is a parameter set when it carries
//   static constexpr int kStepType;  the step TYPE (its page id)
//   void WriteSlots(int stepId) const;
//   void ReadSlots(int stepId);
// Which members a row holds depends on the mode and limit type the struct
// carries: the writer stores only the members of the current mode and limit
// type, and the reader assigns only those, leaving the others as the caller
// set them.
//
// Absent values read back as kAbsentStepInt / kAbsentStepFloat (a missing row
// or a NULL column).
#pragma once

#include <concepts>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <variant>

inline constexpr int kAbsentStepInt = -999;
inline constexpr float kAbsentStepFloat = -999.9f;

template <class P>
concept AutoStepParameterSet = std::copyable<P> && requires(const P& stored, P& read, int stepId) {
  { P::kStepType } -> std::convertible_to<int>;
  stored.WriteSlots(stepId);
  read.ReadSlots(stepId);
};

// Any step's parameters: one function's parameter set, or none. The set held
// names the function; a copy copies the set.
class AutoStepParams {
 public:
  // The TYPE of a holder without parameters: no step has it.
  static constexpr int kNoType = -1;

  AutoStepParams() = default;
  // The holder itself is ruled out first: asking whether it is a parameter
  // set would ask whether it is copyable, which asks this constructor again.
  template <class P>
    requires(!std::same_as<P, AutoStepParams>) && AutoStepParameterSet<P>
  AutoStepParams(P params)  // NOLINT(google-explicit-constructor): a set is handed on as any step's
      : held_(std::make_unique<Held<P>>(std::move(params))) {}
  AutoStepParams(const AutoStepParams& other) : held_(other.held_ ? other.held_->Clone() : nullptr) {}
  AutoStepParams(AutoStepParams&&) noexcept = default;
  AutoStepParams& operator=(const AutoStepParams& other) {
    if (this != &other) held_ = other.held_ ? other.held_->Clone() : nullptr;
    return *this;
  }
  AutoStepParams& operator=(AutoStepParams&&) noexcept = default;
  ~AutoStepParams() = default;

  // The step TYPE (MeasurementType) whose parameters are held.
  int Type() const { return held_ ? held_->Type() : kNoType; }

  // The set held when it is a P, else null.
  template <class P>
  P* Find() {
    auto* held = dynamic_cast<Held<P>*>(held_.get());
    return held ? &held->value : nullptr;
  }
  template <class P>
  const P* Find() const {
    const auto* held = dynamic_cast<const Held<P>*>(held_.get());
    return held ? &held->value : nullptr;
  }
  // The set held, which the caller knows to be a P; std::bad_cast otherwise.
  template <class P>
  P& Get() {
    if (P* p = Find<P>()) return *p;
    throw std::bad_cast();
  }
  template <class P>
  const P& Get() const {
    if (const P* p = Find<P>()) return *p;
    throw std::bad_cast();
  }

  // The held set's codec on the step row; nothing without one.
  void WriteSlots(int stepId) const {
    if (held_) held_->Write(stepId);
  }
  void ReadSlots(int stepId) {
    if (held_) held_->Read(stepId);
  }

 private:
  struct Holder {
    virtual ~Holder() = default;
    virtual int Type() const = 0;
    virtual void Write(int stepId) const = 0;
    virtual void Read(int stepId) = 0;
    virtual std::unique_ptr<Holder> Clone() const = 0;
  };
  template <class P>
  struct Held final : Holder {
    explicit Held(P p) : value(std::move(p)) {}
    int Type() const override { return P::kStepType; }
    void Write(int stepId) const override { value.WriteSlots(stepId); }
    void Read(int stepId) override { value.ReadSlots(stepId); }
    std::unique_ptr<Holder> Clone() const override { return std::make_unique<Held>(value); }
    P value;
  };

  std::unique_ptr<Holder> held_;
};

// The MeasurementType (step TYPE) whose parameters the holder holds.
inline int AutoStepParamsType(const AutoStepParams& params) { return params.Type(); }

namespace store {

// The step rows' parameters in the results database. Writing runs the held
// set's writer in one transaction, then makes the step the last edited one
// of its test; reading runs the reader of the set the caller passes in (its
// values are the caller's presets for what the stored row does not hold).
void WriteAutoStepParams(int stepId, int autoTestId, const AutoStepParams& params);
void ReadAutoStepParams(int stepId, AutoStepParams& params);

// --- The row's slots, as the functions' codecs use them ------------------------
//
// A row holds ten float slots F1 ... F10 and ten integer slots I1 ... I10,
// each a label and a value. A codec declares its set once, as a table of
// slots: which member lives in which slot, for which mode and limit type.
// The writer walks the table in order (a later entry overwrites an earlier
// one in the same slot); the reader walks the same table and assigns a
// member only from an entry that holds it for the mode and limit type read
// so far, so that slots left from an earlier mode are never read. An entry's
// condition may therefore look only at members of earlier entries.

enum class StepSlot { F, I };

// How a slot's value comes back. kOwn reads it as its slot holds it (an
// integer slot through the integer read, a float slot through the float
// read). The others are forms some members have always been read in:
// through the float read (an integer past float precision comes back
// rounded), through the integer read (a REAL is cut towards zero: 6.5 reads
// 6), and through the float read, then cut towards zero.
enum class SlotRead { kOwn, kThroughFloat, kThroughInt, kFloatCut };

template <class P>
struct StepSlotRow {
  const char16_t* label;
  StepSlot kind;
  int slot;  // 1 to 10
  std::variant<int P::*, float P::*> member;
  // The mode and limit type whose rows hold the member here; null: every row.
  bool (*holds)(const P&) = nullptr;
  SlotRead read = SlotRead::kOwn;
  // A further condition on writing only (a selection outside the table is
  // not written, though the reader reads the slot); null: none.
  bool (*writtenIf)(const P&) = nullptr;
};

// The value into the slot (an integer slot takes it cut to an int), then the
// label beside it.
void WriteStepSlot(int stepId, StepSlot kind, int slot, std::u16string_view label, double value);
// A slot's value in the given form; absent values as kAbsentStepInt (integer
// read) or kAbsentStepFloat (float read).
double ReadStepSlot(int stepId, StepSlot kind, int slot, SlotRead read);
// A slot's value read as an integer.
int ReadIntSlot(int stepId, int slot);

template <class P>
void WriteStepSlots(int stepId, const P& params, std::span<const StepSlotRow<P>> rows) {
  for (const StepSlotRow<P>& row : rows) {
    if (row.holds && !row.holds(params)) continue;
    if (row.writtenIf && !row.writtenIf(params)) continue;
    const double value = std::visit([&](auto m) -> double { return params.*m; }, row.member);
    WriteStepSlot(stepId, row.kind, row.slot, row.label, value);
  }
}

template <class P>
void ReadStepSlots(int stepId, P& params, std::span<const StepSlotRow<P>> rows) {
  for (const StepSlotRow<P>& row : rows) {
    if (row.holds && !row.holds(params)) continue;
    const double value = ReadStepSlot(stepId, row.kind, row.slot, row.read);
    std::visit([&](auto m) { params.*m = static_cast<std::remove_reference_t<decltype(params.*m)>>(value); },
               row.member);
  }
}

// The label of a float slot as a text of the step's own (bound), and read
// back; nothing for a missing row or a NULL label.
void WriteStepSlotLabel(int stepId, int floatSlot, std::u16string_view text);
std::optional<std::u16string> ReadStepSlotLabel(int stepId, int floatSlot);

// Selections the tables define (fuse and protection types, ranges, nominal
// residual currents); a row that depends on another value is not written
// for one outside them.
inline bool StepSelectionInRange(int v, int lo, int hi) { return v >= lo && v <= hi; }

}  // namespace store
