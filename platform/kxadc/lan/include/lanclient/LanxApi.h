// The network driver's functions, loaded at run time from liblanx5716.so, so
// the acquisition library and the recorder work (with their own modules) on a
// machine without the driver and never link it.
#ifndef LANCLIENT_LANX_API_H
#define LANCLIENT_LANX_API_H

#include <string>

namespace lanclient {

struct LanxApi {
  int (*Open)(int dev, int connectTimeoutMs, int timeoutMs, const char* address, int port) = nullptr;
  int (*Close)(int dev, int timeoutMs) = nullptr;
  int (*GetReady)(int dev) = nullptr;
  int (*GetData)(int dev, int timeoutMs, void* block) = nullptr;
  int (*GetInfo)(int dev, int timeoutMs, void* block) = nullptr;
  int (*PutInfo)(int dev, int timeoutMs, void* block) = nullptr;
  int (*Start)(int dev, int timeoutMs, void* block) = nullptr;
  int (*Stop)(int dev, int timeoutMs, void* block) = nullptr;
  int (*Buffer)(int dev, int timeoutMs, void* block) = nullptr;
  int (*RemBuffer)(int dev, int timeoutMs, void* block) = nullptr;
  int (*BufferSize)(int dev, int timeoutMs, void* block) = nullptr;

  // The process's one copy, loaded on first use and never unloaded (the driver
  // runs threads of its own). $VELMORA_LANX5716_LIBRARY names the file; else
  // liblanx5716.so beside the library holding this code, then by the loader's
  // search. Null with `error` set when it cannot be loaded or lacks a function.
  static const LanxApi* Get(std::string* error);
};

}  // namespace lanclient

#endif
