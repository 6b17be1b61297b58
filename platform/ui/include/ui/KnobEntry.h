// What a user types into a numeric knob: a sign, at most digits − decimals
// integer digits, a point and at most decimals decimals. Keys that would leave
// that form are refused, so the text always reads as a value the knob can show.
#ifndef UI_KNOBENTRY_H
#define UI_KNOBENTRY_H

#include <optional>
#include <string>

namespace ui {

class KnobEntry {
 public:
  KnobEntry(int digits, int decimals);

  // One typed character ('0'-'9', '.', ',', '-', '+'); false when refused.
  bool Type(char c);
  void Backspace();
  void Clear() { text_.clear(); }
  const std::string& Text() const { return text_; }
  bool Empty() const { return text_.empty(); }
  // The typed value; empty when nothing but a sign or a point was typed.
  std::optional<float> Value() const;

 private:
  int integerDigits_;
  int decimals_;
  std::string text_;
};

// How a knob shows its value: the sign, then the digits with exactly decimals
// decimals ("+2.50", "-0.10", "+0.00").
std::string FormatKnobValue(float value, int decimals);

} // namespace ui

#endif
