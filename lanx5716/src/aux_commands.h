// LanxProcessCommand_5716 and the eleven auxiliary exports: operation 23, a
// 512-byte command in the call's own memory exchanged for the module's reply.
#pragma once

#include "device_info_block.h"

namespace lanx {

enum class AuxKind {
  ConfigSynhrQuartz, GetSynhrTimeQuartz, ConfigUart, ReadUart, WriteUart, SwitchUart,
  ReadFromUart, SetRegistratorMode, ResetAm, ReadUt, AsynchrGate,
};

int ProcessCommand(int dev, int timeoutMs, DeviceInfoBlock* block);
int AuxCommand(AuxKind kind, int dev, int timeoutMs, DeviceInfoBlock* block);

}  // namespace lanx
