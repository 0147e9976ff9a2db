// The single-pen dialog's edit: filled from a pen, its limit texts and keys, its enable rules, the checks
// of OK and the apply to the pen's settings and series.
#include "monitor/pen_edit.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <future>
#include <mutex>
#include <string>
#include <thread>

#include "base/network_lock.h"
#include "monitor/monitor_model.h"

namespace ostrevia {
namespace {

using Kind = PenEditRefusal::Kind;

// Pen 3 as a window charts it: shown, dotted at width 1, sound on, a Lo alarm at 12,7 that latches, an
// unticked Hi alarm at -3,5.
struct Pen {
  TPenSettings settings;
  MonitorPen pen;
  Pen() {
    settings.Enabled = true;
    settings.LoEnabled = true;
    settings.LoLimit = 12.7f;
    settings.HiLimit = -3.5f;
    settings.Recognize = true;
    settings.Colour = 0x00123456;
    pen.SeriesVisible = true;
    pen.SeriesColour = 0x00123456;
    pen.Style = kStyleDotted;
    pen.Width = 1;
    pen.Sound = true;
  }
};

TEST(PenEdit, FillsFromThePensSettingsSeriesAndSound) {
  Pen p;
  const PenEdit edit = EditFromPen(p.settings, p.pen);
  EXPECT_TRUE(edit.SeriesVisible);
  EXPECT_TRUE(edit.Enabled);
  EXPECT_EQ(edit.Colour, 0x00123456u);
  EXPECT_EQ(edit.Width, 1);
  EXPECT_TRUE(edit.Dotted);
  EXPECT_TRUE(edit.Sound);
  EXPECT_TRUE(edit.LoEnabled);
  // The limit is stored as a float, and the one nearest to 12.7 is slightly smaller; 15 digits are
  // enough to show it.
  EXPECT_EQ(edit.LoText, "12,6999998092651");
  EXPECT_FALSE(edit.HiEnabled);
  EXPECT_EQ(edit.HiText, "-3,5");
  EXPECT_TRUE(edit.Recognize);

  // A hidden pen, solid (or any other style than dotted) at width 3, no alarms, no sound.
  p.settings = TPenSettings{};
  p.pen.SeriesVisible = false;
  p.pen.Sound = false;
  // Dotted means exactly kStyleDotted; the other styles here leave the box unticked.
  for (const int32_t style : {kStyleSolid, 1, 3}) {
    p.pen.Style = style;
    p.pen.Width = 3;
    const PenEdit plain = EditFromPen(p.settings, p.pen);
    EXPECT_FALSE(plain.SeriesVisible);
    EXPECT_FALSE(plain.Enabled);
    EXPECT_FALSE(plain.Dotted) << style;
    EXPECT_EQ(plain.Width, 3);
    EXPECT_FALSE(plain.Sound);
    EXPECT_FALSE(plain.LoEnabled);
    EXPECT_FALSE(plain.HiEnabled);
    EXPECT_EQ(plain.LoText, "0");
    EXPECT_EQ(plain.HiText, "0");
  }
  // A width below 1 (from a set-up file) shows as the least width.
  p.pen.Width = 0;
  EXPECT_EQ(EditFromPen(p.settings, p.pen).Width, 1);
}

TEST(PenEdit, LimitTextIsTheStoredFloatWithFifteenDigitsAndAComma) {
  struct Case {
    float value;
    const char* text;
  };
  // Up to 15 digits before the comma the text stays fixed, so 1e15f, whose float is
  // 999999986991104, still fits and 1e16f turns to the E form. At the small end 0.00002 is fixed
  // and 1e-6 uses E. Trailing zeros and a lone comma are dropped, and -0 loses its sign.
  const Case cases[] = {
      {0.0f, "0"},
      {-0.0f, "0"},
      {10.0f, "10"},
      {-5.0f, "-5"},
      {0.5f, "0,5"},
      {12.7f, "12,6999998092651"},
      {-0.1f, "-0,100000001490116"},
      {100.25f, "100,25"},
      {123456.0f, "123456"},
      {16777216.0f, "16777216"},
      {1e14f, "100000000376832"},  // 15 integer digits: still fixed
      {1e15f, "999999986991104"},
      {1e16f, "1,00000002725642E16"},
      {1e20f, "1,00000002004088E20"},
      {0.0001f, "0,0000999999974737875"},
      {0.00002f, "0,0000199999994947575"},
      {1e-6f, "9,99999997475243E-7"},
      {FLT_MAX, "3,40282346638529E38"},
      {-FLT_MAX, "-3,40282346638529E38"},
  };
  for (const Case& c : cases) EXPECT_EQ(LimitText(c.value), c.text) << c.value;
}

TEST(PenEdit, LimitTextReadsBackAsTheSameFloat) {
  // 9 significant digits are enough to tell any two floats apart, so 15 bring back the same one.
  // The list includes the largest values, the smallest normal one and 1e-40, which is below the
  // normal range.
  for (const float v : {12.7f, -0.1f, 1e15f, 1e-6f, 3.14159274f, FLT_MAX, -FLT_MAX, FLT_MIN, 1e-40f}) {
    const auto back = ParseLimit(LimitText(v));
    ASSERT_TRUE(back) << v;
    // ParseLimit returns a double, so the comparison is made after narrowing to the type the
    // settings store.
    EXPECT_EQ(static_cast<float>(*back), v) << LimitText(v);
  }
}

TEST(PenEdit, LimitsReadAsRealNumbersWithTheComma) {
  struct Case {
    const char* text;
    std::optional<double> value;
  };
  // An empty or blank field counts as 0, and spaces around the number are ignored, though not
  // inside it. The decimal sign is the comma alone, so 1.5 is refused. A form with E is read when
  // digits follow it; words such as inf, and sizes beyond a float such as 1E39, give no value.
  const Case cases[] = {
      {"", 0.0},         {"  ", 0.0},        {"10", 10.0},     {"-5", -5.0},       {"+5", 5.0},
      {"12,7", 12.7},    {",5", 0.5},        {"5,", 5.0},      {" 42 ", 42.0},     {"1,5E3", 1500.0},
      {"2e-2", 0.02},    {"5-", std::nullopt}, {"-", std::nullopt}, {",", std::nullopt}, {"1.5", std::nullopt},
      {"1,2,3", std::nullopt}, {"--5", std::nullopt}, {"abc", std::nullopt}, {"1E", std::nullopt},
      {"inf", std::nullopt}, {"nan", std::nullopt}, {"1 2", std::nullopt},
      {"1E39", std::nullopt},  // beyond a 32-bit float
      {"-1E39", std::nullopt}, {"1E400", std::nullopt},
  };
  for (const Case& c : cases) {
    const auto value = ParseLimit(c.text);
    // Fatal, so that a case expected to be refused does not go on to read a missing value.
    ASSERT_EQ(value.has_value(), c.value.has_value()) << "'" << c.text << "'";
    if (value) {
      EXPECT_DOUBLE_EQ(*value, *c.value) << c.text;
    }
  }
}

TEST(PenEdit, LimitFieldsTakeDigitsCommaBackspaceAndOneMinus) {
  struct Case {
    const char* field;
    char32_t key;
    bool accepted;
  };
  // The minus is judged by what the field already holds, not by where it would land: 12 takes one,
  // -12 and 1-2 do not. A point is not taken for a comma, E cannot be typed although the parser
  // reads it, and ² is no digit here.
  const Case cases[] = {
      {"", U'0', true},    {"12", U'9', true},  {"12", U',', true},  {"12", kBackspaceKey, true},
      {"", U'-', true},    {"12", U'-', true},  {"-12", U'-', false}, {"1-2", U'-', false},
      {"-", kBackspaceKey, true}, {"", U'.', false}, {"", U'+', false}, {"", U'e', false},
      {"", U'E', false},   {"", U' ', false},  {"", U'a', false},  {"", U'\r', false},
      {"", U'\t', false},  {"", U'²', false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LimitKeyAccepted(c.field, c.key), c.accepted) << "'" << c.field << "' + " << static_cast<uint32_t>(c.key);
  }
}

TEST(PenEdit, ControlsFollowTheSeriesTheAlarmBoxesAndTheWidth) {
  struct Case {
    bool visible, lo, hi;
    int width;
    PenControlsEnabled on;
  };
  // The series' visibility decides the colour and the two alarm boxes, each alarm's tick decides
  // its limit field, either tick opens the latch box, and width 1 alone allows the dotted line.
  // The fifth row shows that a hidden series with Lo ticked keeps its limit field and latch box
  // open.
  const Case cases[] = {
      //                       colour alarmLo alarmHi limitLo limitHi recognize dotted
      {true, false, false, 1, {true, true, true, false, false, false, true}},
      {true, true, false, 1, {true, true, true, true, false, true, true}},
      {true, false, true, 2, {true, true, true, false, true, true, false}},
      {true, true, true, 3, {true, true, true, true, true, true, false}},
      {false, true, false, 1, {false, false, false, true, false, true, true}},
      {false, false, false, 5, {false, false, false, false, false, false, false}},
  };
  for (const Case& c : cases) {
    PenEdit edit;
    edit.SeriesVisible = c.visible;
    edit.LoEnabled = c.lo;
    edit.HiEnabled = c.hi;
    edit.Width = c.width;
    const PenControlsEnabled on = ControlsEnabled(edit);
    const auto where = ::testing::Message() << c.visible << c.lo << c.hi << " width " << c.width;
    EXPECT_EQ(on.Colour, c.on.Colour) << where;
    EXPECT_EQ(on.AlarmLo, c.on.AlarmLo) << where;
    EXPECT_EQ(on.AlarmHi, c.on.AlarmHi) << where;
    EXPECT_EQ(on.LimitLo, c.on.LimitLo) << where;
    EXPECT_EQ(on.LimitHi, c.on.LimitHi) << where;
    EXPECT_EQ(on.Recognize, c.on.Recognize) << where;
    EXPECT_EQ(on.Dotted, c.on.Dotted) << where;
  }
}

TEST(PenEdit, UntickingTheLastAlarmClearsRecognize) {
  PenEdit edit;
  edit.LoEnabled = edit.HiEnabled = edit.Recognize = true;
  edit.LoEnabled = false;
  // The rule runs on the edit after the tick has changed, so the caller updates the box's flag
  // first.
  AlarmBoxClicked(edit);
  EXPECT_TRUE(edit.Recognize);  // the Hi alarm still keeps it enabled
  edit.HiEnabled = false;
  AlarmBoxClicked(edit);
  EXPECT_FALSE(edit.Recognize);
  edit.LoEnabled = true;
  AlarmBoxClicked(edit);
  EXPECT_FALSE(edit.Recognize);  // enabled again, not ticked again
}

TEST(PenEdit, OkChecksTheMinusSignThenTheNumbersThenLoAgainstHi) {
  struct Case {
    bool lo;
    const char* loText;
    bool hi;
    const char* hiText;
    std::optional<Kind> kind;
    bool hiField;
    const char* message;
  };
  const char* loInvalid = "Valor digitado para alarme Lo é inválido!";
  const char* hiInvalid = "Valor digitado para alarme  Hi é inválido!";
  const char* loAboveHi = "O alarme Lo deve ter valor inferior ao do alarme Hi!";
  // The order of the checks decides what a doubly wrong edit says: first the minus signs of the
  // ticked alarms, Lo then Hi, next both fields as numbers, ticked or not, and last Lo against Hi
  // if both are ticked. So x with 5- reports Hi's minus, while 5- with its alarm off falls through
  // to the number check. A lone - passes the first check, as its minus is in front.
  const Case cases[] = {
      {true, "10", true, "10", std::nullopt, false, ""},  // equal limits are accepted
      {true, "10", true, "5", Kind::LoAboveHi, false, loAboveHi},
      {true, "-10", true, "-5", std::nullopt, false, ""},
      {true, "5-", false, "0", Kind::MinusSign, false, loInvalid},
      {false, "0", true, "1-", Kind::MinusSign, true, hiInvalid},
      {true, "5-", true, "1-", Kind::MinusSign, false, loInvalid},  // Lo first
      {true, "5", true, "-5-", Kind::MinusSign, true, hiInvalid},
      // An unticked alarm's minus sign is not looked at, but its field is still read as a number.
      {false, "5-", false, "0", Kind::NotANumber, false, "'5-' não é um valor de ponto flutuante válido"},
      {true, "-", false, "0", Kind::NotANumber, false, "'-' não é um valor de ponto flutuante válido"},
      {false, "0", true, "1,2,3", Kind::NotANumber, true, "'1,2,3' não é um valor de ponto flutuante válido"},
      {true, "5-", true, "x", Kind::MinusSign, false, loInvalid},  // the minus sign comes before the numbers
      {true, "x", true, "5-", Kind::MinusSign, true, hiInvalid},
      {true, "", true, "-1", Kind::LoAboveHi, false, loAboveHi},  // empty is 0
      {false, "", false, "", std::nullopt, false, ""},
      {true, "10", false, "5", std::nullopt, false, ""},   // Lo above Hi matters only with both ticked
      {false, "10", true, "5", std::nullopt, false, ""},
      {true, "10,0000001", true, "10", Kind::LoAboveHi, false, loAboveHi},
  };
  for (const Case& c : cases) {
    PenEdit edit;
    edit.LoEnabled = c.lo;
    edit.LoText = c.loText;
    edit.HiEnabled = c.hi;
    edit.HiText = c.hiText;
    // The limits are compared as typed, before they are narrowed to float: 10,0000001 against 10
    // is refused although both would be stored as 10.
    const auto refusal = CheckPenEdit(edit);
    const auto where = ::testing::Message() << c.lo << " '" << c.loText << "' " << c.hi << " '" << c.hiText << "'";
    ASSERT_EQ(refusal.has_value(), c.kind.has_value()) << where << (refusal ? " " + refusal->message : "");
    if (!refusal) continue;
    EXPECT_EQ(refusal->kind, *c.kind) << where;
    EXPECT_EQ(refusal->hi, c.hiField) << where;
    EXPECT_EQ(refusal->message, c.message) << where;
  }
}

TEST(PenEdit, RefusalsSpeakTheTranslatedTexts) {
  const PenEditTexts texts{"lo above hi", "lo invalid", "hi invalid"};
  PenEdit edit;
  edit.LoEnabled = edit.HiEnabled = true;
  // One field is put right at a time, so each check in turn is the first to fail: Lo's minus, Hi's
  // minus, then 2 against 1.
  edit.LoText = "2-";
  EXPECT_EQ(CheckPenEdit(edit, texts)->message, "lo invalid");
  edit.LoText = "2";
  edit.HiText = "1-";
  EXPECT_EQ(CheckPenEdit(edit, texts)->message, "hi invalid");
  edit.HiText = "1";
  EXPECT_EQ(CheckPenEdit(edit, texts)->message, "lo above hi");
}

TEST(PenEdit, OkWritesTheSettingsAndTheSeries) {
  Pen p;
  PenEdit edit = EditFromPen(p.settings, p.pen);
  edit.Enabled = false;
  edit.Colour = 0x00ABCDEF;
  edit.Width = 3;
  edit.Dotted = true;  // the box is disabled at width 3, but its tick still counts
  edit.Sound = false;
  edit.LoText = "-2,5";
  edit.HiEnabled = true;
  // Typed keys cannot give an E, but the text of a stored limit can hold one, so the apply must
  // read it: 1E3 is 1000.
  edit.HiText = "1E3";
  ASSERT_FALSE(ApplyPenEdit(edit, p.settings, p.pen));

  EXPECT_FALSE(p.settings.Enabled);
  // The series is shown or hidden by the Enabled tick: the edit's own SeriesVisible is still true
  // here.
  EXPECT_FALSE(p.pen.SeriesVisible);
  EXPECT_EQ(p.settings.Colour, 0x00ABCDEFu);
  EXPECT_EQ(p.pen.SeriesColour, 0x00ABCDEFu);
  EXPECT_EQ(p.pen.Width, 3);
  EXPECT_EQ(p.pen.Style, kStyleDotted);
  EXPECT_FALSE(p.pen.Sound);
  EXPECT_TRUE(p.settings.LoEnabled);
  EXPECT_FLOAT_EQ(p.settings.LoLimit, -2.5f);
  EXPECT_TRUE(p.settings.HiEnabled);
  EXPECT_FLOAT_EQ(p.settings.HiLimit, 1000.0f);
  EXPECT_TRUE(p.settings.Recognize);

  // Unticked: solid; both alarms off: no recognition whatever the box says; an emptied field is 0 and
  // an unticked alarm's limit is stored too.
  edit.Dotted = false;
  edit.LoEnabled = edit.HiEnabled = false;
  edit.Recognize = true;
  edit.LoText = "";
  edit.HiText = "7";
  ASSERT_FALSE(ApplyPenEdit(edit, p.settings, p.pen));
  EXPECT_EQ(p.pen.Style, kStyleSolid);
  EXPECT_FALSE(p.settings.Recognize);
  EXPECT_FALSE(p.settings.LoEnabled);
  EXPECT_FALSE(p.settings.HiEnabled);
  EXPECT_EQ(p.settings.LoLimit, 0.0f);
  EXPECT_EQ(p.settings.HiLimit, 7.0f);

  // What a typed 12,7 stores reads back as the dialog showed it.
  edit.LoText = "12,7";
  // Typed and shown texts can differ after a round: 12,7 is narrowed to a float on the way in and
  // written with 15 digits on the way out.
  ASSERT_FALSE(ApplyPenEdit(edit, p.settings, p.pen));
  EXPECT_EQ(EditFromPen(p.settings, p.pen).LoText, "12,6999998092651");
}

TEST(PenEdit, ARefusedOkLeavesThePenAsItWas) {
  Pen p;
  PenEdit edit = EditFromPen(p.settings, p.pen);
  // The colour, the enable and the width are valid by themselves; they are changed to show that a
  // bad pair of limits stops them too, so the check must come before the first write.
  edit.Colour = 0x00ABCDEF;
  edit.Enabled = false;
  edit.Width = 4;
  edit.HiEnabled = true;
  edit.LoText = "10";
  edit.HiText = "5";
  const auto refusal = ApplyPenEdit(edit, p.settings, p.pen);
  ASSERT_TRUE(refusal);
  EXPECT_EQ(refusal->kind, Kind::LoAboveHi);
  // A fresh Pen has the values p was built with, so it serves as the copy from before the attempt.
  const Pen before;
  EXPECT_EQ(p.settings.Colour, before.settings.Colour);
  EXPECT_EQ(p.pen.SeriesColour, before.pen.SeriesColour);
  EXPECT_TRUE(p.settings.Enabled);
  EXPECT_TRUE(p.pen.SeriesVisible);
  EXPECT_EQ(p.pen.Width, 1);
  EXPECT_FALSE(p.settings.HiEnabled);
  EXPECT_EQ(p.settings.LoLimit, before.settings.LoLimit);
  EXPECT_EQ(p.settings.HiLimit, before.settings.HiLimit);
}

TEST(PenEdit, OkWaitsForTheNetworkLock) {
  // The recorder thread reads the limits and enables while it holds the lock: the apply must not
  // write them under it.
  Pen p;
  PenEdit edit = EditFromPen(p.settings, p.pen);
  edit.LoText = "42";
  // Declared outside the locked block because the future of std::async waits for its task when
  // destroyed. Declared after the lock inside the block, it would be destroyed with the lock still
  // held and wait for an apply that waits for that lock.
  std::future<void> applied;
  {
    std::lock_guard lock(NetworkLock());
    // launch::async forces a thread of its own; a deferred task would run inside get(), after the
    // lock is gone, and prove nothing.
    applied = std::async(std::launch::async, [&] { ApplyPenEdit(edit, p.settings, p.pen); });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // time for a wrong apply to write
    EXPECT_EQ(p.settings.LoLimit, 12.7f);
  }
  // Waits for the apply to finish, so the read below does not race with it.
  applied.get();
  EXPECT_EQ(p.settings.LoLimit, 42.0f);
}

}  // namespace
}  // namespace ostrevia
