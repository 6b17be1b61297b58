#pragma once
// The outgoing side of an object: hosts connect event sinks to it. The source
// fires an event by calling the sink's Invoke with the event's dispatch id and
// InvokeKind::Method.
#include <com/Dispatch.h>

namespace com {

// {4b4f6b3e-6f1d-4f0e-9a55-3d1c2b7e0a11}
constexpr IID IID_IEventSource = {0x4b4f6b3e, 0x6f1d, 0x4f0e, {0x9a, 0x55, 0x3d, 0x1c, 0x2b, 0x7e, 0x0a, 0x11}};

class IEventSource : public IUnknown {
public:
  // Connects a sink (the source keeps a reference until Unadvise or its own
  // destruction); *cookie identifies the connection, never 0.
  virtual HRESULT Advise(IDispatch* sink, uint32_t* cookie) = 0;
  // E_INVALIDARG for an unknown cookie.
  virtual HRESULT Unadvise(uint32_t cookie) = 0;

protected:
  ~IEventSource() = default;
};

}  // namespace com
