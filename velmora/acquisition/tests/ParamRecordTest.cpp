/*
 * Checks the encoders that turn panel values into device numbers, the parameter block that stores
 * such numbers as little-endian fields at fixed byte offsets, and the error texts. The encoders
 * are called on their own, while the block tests write through setters or raw Put calls and read
 * back through getters and raw bytes. A shifted offset or swapped byte order therefore shows up
 * even where setter and getter agree.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "acquisition/DeviceErrors.h"
#include "acquisition/DeviceParamBlock.h"
#include "acquisition/ParamEncoding.h"

using namespace velmora;

// The code is level / 5 × 32768, cut toward zero and limited to the 16-bit range: 4.99 gives
// 32702.46, so 32702. NaN gives 0. The casts compare negative codes by bit pattern.
TEST(TriggerLevelCode, Encodings) {
  EXPECT_EQ(EncodeTriggerLevel(7.0f), 0x7FFF);
  EXPECT_EQ(EncodeTriggerLevel(5.0f), 0x7FFF);
  EXPECT_EQ(static_cast<uint16_t>(EncodeTriggerLevel(-5.0f)), 0x8000);
  EXPECT_EQ(static_cast<uint16_t>(EncodeTriggerLevel(-12.0f)), 0x8000);
  EXPECT_EQ(EncodeTriggerLevel(1.0f), 6553);
  EXPECT_EQ(EncodeTriggerLevel(-1.0f), -6553); // truncation toward zero
  EXPECT_EQ(EncodeTriggerLevel(4.99f), 32702);
  EXPECT_EQ(EncodeTriggerLevel(0.0f), 0);
  EXPECT_EQ(EncodeTriggerLevel(std::nanf("")), 0);
}

TEST(PanelEncodings, RangeWindowDelayAverages) {
  EXPECT_FLOAT_EQ(EncodeInputRange(0.2f, 0), 2.0f);
  EXPECT_FLOAT_EQ(EncodeInputRange(2.0f, 1),
                  2.0f); // 10x: the labels change, the device range does not
  EXPECT_FLOAT_EQ(EncodeWindowSeconds(0.00025f), 0.002875f);
  EXPECT_FLOAT_EQ(EncodeTriggerDelay(2.0f, 0.001f), 0.002f);
  EXPECT_EQ(EncodeAverages(0), 4);
  EXPECT_EQ(EncodeAverages(4), 64);
  EXPECT_EQ(EncodeAverages(9), 64);
  EXPECT_EQ(EncodeAverages(-1), 4);
}

TEST(DeviceParamBlock, FieldsAreLittleEndianAtTheirOffsetsAndNothingElseMoves) {
  DeviceParamBlock b;
  // Neighbouring bytes get different values, so a write that spills past its field shows up.
  for (size_t i = 0; i < b.size(); ++i)
    b.data()[i] = static_cast<uint8_t>(i * 7 + 3);
  const DeviceParamBlock original = b;

  b.SetTriggerLevel(0x7FFF);
  b.SetTriggerChannel(2);
  b.SetAverages(64);
  b.SetInputRange(2, 1.0f); // 0x3F800000
  b.SetCoupling(1, 1);
  EXPECT_EQ(b.data()[0x178], 0xFF);
  EXPECT_EQ(b.data()[0x179], 0x7F);
  EXPECT_EQ(b.data()[0x17C], 2);
  EXPECT_EQ(b.data()[0x17D], 0);
  EXPECT_EQ(b.data()[0x18C], 64);
  EXPECT_EQ(b.data()[0x40], 0x00);
  EXPECT_EQ(b.data()[0x43], 0x3F);
  EXPECT_EQ(b.data()[0x42], 0x80);
  EXPECT_EQ(b.data()[0x160], 1);
  EXPECT_EQ(b.TriggerLevel(), 0x7FFF);
  EXPECT_FLOAT_EQ(b.InputRange(2), 1.0f);

  const std::pair<size_t, size_t> written[] = {
      {0x178, 2}, {0x17C, 2}, {0x18C, 2}, {0x40, 4}, {0x160, 2}};
  for (size_t i = 0; i < b.size(); ++i) {
    bool inField = false;
    for (auto [off, len] : written)
      inField = inField || (i >= off && i < off + len);
    if (!inField) {
      EXPECT_EQ(b.data()[i], original.data()[i]) << "byte " << i;
    }
  }
}

TEST(DeviceParamBlock, ReadOnlyFieldsDecode) {
  DeviceParamBlock b;
  b.PutI32(DeviceParamBlock::kPacketsPerFrame, 37);
  b.PutU16(DeviceParamBlock::kValidPerPacket, 100);
  b.PutF32(DeviceParamBlock::kWindowSeconds, 0.0115f);
  b.PutI16(DeviceParamBlock::kTriggerLevel, -2);
  EXPECT_EQ(b.PacketsPerFrame(), 37);
  EXPECT_EQ(b.ValidPerPacket(), 100);
  EXPECT_FLOAT_EQ(b.WindowSeconds(), 0.0115f);
  EXPECT_EQ(b.data()[0x178], 0xFE);
  EXPECT_EQ(b.data()[0x179], 0xFF);
}

// Codes outside 0..4, negative ones included, share the unknown-error text.
TEST(DeviceErrors, Texts) {
  EXPECT_EQ(DeviceErrorText(0), "Нет ошибок");
  EXPECT_EQ(DeviceErrorText(1), "Невозможно подключиться к устройству");
  EXPECT_EQ(DeviceErrorText(2), "Невозможно получить данные от устройства");
  EXPECT_EQ(DeviceErrorText(3), "Невозможно запустить устройство");
  EXPECT_EQ(DeviceErrorText(4), "Устройство не найдено");
  EXPECT_EQ(DeviceErrorText(5), "Неизвестная ошибка");
  EXPECT_EQ(DeviceErrorText(-1), "Неизвестная ошибка");
}
