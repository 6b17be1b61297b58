// Every command code of the table once, through the real socket and the
// headless back end, against the panel state it must change; and the reading
// rules (value types, unknown codes, the record's buffer).
#include "RemoteFixture.h"

#include <cmath>
#include <new>

#include <com/PropertyBag.h>

#include "acquisition/ScopeConstants.h"

namespace velmora::test {
namespace {

using dunit::kValueF32;
using dunit::kValueF64;
using dunit::kValueI32;

// Each test plays the host: a command goes over the socket, the server's reader thread posts a
// message, and the fixture delivers it before returning, so the panel can be checked on the next
// line.
class RemoteCommands : public RemoteFixture {};

// One row of the command table. The value is held as a double and converted by Command to the wire
// type named here; check runs once the command has been handled.
struct Step {
  const char* what;
  uint32_t code;
  double value;
  int type;
  std::function<void(CKxOscillographDlg&, CRemoteControl&)> check;
};

// The rows share one running program and build on each other, so their order matters: code 0
// chooses the channel that codes 1 to 6 then act on, and the "ignored" rows rely on the value left
// by the row before.
TEST_F(RemoteCommands, EveryCodeActsOnThePanelAsAUserWould) {
  Run([&](CKxOscillographDlg& d) {
    ASSERT_TRUE(d.Flags().remoteMode);
    CRemoteControl& r = *ext_.Remote();
    // A reference, not a copy: the checks capture it and must see the settings as they are after
    // each command.
    const ScopeSettings& s = d.Settings();
    auto text = [&](int id) { return d.List(id)->GetCurrentText(); };
    const std::vector<Step> steps = {
        {"0 with 3 is ignored", 0, 3, kValueI32, [](auto&, auto& r) { EXPECT_EQ(r.Sel(), 0); }},
        {"0 selects channel 2", 0, 2, kValueI32, [](auto&, auto& r) { EXPECT_EQ(r.Sel(), 2); }},
        {"1 releases channel 2's head button", 1, 0, kValueI32,
         [&](auto& d, auto&) {
           EXPECT_EQ(s.channelOn[2], 0);
           EXPECT_EQ(d.Button(kIdChannel2)->GetState(), 0);
           EXPECT_EQ(d.Display().GetChannelVisible(2), 0);
         }},
        {"1 presses it again", 1, 1, kValueI32, [&](auto& d, auto&) { EXPECT_EQ(d.Display().GetChannelVisible(2), 1); }},
        {"2 picks the nearest volts step", 2, 0.45, kValueF64,
         [&](auto&, auto&) {
           EXPECT_EQ(text(kIdVolts2), "500 мВ");
           EXPECT_FLOAT_EQ(s.voltsPerDiv[2], 0.5f);
         }},
        {"3 selects AC coupling", 3, 1, kValueI32, [&](auto&, auto&) { EXPECT_EQ(s.coupling[2], 1); }},
        {"3 with the item count is ignored", 3, 2, kValueI32, [&](auto& d, auto&) {
           // Two items have the indices 0 and 1, so 2 is the first value out of range, and the
           // coupling stays at the 1 chosen by the previous row.
           ASSERT_EQ(d.List(kIdCoupling2)->GetItemCount(), 2);
           EXPECT_EQ(s.coupling[2], 1);
         }},
        {"4 selects the 10x probe", 4, 1, kValueI32, [&](auto&, auto&) { EXPECT_EQ(s.probe[2], 1); }},
        {"5 inverts channel 2", 5, 1, kValueI32, [&](auto&, auto&) { EXPECT_EQ(s.inverted[2], 1); }},
        {"6 turns channel 2's position", 6, -1.5, kValueF32, [&](auto& d, auto&) {
           EXPECT_FLOAT_EQ(s.position[2], -1.5f);
           EXPECT_FLOAT_EQ(d.Knob(kIdPosition2)->GetValue(), -1.5f);
         }},
        {"6 beyond the knob's range gets what the knob holds", 6, 1e9, kValueF64,
         [&](auto&, auto&) { EXPECT_FLOAT_EQ(s.position[2], kPositionKnobMax); }},
        {"10 presses the math head button", 10, 1, kValueI32, [&](auto& d, auto&) {
           // Index 0 of the per-channel arrays is the math trace; 1 and 2 are the input channels.
           EXPECT_EQ(s.channelOn[0], 1);
           EXPECT_EQ(d.Display().GetChannelVisible(0), 1);
         }},
        {"11 turns the math position", 11, 1.25, kValueF64, [&](auto&, auto&) { EXPECT_FLOAT_EQ(s.position[0], 1.25f); }},
        {"12 selects the math operation", 12, 1, kValueI32, [&](auto&, auto&) { EXPECT_EQ(s.mathOperation, 1); }},
        {"10 with 0 releases math and its trace disappears", 10, 0, kValueI32, [&](auto& d, auto&) {
           EXPECT_EQ(d.Button(kIdMath)->GetState(), 0);
           EXPECT_EQ(s.channelOn[0], 0);
           EXPECT_EQ(d.Display().GetChannelVisible(0), 0);
         }},
        {"0 selects channel 1", 0, 1, kValueI32, [](auto&, auto& r) { EXPECT_EQ(r.Sel(), 1); }},
        {"6 now turns channel 1's position", 6, 0.5, kValueF64, [&](auto&, auto&) {
           // Only the newly selected channel moves. Channel 2 keeps the limit value it got while
           // it was selected.
           EXPECT_FLOAT_EQ(s.position[1], 0.5f);
           EXPECT_FLOAT_EQ(s.position[2], kPositionKnobMax);
         }},
        {"20 turns the horizontal position", 20, 1, kValueF64, [&](auto&, auto&) { EXPECT_FLOAT_EQ(s.horizontalPosition, 1.0f); }},
        {"21 with 0.0013 gives 1.00 мс", 21, 0.0013, kValueF64, [&](auto& d, auto&) {
           EXPECT_EQ(text(kIdTimebase), "1.00 мс");
           EXPECT_FLOAT_EQ(s.secondsPerDiv, 0.001f);
           EXPECT_EQ(com::ToUtf8(d.Display().GetTextFieldText(17)), "Гор: 1.00 мс");
         }},
        {"22 turns the trigger level", 22, 2, kValueF32, [&](auto&, auto&) { EXPECT_FLOAT_EQ(s.triggerLevel, 2.0f); }},
        {"23 selects the trigger source", 23, 1, kValueI32, [&](auto&, auto&) { EXPECT_EQ(s.triggerSource, 1); }},
        {"24 selects the edge", 24, 1, kValueI32, [&](auto&, auto&) { EXPECT_EQ(s.triggerSlope, 1); }},
        {"25 selects the trigger mode", 25, 1, kValueI32, [&](auto&, auto&) { EXPECT_EQ(s.triggerMode, 1); }},
        {"26 selects the interpolation", 26, 0, kValueI32, [&](auto&, auto&) { EXPECT_EQ(s.interpolation, 0); }},
        {"27 selects the persistence", 27, 1, kValueI32, [&](auto&, auto&) { EXPECT_EQ(s.persistence, 1); }},
        {"28 selects the acquisition mode", 28, 1, kValueI32, [&](auto&, auto&) { EXPECT_EQ(s.acquisitionMode, 1); }},
        {"29 selects the averages", 29, 2, kValueI32, [&](auto&, auto&) { EXPECT_EQ(s.averagesIndex, 2); }},
        {"30 presses РАЗВЕРНУТЬ", 30, 1, kValueI32, [&](auto& d, auto&) {
           // The setting is the inverse of the command: 1 hides the controls and gives fullPanel
           // 0, while 0 shows them and gives 1.
           EXPECT_EQ(s.fullPanel, 0);
           EXPECT_FALSE(d.Control(kIdTimebase)->IsWindowVisible());
         }},
        {"30 with 0 brings the panel back", 30, 0, kValueI32, [&](auto&, auto&) { EXPECT_EQ(s.fullPanel, 1); }},
        {"41 selects field 3", 41, 3, kValueI32, [](auto&, auto& r) { EXPECT_EQ(r.Fld(), 3); }},
        {"41 with 5 is ignored", 41, 5, kValueI32, [](auto&, auto& r) { EXPECT_EQ(r.Fld(), 3); }},
        {"255 with 1 stops", 255, 1, kValueI32, [&](auto& d, auto&) {
           // Inverted as well: value 1 clears running and value 0 sets it.
           EXPECT_EQ(s.running, 0);
           EXPECT_EQ(d.Button(kIdRun)->GetState(), 0);
         }},
        {"255 with 0 runs", 255, 0, kValueI32, [&](auto& d, auto&) {
           EXPECT_EQ(s.running, 1);
           EXPECT_EQ(d.Button(kIdRun)->GetState(), 1);
         }},
    };
    for (const Step& step : steps) {
      SCOPED_TRACE(step.what);
      Command(step.code, step.value, step.type);
      // The code is noted even when its value is ignored, as with 0 and 3 or 41 and 5, so this
      // holds for every row.
      EXPECT_EQ(r.LastCommand(), static_cast<int>(step.code));
      step.check(d, r);
    }
  });
}

TEST_F(RemoteCommands, UnknownCodesCodesAbove255AndOtherValueTypesChangeNothing) {
  Run([&](CKxOscillographDlg& d) {
    CRemoteControl& r = *ext_.Remote();
    // A copy, so that the whole settings block can be compared after each group of commands.
    const ScopeSettings before = d.Settings();
    Command(7, 1, kValueI32);  // no such code
    EXPECT_EQ(r.LastCommand(), 7);
    // The low byte of 256 + 21 is 21, the time base code, and that of 0xFFFFFFFF is 255, the stop
    // code. Were the code cut to one byte, the first would change the time base and the second
    // would stop acquisition.
    Command(256 + 21, 0.001, kValueF64);
    Command(0xFFFFFFFFu, 1, kValueI32);
    EXPECT_EQ(d.Settings(), before);
    EXPECT_EQ(r.Sel(), 0);
    // Another value type: the command is dropped before it is executed.
    RawCommand(0, 6, {2, 0, 0, 0});
    RawCommand(21, 1, {0, 0, 0, 0, 0, 0, 0xF0, 0x3F});
    // A value shorter than its type is no value either.
    RawCommand(0, kValueF64, {0, 0, 0, 0x40});
    // The code of the last executed command is still the one sent before the three raw ones, which
    // shows that those were dropped before reaching the point where the code is noted.
    EXPECT_EQ(r.LastCommand(), static_cast<int>(0xFFFFFFFFu));
    EXPECT_EQ(r.Sel(), 0);
    EXPECT_EQ(d.Settings(), before);
    // A NaN is no index and no knob value.
    Command(6, std::nan(""), kValueF64);
    // Command copies the bits of a double unchanged, so the NaN reaches the program as it is. It
    // is not sent as kValueI32, since converting a NaN to an integer is undefined.
    Command(23, std::nan(""), kValueF64);
    EXPECT_EQ(d.Settings(), before);
    // Nor a step of a table: no step is nearest to it.
    Command(21, std::nan(""), kValueF64);
    // Code 2 acts on the selected channel and none has been selected so far, so channel 1 is
    // chosen first. The selection is not part of the settings, which therefore still compare
    // equal.
    Command(0, 1, kValueI32);
    Command(2, std::nan(""), kValueF32);
    EXPECT_EQ(d.Settings(), before);
  });
}

// Follows one record through growth, reuse, a failed allocation and recovery. The selected channel
// tells at each stage whether the command was carried out.
TEST_F(RemoteCommands, TheRecordsBufferGrowsForALargerValueAndIsReusedForASmaller) {
  Run([&](CKxOscillographDlg& d) {
    CRemoteControl& r = *ext_.Remote();
    Command(0, 2, kValueI32);
    // A reference to the reader's own record, so capacity and buffer below are the current ones
    // after each command.
    const auto& rec = r.Reader().Record();
    EXPECT_EQ(rec.capacity, 4u);
    Command(21, 0.0013, kValueF64);  // 8 bytes: grown to exactly that
    EXPECT_EQ(rec.capacity, 8u);
    EXPECT_EQ(d.Settings().secondsPerDiv, 0.001f);
    const uint8_t* grown = rec.buffer;
    EXPECT_NE(grown, nullptr);
    Command(0, 1, kValueI32);  // 4 bytes: the same buffer
    EXPECT_EQ(rec.capacity, 8u);
    // The same pointer shows that nothing was reallocated: a 4-byte value fits into the 8 bytes
    // already held.
    EXPECT_EQ(rec.buffer, grown);
    EXPECT_EQ(r.Sel(), 1);

    // An allocation that fails leaves capacity 0 and drops that command; the
    // next one is read again.
    r.Reader().SetAllocator([](size_t) -> uint8_t* { return nullptr; });
    // 16 bytes exceed the capacity of 8 and force an allocation; a 4-byte value would fit the old
    // buffer and never reach the failing allocator. The message is still announced, as RawCommand
    // requires.
    RawCommand(0, kValueI32, std::vector<uint8_t>(16, 0));
    EXPECT_EQ(rec.capacity, 0u);
    EXPECT_EQ(rec.buffer, nullptr);
    // Channel 1 stays selected because the command was dropped.
    EXPECT_EQ(r.Sel(), 1);
    // A working allocator has to be back before the next command, as with capacity 0 even 4 bytes
    // need a new buffer.
    r.Reader().SetAllocator([](size_t n) { return new (std::nothrow) uint8_t[n]; });
    Command(0, 2, kValueI32);
    EXPECT_EQ(r.Sel(), 2);
    // Growth starts from 0 again and takes just the 4 bytes needed, not the earlier 8.
    EXPECT_EQ(rec.capacity, 4u);
  });
}

} // namespace
} // namespace velmora::test
