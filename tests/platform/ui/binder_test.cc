// Binding by name and kind: what a page finds, and the load error that
// names the class, the kind and the element when the layout lacks one.
#include "platform/ui/binder.h"

#include "tests/platform/ui/ui_test_fixture.h"

namespace uitest {
namespace {

using platform::ui::Binder;
using platform::ui::Bound;

using BinderTest = UiTest;

// Three named elements of three kinds. The fault cases below either ask for a name that is not
// here, such as "Cancel", or ask for one of these names with the wrong kind.
constexpr char kLayout[] =
    "  <Grid x:Name=\"LayoutRoot\">\n"
    "    <Button x:Name=\"Enter\" Content=\"SET\"/>\n"
    "    <TextBlock x:Name=\"Value\" Text=\"1.0\"/>\n"
    "  </Grid>";

// A control of its own class, so that errors name it.
class Gauge : public TestControl {
 public:
  // The first argument is ignored: the class name is fixed to "Gauge", and the expected messages
  // start with it.
  Gauge(std::string, std::vector<std::u16string> required) : TestControl("Gauge", std::move(required)) {}
};

TEST_F(BinderTest, RequiredAndOptionalElementsAreFoundByNameAndKind) {
  Ref<Gauge> gauge;
  ASSERT_EQ(LoadText<Gauge>(210, Control(kLayout), &gauge), platform::S_OK) << LastLoadError();
  Bound<Button> enter;
  Bound<Grid> root;
  Ref<TextBlock> value;
  Ref<Button> absent;
  Binder bind(*gauge);
  // Each call returns the binder, so one chain can mix required and optional elements, and the
  // outcome is asked for once at the end.
  bind.Required(enter, u"Enter").Required(root, u"LayoutRoot").Optional(value, u"Value").Optional(absent, u"Cancel");
  EXPECT_EQ(bind.Result(), platform::S_OK) << bind.Error();
  EXPECT_EQ(enter->Content(), u"SET");
  EXPECT_EQ(value->Text(), u"1.0");
  EXPECT_FALSE(absent) << "a missing optional element is no fault";
  Ref<Element> asElement = enter;  // a bound element passes as any of its bases
  EXPECT_EQ(asElement.get(), enter.get());
}

TEST_F(BinderTest, EveryFaultIsNamedWithTheClassTheKindAndTheElement) {
  Ref<Gauge> gauge;
  ASSERT_EQ(LoadText<Gauge>(211, Control(kLayout), &gauge), platform::S_OK) << LastLoadError();
  const struct {
    const char* what;
    // A plain function pointer is enough because the lambdas capture nothing; each declares its
    // own targets.
    void (*bind)(Binder&);
    // Compared as a whole, so it also fixes the format: several faults stand in call order, joined
    // by "; ", each with its own class prefix.
    std::string error;
  } cases[] = {
      {"missing required",
       [](Binder& b) {
         Bound<Button> x;
         b.Required(x, u"Cancel");
       },
       "Gauge: required Button \"Cancel\" is missing"},
      {"required of another kind",
       [](Binder& b) {
         Bound<Button> x;
         b.Required(x, u"Value");
       },
       "Gauge: required Button \"Value\" is a TextBlock"},
      {"optional of another kind",
       [](Binder& b) {
         Ref<TextBox> x;
         b.Optional(x, u"Value");
       },
       "Gauge: optional TextBox \"Value\" is a TextBlock"},
      {"two faults, both named",
       [](Binder& b) {
         Bound<Button> x;
         Ref<RadioButton> y;
         b.Required(x, u"Ok").Required(y, u"Enter");
       },
       "Gauge: required Button \"Ok\" is missing; Gauge: required RadioButton \"Enter\" is a Button"},
      {"a rule of the class's own",
       [](Binder& b) { b.Fail("the page needs one of \"A\" or \"B\""); },
       "Gauge: the page needs one of \"A\" or \"B\""},
  };
  for (const auto& c : cases) {
    // A new binder for every case, since one binder gathers all its faults and would carry them
    // into the next case.
    Binder bind(*gauge);
    c.bind(bind);
    EXPECT_FALSE(bind.Ok()) << c.what;
    EXPECT_EQ(bind.Error(), c.error) << c.what;
    EXPECT_EQ(bind.Result(), platform::E_FAIL) << c.what;
    EXPECT_EQ(LastLoadError(), c.error) << c.what << ": the error becomes the last load error";
  }
}

TEST_F(BinderTest, TheErrorReachesTheDebugOutputAndAnOwnerNameReplacesTheClass) {
  Ref<Gauge> gauge;
  ASSERT_EQ(LoadText<Gauge>(212, Control(kLayout), &gauge), platform::S_OK) << LastLoadError();
  Bound<Grid> panel;
  // The second argument takes the place of "Gauge" at the front of the message.
  Binder bind(*gauge, "Rpe2WireUI");
  bind.Required(panel, u"ModePage");
  ASSERT_EQ(bind.Result(), platform::E_FAIL);
  // Read after Result(). The log may hold other lines too, so the test searches it instead of
  // comparing the whole text.
  const std::string log = ReadFile(root_ + "/dev/debug.log");
  EXPECT_NE(log.find("Rpe2WireUI: required Grid \"ModePage\" is missing"), std::string::npos) << log;
}

}  // namespace
}  // namespace uitest
