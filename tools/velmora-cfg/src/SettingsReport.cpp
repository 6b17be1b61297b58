/*
 * Turns a settings file into a plain text report ending in a verdict. ReportSettingsFile reads the
 * file into a CGlobalSaves, has DescribeFields list the fields, and then appends what CheckSaves
 * decides. The listing is made before the check, so it shows the values as they were read, next to
 * the corrections that would replace them. A file that cannot be read gets a verdict but no
 * listing. DescribeFields gathers its text in a Lines object, with Num, Quoted and ColourText
 * shaping the values that are not plain integers.
 */
#include "SettingsReport.h"

#include <charconv>
#include <cstdio>
#include <sstream>

#include "settings/CheckSaves.h"
#include "settings/SettingsFile.h"

namespace velmora {

namespace {

// The shortest text that reads back as the same single.
std::string Num(float v) {
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general);
  // to_chars writes no terminating zero, so the end comes from r.ptr. The longest single takes
  // about 15 characters, well within the buffer, which is why the error code is not looked at.
  // 0.00025 comes out as 0.00025, while 0.00001 becomes 1e-05.
  return std::string(buf, r.ptr);
}

// A string of the file between quotes, as C writes it: the quote, the
// backslash and every control character escaped (C1 ones too, which some
// terminals obey), so it stays on its line and reaches the terminal as text.
std::string Quoted(const std::string& s) {
  std::string out = "\"";
  char buf[8];
  for (size_t i = 0; i < s.size(); ++i) {
    // Where char is signed, bytes from 0x80 up would be negative and pass the test for c < 0x20,
    // so UTF-8 letters would be escaped as controls.
    const auto c = static_cast<unsigned char>(s[i]);
    // Past the end this is 0, so a lone 0xC2 as the last byte matches no C1 pair and is copied as
    // it is.
    const auto next = i + 1 < s.size() ? static_cast<unsigned char>(s[i + 1]) : 0;
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c < 0x20 || c == 0x7F) {
      std::snprintf(buf, sizeof buf, "\\x%02x", c);
      out += buf;
    } else if (c == 0xC2 && next >= 0x80 && next <= 0x9F) {
      std::snprintf(buf, sizeof buf, "\\u%04x", next);
      out += buf;
      ++i;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

// Collects the report text. The two-space indent and the " = " are part of the output format that
// the tests match literally.
class Lines {
 public:
  void Section(const std::string& title) { out_ << "[" << title << "]\n"; }
  void Field(const std::string& name, const std::string& value) {
    out_ << "  " << name << " = " << value << "\n";
  }
  // Small integer types and flags widen to int64_t and print as numbers. A float would convert
  // here too and silently lose its fraction, so callers pass floats through Num.
  void Field(const std::string& name, int64_t value) { Field(name, std::to_string(value)); }
  std::string Text() const { return out_.str(); }

 private:
  std::ostringstream out_;
};

} // namespace

std::string ColourText(uint32_t c) {
  // Exactly enough for #, six digits and the zero: each mask leaves one byte, hence two digits.
  // The top byte is ignored. 0x000080FF gives #FF8000.
  char buf[8];
  std::snprintf(buf, sizeof buf, "#%02X%02X%02X", c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
  return buf;
}

std::string DescribeFields(const CGlobalSaves& saves) {
  Lines l;
  const ScopeSettings& s = saves.scope;
  const auto idx = [](const char* name, size_t i) { return std::string(name) + "[" + std::to_string(i) + "]"; };
  l.Section("A scope settings");
  l.Field("version", saves.version);
  for (size_t i = 0; i < 3; ++i)
    l.Field(idx("position", i), Num(s.position[i]));
  l.Field("cursorX1", Num(s.cursorX1));
  l.Field("cursorX2", Num(s.cursorX2));
  l.Field("cursorY1", Num(s.cursorY1));
  l.Field("cursorY2", Num(s.cursorY2));
  l.Field("triggerLevel", Num(s.triggerLevel));
  l.Field("horizontalPosition", Num(s.horizontalPosition));
  for (size_t i = 0; i < 3; ++i)
    l.Field(idx("channelOn", i), s.channelOn[i]);
  l.Field("flagA", s.flagA);
  l.Field("flagB", s.flagB);
  l.Field("fullPanel", s.fullPanel);
  l.Field("spectrumOn", std::to_string(s.spectrumOn) + " (never restored)");
  // Only 0 counts as running; any other value is reported as stopped.
  l.Field("runState", std::to_string(saves.runState) +
                          (saves.runState == 0 ? " (runs after loading)" : " (stopped after loading)"));
  for (size_t i = 0; i < 3; ++i)
    l.Field(idx("inverted", i), s.inverted[i]);
  for (size_t i = 0; i < 3; ++i) {
    l.Field(idx("voltsPerDiv", i), Num(s.voltsPerDiv[i]));
    l.Field(idx("coupling", i), s.coupling[i]);
    l.Field(idx("probe", i), s.probe[i]);
  }
  l.Field("mathOperation", s.mathOperation);
  l.Field("secondsPerDiv", Num(s.secondsPerDiv));
  l.Field("triggerSource", s.triggerSource);
  l.Field("triggerSlope", s.triggerSlope);
  l.Field("triggerMode", s.triggerMode);
  l.Field("acquisitionMode", s.acquisitionMode);
  l.Field("averagesIndex", s.averagesIndex);
  l.Field("persistence", s.persistence);
  l.Field("interpolation", s.interpolation);

  l.Section("B size marker and measurement mode");
  l.Field("sizeMarker", saves.sizeMarker);
  l.Field("measureMode", saves.measureMode);

  l.Section("C measurement fields");
  for (size_t k = 0; k < saves.fields.size(); ++k) {
    const CSaveMeasureField& f = saves.fields[k];
    const std::string p = idx("field", k) + ".";
    l.Field(p + "autoSource", f.autoSource);
    l.Field(p + "vertSource", f.vertSource);
    l.Field(p + "horzSource", f.horzSource);
    l.Field(p + "autoType", f.autoType);
    l.Field(p + "vertType", f.vertType);
    l.Field(p + "horzType", f.horzType);
  }

  l.Section("D spectrum");
  for (size_t i = 0; i < 3; ++i)
    l.Field(idx("shown", i), saves.spectrum.shown[i]);
  l.Field("windowIndex", saves.spectrum.windowIndex);
  for (size_t g = 0; g < 3; ++g) {
    const auto excerpt = ExtractGraphExcerpt(saves.spectrum.graphStates[g]);
    // Each line holds up to 32 bytes as hex, and the number after the plus sign is the offset of
    // its first byte. An excerpt of 40 bytes would give +0 with 32 bytes and +32 with 8; an empty
    // one gives no line.
    for (size_t row = 0; row < excerpt.size(); row += 32) {
      std::string hex;
      char buf[4];
      for (size_t i = row; i < row + 32 && i < excerpt.size(); ++i) {
        std::snprintf(buf, sizeof buf, "%02x", excerpt[i]);
        hex += buf;
      }
      l.Field(idx("graph", g) + ".excerpt+" + std::to_string(row), hex);
    }
  }

  l.Section("E colours");
  const COscColor& c = saves.colours;
  const std::pair<const char*, const CButtonColor*> buttons[] = {
      {"headButtons", &c.headButtons}, {"headButtonsDisabled", &c.headButtonsDisabled},
      {"buttons", &c.buttons}, {"buttonsDisabled", &c.buttonsDisabled}};
  for (const auto& [name, b] : buttons) {
    l.Field(std::string(name) + ".text", ColourText(b->text));
    l.Field(std::string(name) + ".background", ColourText(b->background));
    l.Field(std::string(name) + ".pressed", ColourText(b->pressed));
  }
  const std::pair<const char*, const CControlColor*> controls[] = {
      {"knobs", &c.knobs}, {"knobsDisabled", &c.knobsDisabled}, {"lists", &c.lists},
      {"listsDisabled", &c.listsDisabled}, {"labels", &c.labels}, {"labelsDisabled", &c.labelsDisabled}};
  for (const auto& [name, k] : controls) {
    l.Field(std::string(name) + ".text", ColourText(k->text));
    l.Field(std::string(name) + ".background", ColourText(k->background));
  }
  // Names go by position, so they must keep the order of display.colours, and there must be at
  // least kDisplayColourCount of them.
  const char* display[] = {"math", "channel1", "channel2", "markerX", "markerY",
                           "delay", "grid", "background", "captions"};
  for (size_t i = 0; i < kDisplayColourCount; ++i)
    l.Field(std::string("display.") + display[i], ColourText(c.display.colours[i]));

  l.Section("F recording strings");
  l.Field("prefix", Quoted(saves.strings.prefix));
  l.Field("lastFilePath", Quoted(saves.strings.lastFilePath));
  l.Field("folder", Quoted(saves.strings.folder));
  return l.Text();
}

std::string ReportSettingsFile(const std::string& path, bool& ok) {
  std::string out = "file: " + path + "\n";
  CGlobalSaves saves;
  std::string error;
  // Set before the first return, so both refusals leave it false.
  ok = false;
  if (!ReadSettingsFile(path, saves, &error))
    return out + "accepted: no, " + error + "; the program starts with the defaults\n";
  out += DescribeFields(saves);
  SettingsCheck check = CheckSaves(saves, PanelSettingsLimits());
  if (!check.accepted)
    return out + "accepted: no, " + check.rejection + "; the program starts with the defaults\n";
  // A file that needs corrections is still accepted, so ok no longer depends on the list below.
  ok = true;
  out += "accepted: yes\n";
  if (check.corrections.empty())
    return out + "corrections: none\n";
  out += "corrections:\n";
  for (const std::string& c : check.corrections)
    out += "  " + c + "\n";
  return out;
}


} // namespace velmora
