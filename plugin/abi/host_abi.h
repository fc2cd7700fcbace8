// The records and callback tables that the compositing host and the effect
// exchange. Everything here is an ABI: plain C-compatible structs and function
// pointers, laid out the same by every compiler that builds either side.
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// The command code of one MainEntry call. Tested as an unsigned 32-bit number.
typedef uint32_t HostCommand;

enum {
  kCommandAbout = 0,
  kCommandGlobalSetup = 1,
  kCommandParamSetup = 4,
  kCommandSequenceSetup = 5,
  kCommandSequenceResetup = 6,
  kCommandSequenceSetdown = 8,
  kCommandRender = 11
};

// Host error codes the effect returns.
enum {
  kHostCodeOk = 0,
  kHostCodeOutOfMemory = 4,
  kHostCodeCacheMissing = 512,
  kHostCodeInternal = 516
};

// outFlags bit that asks the host to show HostOutput::message.
enum { kOutFlagShowMessage = 0x100 };

// worldFlags bit set for buffers of 16 bits per channel.
enum { kWorldFlagDeep = 0x1 };

// A memory handle: the address of a host-owned slot that holds the block's
// current address. Null when there is no block.
typedef void** MemHandle;

// A rational with a signed numerator and an unsigned denominator.
typedef struct HostRational {
  int32_t num;
  uint32_t den;
} HostRational;

// A pixel rectangle; the effect passes null pointers for whole buffers.
typedef struct HostRect {
  int32_t left, top, right, bottom;
} HostRect;

// A pixel buffer. Each pixel is alpha, red, green, blue: four bytes (full
// scale 255) or, with kWorldFlagDeep, four uint16 words (full scale 32768).
// Row y starts at data + y * rowBytes; rowBytes may be negative (rows stored
// bottom-up) and may include padding.
typedef struct PixelWorld {
  int32_t worldFlags;
  int32_t reserved0;
  void* data;
  int64_t rowBytes;
  int32_t width;
  int32_t height;
} PixelWorld;

// One parameter as the effect declares it and as the host hands it back.
// 176 bytes; at index 0 (the input layer) the layer's PixelWorld begins where a
// slider's value is.
typedef struct ParamSlider {
  int32_t value;  // signed 16.16
  char valueText[32];
  char unitText[32];
  int32_t validMin;
  int32_t validMax;
  int32_t sliderMin;
  int32_t sliderMax;
  int32_t defaultValue;
  int16_t precision;
  uint16_t displayFlags;
} ParamSlider;

typedef struct ParamRecord {
  int32_t paramId;
  uint8_t reserved1[8];
  int32_t paramType;
  char paramName[32];
  uint32_t paramFlags;
  uint8_t reserved2[4];
  union {
    ParamSlider slider;
    PixelWorld layer;
    uint8_t body[120];
  } u;
} ParamRecord;

enum { kParamTypeFixedSlider = 2 };

// Calls the effect makes back into the host during a command. Each takes the
// host's effectRef first and returns 0 to go on.
typedef struct HostInteract {
  int32_t (*AddParam)(void* effectRef, int32_t index, const ParamRecord* record);
  int32_t (*CheckAbort)(void* effectRef);
  int32_t (*ReportProgress)(void* effectRef, int32_t done, int32_t total);
  int32_t (*CheckoutParam)(void* effectRef, int32_t index, int32_t time, int32_t timeStep,
                           uint32_t timeScale, ParamRecord* record);
  int32_t (*CheckinParam)(void* effectRef, ParamRecord* record);
} HostInteract;

// The host's utility table.
typedef struct HostUtilities {
  int32_t (*CopyPixels)(void* effectRef, const PixelWorld* source, PixelWorld* destination,
                        const HostRect* sourceRect, const HostRect* destinationRect);
  MemHandle (*NewHandle)(uint64_t size);
  void* (*LockHandle)(MemHandle handle);
  void (*UnlockHandle)(MemHandle handle);
  void (*DisposeHandle)(MemHandle handle);
  double (*HostCos)(double radians);
  double (*HostSqrt)(double value);
  int32_t (*HostSprintf)(char* buffer, const char* format, ...);
  char* (*HostStrcpy)(char* buffer, const char* text);
} HostUtilities;

typedef struct HostInput {
  HostInteract interact;
  const HostUtilities* utils;
  void* effectRef;
  int32_t quality;  // 1 = high
  int32_t currentTime;
  int32_t timeStep;
  int32_t localTimeStep;
  uint32_t timeScale;
  int32_t shutterAngle;  // signed 16.16; 1.0 is one whole frame
  HostRational downsampleX;
  HostRational downsampleY;
  HostRational pixelAspect;
  int32_t reserved0;
  MemHandle sequenceData;
  void* serviceBroker;
} HostInput;

typedef struct HostOutput {
  uint32_t version;
  int32_t paramCount;
  int32_t outFlags;
  char message[256];
  MemHandle sequenceData;
} HostOutput;

// The host's receiver for the registration facts.
typedef int32_t (*RegistrationCallback)(void* hostRef, const char* displayName,
                                        const char* matchName, const char* categoryKey,
                                        const char* entryPointName, int32_t kind,
                                        int32_t versionMajor, int32_t versionMinor,
                                        int32_t reserved, const char* supportUrl);

// The two exports.
typedef int32_t (*MainEntryFn)(HostCommand command, HostInput* input, HostOutput* output,
                               ParamRecord** params, PixelWorld* outputWorld, void* extra);
typedef int32_t (*PluginDataEntryFn)(void* hostRef, RegistrationCallback callback,
                                     const void* hostExtra);

#ifdef __cplusplus
}  // extern "C"

static_assert(sizeof(ParamRecord) == 176, "the host's parameter record is 176 bytes");
static_assert(offsetof(ParamRecord, paramName) == 16, "paramName follows id, 8 bytes, type");
static_assert(offsetof(ParamRecord, u) == 56, "value / layer start at byte 56");
static_assert(offsetof(ParamRecord, u.slider.value) == offsetof(ParamRecord, u.layer),
              "the layer's PixelWorld begins where a slider's value is");
static_assert(offsetof(ParamSlider, validMin) == 68, "two 32-byte texts follow the value");
static_assert(offsetof(ParamSlider, precision) == 88, "five bounds precede precision");
static_assert(sizeof(HostOutput::message) == 256, "message holds 256 bytes");
#endif
