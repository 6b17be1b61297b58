// The 34 exported functions: each reads its arguments into a RequestSlot by
// its operation's kind and runs the dispatch of the operation table.
#include "aux_commands.h"
#include "driver.h"
#include "lanx5716/lanx5716.h"
#include "op_table.h"

using lanx::DeviceInfoBlock;
using lanx::RequestSlot;

namespace {

// The block is only cast, never checked here: it must have the layout of DeviceInfoBlock and stay
// valid until the call returns. When a wait in Driver::SubmitAndWait runs out, the driver clears
// its copy of the pointer under the request lock, so a late answer does not write into the
// caller's memory.
int TimeoutBlock(int op, int dev, int timeoutMs, void* block) {
  RequestSlot s;
  s.timeoutMs = timeoutMs;
  s.block = static_cast<DeviceInfoBlock*>(block);
  return lanx::DispatchCall(op, dev, s);
}

// For calls without an info block: the other slot fields keep their defaults, and the result code
// is all the caller gets back.
int TimeoutOnly(int op, int dev, int timeoutMs) {
  RequestSlot s;
  s.timeoutMs = timeoutMs;
  return lanx::DispatchCall(op, dev, s);
}

}  // namespace

extern "C" {

int LanxOpen_5716(int dev, int connectTimeoutMs, int timeoutMs, const char* address, int port) {
  RequestSlot s;
  s.connectTimeoutMs = connectTimeoutMs;
  s.timeoutMs = timeoutMs;
  // uv_inet_pton fills these four bytes in network order and returns 0 on success, unlike
  // inet_pton, which returns 1.
  uint8_t ip[4];
  // Family 0 (unusable) unless a dotted IPv4 text and a port in 1..65535.
  if (address != nullptr && address[0] != '\0' && port > 0 && port <= 65535 &&
      uv_inet_pton(AF_INET, address, ip) == 0) {
    // The range test comes before this cast because 65536 would be cut to port 0 in 16 bits.
    s.address = lanx::WireAddress::FromIpv4(ip, static_cast<uint16_t>(port));
  }
  // Dispatched even when the address was unusable; there is no early return, so the answer to a
  // bad address is left to the dispatch.
  return lanx::DispatchCall(lanx::kOpOpen, dev, s);
}

// In a process attached to another owner this is answered with 0 by Driver::RouteRequest and
// nothing is sent: the device stays open for the owner and its other users.
int LanxClose_5716(int dev, int timeoutMs) { return TimeoutOnly(lanx::kOpClose, dev, timeoutMs); }

int LanxGetReady_5716(int dev) {
  RequestSlot s;
  return lanx::DispatchCall(lanx::kOpGetReady, dev, s);
}

// Both pointers refer to the caller's memory and are cleared in the driver's slot when a limited
// wait runs out.
int LanxGetReadyExt_5716(int dev, char* text16, uint32_t* port) {
  RequestSlot s;
  s.textOut = text16;
  s.portOut = port;
  return lanx::DispatchCall(lanx::kOpGetReadyExt, dev, s);
}

int LanxGetData_5716(int dev, int timeoutMs, void* block) {
  return TimeoutBlock(lanx::kOpGetData, dev, timeoutMs, block);
}
int LanxPutData_5716(int dev, int timeoutMs, void* block) {
  return TimeoutBlock(lanx::kOpPutData, dev, timeoutMs, block);
}
// A finished get-info, put-info, put-data, start or stop replaces the caller's whole block with
// the device's cached one and sets its status to 0, so values the caller kept only in that block
// are gone afterwards.
int LanxGetInfo_5716(int dev, int timeoutMs, void* block) {
  return TimeoutBlock(lanx::kOpGetInfo, dev, timeoutMs, block);
}
int LanxPutInfo_5716(int dev, int timeoutMs, void* block) {
  return TimeoutBlock(lanx::kOpPutInfo, dev, timeoutMs, block);
}
int LanxStart_5716(int dev, int timeoutMs, void* block) {
  return TimeoutBlock(lanx::kOpStart, dev, timeoutMs, block);
}
int LanxFlag_5716(int dev, int timeoutMs, void* block) {
  return TimeoutBlock(lanx::kOpFlag, dev, timeoutMs, block);
}
int LanxStop_5716(int dev, int timeoutMs, void* block) {
  return TimeoutBlock(lanx::kOpStop, dev, timeoutMs, block);
}
int LanxBuffer_5716(int dev, int timeoutMs, void* block) {
  return TimeoutBlock(lanx::kOpBuffer, dev, timeoutMs, block);
}
int LanxRemBuffer_5716(int dev, int timeoutMs, void* block) {
  return TimeoutBlock(lanx::kOpRemBuffer, dev, timeoutMs, block);
}
int LanxBufferSize_5716(int dev, int timeoutMs, void* block) {
  return TimeoutBlock(lanx::kOpBufferSize, dev, timeoutMs, block);
}
int LanxGetDigInput_5716(int dev, int timeoutMs, void* block) {
  return TimeoutBlock(lanx::kOpGetDigInput, dev, timeoutMs, block);
}
// The answer brings back the input, output and enable words together, so the block shows all three
// after the call and not just the one that was set.
int LanxSetDigOutput_5716(int dev, int timeoutMs, void* block) {
  return TimeoutBlock(lanx::kOpSetDigOutput, dev, timeoutMs, block);
}
int LanxSetDigOutEnable_5716(int dev, int timeoutMs, void* block) {
  return TimeoutBlock(lanx::kOpSetDigOutEnable, dev, timeoutMs, block);
}
// The lock waits without a limit; the unlock uses the default 10000 ms.
int LanxLockCommands_5716(int dev) { return TimeoutOnly(lanx::kOpLock, dev, 0); }
int LanxUnLockCommands_5716(int dev) { return TimeoutOnly(lanx::kOpUnlock, dev, 0); }
// The owner may answer once the command is written, with the module's reply still to come;
// LanxReceiveCommand_5716 fetches that reply. Submitting anything but a receive first clears the
// queued replies, so with send, send, receive, a reply to the first command that was already
// queued at the second send is lost.
int LanxSendCommand_5716(int dev, int timeoutMs, void* block) {
  return TimeoutBlock(lanx::kOpSend, dev, timeoutMs, block);
}
// Takes the oldest queued reply if there is one when the loop picks up the request; otherwise
// IpcClient::OnReply completes the call with the next reply that arrives for the queue.
int LanxReceiveCommand_5716(int dev, int timeoutMs, void* block) {
  return TimeoutBlock(lanx::kOpReceive, dev, timeoutMs, block);
}

int LanxProcessCommand_5716(int dev, int timeoutMs, void* block) {
  return lanx::ProcessCommand(dev, timeoutMs, static_cast<DeviceInfoBlock*>(block));
}
// From here to LanxAsynchrGate_5716 the wrappers differ only in their AuxKind; a wrong kind would
// compile and run another command.
int LanxConfigSynhrQuartz_5716(int dev, int timeoutMs, void* block) {
  return lanx::AuxCommand(lanx::AuxKind::ConfigSynhrQuartz, dev, timeoutMs, static_cast<DeviceInfoBlock*>(block));
}
int LanxGetSynhrTimeQuartz_5716(int dev, int timeoutMs, void* block) {
  return lanx::AuxCommand(lanx::AuxKind::GetSynhrTimeQuartz, dev, timeoutMs, static_cast<DeviceInfoBlock*>(block));
}
int LanxConfigUART_5716(int dev, int timeoutMs, void* block) {
  return lanx::AuxCommand(lanx::AuxKind::ConfigUart, dev, timeoutMs, static_cast<DeviceInfoBlock*>(block));
}
int LanxReadUART_5716(int dev, int timeoutMs, void* block) {
  return lanx::AuxCommand(lanx::AuxKind::ReadUart, dev, timeoutMs, static_cast<DeviceInfoBlock*>(block));
}
int LanxWriteUART_5716(int dev, int timeoutMs, void* block) {
  return lanx::AuxCommand(lanx::AuxKind::WriteUart, dev, timeoutMs, static_cast<DeviceInfoBlock*>(block));
}
int LanxSwitchUART_5716(int dev, int timeoutMs, void* block) {
  return lanx::AuxCommand(lanx::AuxKind::SwitchUart, dev, timeoutMs, static_cast<DeviceInfoBlock*>(block));
}
int LanxReadFromUART_5716(int dev, int timeoutMs, void* block) {
  return lanx::AuxCommand(lanx::AuxKind::ReadFromUart, dev, timeoutMs, static_cast<DeviceInfoBlock*>(block));
}
int LanxSetRegistratorMode_5716(int dev, int timeoutMs, void* block) {
  return lanx::AuxCommand(lanx::AuxKind::SetRegistratorMode, dev, timeoutMs, static_cast<DeviceInfoBlock*>(block));
}
int LanxResetAM_5716(int dev, int timeoutMs, void* block) {
  return lanx::AuxCommand(lanx::AuxKind::ResetAm, dev, timeoutMs, static_cast<DeviceInfoBlock*>(block));
}
int LanxReadUT_5716(int dev, int timeoutMs, void* block) {
  return lanx::AuxCommand(lanx::AuxKind::ReadUt, dev, timeoutMs, static_cast<DeviceInfoBlock*>(block));
}
int LanxAsynchrGate_5716(int dev, int timeoutMs, void* block) {
  return lanx::AuxCommand(lanx::AuxKind::AsynchrGate, dev, timeoutMs, static_cast<DeviceInfoBlock*>(block));
}

// Fails without reaching the dispatch, so this call does not start the library or need a valid
// device number.
int LanxStopDSP_5716(int, int) { return LANX_ERR_FAILED; }

}  // extern "C"

// Process detach: shut the library down if it was started.
__attribute__((destructor)) static void LanxUnload() { lanx::Driver::Get().Shutdown(); }
